// The single run screen with the program's own timings against the
// simulator paced at 9600 baud: what the user does in one go (an entry, then
// a click) all reaches the controller, and the screen's first redraw does
// not cancel the refresh its opening asked for.

#include "DataLogger.h"
#include "EntryButtonSweep.h"
#include "Frame.h"
#include "MessageBoxes.h"
#include "FirstEntryFate.h"
#include "FullQueue.h"
#include "MyText.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"
#include "SpreadWidget.h"
#include "frmQZ415Func_GrpSave.h"
#include "frmQZ415Func_Run.h"
#include "frmQZ415Online_DateTime.h"
#include "frmQZ415_RunMulti.h"
#include "frmQZ415_RunSimple.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using testsupport::two;
using testsupport::waitFor;

namespace {

constexpr int kWait = 60000;

class RunQueueSim : public SimLinkFixture {
public:
    using SimLinkFixture::engine;
    using SimLinkFixture::sim;

protected:
    std::unique_ptr<DataLogger> logger;
    std::unique_ptr<frmQZ415_RunSimple> w;

    void SetUp() override { startLink({1}); }
    void startLink(const QList<int>& numbers, const LinkEngine::Timings& t = programTimings())
    {
        startPacedLink(numbers, t);
        logger = std::make_unique<DataLogger>(dir.path());
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && !devices.DeviceOnline.contains(false); }, kWait));
    }
    // The link made again with other timings (a short reply wait).
    void restartLink(const LinkEngine::Timings& t)
    {
        TearDown();
        logger.reset();
        startLink({1}, t);
    }
    RunContext context() { return RunContext{dir.path(), store, devices, *engine, *common, *logger}; }
    void openWindow()
    {
        w = std::make_unique<frmQZ415_RunSimple>(context());
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void TearDown() override
    {
        w.reset();
        SimLinkFixture::TearDown();
    }
    // Waits for the polls to bring run item n to the value, then lets the screen redraw.
    bool shows(int n, int value)
    {
        const bool polled = waitFor([&] { return store.sprdRRP.text(1, n) == QString::number(value); }, kWait);
        w->tmrDisp_Timer();
        return polled;
    }
};

// A start pattern typed, then 운전 clicked: the pattern goes out before the
// run, every time.
TEST_F(RunQueueSim, AStartPatternTypedThenRunClickedBothReachTheController)
{
    sim->device(1)->setRunParam(8, 1);
    openWindow();
    for (int pattern : {5, 9, 2}) {
        ASSERT_TRUE(shows(1, 0)) << pattern;
        const qsizetype from = sim->receivedFrames().size();
        QLineEdit* box = w->txtS_PTN->lineEdit();
        w->txtS_PTN->setFocus();
        box->selectAll();
        QTest::keyClicks(box, QString::number(pattern));
        QTest::mouseClick(w->btnRun, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return sim->device(1)->runParam(1) == 1; }, kWait)) << pattern;
        EXPECT_EQ(sim->device(1)->runParam(8), pattern);
        const QList<QByteArray> frames = sim->receivedFrames().mid(from);
        const qsizetype start = frames.indexOf(Frame::WRP(1, 8, two(0, pattern)));
        const qsizetype run = frames.indexOf(Frame::WRP(1, 1, two(0, 1)));
        ASSERT_GE(start, 0) << pattern;
        EXPECT_LT(start, run) << pattern;

        ASSERT_TRUE(shows(1, 1)) << pattern;
        QTest::mouseClick(w->btnStop, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return sim->device(1)->runParam(1) == 0; }, kWait)) << pattern;
    }
}

