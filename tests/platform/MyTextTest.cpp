#include "GradientLabel.h"
#include "IconButton.h"
#include "MyCheck.h"
#include "EntryValidator.h"
#include "MyText.h"
#include "AccessibleNames.h"
#include "Contrast.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Two boxes in one window, so that the focus can leave the first one.
class MyTextTest : public ::testing::Test {
protected:
    QStringList events;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    MyText* box = new MyText(window.get());
    MyText* other = new MyText(window.get());

    void SetUp() override
    {
        other->move(0, 40);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QObject::connect(box, &MyText::changed, [this](const QString& t) { events << "changed " + t; });
        QObject::connect(box, &MyText::checking, [this] { events << "checking " + box->text(); });
        QObject::connect(box, &MyText::committed, [this](const QString& t) { events << "committed " + t; });
        box->setFocus();
        ASSERT_TRUE(box->isEditing());
    }
};

TEST_F(MyTextTest, EditsRaiseChangeEachThenCheckAndCommitOnEnter)
{
    // The window clamps when the entry ends; the commit carries the clamped text.
    QObject::connect(box, &MyText::checking, [this] {
        if (box->text().toInt() > 60)
            box->setText("60");
    });
    QTest::keyClicks(box->lineEdit(), "75");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(events, QStringList({"changed 7", "changed 75", "checking 75", "committed 60"}));
    EXPECT_EQ(box->text(), "60");
}

TEST_F(MyTextTest, LeavingCommitsOnlyAChangedText)
{
    other->setFocus(); // left without an edit
    EXPECT_TRUE(events.isEmpty());

    box->setFocus();
    QTest::keyClicks(box->lineEdit(), "3");
    other->setFocus();
    EXPECT_EQ(events, QStringList({"changed 3", "checking 3", "committed 3"}));
    EXPECT_FALSE(box->isEditing());
}

TEST_F(MyTextTest, ClosingTheWindowInTheMiddleOfAnEntryCommitsNothing)
{
    QTest::keyClicks(box->lineEdit(), "5");
    window.reset();
    EXPECT_EQ(events, QStringList({"changed 5"}));
}

TEST_F(MyTextTest, TextSetFromCodeRaisesNothing)
{
    box->setText("12.5");
    other->setFocus();
    box->setText("7");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(box->text(), "7");
}

