#pragma once
// "통신설정": the controller's own settings of its RS232 and RS485 links
// (protocol, speed, parity, stop bits, data length, response time, device
// number). The PC's port settings are elsewhere.
//
// Departures from the frame: drop-down lists in place of option groups, and
// the list cmbCommType, which only chooses the block shown (base 169 for
// RS232, 176 for RS485) and writes nothing. The lists are not editable and
// take no typed text: what is shown and written follows the chosen item.

#include "SysEditorFrame.h"

class QComboBox;

class frmQZ415SYS_Comm : public SysEditorFrame {
    Q_OBJECT
public:
    explicit frmQZ415SYS_Comm(const SysEditorContext& context, QWidget* parent = nullptr);

    void ShowCommSettings() { redraw(); }

    QComboBox* cmbCommType = nullptr;
    QComboBox* cmbProtocol = nullptr;
    QComboBox* cmbBaud = nullptr;
    QComboBox* cmbParity = nullptr;
    QComboBox* cmbStop = nullptr;
    QComboBox* cmbData = nullptr;
    MyText* txtResTime = nullptr;
    MyText* txtMC_No = nullptr;

protected:
    void drawOwn() override;

private:
    int base() const;
    // A choice in a list: the word it writes at offset of the shown block.
    void listChosen(int offset, int raw);
};