// Every entry box of the screen: a value typed, then 중지 clicked with the
// mouse. The value reaches the controller, then the stop.
TEST_F(RunQueueSim, EveryBoxTypedThenAClickReachesTheController)
{
    struct Case {
        MyText* frmQZ415_RunSimple::*box;
        int runMode; // user parameter 1: 0 program run, 1 fixed run
        const char* typed;
        int item;
        int word;
    };
    const Case cases[] = {
        {&frmQZ415_RunSimple::txtTSV, 1, "25.5", 12, 12550},  {&frmQZ415_RunSimple::txtHSV, 1, "55.5", 13, 555},
        {&frmQZ415_RunSimple::txtPID_T, 1, "2.5", 6, 2},      {&frmQZ415_RunSimple::txtPID_H, 1, "3.5", 7, 4},
        {&frmQZ415_RunSimple::txtS_PTN, 0, "300", 8, 300},    {&frmQZ415_RunSimple::txtS_SEG, 0, "100", 9, 100},
    };
    openWindow();
    for (const Case& c : cases) {
        MyText* box = w.get()->*c.box;
        const std::string what = box->objectName().toStdString();
        sim->device(1)->setUserParam(1, quint16(c.runMode));
        ASSERT_TRUE(waitFor(
            [&] {
                w->tmrDisp_Timer();
                return store.sprdRCV.text(1, 13) == QString::number(c.runMode) && box->isVisible() && box->isEnabled();
            },
            kWait))
            << what;
        ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait)) << what;
        const qsizetype from = sim->receivedFrames().size();
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(c.typed));
        QTest::mouseClick(w->btnStop, Qt::LeftButton);
        const QByteArray value = Frame::WRP(1, c.item, two(c.word / 256, c.word % 256));
        const QByteArray stop = Frame::WRP(1, 1, two(0, 0));
        ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(stop); }, kWait)) << what;
        const QList<QByteArray> frames = sim->receivedFrames().mid(from);
        EXPECT_GE(frames.indexOf(value), 0) << what;
        EXPECT_LT(frames.indexOf(value), frames.indexOf(stop)) << what;
        EXPECT_EQ(sim->device(1)->runParam(c.item), c.word) << what;
    }
}

// 중지 clicked while the controller has moved to another pattern, so that
// the screen's next one-second redraw posts a name read: at moments from just
// after that redraw to 60 ms before it, the stop goes out and the controller
// stops. The clicks are timed against the window's own redraw timer.
TEST_F(RunQueueSim, AStopClickedAroundARedrawThatReadsANameStopsTheController)
{
    SimDevice& d = *sim->device(1);
    d.setRunParam(8, 1);
    openWindow();
    const int beforeRedrawMs[] = {-1, 5, 20, 40, 60}; // -1: just after the redraw
    int pattern = 20;
    for (int offset : beforeRedrawMs) {
        QTest::mouseClick(w->btnRun, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return d.runParam(1) == 1 && w->IsRunning; }, kWait)) << offset;
        // Another pattern that the poll has brought and the screen has not shown yet.
        bool due = false;
        for (int tries = 0; tries < 20 && !due; ++tries) {
            d.setCurrentValue(21, quint32(++pattern));
            ASSERT_TRUE(
                waitFor([&] { return store.sprdRCV.text(1, 21) == QString::number(pattern); }, kWait))
                << offset;
            due = w->lblRunPTN->text() != QString::number(pattern);
        }
        ASSERT_TRUE(due) << offset;
        const qsizetype from = sim->receivedFrames().size();
        if (offset < 0) {
            QMetaObject::Connection once;
            once = QObject::connect(w->tmrDisp, &QTimer::timeout, w.get(), [&] {
                QObject::disconnect(once);
                QTest::mouseClick(w->btnStop, Qt::LeftButton);
            });
            ASSERT_TRUE(waitFor([&] { return !bool(once); }, kWait)) << offset;
        } else {
            while (w->tmrDisp->remainingTime() > offset)
                QTest::qWait(std::min(5, w->tmrDisp->remainingTime() - offset));
            QTest::mouseClick(w->btnStop, Qt::LeftButton);
        }
        const QByteArray stop = Frame::WRP(1, 1, two(0, 0));
        EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(stop); }, kWait)) << offset;
        ASSERT_TRUE(waitFor([&] { return d.runParam(1) == 0; }, kWait)) << offset;
        // The redraw did read the new pattern's name.
        EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(Frame::RTD(1, pattern + 11)); },
                            kWait))
            << offset;
        ASSERT_TRUE(waitFor([&] { return !w->IsRunning; }, kWait)) << offset;
    }
}

