#pragma once
// What the two parameter-file windows share: the four status rows "USER",
// "TEXT", "PATTERN", "SEGMENT" that the engine's transfer chain writes into,
// the registration with the engine, the hidden type label, and the stop on
// closing (a running chain stops at its next step; nothing is written into
// the closed window).

#include "TransferView.h"

#include <QDialog>
#include <array>

class GradientLabel;
struct LinkRequest;
class ProgramContext;
class QLabel;

class ParameterTransferWindow : public QDialog, public TransferView {
    Q_OBJECT
    Q_INTERFACES(LinkStepView TransferView)
public:
    QString formName() const override { return objectName(); }
    void setStatusText(int index, const QString& text) override;
    QString transferType() const override;

    std::array<GradientLabel*, 4> lblSTS{};
    QLabel* lblType = nullptr; // lblRecvType / lblSendType, never visible

protected:
    // name: the window's name; statusTop: where the caption row "Parameter" /
    // "진행상태" stands; columnLeft2: left of the second column; columnWidth:
    // width of both columns (twips).
    ParameterTransferWindow(ProgramContext& context, const QString& name, int statusTop, int columnLeft2,
                            int columnWidth, QWidget* parent);
    // Starts a transfer: the type "0" (all parts), empty status rows, the request posted.
    void startTransfer(const LinkRequest& request);
    void done(int result) override;

    ProgramContext& m_ctx;

private:
    bool m_closed = false;
};
