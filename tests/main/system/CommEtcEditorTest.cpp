// The communication and other-settings editors: the lists of the shown link
// block, the device number and response time; the display language, the
// controller's user password and the user information lines.

#include "MessageBoxes.h"
#include "SysEditorKit.h"
#include "frmQZ415SYS_Comm.h"
#include "frmQZ415SYS_ETC.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using syskit::Posted;

class CommEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<frmQZ415SYS_Comm> w;
    void openWith(const std::map<int, int>& values)
    {
        w.reset();
        w = openOn<frmQZ415SYS_Comm>({174, 175, 181, 182}, values);
    }
    // What a list shows: its item, or with none chosen the stored value's text.
    static QString shown(const QComboBox* list)
    {
        return list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
    }
    // A choice in a list, as the user makes it.
    static void choose(QComboBox* list, const QString& item)
    {
        const int i = list->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        list->setCurrentIndex(i);
        emit list->activated(i);
    }
};

TEST_F(CommEditor, ChoicesWriteIntoTheShownBlock)
{
    struct Case {
        const char* link;
        QComboBox* frmQZ415SYS_Comm::*list;
        const char* item;
        Posted post;
    };
    using W = frmQZ415SYS_Comm;
    const Case cases[] = {
        {"RS485", &W::cmbBaud, "9600", {177, 0, 4}},      {"RS232", &W::cmbBaud, "115200", {170, 0, 8}},
        {"RS232", &W::cmbBaud, "1200", {170, 0, 1}},      {"RS232", &W::cmbParity, "EVEN", {171, 0, 2}},
        {"RS485", &W::cmbParity, "EVEN", {178, 0, 2}},    {"RS232", &W::cmbProtocol, "PCLINK+crc", {169, 0, 1}},
        {"RS485", &W::cmbProtocol, "PCLINK+crc", {176, 0, 1}}, {"RS232", &W::cmbStop, "2", {172, 0, 2}},
        {"RS485", &W::cmbStop, "2", {179, 0, 2}},         {"RS232", &W::cmbData, "7", {173, 0, 7}},
        {"RS485", &W::cmbData, "7", {180, 0, 7}},
    };
    for (const Case& c : cases) {
        openWith({});
        choose(w->cmbCommType, QString::fromLatin1(c.link));
        EXPECT_EQ(posted(), Posted{}) << "choosing the link writes nothing";
        choose((*w).*(c.list), QString::fromLatin1(c.item));
        EXPECT_EQ(posted(), c.post) << c.link << " " << c.item;
        EXPECT_TRUE(up(c.post.index).isEmpty()) << c.item; // the store keeps what the controller said
    }
}

TEST_F(CommEditor, Redraw)
{
    openWith({{169, 5}, {170, 0}, {171, 1}, {172, 2}, {173, 7}, {174, 300}, {175, 25},
              {176, 0}, {177, 9}, {178, 3}, {179, 1}, {180, 8}, {181, 100}, {182, 7}});
    EXPECT_EQ(shown(w->cmbProtocol), QStringLiteral("PCLINK+crc"));
    EXPECT_EQ(shown(w->cmbBaud), QStringLiteral("600"));
    EXPECT_EQ(shown(w->cmbParity), QStringLiteral("ODD"));
    EXPECT_EQ(shown(w->cmbStop), QStringLiteral("2"));
    EXPECT_EQ(shown(w->cmbData), QStringLiteral("7"));
    EXPECT_EQ(w->txtResTime->text(), QStringLiteral("300"));
    EXPECT_EQ(w->txtMC_No->text(), QStringLiteral("25"));
    // RS485: speed 9 and parity 3 keep what the lists showed.
    choose(w->cmbCommType, QStringLiteral("RS485"));
    EXPECT_EQ(shown(w->cmbProtocol), QStringLiteral("PCLINK"));
    EXPECT_EQ(shown(w->cmbBaud), QStringLiteral("600"));
    EXPECT_EQ(shown(w->cmbParity), QStringLiteral("ODD"));
    EXPECT_EQ(shown(w->cmbStop), QStringLiteral("1"));
    EXPECT_EQ(w->txtResTime->text(), QStringLiteral("100"));
    EXPECT_EQ(w->txtMC_No->text(), QStringLiteral("7"));
    EXPECT_EQ(posted(), Posted{});
}