// The run and graph-save settings: every entry box typed, then a button of a
// choice row clicked with the mouse (each row in turn). The entry goes out
// before the click's write.
template <class Window>
void sweepSettings(RunQueueSim& t, RunContext context)
{
    Window w(context);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QList<int> boxes, choices;
    for (int n = 1; n <= ParameterStore::UserParams; ++n) {
        if (w.box(n))
            boxes.append(n);
        if (!w.buttons(n).isEmpty() && n != 1) // the run method turns the fixed-run boxes off
            choices.append(n);
    }
    ASSERT_FALSE(boxes.isEmpty());
    ASSERT_FALSE(choices.isEmpty());
    int k = 0;
    for (int box : boxes) {
        const int choice = choices[k++ % choices.size()];
        const std::string what = "box " + std::to_string(box) + ", then choice " + std::to_string(choice);
        SimDevice& dev = *t.sim->device(1);
        ASSERT_TRUE(waitFor([&] { return t.engine->waitingRequests().isEmpty() && t.engine->CommStep <= 3; }, kWait))
            << what;
        MyText* entry = w.box(box);
        ASSERT_TRUE(waitFor(
            [&] {
                w.redraw();
                return entry->isEnabled();
            },
            kWait))
            << what;
        const qsizetype from = t.sim->receivedFrames().size();
        const quint16 old = dev.userParam(box);
        entry->setFocus();
        entry->lineEdit()->selectAll();
        QTest::keyClicks(entry->lineEdit(), old == 1 ? QStringLiteral("2") : QStringLiteral("1"));
        // The button that writes another value than the controller holds.
        const QVector<QPushButton*> buttons = w.buttons(choice);
        QPushButton* other = dev.userParam(choice) > 0 ? buttons.last() : buttons.first();
        QTest::mouseClick(other, Qt::LeftButton);
        auto written = [&](int n) {
            const QList<QByteArray> frames = t.sim->receivedFrames().mid(from);
            for (qsizetype i = 0; i < frames.size(); ++i)
                if (frames[i].mid(1, 12) == QByteArray("001WUP,") + Frame::digits(n, 4) + ",")
                    return i;
            return qsizetype(-1);
        };
        ASSERT_TRUE(waitFor([&] { return written(box) >= 0 && written(choice) >= 0; }, kWait)) << what;
        EXPECT_LT(written(box), written(choice)) << what;
        EXPECT_NE(dev.userParam(box), old) << what;
    }
}

TEST_F(RunQueueSim, SettingsWindowsSendEveryEntryBeforeTheClickThatFollows)
{
    sim->device(1)->setUserParam(1, 1); // a fixed run: every box takes entries
    sweepSettings<frmQZ415Func_Run>(*this, context());
    sweepSettings<frmQZ415Func_GrpSave>(*this, context());
}

