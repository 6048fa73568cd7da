// The Enter rule of the run windows' boxes (단독운전, 운전설정, 그래프/저장
// 설정), with the program's own timings against two simulated controllers on
// a line paced at 9600 baud: an entry typed or pasted since the last commit
// is sent, also when it equals the value shown; an Enter with nothing typed
// since sends nothing; after a commit the box shows the entered value until
// the controller's value is read back, whatever the window redraws meanwhile.

#include "DataLogger.h"
#include "Frame.h"
#include "MessageBoxes.h"
#include "MyText.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"
#include "AccessibleNames.h"
#include "frmQZ415Func_GrpSave.h"
#include "frmQZ415Func_Run.h"
#include "frmQZ415_RunSimple.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using testsupport::two;
using testsupport::waitFor;

namespace {

constexpr int kWait = 60000;

enum class Window { Run, FuncRun, GrpSave };

// One box of a run window and what the controller holds before the entry.
struct BoxCase {
    const char* name;
    Window window;
    int item;      // run item (운전) or user parameter (settings) the box writes
    int runMethod; // user parameter 1: 0 program run, 1 fixed run
    bool running;  // a fixed run shows the set values it runs with
    int inside, outside; // the controller's word before the entry, in and out of the box's bounds
    const char* typed;
    int word;       // the word the entry writes
    int enterGapMs; // between the two Enters with the word inside; 400 - it with the one outside
};

class RunEnterSim : public SimLinkFixture {
protected:
    std::unique_ptr<DataLogger> logger;
    std::unique_ptr<QDialog> window;
    MyText* box = nullptr;
    std::function<void()> redraw;