TEST_F(CommEditor, Boxes)
{
    openWith({});
    expectEntry(w->txtMC_No, "0", "1", {175, 0, 1});
    expectEntry(w->txtMC_No, "1500", "999", {175, 3, 231});
    expectEntry(w->txtMC_No, "25", "25", {175, 0, 25});
    expectEntry(w->txtResTime, "1200", "1000", {174, 3, 232});
    expectEntry(w->txtResTime, "300", "300", {174, 1, 44});
    choose(w->cmbCommType, QStringLiteral("RS485"));
    expectEntry(w->txtMC_No, "25", "25", {182, 0, 25});
    expectEntry(w->txtResTime, "300", "300", {181, 1, 44});
}

// Keys typed on a list change nothing and write nothing: neither a value
// completed from a typed text nor, through the link list, another block. The
// arrow keys still choose the item next to the one shown.
TEST_F(CommEditor, TypedTextInAListWritesNothing)
{
    struct Case {
        const char* what;
        QComboBox* frmQZ415SYS_Comm::*list;
        QString text;               // typed
        std::vector<Qt::Key> keys;  // then pressed
    };
    using W = frmQZ415SYS_Comm;
    const Case cases[] = {
        {"12 on the speed", &W::cmbBaud, QStringLiteral("12"), {}},
        {"a letter on the parity", &W::cmbParity, QStringLiteral("E"), {}},
        {"End, Backspace on the link", &W::cmbCommType, QString(), {Qt::Key_End, Qt::Key_Backspace}},
        {"a letter on the link", &W::cmbCommType, QStringLiteral("R"), {}},
        {"Home, Page Down on the speed", &W::cmbBaud, QString(), {Qt::Key_Home, Qt::Key_PageDown}},
        {"RS485 typed on the link", &W::cmbCommType, QStringLiteral("RS485"), {}},
        {"Backspace, 7 on the data length", &W::cmbData, QStringLiteral("7"), {Qt::Key_End, Qt::Key_Backspace}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openWith({{169, 0}, {170, 4}, {171, 0}, {172, 1}, {173, 8}});
        QComboBox* list = (*w).*(c.list);
        const QString before = shown(list);
        list->setFocus(Qt::TabFocusReason);
        for (Qt::Key k : c.keys)
            QTest::keyClick(list, k);
        QTest::keyClicks(list, c.text);
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(posted(), Posted{});
        EXPECT_EQ(shown(list), before);
        EXPECT_EQ(up(170), QStringLiteral("4"));
        // The RS232 block is still the one shown and written.
        expectEntry(w->txtMC_No, "7", "7", {175, 0, 7});
        expectEntry(w->txtResTime, "300", "300", {174, 1, 44});
    }
    // Down on the speed "9600" chooses the next item, "4800".
    openWith({{170, 4}});
    w->cmbBaud->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->cmbBaud, Qt::Key_Down);
    EXPECT_EQ(w->cmbBaud->currentText(), QStringLiteral("4800"));
    EXPECT_EQ(posted(), (Posted{170, 0, 3}));
}

class EtcEditor : public syskit::EditorTest {
protected:
    std::unique_ptr<frmQZ415SYS_ETC> w;
    void openWith(const std::map<int, int>& values)
    {
        w.reset();
        w = openOn<frmQZ415SYS_ETC>({}, values);
    }
    static std::map<int, int> password(const char* digits)
    {
        std::map<int, int> v;
        for (int i = 0; i < 4; ++i)
            v[253 + i] = digits[i];
        return v;
    }
    void expectPasswordWrite(const char* digits)
    {
        EXPECT_EQ(link.lastWaiting().code, 150);
        EXPECT_EQ(link.lastWaiting().index, 253);
        EXPECT_EQ(link.lastWaiting().endIndex, 256);
        for (int i = 0; i < 4; ++i) {
            const StoreCell* entry = link.lastWaiting().entryFor(StoreGrid::UP, 1, 253 + i);
            ASSERT_TRUE(entry) << digits;
            EXPECT_EQ(entry->entry, QString::number(int(digits[i]))) << digits;
        }
        link.clearWaiting();
    }
};

