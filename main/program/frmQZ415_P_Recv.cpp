/*
 * Builds the parameter-receive window on ParameterTransferWindow. 수신 starts request 51 through
 * startTransfer, 수신 중지 posts a stop request, and 파일로 저장 writes the whole store as a parameter file
 * set. At first only 수신 and 닫기 are enabled; setButtonEnabled is the override through which the
 * transfer code switches the three transfer buttons.
 */
#include "frmQZ415_P_Recv.h"

#include "ErrLog.h"
#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "ParameterFileSet.h"
#include "ProgramContext.h"
#include "ProgramUi.h"
#include "WholeFile.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QPushButton>

using ProgramUi::twips;

frmQZ415_P_Recv::frmQZ415_P_Recv(ProgramContext& context, QWidget* parent)
    : ParameterTransferWindow(context, QStringLiteral("frmQZ415_P_Recv"), 720, 2760, 2535, parent)
{
    setWindowTitle(QStringLiteral("파라메터 수신해서 파일로 저장 (QZ415 -> PC)"));
    setFixedSize(ProgramUi::px(5415), ProgramUi::px(3825));
    btnRecvALL = new QPushButton(QStringLiteral("수신"), this);
    btnRecvALL->setGeometry(twips(120, 120, 2535, 375));
    btnRecvStop = new QPushButton(QStringLiteral("수신 중지"), this);
    btnRecvStop->setGeometry(twips(2760, 120, 2535, 375));
    btnRecvStop->setEnabled(false);
    btnFileSave = new QPushButton(QStringLiteral("파일로 저장"), this);
    btnFileSave->setGeometry(twips(120, 3360, 2535, 375));
    btnFileSave->setEnabled(false);
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnClose->setGeometry(twips(2760, 3360, 2535, 375));

    connect(btnRecvALL, &QPushButton::clicked, this, [this] {
        // 수신 is turned off before the transfer starts, so a second click cannot post request 51
        // again while it runs.
        btnRecvALL->setEnabled(false);
        btnRecvStop->setEnabled(true);
        startTransfer(LinkRequest::of(51));
    });
    connect(btnRecvStop, &QPushButton::clicked, this, [this] {
        // 수신 is turned back on at once, without waiting for the engine to report the stop.
        btnRecvStop->setEnabled(false);
        btnRecvALL->setEnabled(true);
        m_ctx.engine.post(LinkRequest::stop());
    });
    connect(btnFileSave, &QPushButton::clicked, this, &frmQZ415_P_Recv::btnFileSave_Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void frmQZ415_P_Recv::setButtonEnabled(Button button, bool enabled)
{
    // Any Button value other than All, Stop and FileSave changes nothing here.
    if (button == All)
        btnRecvALL->setEnabled(enabled);
    else if (button == Stop)
        btnRecvStop->setEnabled(enabled);
    else if (button == FileSave)
        btnFileSave->setEnabled(enabled);
}

void frmQZ415_P_Recv::btnFileSave_Click()
{
    const QString chosen = MessageBoxes::getSaveFileName(this, QStringLiteral("파일로 저장"), QString(),
                                                         QStringLiteral("QZ415 Parameter Files (*.UUP *.uup)"));
    // A cancelled dialog is only logged; no file is touched.
    if (chosen.isEmpty()) {
        m_ctx.common.WriteErrLog(32755, QStringLiteral("Cancel was selected."), QStringLiteral("btnFileSave_Click"));
        return;
    }
    // The overwrite question is asked when any file of the set exists under the base name, not
    // only the chosen one.
    const QString base = ParameterFileSet::baseOf(chosen);
    if (ParameterFileSet::anyExists(base)
        && !MessageBoxes::question(this, QStringLiteral("덮어쓰기 확인"),
                                   QStringLiteral("동일한 명칭이 존재합니다. 덮어쓸까요?")))
        return;
    // The wait cursor is restored before any message box is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ParameterFileSet::Result r = ParameterFileSet::save(m_ctx.store, base);
    QApplication::restoreOverrideCursor();
    if (r.ok)
        return;
    ErrLog::writeFileFailure(m_ctx.common.programFolder(), r.failedFile, r.reason, QStringLiteral("btnFileSave_Click"));
    // r.earlierKept decides which text is shown: either nothing was saved, or only some files
    // changed and the set will not be read until it is put back.
    MessageBoxes::warning(this, windowTitle(),
                          WholeFile::failureText(r.earlierKept
                                                     ? QStringLiteral("파일을 저장하지 못했습니다. 저장된 파일은 없습니다.")
                                                     : QStringLiteral("파일을 저장하지 못했습니다. 일부 파일만 바뀌어, 되돌릴 때까지 이 파일들은 읽지 않습니다."),
                                                 r.failedFile, r.reason));
}