    void SetUp() override
    {
        startPacedLink({1, 2});
        logger = std::make_unique<DataLogger>(dir.path());
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && !devices.DeviceOnline.contains(false); }, kWait));
        ASSERT_EQ(engine->CurrentDevice, 1);
    }
    void TearDown() override
    {
        window.reset();
        SimLinkFixture::TearDown();
    }
    RunContext context() { return RunContext{dir.path(), store, devices, *engine, *common, *logger}; }

    void open(const BoxCase& c)
    {
        window.reset();
        if (c.window == Window::Run) {
            auto* w = new frmQZ415_RunSimple(context());
            window.reset(w);
            static const std::map<int, MyText* frmQZ415_RunSimple::*> boxes{
                {12, &frmQZ415_RunSimple::txtTSV},  {13, &frmQZ415_RunSimple::txtHSV},
                {8, &frmQZ415_RunSimple::txtS_PTN}, {9, &frmQZ415_RunSimple::txtS_SEG},
                {6, &frmQZ415_RunSimple::txtPID_T}, {7, &frmQZ415_RunSimple::txtPID_H}};
            box = w->*boxes.at(c.item);
            redraw = [w] { w->tmrDisp_Timer(); };
        } else {
            FuncSettingsFrame* w = c.window == Window::FuncRun ? static_cast<FuncSettingsFrame*>(new frmQZ415Func_Run(context()))
                                                               : new frmQZ415Func_GrpSave(context());
            window.reset(w);
            box = w->box(c.item);
            redraw = [w] { w->redraw(); };
        }
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // The store cell that shows the box's value, as the engine reads it.
    QString storedCell(const BoxCase& c) const
    {
        if (c.window != Window::Run)
            return store.sprdUP.text(1, c.item);
        if (c.item == 12 || c.item == 13)
            return store.sprdRCV.text(1, c.item == 12 ? 1 : 4);
        return store.sprdRRP.text(1, c.item);
    }
    // The frame that reads the box's value back from controller 1.
    static QByteArray readFrame(const BoxCase& c)
    {
        if (c.window != Window::Run)
            return Frame::RUP(1, 0);
        return c.item == 12 || c.item == 13 ? Frame::RCV(1) : Frame::RRP(1, 0);
    }
    // The poll step under way while the value the box shows is being read.
    static int readStep(const BoxCase& c)
    {
        if (c.window != Window::Run)
            return LinkEngine::StepReadUserParams;
        return c.item == 12 || c.item == 13 ? LinkEngine::StepReadCurrentValues : LinkEngine::StepReadRunParams;
    }
    static QByteArray head(const BoxCase& c, int item)
    {
        return QByteArray("001") + (c.window == Window::Run ? "WRP," : "WUP,") + Frame::digits(item, 4) + ",";
    }
    static QByteArray write(const BoxCase& c, int item)
    {
        const QByteArray data = two(c.word / 256, c.word % 256);
        return c.window == Window::Run ? Frame::WRP(1, item, data) : Frame::WUP(1, item, data);
    }
    int held(const BoxCase& c)
    {
        SimDevice& d = *sim->device(1);
        return c.window == Window::Run ? d.runParam(c.item) : d.userParam(c.item);
    }
    // The controller in the case's state, the window open on it and showing it.
    void prepare(const BoxCase& c, int stored)
    {
        SimDevice& d = *sim->device(1);
        d.setRunParam(1, 0);
        d.setUserParam(1, quint16(c.runMethod));
        if (c.window == Window::Run)
            d.setRunParam(c.item, quint16(stored));
        else
            d.setUserParam(c.item, quint16(stored));
        if (c.running)
            d.setRunParam(1, 1);
        ASSERT_NO_FATAL_FAILURE(open(c));
        const QString raw = QString::number(stored);
        ASSERT_TRUE(waitFor(
            [&] {
                redraw();
                return storedCell(c) == raw && store.sprdRCV.text(1, 13) == QString::number(c.runMethod)
                       && box->isVisible() && box->isEnabled() && engine->waitingRequests().isEmpty();
            },
            kWait));
    }

    // The frames of `command` received since `from`, once two polls of the
    // controller went out after now: a write would be out by then.
    QList<QByteArray> writesAfterTwoPolls(qsizetype from, const char* command)
    {
        const qsizetype now = sim->receivedFrames().size();
        EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(now).count(Frame::RCV(1)) >= 2; }, kWait));
        QList<QByteArray> writes;
        for (const QByteArray& f : sim->receivedFrames().mid(from))
            if (f.mid(4, 3) == command)
                writes << f;
        return writes;
    }

    // Enter on the untouched box, then the entry typed and Enter pressed
    // twice, the first while the read of the value shown is under way: one
    // write of the typed value; the box never shows the old value again
    // before the controller's value is read back, and shows that after.
    void enterTwice(const BoxCase& c, bool outside)
    {
        const int stored = outside ? c.outside : c.inside;
        SCOPED_TRACE(std::string(c.name) + " stored " + std::to_string(stored));
        ASSERT_NO_FATAL_FAILURE(prepare(c, stored));
        const double typed = QString::fromLatin1(c.typed).toDouble();
        QLineEdit* edit = box->lineEdit();
        // The read of user parameters is always of the current device; a poll of the one polled.
        ASSERT_TRUE(waitFor(
            [&] { return engine->CommStep == readStep(c) && (c.window != Window::Run || engine->PollDevIndex == 0); },
            kWait));
        const qsizetype from = sim->receivedFrames().size();
        QTest::mouseClick(edit, Qt::LeftButton);
        ASSERT_TRUE(box->isEditing());
        QTest::keyClick(edit, Qt::Key_Return); // nothing typed: nothing sent
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::qWait(outside ? 400 - c.enterGapMs : c.enterGapMs);
        QTest::keyClick(edit, Qt::Key_Return);

        // The last frame of the write: 12 and 13 are written again to 10 and 11.
        const int lastItem = c.window == Window::Run && c.item >= 12 ? c.item - 2 : c.item;
        const QByteArray last = write(c, lastItem);
        const QByteArray read = readFrame(c);
        // Until a frame follows the read after the write (its reply is then in).
        const auto readBack = [&] {
            const QList<QByteArray> f = sim->receivedFrames().mid(from);
            const qsizetype w = f.indexOf(last);
            const qsizetype r = w < 0 ? -1 : f.indexOf(read, w + 1);
            return r >= 0 && r + 1 < f.size();
        };
        bool flipped = false;
        ASSERT_TRUE(waitFor(
            [&] {
                redraw();
                if (box->text().toDouble() != typed && !flipped) {
                    flipped = true;
                    ADD_FAILURE() << "the box shows " << box->text().toStdString() << " before the read-back";
                }
                return readBack();
            },
            kWait));
        // Two polls of the controller after it: a second write would be out by then.
        ASSERT_TRUE(waitFor(
            [&] {
                const QList<QByteArray> f = sim->receivedFrames().mid(from);
                return f.mid(f.indexOf(last)).count(Frame::RCV(1)) >= 2;
            },
            kWait));
        const QList<QByteArray> frames = sim->receivedFrames().mid(from);
        QList<QByteArray> writes;
        for (const QByteArray& f : frames)
            if (f.mid(1, 12) == head(c, c.item))
                writes << f;
        EXPECT_EQ(writes, QList<QByteArray>{write(c, c.item)});
        EXPECT_EQ(held(c), c.word);
        redraw();
        EXPECT_EQ(box->text().toDouble(), typed) << box->text().toStdString();
    }
};

