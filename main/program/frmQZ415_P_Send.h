#pragma once
// "파일에서 읽어서 파라메터 송신 (PC -> QZ415)": reads a parameter file set and
// has the engine write all of it to the current device (request 151). The
// set read is the window's own value, kept until another load succeeds: the
// store is not touched by a load, and 송신 posts the set as it was read, so
// nothing the controller's replies bring into the store meanwhile is sent.

#include "ParameterTransferWindow.h"

#include <memory>

struct ParameterSetWords;
class QPushButton;

class frmQZ415_P_Send : public ParameterTransferWindow {
    Q_OBJECT
public:
    explicit frmQZ415_P_Send(ProgramContext& context, QWidget* parent = nullptr);

    void setButtonEnabled(Button button, bool enabled) override;

    QLabel* lblFName = nullptr;
    QPushButton* btnFileRead = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSendALL = nullptr;
    QPushButton* btnSendStop = nullptr;
    QLabel*& lblSendType = lblType;

    // The set of the last load that succeeded (null before one).
    const std::shared_ptr<const ParameterSetWords>& loadedSet() const { return m_loaded; }

private:
    void btnFileRead_Click();
    void btnSendALL_Click();

    std::shared_ptr<const ParameterSetWords> m_loaded;
    QString m_loadedBase; // what lblFName names
};
