/*
 * Checks a typed password against the lock password record and reports the result through
 * PassOK(). OK and Enter both call btnOK_Click, which asks LockPassword::verify to compare the
 * record with the text in txtSysPass. A match sets PassOK() and accepts. A mismatch shows a
 * message and raises the caller's counter, which is held by reference so the count carries across
 * dialogs. Once that count reaches 3 the dialog rejects; below 3 it clears the box for another
 * try. Cancel rejects with PassOK() still false.
 */
#include "frmQZ415_SysPass_Chk.h"
#include "PushButtons.h"

#include "LockPassword.h"
#include "MessageBoxes.h"
#include "SysPassWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmQZ415_SysPass_Chk::frmQZ415_SysPass_Chk(const QString& sysPassword, int& wrongEntryCount, QWidget* parent)
    : QDialog(parent), m_sysPassword(sysPassword), m_wrongEntryCount(wrongEntryCount)
{
    PushButtons::noAutoDefault(this);
    setWindowTitle(QStringLiteral("사용자 확인"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The object names let the boxes and buttons be found by name.
    txtSysPass = SysPassWidgets::passwordBox(this);
    txtSysPass->setObjectName(QStringLiteral("txtSysPass"));
    btnOK = SysPassWidgets::button(QStringLiteral("확인[&O]"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = SysPassWidgets::button(QStringLiteral("취소[&C]"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* row = new QHBoxLayout;
    row->addWidget(SysPassWidgets::captionStrip(QStringLiteral("비밀번호"), this, txtSysPass));
    row->addWidget(txtSysPass, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &frmQZ415_SysPass_Chk::btnOK_Click);
    // Enter in the password box does what 확인 does.
    connect(txtSysPass, &QLineEdit::returnPressed, this, &frmQZ415_SysPass_Chk::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    txtSysPass->setFocus();
}

// The count is never reset here. If it starts at 1, one wrong entry makes it 2 and the dialog
// stays open, and the next wrong entry makes it 3 and closes it. A later dialog that starts at 3
// closes on its first wrong entry, because 4 >= 3.
void frmQZ415_SysPass_Chk::btnOK_Click()
{
    if (LockPassword::verify(m_sysPassword, txtSysPass->text())) {
        m_passOK = true;
        accept();
        return;
    }
    MessageBoxes::information(this, windowTitle(), QStringLiteral("비밀번호가 틀렸습니다."));
    ++m_wrongEntryCount;
    if (m_wrongEntryCount >= 3) {
        // PassOK() stays false on this path, so the caller sees the same result as a cancel.
        m_passOK = false;
        reject();
        return;
    }
    // The wrong text is cleared so the next try starts from an empty box.
    txtSysPass->clear();
    txtSysPass->setFocus();
}