// Every box of the run screen and of the two settings windows, with the
// controller's value inside and outside the box's bounds.
const BoxCase kRunScreen[] = {
    {"온도SV", Window::Run, 12, 1, true, 12550, 40000, "33.3", 13330, 100},
    {"습도SV", Window::Run, 13, 1, true, 555, 1500, "44.4", 444, 200},
    {"시작패턴", Window::Run, 8, 0, false, 5, 0, "11", 11, 300},
    {"시작SEG", Window::Run, 9, 0, false, 2, 0, "7", 7, 150},
    {"T.PID", Window::Run, 6, 1, false, 9, 0, "3", 3, 250},
    {"H.PID", Window::Run, 7, 1, false, 10, 20, "4", 4, 100},
};
const BoxCase kSettings[] = {
    {"정치운전시간", Window::FuncRun, 2, 1, false, 17, 10000, "25", 25, 150},
    {"분", Window::FuncRun, 3, 1, false, 30, 75, "45", 45, 100},
    {"T.SV 변화율", Window::FuncRun, 4, 1, false, 125, 65000, "33.3", 333, 300},
    {"H.SV 변화율", Window::FuncRun, 5, 1, false, 50, 61000, "44.4", 444, 200},
    {"화면자동꺼짐", Window::FuncRun, 11, 1, false, 5, 150, "12", 12, 250},
    {"저장 주기", Window::GrpSave, 76, 1, false, 60, 0, "90", 90, 100},
};

TEST_F(RunEnterSim, RunScreenBoxesWithTheValueInBounds)
{
    for (const BoxCase& c : kRunScreen)
        enterTwice(c, false);
}

TEST_F(RunEnterSim, RunScreenBoxesWithTheValueOutOfBounds)
{
    for (const BoxCase& c : kRunScreen)
        enterTwice(c, true);
}

TEST_F(RunEnterSim, SettingsBoxesWithTheValueInBounds)
{
    for (const BoxCase& c : kSettings)
        enterTwice(c, false);
}

TEST_F(RunEnterSim, SettingsBoxesWithTheValueOutOfBounds)
{
    for (const BoxCase& c : kSettings)
        enterTwice(c, true);
}