// The entry-then-button sweep over the run windows, one box or grid cell and
// one button each: the run screen (a set value, then 중지; its buttons have
// no access keys), the run and graph-save settings (the first entry box, then
// a button of the first choice row; their only access key is 닫기[&C], which
// closes and so commits anyway) and the date-time window (the time typed into
// its grid, then 설정[&S], which sends what was typed).
TEST_F(RunQueueSim, EveryRunWindowSendsATypedEntryBeforeTheButtonPressedNext)
{
    SimDevice& dev = *sim->device(1);
    dev.setUserParam(1, 1); // a fixed run: every box takes entries
    const testsupport::SweepLink link{
        [&] { return sim->receivedFrames(); },
        [&] { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3; }, 20000};
    auto head = [](int n) { return QByteArray("\x02" "001WUP,") + Frame::digits(n, 4); };
    auto show = [](QWidget& window) {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    };

    openWindow();
    ASSERT_TRUE(waitFor(
        [&] {
            w->tmrDisp_Timer();
            return store.sprdRCV.text(1, 13) == QStringLiteral("1") && w->txtTSV->isVisible() && w->txtTSV->isEnabled();
        },
        kWait));
    const char* setValues[] = {"25.5", "26.5"};
    const int setWords[] = {12550, 12650};
    testsupport::sweepEntryThenButton(
        {{"run screen", [&](int pass) { testsupport::typeIntoBox(w->txtTSV, QString::fromLatin1(setValues[pass])); },
          [&](int pass) { return Frame::WRP(1, 12, two(setWords[pass] / 256, setWords[pass] % 256)); },
          [&](int) { return w->btnStop; }, Frame::WRP(1, 1, two(0, 0)),
          [&](int pass) { return dev.runParam(12) == setWords[pass]; }}},
        link);
    w.reset();

    auto settings = [&](auto& window) {
        ASSERT_TRUE(show(window));
        int box = 0, choice = 0;
        for (int n = ParameterStore::UserParams; n >= 1; --n) {
            if (window.box(n))
                box = n;
            if (!window.buttons(n).isEmpty() && n != 1) // the run method turns the fixed-run boxes off
                choice = n;
        }
        ASSERT_GT(box, 0);
        ASSERT_GT(choice, 0);
        const std::string what = window.objectName().toStdString();
        ASSERT_TRUE(waitFor(
            [&] {
                window.redraw();
                return window.box(box)->isEnabled();
            },
            kWait))
            << what;
        const quint16 old = dev.userParam(box);
        const QString typed = old == 1 ? QStringLiteral("2") : QStringLiteral("1");
        testsupport::sweepEntryThenButton(
            {{what, [&](int) { testsupport::typeIntoBox(window.box(box), typed); }, [&](int) { return head(box); },
              [&](int) {
                  const QVector<QPushButton*> b = window.buttons(choice);
                  return dev.userParam(choice) > 0 ? b.first() : b.last();
              },
              head(choice), [&](int) { return dev.userParam(box) != old; }}},
            link);
    };
    {
        frmQZ415Func_Run run(context());
        settings(run);
    }
    {
        frmQZ415Func_GrpSave graph(context());
        settings(graph);
    }

    frmQZ415Online_DateTime dt(context());
    ASSERT_TRUE(show(dt));
    if (dt.following(1))
        QTest::mouseClick(dt.btnSameDT1, Qt::LeftButton); // the clock grid stops following the PC clock
    ASSERT_FALSE(dt.following(1));
    const int hours[] = {8, 9}, minutes[] = {30, 45};
    testsupport::sweepEntryThenButton(
        {{"date-time",
          [&](int pass) {
              testsupport::typeIntoCell(dt.sprdDT, 2, 1, QStringLiteral("%1:%2:00").arg(hours[pass], 2, 10, QLatin1Char('0')).arg(minutes[pass]));
          },
          [&](int pass) { return Frame::WUP(1, 15, two(0, hours[pass])); }, [&](int) { return dt.btnSet; }, QByteArray(),
          [&](int pass) { return dev.userParam(15) == hours[pass] && dev.userParam(16) == minutes[pass]; }}},
        link);
}

// 단독운전 asks for a refresh as it opens; the screen's first redraw asks for
// the pattern's name. T.AT and H.AT of a fixed run (user parameter 82) are
// shown all the same.
TEST_F(RunQueueSim, AutoTuneButtonsAreShownAfterOpening)
{
    SimDevice& d = *sim->device(1);
    d.setUserParam(82, 1);
    d.setUserParam(1, 1); // a fixed run
    d.setRunParam(8, 3);
    d.setRunParam(1, 1);
    ASSERT_TRUE(waitFor([&] { return store.sprdRRP.text(1, 1) == QStringLiteral("1"); }, kWait));
    engine->RefreshRequested = true;
    openWindow();
    EXPECT_TRUE(waitFor(
        [&] {
            w->tmrDisp_Timer();
            return w->btnTAT->isVisible() && w->btnHAT->isVisible();
        },
        kWait))
        << store.sprdUP.text(1, 82).toStdString() << " running " << w->IsRunning << " refresh "
        << engine->RefreshRequested;
    EXPECT_FALSE(engine->RefreshRequested);
}

