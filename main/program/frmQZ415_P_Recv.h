#pragma once
// "파라메터 수신해서 파일로 저장 (QZ415 -> PC)": has the engine read every user
// parameter, text, pattern and segment of the current device into the store
// (request 51), then saves the store as a parameter file set.

#include "ParameterTransferWindow.h"

class QPushButton;

class frmQZ415_P_Recv : public ParameterTransferWindow {
    Q_OBJECT
public:
    explicit frmQZ415_P_Recv(ProgramContext& context, QWidget* parent = nullptr);

    void setButtonEnabled(Button button, bool enabled) override;

    QPushButton* btnRecvALL = nullptr;
    QPushButton* btnRecvStop = nullptr;
    QPushButton* btnFileSave = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel*& lblRecvType = lblType;

private:
    void btnFileSave_Click();
};