// 온도SV and 습도SV show the controller's current set value and write the
// fixed run's: the value shown, typed again, is written (the controller
// held another fixed-run value).
TEST_F(RunEnterSim, ASetValueTypedAsShownIsWritten)
{
    struct Case {
        MyText* frmQZ415_RunSimple::*box;
        int row;  // current-value row the box shows
        int item; // run item written, then item - 2
        int word;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {
        {&frmQZ415_RunSimple::txtTSV, 1, 12, 12550, "25.5", "25.50"},
        {&frmQZ415_RunSimple::txtHSV, 4, 13, 555, "55.5", "55.5"},
    };
    SimDevice& d = *sim->device(1);
    d.setUserParam(1, 1); // a fixed run, stopped: the boxes show the current set values
    d.setUserParam(80, 2); // two decimals: 25.50
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d.setRunParam(c.item, 0);
        d.setCurrentValue(c.row, quint32(c.word));
        auto w = std::make_unique<frmQZ415_RunSimple>(context());
        MyText* box = w.get()->*c.box;
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ASSERT_TRUE(waitFor(
            [&] {
                w->tmrDisp_Timer();
                return box->text() == QString::fromUtf8(c.shown) && box->isVisible() && box->isEnabled();
            },
            kWait))
            << box->text().toStdString();
        const qsizetype from = sim->receivedFrames().size();
        QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
        QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(c.typed));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        const QByteArray data = two(c.word / 256, c.word % 256);
        EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(Frame::WRP(1, c.item - 2, data)); },
                            kWait));
        EXPECT_TRUE(sim->receivedFrames().mid(from).contains(Frame::WRP(1, c.item, data)));
        EXPECT_EQ(d.runParam(c.item), c.word);
        EXPECT_EQ(d.runParam(c.item - 2), c.word);
    }
}

// The text of every box of the run windows set the way a screen reader or an
// input tool sets it (the accessibility interface), the window redrawn, then
// Enter: the entry is sent, as a typed one is.
TEST_F(RunEnterSim, ATextSetThroughTheAccessibilityInterfaceIsSent)
{
    std::vector<BoxCase> cases(std::begin(kRunScreen), std::end(kRunScreen));
    cases.insert(cases.end(), std::begin(kSettings), std::end(kSettings));
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepare(c, c.inside));
        const qsizetype from = sim->receivedFrames().size();
        box->lineEdit()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(testsupport::setTextAccessibly(box, QString::fromLatin1(c.typed)));
        ASSERT_EQ(box->text(), QString::fromLatin1(c.typed));
        redraw();
        EXPECT_EQ(box->text(), QString::fromLatin1(c.typed));
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(write(c, c.item)); }, kWait));
        EXPECT_TRUE(waitFor([&] { return held(c) == c.word; }, kWait)) << held(c);
    }
}

// 운전설정 with the fixed run stored: 정치운전시간 clicked and 3 typed, and
// the controller's own keypad switches to the program run meanwhile, 8 typed
// at a slow pace after it. The redraw of the controller's value turns the box
// off under the entry: the box drops it and shows the controller's value, the
// 8 goes nowhere, and closing the window (its close button, or the close
// event the title bar sends) writes nothing of it.
TEST_F(RunEnterSim, AnEntryInABoxTurnedOffIsDroppedAndNotWrittenOnClosing)
{
    const BoxCase& c = kSettings[0]; // 정치운전시간, user parameter 2
    for (const bool byButton : {true, false}) {
        SCOPED_TRACE(byButton ? "닫기" : "close event");
        ASSERT_NO_FATAL_FAILURE(prepare(c, c.inside));
        auto* w = static_cast<frmQZ415Func_Run*>(window.get());
        const qsizetype from = sim->receivedFrames().size();
        const auto click = [](QWidget* target) {
            QTest::mousePress(target, Qt::LeftButton);
            QTest::qWait(80);
            QTest::mouseRelease(target, Qt::LeftButton);
        };
        const auto key = [](QWidget* target, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyPress(target->window()->windowHandle(), k, m);
            QTest::qWait(90);
            QTest::keyRelease(target->window()->windowHandle(), k, m);
        };
        click(box->lineEdit());
        ASSERT_TRUE(box->isEditing());
        QTest::qWait(120);
        key(box, Qt::Key_A, Qt::ControlModifier);
        QTest::qWait(120);
        key(box, Qt::Key_3);
        ASSERT_EQ(box->text(), QStringLiteral("3"));
        sim->device(1)->setUserParam(1, 0);
        // The controller's program run, read back, turns the box off.
        ASSERT_TRUE(waitFor([&] { return !box->isEnabled(); }, kWait));
        EXPECT_EQ(box->text(), QString::number(c.inside));
        QTest::qWait(300);
        key(box, Qt::Key_8);
        QTest::qWait(250);
        if (byButton)
            click(w->btnClose);
        else
            w->close();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(writesAfterTwoPolls(from, "WUP"), QList<QByteArray>{});
        EXPECT_EQ(held(c), c.inside);
        EXPECT_EQ(box->text(), QString::number(c.inside));
    }
}