// 운전 clicked on rows 1, 2 and 3 of the multi run grid, 150 ms apart:
// every device starts.
TEST_F(RunQueueSim, QuickRunClicksInTheMultiGridStartEveryDevice)
{
    w.reset();
    TearDown();
    startLink({1, 2, 3});
    frmQZ415_RunMulti multi(context());
    multi.show();
    multi.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&multi));
    for (int row = 1; row <= 3; ++row)
        ASSERT_TRUE(waitFor(
            [&] {
                multi.redrawRows();
                return multi.sprdMulti->spread().backColor(frmQZ415_RunMulti::ColLink, row) == QColor(0, 255, 0);
            },
            kWait))
            << row;
    QTableView* v = multi.sprdMulti->dataView();
    for (int row = 1; row <= 3; ++row) {
        const QModelIndex cell = v->model()->index(row - 1, frmQZ415_RunMulti::ColRun);
        v->scrollTo(cell);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(cell).center());
        QTest::qWait(150);
    }
    for (int device : {1, 2, 3})
        EXPECT_TRUE(waitFor([&] { return sim->device(device)->runParam(1) == 1; }, kWait)) << device;
}

// 운전설정: 화면자동꺼짐 22 typed over 11 and Enter, at a full queue or with a
// controller that answers no writes: told once in the window, and the box
// shows the controller's 11 again.
TEST_F(RunQueueSim, ARunSettingTheControllerDidNotTakeShowsItsValueAgain)
{
    enum class Fault { FullQueue, NoWrites };
    for (Fault fault : {Fault::FullQueue, Fault::NoWrites}) {
        SCOPED_TRACE(fault == Fault::FullQueue ? "full queue" : "no writes");
        restartLink(programTimings(700));
        SimDevice& dev = *sim->device(1);
        dev.setUserParam(11, 11);
        engine->RefreshRequested = true; // as the menu item does
        frmQZ415Func_Run window(context());
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        MyText* box = window.box(11);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(waitFor(
            [&] {
                window.redraw();
                return box->text() == QStringLiteral("11") && box->isEnabled();
            },
            kWait));
        ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep <= 3; }, kWait));
        QList<RequestOutcome> outcomes;
        QObject::connect(engine.get(), &LinkEngine::requestOutcome,
                         [&](const LinkRequest& r, RequestOutcome o, const QString&) {
                             if (r.code == 102 && r.index == 11)
                                 outcomes.append(o);
                         });
        std::vector<MessageBoxes::Request> told;
        std::unique_ptr<FullQueue> full;
        if (fault == Fault::FullQueue) {
            full = std::make_unique<FullQueue>(*engine, 102);
        } else {
            sim->setIgnoreWrites(true);
            MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
                told.push_back(r);
                return MessageBoxes::Reply{};
            });
        }
        testsupport::typeIntoBox(box, QStringLiteral("22"));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !outcomes.isEmpty(); }, 4 * kWait));
        EXPECT_NE(outcomes.first(), RequestOutcome::Written);
        if (full)
            full->stop();
        sim->setIgnoreWrites(false);
        ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep <= 3
                                         && !engine->RefreshRequested; }, 4 * kWait));
        QTest::qWait(300);
        QCoreApplication::processEvents();
        if (full)
            told = full->told;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().title, window.windowTitle());
        EXPECT_EQ(box->text(), QStringLiteral("11"));
        EXPECT_EQ(store.sprdUP.text(1, 11), QStringLiteral("11"));
        EXPECT_EQ(dev.userParam(11), 11);
        full.reset();
        MessageBoxes::setHandler({});
    }
}

