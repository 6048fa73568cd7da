/*
 * Changes the lock password only after the check dialog has passed. The constructor builds the
 * form with the new-password box and the change button disabled. Its first showing queues
 * runCheck, which runs the check dialog modally and shares the caller's wrong-entry count with it.
 * A failed check starts tmrUnload, which closes this dialog; a passed check enables the entry.
 * btnOK_Click saves the new record from a copy of the grid. Only once the file holds that record
 * does it change the shared grid, the record in force and the callback's owner.
 */
#include "frmQZ415_SysPass_Reg.h"
#include "PushButtons.h"

#include "ErrLog.h"
#include "frmQZ415_SysPass_Chk.h"
#include "LockPassword.h"
#include "MessageBoxes.h"
#include "Spread.h"
#include "SysPassWidgets.h"
#include "WholeFile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

frmQZ415_SysPass_Reg::frmQZ415_SysPass_Reg(const QString& sysPassword, int& wrongEntryCount, Spread& sprdSysPass,
                                           const QString& programFolder, SetSysPassword setSysPassword,
                                           QWidget* parent)
    : QDialog(parent),
      m_sysPassword(sysPassword),
      m_wrongEntryCount(wrongEntryCount),
      m_sprdSysPass(sprdSysPass),
      m_folder(programFolder),
      m_setSysPassword(std::move(setSysPassword))
{
    PushButtons::noAutoDefault(this);
    setWindowTitle(QStringLiteral("비밀번호 변경"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lblOldPass = new QLabel(this);
    lblOldPass->setObjectName(QStringLiteral("lblOldPass"));
    lblOldPass->setFrameShape(QFrame::Panel);
    lblOldPass->setFrameShadow(QFrame::Sunken);
    txtNewPass = SysPassWidgets::passwordBox(this);
    txtNewPass->setObjectName(QStringLiteral("txtNewPass"));
    btnOK = SysPassWidgets::button(QStringLiteral("변경[&O]"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = SysPassWidgets::button(QStringLiteral("취소[&C]"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Nothing can be changed before the check has passed.
    txtNewPass->setEnabled(false);
    btnOK->setEnabled(false);

    tmrUnload = new QTimer(this);
    tmrUnload->setObjectName(QStringLiteral("tmrUnload"));
    tmrUnload->setInterval(50);
    // The timeout stops the timer before rejecting, so the close runs once, 50 ms after runCheck
    // has returned.
    connect(tmrUnload, &QTimer::timeout, this, [this] {
        tmrUnload->stop();
        reject();
    });

    auto* grid = new QGridLayout;
    grid->addWidget(SysPassWidgets::captionStrip(QStringLiteral("이전 비밀번호"), this), 0, 0);
    grid->addWidget(lblOldPass, 0, 1);
    grid->addWidget(SysPassWidgets::captionStrip(QStringLiteral("변경 비밀번호"), this, txtNewPass), 1, 0);
    grid->addWidget(txtNewPass, 1, 1);
    grid->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &frmQZ415_SysPass_Reg::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmQZ415_SysPass_Reg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag keeps a second showing of the same dialog from running the check again.
    if (!m_checkStarted) {
        m_checkStarted = true;
        // The check dialog comes up over this one as soon as it shows.
        QTimer::singleShot(0, this, &frmQZ415_SysPass_Reg::runCheck);
    }
}

void frmQZ415_SysPass_Reg::runCheck()
{
    frmQZ415_SysPass_Chk check(m_sysPassword, m_wrongEntryCount, this);
    check.exec();
    // PassOK() is false for a cancel and for the third wrong entry alike; both cases close this
    // dialog.
    if (!check.PassOK()) {
        tmrUnload->start();
        return;
    }
    // Only the fixed mask is shown here, never the record or the old password.
    lblOldPass->setText(oldPassMask());
    txtNewPass->setEnabled(true);
    btnOK->setEnabled(true);
    txtNewPass->setFocus();
}

void frmQZ415_SysPass_Reg::btnOK_Click()
{
    const QString record = LockPassword::makeRecord(txtNewPass->text());

    // Save a copy of the grid first: the grid and the password in force change
    // only when the file holds the new record.
    Spread saved = m_sprdSysPass;
    // The copy gets an empty change listener, so setting its cell reaches no listener.
    saved.setChangeListener({});
    // A grid with no columns or no rows is grown so that cell (1,1) exists. For example, 0 columns
    // by 4 rows becomes 1 column by 4 rows, and 3 by 2 stays as it is.
    if (saved.maxCols() < 1 || saved.maxRows() < 1)
        saved.resize(qMax(1, saved.maxCols()), qMax(1, saved.maxRows()));
    saved.setText(1, 1, record);
    const QString path = LockPassword::filePath(m_folder);
    QString reason;
    // An empty record takes the same path as a failed save. The live grid and the record in force
    // stay as they were, and the dialog stays open for another try.
    if (record.isEmpty() || !saved.saveGridFile(path, true, &reason)) {
        if (record.isEmpty())
            reason = QStringLiteral("no password record");
        ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("btnOK_Click"));
        MessageBoxes::warning(this, windowTitle(),
                              WholeFile::failureText(
                                  QStringLiteral("비밀번호를 저장하지 못했습니다. 비밀번호는 바뀌지 않았습니다."), path, reason));
        return;
    }

    // The live grid gets the same growth as the copy, so it matches what was saved.
    if (m_sprdSysPass.maxCols() < 1 || m_sprdSysPass.maxRows() < 1)
        m_sprdSysPass.resize(qMax(1, m_sprdSysPass.maxCols()), qMax(1, m_sprdSysPass.maxRows()));
    m_sprdSysPass.setText(1, 1, record);
    m_sysPassword = record;
    if (m_setSysPassword)
        m_setSysPassword(record);
    // The typed password is cleared from the box before the dialog closes.
    txtNewPass->clear();
    accept();
}
