#pragma once
// TkwComPortOptionForm: the serial settings dialog "통신 설정". It works on a
// copy of the port's settings (DialogPort) that the caller takes back only
// when the dialog was accepted. The port list offers "Direct to COM1" to
// "Direct to COM16" (COMn is /dev/ttyS(n-1)) and the ports the system finds by
// their device path; any absolute device path may be typed in.

#include "kwComm_MOD.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

class TkwComPortOptionForm : public QDialog {
    Q_OBJECT
public:
    explicit TkwComPortOptionForm(QWidget* parent = nullptr);

    bool ShowTapiDevices = false;
    bool ShowPorts = true;

    void SetComPort(const TkwCommModule::PortSettings& port);
    // Fills the controls from DialogPort, shows the dialog modally; true for OK.
    bool ExecuteDialog();
    // DialogPort, updated from the controls when the dialog was accepted.
    TkwCommModule::PortSettings GetComPort();

    // The controls, named as the dialog's design names them.
    QComboBox* PortComboBox;
    QComboBox* cbxBauds;
    QComboBox* cbxDatabits;
    QComboBox* cbxParitys;
    QComboBox* cbxStopbits;
    QCheckBox* DTRRTS;
    QCheckBox* RTSCTS;
    QCheckBox* SoftwareXmit;
    QCheckBox* SoftwareRcv;
    QLineEdit* Edit1;
    QLineEdit* Edit2;

    // The device paths of the serial ports present (QSerialPortInfo); a test
    // sets its own. The list offers "Direct to COMn" for each COM1 to COM50
    // present, then every other port present by its path.
    static std::function<QStringList()> PresentPorts;

    // "Direct to COMn" for COMn, the path itself for a device path.
    static QString PortItemText(const QString& port);
    // The port that an item or a typed text names; empty when it names none.
    static QString PortOfText(const QString& text);

private:
    void FillControls();
    void FormShow();
    void PortComboBoxChange();

    TkwCommModule::PortSettings DialogPort;
    bool OptionsAccepted = false;
};