// 운전설정: two entries on 화면자동꺼짐 (11 held): the first, 22 with Enter,
// written, refused at a full queue, or given up by a controller that takes no
// writes while it waits; the second, 33 typed at once after it (after the
// queue drained, when the first was refused), ended by Enter or by Tab to the
// next control. The second is written: the controller holds it, the box shows
// it, and the window opened again shows it.
TEST_F(RunQueueSim, ASecondRunSettingIsWrittenWhateverBecameOfTheFirst)
{
    restartLink(programTimings(600));
    SimDevice& dev = *sim->device(1);
    constexpr int param = 11;
    const auto idle = [&] {
        return engine->waitingRequests().isEmpty() && !engine->RefreshRequested && engine->CommStep >= 1
               && engine->CommStep <= 3;
    };
    // The window as the menu opens it, its refresh read and drawn.
    const auto open = [&] {
        engine->RefreshRequested = true;
        auto window = std::make_unique<frmQZ415Func_Run>(context());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        EXPECT_TRUE(waitFor([&] { return idle() && !window->tmrRefresh.isActive(); }, kWait));
        QCoreApplication::processEvents();
        return window;
    };
    for (const FirstEntryFate::Fate first : FirstEntryFate::All) {
        for (const bool byReturn : {true, false}) {
            SCOPED_TRACE(FirstEntryFate::name(first) + (byReturn ? ", second by Enter" : ", second by Tab"));
            dev.setUserParam(param, 11);
            std::unique_ptr<frmQZ415Func_Run> window = open();
            MyText* box = window->box(param);
            ASSERT_EQ(box->text(), QStringLiteral("11"));
            FirstEntryFate fate(*engine, *sim, first, [](const LinkRequest& r) { return r.code == 102 && r.index == param; });
            testsupport::typeIntoBox(box, QStringLiteral("22"));
            fate.aboutToCommit();
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            ASSERT_TRUE(fate.firstEnded([&] { return waitFor(idle, 4 * kWait); }, kWait));
            testsupport::typeIntoBox(box, QStringLiteral("33"));
            QTest::keyClick(box->lineEdit(), byReturn ? Qt::Key_Return : Qt::Key_Tab);
            ASSERT_TRUE(byReturn || !box->lineEdit()->hasFocus());
            ASSERT_TRUE(fate.bothEnded(4 * kWait));
            ASSERT_TRUE(waitFor([&] { return idle() && !window->tmrRefresh.isActive(); }, 4 * kWait));
            QTest::qWait(300);
            QCoreApplication::processEvents();
            fate.expectOutcomes();
            EXPECT_EQ(dev.userParam(param), 33);
            EXPECT_EQ(box->text(), QStringLiteral("33"));
            window.reset();
            window = open();
            EXPECT_EQ(window->box(param)->text(), QStringLiteral("33"));
        }
    }
}

// 단독운전 is open when the port is lost: the device counts as not linked,
// and T.PID 3 with Enter is refused at once and told in the window (nothing
// waits to be cleared silently at the next open); the box shows the value
// it showed before.
TEST_F(RunQueueSim, AnEntryAfterThePortWasLostIsRefusedAndTold)
{
    sim->device(1)->setUserParam(1, 1); // the fixed run: T.PID is shown
    openWindow();
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep <= 3
                                     && store.sprdRCV.text(1, 13) == QStringLiteral("1"); }, kWait));
    w->RefreshDisplay();
    w->tmrDisp_Timer();
    ASSERT_TRUE(w->txtPID_T->lineEdit()->isVisibleTo(w.get()));
    const QString shown = w->txtPID_T->text();
    std::vector<MessageBoxes::Request> told;
    MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
        told.push_back(r);
        return MessageBoxes::Reply{};
    });
    sim->stop();
    ASSERT_TRUE(waitFor([&] { return !port.PortOpen(); }, kWait));
    EXPECT_FALSE(devices.DeviceOnline.contains(true));
    testsupport::typeIntoBox(w->txtPID_T, QStringLiteral("3"));
    QTest::keyClick(w->txtPID_T->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(engine->waitingRequests().isEmpty());
    QTest::qWait(100);
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().title, w->windowTitle());
    EXPECT_TRUE(told.front().text.contains(QStringLiteral("통신포트"))) << told.front().text.toStdString();
    w->txtHSV->setFocus();
    w->tmrDisp_Timer();
    EXPECT_EQ(w->txtPID_T->text(), shown);
    MessageBoxes::setHandler({});
}

} // namespace
