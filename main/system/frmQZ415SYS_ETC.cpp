#include "frmQZ415SYS_ETC.h"

#include "Cp949.h"
#include "LeadingNumber.h"
#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "MyText.h"
#include "ParameterStore.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <utility>

#include <algorithm>

namespace {
constexpr int kPasswordFirst = 253;
constexpr int kPasswordLast = 256;
constexpr int kRequestUserRange = 150;
} // namespace

frmQZ415SYS_ETC::frmQZ415SYS_ETC(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_ETC"), QStringLiteral("기타설정"), parent)
{
    QFrame* body = panel();
    auto* rows = new QGridLayout(body);
    btnLanguage = new OptionButtons({QStringLiteral("한글 (KOR)"), QStringLiteral("영문 (ENG)")}, Qt::Horizontal, body);
    addRow(rows, QStringLiteral("표시언어\n(Language)"), {btnLanguage});
    txtUserPass = numberBox(body, QStringLiteral("암호변경"), 0);
    txtUserPass->setNumberFormat(4, 0);
    txtUserPass->setMaxLength(4);
    txtUserPass->setAlignment(Qt::AlignCenter);
    txtUserPass->lineEdit()->setEchoMode(QLineEdit::Password);
    txtUserPass->lineEdit()->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    addRow(rows, QStringLiteral("암호변경"), {txtUserPass});
    const int infoRow = rows->rowCount();
    rows->addWidget(caption(QStringLiteral("사용자정보"), body), infoRow, 0, Qt::AlignTop);
    for (int k = 0; k < 3; ++k) {
        auto* box = new MyText(body);
        box->setCaption(QStringLiteral("사용자정보 %1").arg(k + 1));
        box->setFixedWidth(260);
        txtUserInfo[size_t(k)] = box;
        rows->addWidget(box, infoRow + k, 1);
        connect(box, &MyText::checking, this, [this, k] { txtUserInfo_Check(k); });
        connect(box, &MyText::committed, this, [this, k](const QString& text) { txtUserInfo_Commit(k, text); });
    }
    setBody(body);

    bind(OptionRow{btnLanguage, 79});
    connect(txtUserPass, &MyText::changed, this, [this] { m_passwordTyped = true; });
    connect(txtUserPass, &MyText::committed, this, &frmQZ415SYS_ETC::txtUserPass_Commit);
}

void frmQZ415SYS_ETC::setUp()
{
    postTextRead(FirstInfoText, FirstInfoText + 2); // the three user information lines
}

QString frmQZ415SYS_ETC::storedPassword() const
{
    QString digits;
    for (int n = kPasswordFirst; n <= kPasswordLast; ++n) {
        const int code = word(n);
        if (code < '0' || code > '9')
            return QString();
        digits += QChar(code);
    }
    return digits;
}

void frmQZ415SYS_ETC::drawOwn()
{
    const ParameterStore& store = context().store;
    for (int k = 0; k < 3; ++k)
        if (!txtUserInfo[size_t(k)]->hasPendingEntry())
            txtUserInfo[size_t(k)]->setText(store.shown(StoreGrid::TD, 1, FirstInfoText + k));
    if (!txtUserPass->hasPendingEntry()) {
        txtUserPass->setText(storedPassword());
    }
}

// A line longer than a text field holds: told once, then cut at a whole
// character until it fits.
void frmQZ415SYS_ETC::txtUserInfo_Check(int k)
{
    MyText* box = txtUserInfo[size_t(k)];
    if (Cp949::byteLength(box->text()) <= TextBytes)
        return;
    MessageBoxes::information(this, windowTitle(), QStringLiteral("29Byte 초과. (한글은 2Byte)"));
    QString text = box->text();
    text.chop(1);
    box->setText(Cp949::cutToBytes(text, TextBytes));
}

void frmQZ415SYS_ETC::txtUserInfo_Commit(int k, const QString& text)
{
    writeTextIfChanged(FirstInfoText + k, text);
}

void frmQZ415SYS_ETC::txtUserPass_Commit(const QString& text)
{
    // Nothing before the password was read, nothing from a commit without
    // typing (Enter in the box as it was, or emptied) and nothing that is no
    // change from what the box showed: a stray commit must never put "0000",
    // or a password the box still shows, over the controller's password. Words
    // that hold no digit codes (a controller that never had a password) are
    // read all the same, and a typed password replaces them.
    const bool typed = std::exchange(m_passwordTyped, false);
    bool read = true;
    for (int n = kPasswordFirst; n <= kPasswordLast; ++n)
        read = read && !context().store.shown(StoreGrid::UP, 1, n).isEmpty();
    if (!typed || !read || text.trimmed().isEmpty())
        return;
    const int v = int(std::clamp<qint64>(LeadingNumber(text).rounded().value_or(0), 0, 9999));
    const QString digits = QStringLiteral("%1").arg(v, 4, 10, QLatin1Char('0'));
    // Compared with the controller's password (with an entry still waiting
    // over it), not with what the box drew.
    if (digits == storedPassword())
        return;
    LinkRequest r;
    r.code = kRequestUserRange;
    r.index = kPasswordFirst;
    r.endIndex = kPasswordLast;
    for (int i = 0; i < 4; ++i)
        r.give(StoreGrid::UP, 1, kPasswordFirst + i, QString::number(digits.at(i).unicode()));
    if (!context().link.post(r, this)) {
        // Not sent: the box shows the controller's password.
        QMetaObject::invokeMethod(this, &SysEditorFrame::redraw, Qt::QueuedConnection);
        return;
    }
}