TEST_F(EtcEditor, LoadingReadsTheInformationLines)
{
    store.sprdTD.setText(1, 10, QStringLiteral("둘째 줄"));
    openWith(password("1234"));
    EXPECT_EQ(link.lastWaiting().code, 4);
    EXPECT_EQ(link.lastWaiting().index, 9);
    EXPECT_EQ(link.lastWaiting().endIndex, 11);
    EXPECT_EQ(w->txtUserInfo[1]->text(), QStringLiteral("둘째 줄"));
    EXPECT_EQ(w->txtUserPass->text(), QStringLiteral("1234"));
}

TEST_F(EtcEditor, Language)
{
    openWith({{79, 1}});
    EXPECT_EQ(w->btnLanguage->chosen(), 1);
    link.clearWaiting();
    w->btnLanguage->button(0)->click();
    EXPECT_EQ(w->btnLanguage->chosen(), 0);
    EXPECT_EQ(posted(), (Posted{79, 0, 0}));
}

TEST_F(EtcEditor, Password)
{
    struct Case {
        const char* typed;
        const char* written; // nullptr: nothing
    };
    const Case cases[] = {{"12", "0012"}, {"9876", "9876"}, {"-5", "0000"}, {"1234", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        openWith(password("1234"));
        link.clearWaiting();
        enter(w->txtUserPass, QString::fromLatin1(c.typed));
        if (c.written)
            expectPasswordWrite(c.written);
        else
            EXPECT_EQ(link.lastWaiting().code, 0) << c.typed;
    }
    // The controller's password changed after the box was drawn (the
    // password write fires no refresh): a commit without an edit writes nothing.
    openWith(password("1234"));
    link.clearWaiting();
    setUP(password("5679"));
    enter(w->txtUserPass, QString());
    EXPECT_EQ(link.lastWaiting().code, 0);
    EXPECT_EQ(up(256), QString::number('9'));
    // The password the box drew typed after the controller changed it: written.
    enter(w->txtUserPass, QStringLiteral("1234"));
    expectPasswordWrite("1234");
    // Before the parameters were read nothing is written.
    openWith({});
    link.clearWaiting();
    enter(w->txtUserPass, QStringLiteral("5555"));
    EXPECT_EQ(link.lastWaiting().code, 0);
    EXPECT_TRUE(up(253).isEmpty());
}

TEST_F(EtcEditor, InformationLines)
{
    MessageBoxes::TestAnswers answers;
    openWith(password("1234"));
    link.clearWaiting();
    const QString fourteen = QString(14, QChar(0xAC00)); // 28 bytes
    enter(w->txtUserInfo[1], fourteen);
    EXPECT_TRUE(answers.asked.empty());
    EXPECT_EQ(link.lastWaiting().code, 103);
    EXPECT_EQ(link.lastWaiting().index, 10);
    ASSERT_TRUE(link.lastWaiting().entryFor(StoreGrid::TD, 1, 10));
    EXPECT_EQ(link.lastWaiting().entryFor(StoreGrid::TD, 1, 10)->entry, fourteen);
    EXPECT_TRUE(store.sprdTD.text(1, 10).isEmpty()); // the controller's until it takes it

    link.clearWaiting();
    enter(w->txtUserInfo[0], QString(15, QChar(0xAC00))); // 30 bytes
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].text, QStringLiteral("29Byte 초과. (한글은 2Byte)"));
    EXPECT_EQ(w->txtUserInfo[0]->text(), fourteen);
    EXPECT_EQ(link.lastWaiting().index, 9);

    enter(w->txtUserInfo[2], QString(29, QLatin1Char('a')));
    EXPECT_EQ(answers.asked.size(), 1u);
    enter(w->txtUserInfo[2], QString(30, QLatin1Char('a')));
    EXPECT_EQ(answers.asked.size(), 2u);
    EXPECT_EQ(w->txtUserInfo[2]->text(), QString(29, QLatin1Char('a')));

    // A line equal to the controller's writes nothing.
    store.sprdTD.setText(1, 10, fourteen);
    link.clearWaiting();
    enter(w->txtUserInfo[1], fourteen);
    EXPECT_EQ(link.lastWaiting().code, 0);
}

} // namespace
