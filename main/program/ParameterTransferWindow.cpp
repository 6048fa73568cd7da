/*
 * Builds the layout shared by the two parameter-file dialogs: a caption row, four status rows and
 * a hidden type label. The constructor registers the window with the engine as its step view and
 * sets the engine's active form name, which the transfer chains report to. startTransfer resets
 * the type and rows, then posts the request. done posts one stop and unregisters before the dialog
 * closes.
 */
#include "ParameterTransferWindow.h"
#include "PushButtons.h"

#include "GradientLabel.h"
#include "LinkEngine.h"
#include "ProgramContext.h"
#include "ProgramUi.h"

#include <QLabel>

using ProgramUi::twips;

ParameterTransferWindow::ParameterTransferWindow(ProgramContext& context, const QString& name, int statusTop,
                                                 int columnLeft2, int columnWidth, QWidget* parent)
    : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(name);
    setFont(ProgramUi::font());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ProgramUi::captionLabel(QStringLiteral("Parameter"), this)->setGeometry(twips(120, statusTop, columnWidth, 375));
    ProgramUi::captionLabel(QStringLiteral("진행상태"), this)
        ->setGeometry(twips(columnLeft2, statusTop, columnWidth, 375));
    const char* rows[4] = {"USER", "TEXT", "PATTERN", "SEGMENT"};
    for (int i = 0; i < 4; ++i) {
        // Status rows step 480 twips below the caption row: row 0 stands at statusTop + 480 and
        // row 3 at statusTop + 1920.
        const int top = statusTop + 480 * (i + 1);
        auto* caption = ProgramUi::captionLabel(QString::fromLatin1(rows[i]), this);
        caption->setGeometry(twips(120, top, columnWidth, 375));
        auto* status = ProgramUi::captionLabel(QString(), this);
        status->setGradient(QColor(255, 255, 255), QColor(255, 255, 192));
        status->setGeometry(twips(columnLeft2, top, columnWidth, 375));
        status->setObjectName(QStringLiteral("lblSTS%1").arg(i));
        // Each status label is named for accessibility by its row's caption, e.g. "TEXT" for
        // lblSTS1.
        status->setAccessibleName(caption->text());
        lblSTS[size_t(i)] = status;
    }
    lblType = new QLabel(this);
    lblType->hide();

    // The chains report to this window by its name.
    m_ctx.engine.ActiveFormName = name;
    m_ctx.engine.registerStepView(this);
}

void ParameterTransferWindow::setStatusText(int index, const QString& text)
{
    // An index outside 0..3 is ignored, so no row changes.
    if (index >= 0 && index < 4)
        lblSTS[size_t(index)]->setText(text);
}

QString ParameterTransferWindow::transferType() const
{
    return lblType->text();
}

void ParameterTransferWindow::startTransfer(const LinkRequest& request)
{
    lblType->setText(QStringLiteral("0"));
    for (GradientLabel* l : lblSTS)
        l->clear();
    m_ctx.engine.post(request, this);
}

void ParameterTransferWindow::done(int result)
{
    // The stop and the unregistering happen only on the first done, however often the dialog is
    // closed.
    if (!m_closed) {
        // A running transfer is abandoned, as the stop button does; with none
        // under way or waiting the stop changes nothing.
        m_closed = true;
        m_ctx.engine.post(LinkRequest::stop());
        // Once unregistered, the engine has no step view to write status rows into.
        m_ctx.engine.registerStepView(nullptr);
    }
    QDialog::done(result);
}
