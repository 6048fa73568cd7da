#pragma once
// What a window that waits for a transfer or a long request offers the
// request steps: the receive and send windows of the parameter files
// (frmQZ415_P_Recv, frmQZ415_P_Send), the pattern-fetch box
// (frmQZ415_PTN_Recv), the current-screen window (frmQZ415Online_Screen) and
// the date-time window (frmQZ415Online_DateTime).
//
// The window registers itself when it loads with LinkEngine::registerStepView;
// the engine holds it through a guarded pointer, so a closed window is never
// written. The steps write only into a registered window whose formName() is
// the window the step reports to; an absent window is simply not written.
//
// A window implements it as
//     class frmQZ415_P_Recv : public QDialog, public TransferView {
//         Q_OBJECT
//         Q_INTERFACES(LinkStepView TransferView)
//         ...
//     };

#include "LinkStepView.h"

#include <QString>

class TransferView : public LinkStepView {
public:
    // The buttons the steps enable and disable, by role:
    //   Part0..Part2  btnRecv(0..2) / btnSend(0..2)
    //   All           btnRecvALL / btnSendALL
    //   Stop          btnRecvStop / btnSendStop / btnStop of the screen window
    //   FileSave      btnFileSave of the receive window
    //   Read, Save, Close   btnRead, btnSave, btnClose of the screen window
    enum Button { Part0, Part1, Part2, All, Stop, FileSave, Read, Save, Close };

    // The window's Name ("frmQZ415_P_Recv", ...).
    virtual QString formName() const = 0;

    // lblSTS(index), index 0..3 (user parameters, texts, patterns, segments).
    virtual void setStatusText(int index, const QString& text)
    {
        Q_UNUSED(index);
        Q_UNUSED(text);
    }
    // lblMsg.
    virtual void setMessage(const QString& text) { Q_UNUSED(text); }
    virtual void setButtonEnabled(Button button, bool enabled)
    {
        Q_UNUSED(button);
        Q_UNUSED(enabled);
    }
    // The hidden lblRecvType / lblSendType: "0" all parts, "1".."3" one part.
    virtual QString transferType() const { return QStringLiteral("0"); }
    // Picture1 shows the bitmap file just written.
    virtual void showPicture(const QString& bmpPath) { Q_UNUSED(bmpPath); }

    // LinkStepView: ProgressBar1 is showStepProgress(percent); stepEnded is
    // told after a step was abandoned, the texts and buttons above have been
    // written by then.
    void stepEnded(int step, bool completed) override
    {
        Q_UNUSED(step);
        Q_UNUSED(completed);
    }
};

#define TransferView_iid "org.qz415.TransferView"
Q_DECLARE_INTERFACE(TransferView, TransferView_iid)
