#pragma once
// What a window that waits for a request step (a transfer, the screen read,
// the clock setting) offers the engine. The window registers itself with
// LinkEngine::registerStepView; the engine holds it through a guarded pointer,
// so a closed window is never reached.
//
// A window implements it as
//     class frmSomething : public QDialog, public LinkStepView {
//         Q_OBJECT
//         Q_INTERFACES(LinkStepView)
//         ...
//     };

#include <QObject>
#include <QString>

class LinkStepView {
public:
    virtual ~LinkStepView() = default;

    // The step ended: completed, or abandoned after its third unanswered send
    // (the device did not answer; the window puts its buttons back to idle).
    virtual void stepEnded(int step, bool completed) = 0;
    // A progress or result text of the step; `slot` picks the window's label.
    virtual void showStepText(int slot, const QString& text)
    {
        Q_UNUSED(slot);
        Q_UNUSED(text);
    }
    // Share of a long reply received so far, 0..100.
    virtual void showStepProgress(int percent) { Q_UNUSED(percent); }
};

#define LinkStepView_iid "org.qz415.LinkStepView"
Q_DECLARE_INTERFACE(LinkStepView, LinkStepView_iid)
