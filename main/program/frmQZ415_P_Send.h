#pragma once
// "파일에서 읽어서 파라메터 송신 (PC -> QZ415)": loads a parameter file set into
// the store and has the engine write all of it to the current device
// (request 151).

#include "ParameterTransferWindow.h"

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

private:
    void btnFileRead_Click();
};
