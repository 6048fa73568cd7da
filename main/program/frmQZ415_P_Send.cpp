/*
 * Builds the parameter-send window on ParameterTransferWindow. 파일에서 불러오기 reads a parameter file
 * set into m_loaded, and 송신 posts request 151 carrying that set through startTransfer. A failed
 * load leaves m_loaded, m_loadedBase and the file label as they were, so 송신 goes on sending the
 * last set that loaded whole. 송신 is enabled only after a successful load, and 송신 중지 posts a stop
 * request.
 */
#include "frmQZ415_P_Send.h"

#include "ErrLog.h"
#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "ParameterFileSet.h"
#include "ProgramContext.h"
#include "ProgramUi.h"
#include "WholeFile.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using ProgramUi::twips;

namespace {

// 151, all parts: the set as read from the file, carried by the request.
LinkRequest parameterSend(std::shared_ptr<const ParameterSetWords> set)
{
    // carried marks the request as bringing its own words in r.set, which is the set as read from
    // the file.
    LinkRequest r = LinkRequest::of(151);
    r.set = std::move(set);
    r.carried = true;
    return r;
}

} // namespace

frmQZ415_P_Send::frmQZ415_P_Send(ProgramContext& context, QWidget* parent)
    : ParameterTransferWindow(context, QStringLiteral("frmQZ415_P_Send"), 1800, 2880, 2655, parent)
{
    setWindowTitle(QStringLiteral("파일에서 읽어서 파라메터 송신 (PC -> QZ415)"));
    setFixedSize(ProgramUi::px(5715), ProgramUi::px(4695));
    auto* frame = new QGroupBox(QStringLiteral("파일"), this);
    frame->setGeometry(twips(120, 120, 5415, 975));
    lblFName = new QLabel(frame);
    lblFName->setGeometry(twips(120, 240, 5175, 615));
    lblFName->setWordWrap(true);
    lblFName->setAccessibleName(frame->title());
    btnFileRead = new QPushButton(QStringLiteral("파일에서 불러오기"), this);
    btnFileRead->setGeometry(twips(120, 1200, 2655, 375));
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnClose->setGeometry(twips(2880, 1200, 2655, 375));
    btnSendALL = new QPushButton(QStringLiteral("송신"), this);
    btnSendALL->setGeometry(twips(120, 4200, 2655, 375));
    // Stays off until btnFileRead_Click has loaded a set.
    btnSendALL->setEnabled(false);
    btnSendStop = new QPushButton(QStringLiteral("송신 중지"), this);
    btnSendStop->setGeometry(twips(2880, 4200, 2655, 375));
    btnSendStop->setEnabled(false);

    connect(btnFileRead, &QPushButton::clicked, this, &frmQZ415_P_Send::btnFileRead_Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSendALL, &QPushButton::clicked, this, &frmQZ415_P_Send::btnSendALL_Click);
    connect(btnSendStop, &QPushButton::clicked, this, [this] {
        btnSendStop->setEnabled(false);
        btnSendALL->setEnabled(true);
        m_ctx.engine.post(LinkRequest::stop());
    });
}

void frmQZ415_P_Send::setButtonEnabled(Button button, bool enabled)
{
    if (button == All)
        btnSendALL->setEnabled(enabled);
    else if (button == Stop)
        btnSendStop->setEnabled(enabled);
}

void frmQZ415_P_Send::btnSendALL_Click()
{
    // Guards against a null set; no load has succeeded yet.
    if (!m_loaded)
        return;
    btnSendALL->setEnabled(false);
    btnSendStop->setEnabled(true);
    // The request holds its own shared_ptr to the same constant set, so a later load that replaces
    // m_loaded does not change what was posted.
    startTransfer(parameterSend(m_loaded));
}

void frmQZ415_P_Send::btnFileRead_Click()
{
    // A save cut short in a folder (its .UUP moved aside) is put back before the dialog lists that folder:
    // the one it starts in and each one the user moves to.
    const QString folder = ParameterFileSet::lastFolder();
    const auto recover = [](const QString& f) { WholeFile::Set::recover(f); };
    recover(folder);
    const QString chosen = MessageBoxes::getOpenFileName(this, QStringLiteral("파일에서 불러오기"), folder,
                                                         QStringLiteral("QZ415 Parameter Files (*.UUP *.uup)"), recover);
    // Cancelling is only logged; the set loaded before stays.
    if (chosen.isEmpty()) {
        m_ctx.common.WriteErrLog(32755, QStringLiteral("Cancel was selected."), QStringLiteral("btnFileRead_Click"));
        return;
    }
    const QString base = ParameterFileSet::baseOf(chosen);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const ParameterFileSet::Result r = ParameterFileSet::load(base);
    QApplication::restoreOverrideCursor();
    // This case is tested first: the files mix two saves, so it gets the file-failure log and its
    // own message rather than the general one below.
    if (!r.ok && r.notPutBack) {
        // A mix of two saves, never sent: the set loaded before stays.
        ErrLog::writeFileFailure(m_ctx.common.programFolder(), r.failedFile, r.reason,
                                 QStringLiteral("btnFileRead_Click"));
        MessageBoxes::warning(this, windowTitle(),
                              WholeFile::failureText(QStringLiteral("파일을 읽지 않았습니다. 중단된 저장을 되돌리지 못해 "
                                                                    "파일들이 서로 맞지 않습니다."),
                                                     r.failedFile, r.reason));
        return;
    }
    if (!r.ok) {
        // The set loaded before stays.
        const QString where = r.reason.isEmpty() ? QString() : QStringLiteral(" ") + r.reason;
        m_ctx.common.WriteErrLog(53, QStringLiteral("File not found or damaged: ") + r.failedFile + where,
                                 QStringLiteral("btnFileRead_Click"));
        MessageBoxes::warning(this, windowTitle(), QStringLiteral("파일을 읽지 못했습니다.\n") + r.failedFile + where);
        return;
    }
    // This is the only place where m_loaded and m_loadedBase change, and it is reached only when
    // r.ok is true.
    m_loaded = r.set;
    m_loadedBase = base;
    lblFName->setText(m_loadedBase + QStringLiteral(".???"));
    btnSendALL->setEnabled(true);
}