// A number box keeps every key typed (a dropped point would make "2.5" 25, a
// dropped "e" "1e2" 12) and settles the entry when it ends: a number is
// rounded half to even to the box's decimals and committed; anything else is
// dropped for the text shown before the entry, and nothing is committed.
TEST_F(MyTextTest, NumberEntryIsSettledWhenItEnds)
{
    struct Case {
        int decimals;
        const char* typed;
        const char* ended; // "" with commits false: the text before, "7"
        bool commits;
    };
    const Case cases[] = {
        {0, "2.5", "2", true},          {0, "5.5", "6", true},         {0, "1e2", "7", false},
        {0, "x", "7", false},           {0, "-", "7", false},          {0, "5.", "5", true},
        {1, "-1234.56", "-1234.6", true}, {2, "25.555", "25.56", true}, {2, "25.5", "25.5", true},
        {EntryValidator::AnyDecimals, "2.505", "2.505", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box->setNumberFormat(3, c.decimals);
        box->setText(QStringLiteral("7"));
        box->lineEdit()->setFocus();
        box->lineEdit()->selectAll();
        events.clear();
        QTest::keyClicks(box->lineEdit(), QString::fromUtf8(c.typed));
        EXPECT_EQ(box->text(), QString::fromUtf8(c.typed));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(box->text(), QString::fromUtf8(c.ended));
        EXPECT_EQ(events.contains(QStringLiteral("committed ") + QString::fromUtf8(c.ended)), c.commits);
        EXPECT_EQ(events.filter(QStringLiteral("committed")).size(), c.commits ? 1 : 0);
    }

    box->setNumberOnly(false);
    box->setText("");
    QTest::keyClicks(box->lineEdit(), "ab");
    EXPECT_EQ(box->text(), "ab");
}

// A text box drops pasted control characters.
TEST_F(MyTextTest, TextsLoseControlCharacters)
{
    QApplication::clipboard()->setText(QStringLiteral("AB\tCD\r\nEF"));
    other->setFocus();
    QTest::keyClick(other->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(other->text(), "ABCDEF");
}

// commitPending ends an entry the focus left for another window, as a
// button or closing the window asks; nothing without one.
TEST_F(MyTextTest, CommitPendingEndsAnOpenEntryOnly)
{
    box->commitPending();
    EXPECT_TRUE(events.isEmpty());
    QTest::keyClicks(box->lineEdit(), "4");
    box->commitPending();
    box->commitPending();
    EXPECT_EQ(events, QStringList({"changed 4", "checking 4", "committed 4"}));
}

// Every change of the text that is not the window's own is an entry: keys,
// paste, an input method's commit and a text set through the accessibility
// interface (as a screen reader or an input tool sets it); the window's
// redraw meanwhile leaves it, and Enter commits it.
TEST_F(MyTextTest, EveryChangeButTheWindowsOwnIsAnEntry)
{
    const struct {
        const char* how;
        std::function<void(QLineEdit*)> enter;
    } ways[] = {
        {"keys", [](QLineEdit* e) { QTest::keyClicks(e, "42"); }},
        {"paste",
         [](QLineEdit* e) {
             QApplication::clipboard()->setText("42");
             QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
         }},
        {"an input method",
         [](QLineEdit* e) {
             QInputMethodEvent im;
             im.setCommitString("42");
             QApplication::sendEvent(e, &im);
         }},
        {"the accessibility interface",
         [this](QLineEdit*) {
             QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box->lineEdit());
             ASSERT_TRUE(iface && iface->editableTextInterface() && iface->textInterface());
             iface->editableTextInterface()->replaceText(0, iface->textInterface()->characterCount(), "42");
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        box->setText("7");
        box->setFocus();
        box->lineEdit()->selectAll();
        events.clear();
        way.enter(box->lineEdit());
        EXPECT_TRUE(box->hasPendingEntry());
        if (!box->hasPendingEntry())
            box->setText("7"); // the redraw the box must not take
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(events.mid(events.size() - 2), QStringList({"checking 42", "committed 42"}));
    }
}

// A box turned off under an entry (disabled, its window part disabled or
// hidden by the program) drops the entry: it shows the text it showed before,
// tells it once, and commits nothing then or when the window asks for its
// entries (closing); the focus going elsewhere on the way commits nothing.
TEST_F(MyTextTest, ABoxTurnedOffDropsItsEntry)
{
    auto* part = new QWidget(window.get());
    auto* inner = new MyText(part);
    part->move(0, 80);
    part->show();
    const struct {
        const char* how;
        MyText* target;
        std::function<void(bool)> turn; // false: off, true: on again
    } ways[] = {
        {"disabled", box, [this](bool on) { box->setEnabled(on); }},
        {"hidden", box, [this](bool on) { box->setVisible(on); }},
        {"its part disabled", inner, [part](bool on) { part->setEnabled(on); }},
        {"its part hidden", inner, [part](bool on) { part->setVisible(on); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        QStringList told;
        const auto c1 = QObject::connect(way.target, &MyText::committed, [&](const QString& t) { told << "committed " + t; });
        const auto c2 = QObject::connect(way.target, &MyText::entryDropped, [&] { told << "dropped"; });
        way.target->setText("7");
        way.target->setFocus();
        way.target->lineEdit()->selectAll();
        QTest::keyClicks(way.target->lineEdit(), "3");
        way.turn(false);
        EXPECT_EQ(way.target->text(), "7");
        way.target->commitPending();
        way.turn(true);
        way.target->commitPending();
        EXPECT_EQ(told, QStringList({"dropped"}));
        QObject::disconnect(c1);
        QObject::disconnect(c2);
    }
}

// A box on a page the window does not show takes no entry, whatever reached
// it (the accessibility interface gives it the focus and a text): neither
// Return nor the window's close commits it, and it shows its value again.
TEST_F(MyTextTest, ABoxHiddenInItsWindowTakesNoEntry)
{
    auto* page = new QWidget(window.get());
    auto* hidden = new MyText(page);
    page->hide();
    QStringList told;
    QObject::connect(hidden, &MyText::committed, [&](const QString& t) { told << "committed " + t; });
    for (const bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "close");
        hidden->setText("16");
        ASSERT_TRUE(testsupport::setTextAccessibly(hidden, QStringLiteral("3")));
        if (byReturn)
            emit hidden->lineEdit()->returnPressed();
        else
            hidden->commitPending();
        EXPECT_TRUE(told.isEmpty()) << told.join(", ").toStdString();
        EXPECT_EQ(hidden->text(), "16");
    }
    // Shown again, the same box takes entries as before.
    page->show();
    ASSERT_TRUE(testsupport::setTextAccessibly(hidden, QStringLiteral("3")));
    hidden->commitPending();
    EXPECT_EQ(told, QStringList({"committed 3"}));
}

TEST_F(MyTextTest, AWindowClosedOrDestroyedUnderAnEntryTellsNoDrop)
{
    // The window's own close decides what to commit; a window half destroyed
    // must not be called back.
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "closed");
        auto top = std::make_unique<QWidget>();
        auto* inner = new MyText(top.get());
        top->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
        int dropped = 0;
        QObject::connect(inner, &MyText::entryDropped, [&] { ++dropped; });
        inner->setText("7");
        inner->setFocus();
        inner->lineEdit()->selectAll();
        QTest::keyClicks(inner->lineEdit(), "3");
        if (destroy) {
            top.reset();
        } else {
            top->close();
            EXPECT_EQ(inner->lineEdit()->text(), "3");
        }
        EXPECT_EQ(dropped, 0);
    }
}

TEST_F(MyTextTest, DisabledTextIsReadableOnItsGrey)
{
    // Also on a dark panel whose palette the box would otherwise take over.
    QPalette dark = window->palette();
    dark.setColor(QPalette::Window, QColor(0, 0, 192));
    dark.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(dark);
    other->setEnabled(false);
    const QPalette pal = other->lineEdit()->palette();
    EXPECT_EQ(pal.color(QPalette::Disabled, QPalette::Base), QColor(192, 192, 192));
    EXPECT_GE(testsupport::textContrast(pal, QPalette::Disabled), 4.5);
    EXPECT_GE(testsupport::textContrast(box->lineEdit()->palette(), QPalette::Active), 4.5);
}

// In a dialog whose push button Qt made the default, Enter in the box
// commits the box and presses nothing: the dialog never sees the key.
TEST(MyTextInDialog, EnterCommitsAndPressesNoButton)
{
    QDialog dialog;
    auto* button = new QPushButton("변경", &dialog);
    auto* box = new MyText(&dialog);
    box->move(0, 40);
    button->setDefault(true);
    int clicks = 0, commits = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(box, &MyText::committed, [&] { ++commits; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    box->setFocus();
    QTest::keyClicks(box->lineEdit(), "99");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QTest::keyClick(box->lineEdit(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(box->isEditing());

    // Typing again after the commit is a pending entry once more.
    EXPECT_FALSE(box->hasPendingEntry());
    QTest::keyClicks(box->lineEdit(), "1");
    EXPECT_TRUE(box->hasPendingEntry());
}

TEST(MyCheckTest, ChangeComesFromTheUserOnly)
{
    MyCheck check("3D");
    QList<int> values;
    QObject::connect(&check, &MyCheck::changed, [&](int v) { values << v; });
    check.setValue(1);
    EXPECT_EQ(check.value(), 1);
    EXPECT_TRUE(values.isEmpty());
    check.click();
    EXPECT_EQ(values, QList<int>({0}));
}

// What a screen reader says for a widget.
QString spokenName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

TEST(AccessibleNames, StandInsTakeTheirCaption)
{
    QWidget window;
    auto* button = new IconButton(QIcon(), "파일 열기", &window);
    auto* label = new GradientLabel("동작 설정1", &window);
    auto* box = new MyText(&window);
    box->setCaption("저장 주기");
    EXPECT_EQ(button->toolTip(), "파일 열기");
    EXPECT_EQ(spokenName(button), "파일 열기");
    EXPECT_EQ(spokenName(label), "동작 설정1");
    EXPECT_EQ(spokenName(box->lineEdit()), "저장 주기");
}

} // namespace