// A box whose write the controller never answers is held no longer: the write
// is given up, the window says so, and once the controller answers again the
// box shows the controller's value, not the entry it never took.
TEST_F(RunEnterSim, AnEntryGivenUpShowsTheControllersValueAgain)
{
    const BoxCase& c = kRunScreen[2]; // 시작패턴
    ASSERT_NO_FATAL_FAILURE(prepare(c, c.inside));
    std::vector<MessageBoxes::Request> told;
    MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
        told.push_back(r);
        return MessageBoxes::Reply{};
    });
    QLineEdit* edit = box->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    engine->setReplyTimeoutMs(1200); // the program's own reply wait at 9600 baud
    sim->setSilent(1, true);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Tab);
    EXPECT_TRUE(waitFor([&] { return !told.empty(); }, kWait));
    engine->setReplyTimeoutMs(kLongReplyMs);
    sim->setSilent(1, false);
    EXPECT_TRUE(waitFor(
        [&] {
            redraw();
            return box->text() == QString::number(c.inside);
        },
        kWait))
        << box->text().toStdString();
    MessageBoxes::setHandler({});
    ASSERT_EQ(told.size(), 1u);
    EXPECT_TRUE(told.front().text.contains(QStringLiteral("기기번호 [1]"))) << told.front().text.toStdString();
    EXPECT_EQ(held(c), c.inside);
}

// 단독운전 on the 프로그램운전 page: T.PID, on the hidden 정치운전 page, given
// the focus and a text through the accessibility interface, then Return, or
// 닫기: nothing is written and the box keeps the controller's value.
TEST_F(RunEnterSim, AnEntryInABoxOnTheHiddenPageIsNotWritten)
{
    BoxCase c = kRunScreen[4]; // T.PID, run item 6
    c.runMethod = 0;           // the program run: its page is the one shown
    const QString controllers = QString::number(c.inside);
    SimDevice& d = *sim->device(1);
    for (const bool byClose : {false, true}) {
        SCOPED_TRACE(byClose ? "닫기" : "Return");
        d.setRunParam(1, 0);
        d.setUserParam(1, quint16(c.runMethod));
        d.setRunParam(c.item, quint16(c.inside));
        ASSERT_NO_FATAL_FAILURE(open(c));
        auto* w = static_cast<frmQZ415_RunSimple*>(window.get());
        ASSERT_TRUE(waitFor(
            [&] {
                redraw();
                return storedCell(c) == controllers && store.sprdRCV.text(1, 13) == QStringLiteral("0")
                       && box->text() == controllers && engine->waitingRequests().isEmpty();
            },
            kWait));
        ASSERT_FALSE(box->isVisibleTo(w));
        const qsizetype from = sim->receivedFrames().size();
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(box->lineEdit());
        ASSERT_TRUE(edit && edit->actionInterface());
        edit->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        ASSERT_TRUE(testsupport::setTextAccessibly(box, QStringLiteral("3")));
        ASSERT_EQ(QApplication::focusWidget(), box->lineEdit());
        ASSERT_EQ(box->text(), QStringLiteral("3"));
        if (byClose) {
            QTest::mouseClick(w->btnClose, Qt::LeftButton);
            EXPECT_FALSE(w->isVisible());
        } else {
            QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        }
        EXPECT_EQ(writesAfterTwoPolls(from, "WRP"), QList<QByteArray>{});
        EXPECT_EQ(held(c), c.inside);
        if (!byClose)
            redraw();
        EXPECT_EQ(box->text(), controllers);
    }
}

} // namespace
