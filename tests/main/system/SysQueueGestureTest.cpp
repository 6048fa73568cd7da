// The sensor editor with the program's own timings against the simulator
// paced at 9600 baud: a filter value typed, then a button of another row
// clicked with the mouse; both writes reach the controller, in that order.
// Then the sweep over every system editor: one box or grid cell typed, then
// an option button pressed at once.

#include "EntryButtonSweep.h"
#include "Frame.h"
#include "FirstEntryFate.h"
#include "FullQueue.h"
#include "MessageBoxes.h"
#include "MyText.h"
#include "OptionButtons.h"
#include "SimLinkFixture.h"
#include "SysEditorFrame.h"
#include "TestSupport.h"
#include "frmQZ415SYS_Alarm.h"
#include "frmQZ415SYS_Comm.h"
#include "frmQZ415SYS_Control.h"
#include "frmQZ415SYS_DI.h"
#include "frmQZ415SYS_DO.h"
#include "frmQZ415SYS_ETC.h"
#include "frmQZ415SYS_Inner.h"
#include "frmQZ415SYS_PID.h"
#include "frmQZ415SYS_Sensor.h"
#include "frmSys_AlarmCode.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

using testsupport::two;
using testsupport::waitFor;

constexpr int kWait = 60000;

class SysQueueGesture : public SimLinkFixture {};

TEST_F(SysQueueGesture, AFilterTypedThenAButtonClickedBothReachTheController)
{
    startPacedLink({1});
    SimDevice* dev = sim->device(1);
    dev->setUserParam(25, 10); // input 1 filter
    dev->setUserParam(82, 1);  // A/T buttons shown
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));

    engine->RefreshRequested = true; // as the System menu item does
    frmQZ415SYS_Sensor editor(SysEditorContext{*engine, store, dir.path()});
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(waitFor([&] { return editor.txtLPF1->text() == QStringLiteral("10"); }, kWait))
        << editor.txtLPF1->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait));

    const qsizetype from = sim->receivedFrames().size();
    editor.txtLPF1->setFocus();
    editor.txtLPF1->lineEdit()->selectAll();
    QTest::keyClicks(editor.txtLPF1->lineEdit(), QStringLiteral("30"));
    QTest::mouseClick(editor.btnAT_Button->button(1), Qt::LeftButton); // 해제
    ASSERT_TRUE(waitFor([&] { return dev->userParam(82) == 0; }, kWait));
    ASSERT_TRUE(waitFor([&] { return dev->userParam(25) == 30; }, kWait));
    QList<QByteArray> writes;
    for (const QByteArray& f : sim->receivedFrames().mid(from))
        if (f.mid(4, 3) == "WUP")
            writes.append(f);
    EXPECT_EQ(writes, (QList<QByteArray>{Frame::WUP(1, 25, two(0, 30)), Frame::WUP(1, 82, two(0, 0))}));
}

// The start of a request frame to device 1: command and first number.
QByteArray head(const char* command, int n)
{
    return QByteArray("\x02" "001") + command + "," + Frame::digits(n, 4);
}

// Every system editor: a value typed into one of its boxes or grid cells,
// then at once an option button of another parameter pressed. The editors'
// buttons have no access keys, so each is pressed with the mouse. Left out:
// 통신설정, the inner signals and the DO editor, whose only push button is
// 닫기 (closing commits the entry anyway; their other choices are grid cells
// or lists, not buttons).
TEST_F(SysQueueGesture, EveryEditorSendsATypedEntryBeforeTheButtonPressedNext)
{
    startPacedLink({1});
    SimDevice* dev = sim->device(1);
    dev->setUserParam(1, 1);
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    const testsupport::SweepLink link{[&] { return sim->receivedFrames(); },
                                      [&] { return engine->waitingRequests().isEmpty() && !engine->RefreshRequested
                                                   && engine->CommStep >= 1 && engine->CommStep <= 3; },
                                      20000};
    // A user parameter typed, then a button of the option row of another
    // parameter that writes another word than the controller's (`from`, `to`).
    struct Row {
        std::function<std::unique_ptr<SysEditorFrame>()> open;
        std::function<void(SysEditorFrame&, const QString&)> type;
        int param;
        const char* typed;
        std::function<OptionButtons*(SysEditorFrame&)> options;
        int optionParam;
        int button, from, to;
    };
    const SysEditorContext ctx{*engine, store, dir.path()};
    const Row rows[] = {
        {[&] { return std::make_unique<frmQZ415SYS_Sensor>(ctx); },
         [](SysEditorFrame& e, const QString& t) { testsupport::typeIntoBox(static_cast<frmQZ415SYS_Sensor&>(e).txtLPF1, t); },
         25, "30",
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_Sensor&>(e).btnAT_Button; }, 82, 1, 1, 0},
        {[&] { return std::make_unique<frmQZ415SYS_PID>(ctx); },
         [](SysEditorFrame& e, const QString& t) { testsupport::typeIntoBox(static_cast<frmQZ415SYS_PID&>(e).txtT_AT_Gain, t); },
         60, "1.5",
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_PID&>(e).btnPIDZone_Finder; }, 74, 1, 0, 1},
        {[&] { return std::make_unique<frmQZ415SYS_Control>(ctx); },
         [](SysEditorFrame& e, const QString& t) {
             testsupport::typeIntoBox(static_cast<frmQZ415SYS_Control&>(e).txtTempOutV[1], t);
         },
         57, "50",
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_Control&>(e).btnTempOutDirect; }, 56, 1, 0, 1},
        {[&] { return std::make_unique<frmQZ415SYS_Alarm>(ctx); },
         [](SysEditorFrame& e, const QString& t) {
             testsupport::typeIntoCell(static_cast<frmQZ415SYS_Alarm&>(e).sprdSystem, 5, 1, t);
         },
         91, "2.5",
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_Alarm&>(e).btnAlarmActive; }, 87, 1, 0, 1},
        {[&] { return std::make_unique<frmQZ415SYS_DI>(ctx); },
         [](SysEditorFrame& e, const QString& t) { testsupport::typeIntoCell(static_cast<frmQZ415SYS_DI&>(e).sprdDI, 3, 1, t); },
         161, "20",
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_DI&>(e).btnDI_Status; }, 258, 1, 0, 1},
    };
    for (const Row& r : rows) {
        dev->setUserParam(r.optionParam, quint16(r.from));
        engine->RefreshRequested = true; // as the System menu item does
        std::unique_ptr<SysEditorFrame> editor = r.open();
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        SysEditorFrame* e = editor.get();
        // The refresh its opening asked for has been read and drawn.
        ASSERT_TRUE(waitFor([&] { return link.idle() && !e->tmrRefresh.isActive(); }, kWait));
        QCoreApplication::processEvents();
        const std::string what = e->objectName().toStdString();
        const quint16 old = dev->userParam(r.param);
        testsupport::sweepEntryThenButton(
            {{what, [&](int) { r.type(*e, QString::fromLatin1(r.typed)); }, [&](int) { return head("WUP", r.param); },
              [&](int) { return r.options(*e)->button(r.button); }, head("WUP", r.optionParam),
              [&](int) {
                  return dev->userParam(r.param) != old
                         && QString::number(dev->userParam(r.param)) == store.sprdUP.text(1, r.param);
              }}},
            link);
        EXPECT_EQ(dev->userParam(r.optionParam), r.to) << what; // the button's write came too
    }

    // 기타설정: a line of user information (a text write), then a language.
    dev->setUserParam(79, 0);
    engine->RefreshRequested = true;
    frmQZ415SYS_ETC etc(ctx);
    etc.show();
    etc.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&etc));
    ASSERT_TRUE(waitFor([&] { return link.idle() && !etc.tmrRefresh.isActive(); }, kWait));
    QCoreApplication::processEvents();
    const char* lines[] = {"LINE ONE", "LINE TWO"};
    testsupport::sweepEntryThenButton(
        {{"frmQZ415SYS_ETC",
          [&](int pass) { testsupport::typeIntoBox(etc.txtUserInfo[0], QString::fromLatin1(lines[pass])); },
          [&](int) { return head("WTD", frmQZ415SYS_ETC::FirstInfoText); },
          [&](int) { return etc.btnLanguage->button(1); }, head("WUP", 79),
          [&](int) { return dev->text(frmQZ415SYS_ETC::FirstInfoText).startsWith(lines[0]); }}},
        link);
}

// The DI editor reads its eight names when it opens. A name typed and ended
// while that read is under way goes out as typed, not as the name the read
// brings back, and the window shows it once the link is quiet.
TEST_F(SysQueueGesture, ANameEndedDuringTheEditorsFirstReadGoesOutAndStays)
{
    startPacedLink({1});
    SimDevice* dev = sim->device(1);
    for (int n = 1; n <= 8; ++n)
        dev->setText(n, "OLDNAME" + QByteArray::number(n));
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));

    const qsizetype from = sim->receivedFrames().size();
    engine->RefreshRequested = true; // as the System menu item does
    frmQZ415SYS_DI editor(SysEditorContext{*engine, store, dir.path()});
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(Frame::RTD(1, 1)); }, kWait));

    // Name 8 typed, ended with Enter and left, while names 1..8 are read.
    QTableView* view = editor.sprdDI->dataView();
    const QModelIndex name8 = view->model()->index(7, 1);
    view->setFocus();
    view->setCurrentIndex(name8);
    view->edit(name8);
    QPointer<QLineEdit> box = view->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(box);
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("NEWNAME8"));
    QTest::keyClick(box, Qt::Key_Return);
    // The delegate commits, then closes the editor and deletes it later.
    for (int i = 0; i < 1000 && box; ++i)
        QTest::qWait(5);
    ASSERT_FALSE(box);
    view->setCurrentIndex(view->model()->index(7, 3));

    ASSERT_TRUE(waitFor([&] { return dev->text(8).startsWith("NEWNAME8"); }, kWait)) << dev->text(8).constData();
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3
                                     && !editor.tmrRefresh.isActive(); },
                        kWait));
    QCoreApplication::processEvents();
    QList<QByteArray> writes;
    for (const QByteArray& f : sim->receivedFrames().mid(from))
        if (f.mid(4, 3) == "WTD")
            writes.append(f.mid(1, 20));
    EXPECT_EQ(writes, (QList<QByteArray>{QByteArray("001WTD,0008,NEWNAME8")}));
    EXPECT_EQ(store.sprdTD.text(1, 8), QStringLiteral("NEWNAME8"));
    EXPECT_EQ(editor.sprdDI->spread().text(1, 8), QStringLiteral("NEWNAME8"));
}

// Entries typed faster than the line takes them, past the 64 that may wait:
// the refusal is said in the editor, and the box then shows the value the
// controller ends with, not the entry that was not sent.
TEST_F(SysQueueGesture, AnEntryPastTheBoundIsRefusedInItsEditorWhichShowsTheStoredValue)
{
    startPacedLink({1});
    SimDevice* dev = sim->device(1);
    dev->setUserParam(25, 10);
    dev->setUserParam(38, 10);
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    std::vector<MessageBoxes::Request> told;
    MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
        told.push_back(r);
        return MessageBoxes::Reply{};
    });

    engine->RefreshRequested = true;
    frmQZ415SYS_Sensor editor(SysEditorContext{*engine, store, dir.path()});
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(waitFor([&] { return editor.txtLPF1->text() == QStringLiteral("10"); }, kWait));
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait));

    // Each move to the other box commits the one left.
    for (int i = 0; i < 100; ++i) {
        testsupport::typeIntoBox(editor.txtLPF1, QString::number(20 + i));
        testsupport::typeIntoBox(editor.txtLPF2, QString::number(20 + i));
    }
    const QString lastTyped = QString::number(20 + 99);
    editor.txtLPF1->setFocus(); // the last entry of LPF 2 is committed too
    ASSERT_TRUE(waitFor([&] { return !told.empty(); }, kWait));
    EXPECT_EQ(told.front().kind, MessageBoxes::Kind::Warning);
    EXPECT_EQ(told.front().title, editor.windowTitle());
    EXPECT_TRUE(told.front().text.contains(QStringLiteral("보내지 못했습니다")));

    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3; },
                        kWait));
    ASSERT_TRUE(waitFor([&] { return !editor.tmrRefresh.isActive(); }, kWait));
    QCoreApplication::processEvents();
    // The last entries were refused: each box shows what the controller holds.
    EXPECT_NE(editor.txtLPF2->text(), lastTyped);
    EXPECT_EQ(editor.txtLPF1->text(), QString::number(dev->userParam(25)));
    EXPECT_EQ(editor.txtLPF2->text(), QString::number(dev->userParam(38)));
    EXPECT_EQ(store.sprdUP.text(1, 38), QString::number(dev->userParam(38)));
    MessageBoxes::setHandler({});
}


// A slow controller with 64 requests waiting; eight PID cells typed at a
// person's pace. Each entry the queue takes goes out; each one it refuses is
// told in the editor, naming the parameter; and once the link is quiet every
// cell shows the value the controller holds.
TEST_F(SysQueueGesture, PidCellsTypedAtAFullQueueAreSentOrToldAndShowTheControllersValue)
{
    startPacedLink({1});
    SimDevice* dev = sim->device(1);
    const QList<std::pair<int, int>> cells = {{2, 9}, {3, 9}, {4, 9}, {6, 9}, {7, 9}, {8, 9}, {2, 10}, {3, 10}};
    auto param = [](const std::pair<int, int>& c) { return 256 + 8 * c.second + c.first; };
    for (const auto& c : cells)
        dev->setUserParam(param(c), 171);
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));

    engine->RefreshRequested = true; // as the System menu item does
    frmQZ415SYS_PID editor(SysEditorContext{*engine, store, dir.path()});
    editor.show();
    editor.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    ASSERT_TRUE(waitFor([&] { return editor.sprdPID->spread().text(2, 9) == QStringLiteral("17.1"); }, kWait));
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && !editor.tmrRefresh.isActive(); }, kWait));

    FullQueue full(*engine, 102); // the slow controller
    for (const auto& c : cells) {
        testsupport::typeIntoCell(editor.sprdPID, c.first, c.second, QStringLiteral("9"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(350);
    }
    full.stop();
    editor.sprdPID->dataView()->setCurrentIndex(editor.sprdPID->dataView()->model()->index(0, 1));
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && !engine->RefreshRequested
                                     && engine->CommStep >= 1 && engine->CommStep <= 3 && !editor.tmrRefresh.isActive(); },
                        4 * kWait));
    QTest::qWait(100);
    QCoreApplication::processEvents();
    EXPECT_FALSE(full.refused.isEmpty());
    const QString said = full.said(editor.windowTitle());
    for (int p : full.refused)
        EXPECT_TRUE(said.contains(QStringLiteral("사용자 파라메터 %1:").arg(p))) << p << said.toStdString();
    for (const auto& c : cells) {
        const int p = param(c);
        if (!full.refused.contains(p)) {
            EXPECT_EQ(dev->userParam(p), 90) << p;
        }
        // The value shown ("9" as typed, "17.1" as drawn) is the controller's.
        EXPECT_EQ(qRound(editor.sprdPID->spread().text(c.first, c.second).toDouble() * 10), dev->userParam(p)) << p;
    }
}

// An entry the controller does not take in a system editor: a code chosen
// in the alarm-type picker at a full queue or with a controller that answers
// no writes, and a PID cell typed while no device is current (the port open,
// nobody answering). The user is told once, in the editor, and the cell
// shows the controller's value again (for no device, what it showed before).
TEST_F(SysQueueGesture, AnEntryTheControllerDidNotTakeShowsTheControllersValueAgain)
{
    enum class Fault { FullQueue, NoWrites, NoDevice };
    struct Case {
        const char* what;
        Fault fault;
        int code;        // request posted
        QString said;    // part of what the user is told
    };
    const Case cases[] = {
        {"시스템 경보 설정, a code picked at a full queue", Fault::FullQueue, 102, QStringLiteral("사용자 파라메터 89")},
        {"시스템 경보 설정, a code picked, no writes taken", Fault::NoWrites, 102, QStringLiteral("사용자 파라메터 89")},
        {"PID 설정 with no device current", Fault::NoDevice, 102, QStringLiteral("기기 없음")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimOptions o;
        o.devices = {1};
        o.baud = 9600;
        if (c.fault == Fault::NoDevice)
            o.silentDevices = {1};
        startSim(o);
        setDevices({1});
        makeSteppedEngine(programTimings(700));
        openPort(sim->linkPath());
        engine->BaudText = QStringLiteral("9600");
        SimDevice* dev = sim->device(1);
        dev->setUserParam(89, 7);
        dev->setUserParam(256 + 8 * 9 + 2, 171);
        std::vector<MessageBoxes::Request> told;
        MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
            told.push_back(r);
            return MessageBoxes::Reply{};
        });
        QList<RequestOutcome> outcomes;
        QObject::connect(engine.get(), &LinkEngine::requestOutcome,
                         [&](const LinkRequest& r, RequestOutcome out, const QString&) {
                             if (r.code == c.code && r.from)
                                 outcomes.append(out);
                         });
        if (c.fault != Fault::NoDevice) {
            ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
        }
        engine->RefreshRequested = true; // as the System menu item does
        std::unique_ptr<SysEditorFrame> editor;
        SpreadWidget* grid = nullptr;
        int col = 0, row = 0;
        if (c.fault == Fault::NoDevice) {
            auto pid = std::make_unique<frmQZ415SYS_PID>(SysEditorContext{*engine, store, dir.path()});
            grid = pid->sprdPID;
            col = 2;
            row = 9;
            editor = std::move(pid);
        } else {
            auto alarm = std::make_unique<frmQZ415SYS_Alarm>(SysEditorContext{*engine, store, dir.path()});
            grid = alarm->sprdSystem;
            col = 3;
            row = 1;
            QObject::connect(alarm.get(), &frmQZ415SYS_Alarm::pickerOpening, [](QDialog* d) {
                auto* picker = static_cast<frmSys_AlarmCode*>(d);
                QTimer::singleShot(600, picker, [picker] {
                    QTableView* view = picker->vaSpread1->dataView();
                    const QRect r = view->visualRect(view->model()->index(3 - 1, 2)); // code 12
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
                });
            });
            editor = std::move(alarm);
        }
        editor->show();
        editor->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        if (c.fault != Fault::NoDevice) {
            ASSERT_TRUE(waitFor([&] { return grid->spread().text(col, row) == QStringLiteral("7"); }, kWait));
        }
        ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && !editor->tmrRefresh.isActive(); }, kWait));
        QTest::qWait(100);
        const QString shown = grid->spread().text(col, row);
        std::unique_ptr<FullQueue> full;
        if (c.fault == Fault::FullQueue)
            full = std::make_unique<FullQueue>(*engine, c.code);
        if (c.fault == Fault::NoWrites)
            sim->setIgnoreWrites(true);
        if (c.fault == Fault::NoDevice) {
            testsupport::typeIntoCell(grid, col, row, QStringLiteral("9"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            grid->dataView()->setCurrentIndex(grid->dataView()->model()->index(0, 1));
        } else {
            QTableView* view = grid->dataView();
            const QRect r = view->visualRect(view->model()->index(row - 1, col));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center()); // returns when the picker closed
        }
        ASSERT_TRUE(waitFor([&] { return !outcomes.isEmpty(); }, 4 * kWait));
        EXPECT_NE(outcomes.first(), RequestOutcome::Written);
        if (full) {
            full->stop();
            told = full->told;
        }
        sim->setIgnoreWrites(false);
        if (c.fault != Fault::NoDevice) {
            ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1
                                             && engine->CommStep <= 3 && !engine->RefreshRequested; },
                                4 * kWait));
        }
        ASSERT_TRUE(waitFor([&] { return !editor->tmrRefresh.isActive(); }, kWait));
        QTest::qWait(200);
        QCoreApplication::processEvents();
        if (full)
            told = full->told;
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told.front().title, editor->windowTitle());
        EXPECT_TRUE(told.front().text.contains(c.said)) << told.front().text.toStdString();
        EXPECT_EQ(grid->spread().text(col, row), shown);
        if (c.fault != Fault::NoDevice) {
            EXPECT_EQ(dev->userParam(89), 7);
            EXPECT_EQ(store.sprdUP.text(1, 89), QStringLiteral("7"));
        }
        editor.reset();
        full.reset();
        MessageBoxes::setHandler({});
        TearDown();
    }
}

// Two entries on one PID cell (zone 9, temperature I, 17.1 held): the first
// written, refused at a full queue, or given up by a controller that takes no
// writes while it waits; the second typed at once after it (after the queue
// drained, when the first was refused), ended by Return or by leaving the
// cell. The second is written: the controller holds it, the cell shows it,
// and the editor opened again shows it.
TEST_F(SysQueueGesture, ASecondEntryOnAPidCellIsWrittenWhateverBecameOfTheFirst)
{
    startPacedLink({1}, programTimings(600));
    SimDevice* dev = sim->device(1);
    constexpr int col = 2, row = 9, param = 256 + 8 * row + col;
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    const auto idle = [&] {
        return engine->waitingRequests().isEmpty() && !engine->RefreshRequested && engine->CommStep >= 1
               && engine->CommStep <= 3;
    };
    // The editor as the System menu opens it, its first refresh read and drawn.
    const auto open = [&] {
        engine->RefreshRequested = true;
        auto editor = std::make_unique<frmQZ415SYS_PID>(SysEditorContext{*engine, store, dir.path()});
        editor->show();
        editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        EXPECT_TRUE(waitFor([&] { return idle() && !editor->tmrRefresh.isActive(); }, kWait));
        QCoreApplication::processEvents();
        return editor;
    };
    // The entry typed into the cell and ended in it by Enter; the cell stays current.
    const auto type = [](SpreadWidget* grid, const QString& text) {
        testsupport::typeIntoCell(grid, col, row, text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    const auto cellBelow = [](SpreadWidget* grid) {
        return grid->dataView()->model()->index(row, grid->viewColumn(col));
    };
    for (const FirstEntryFate::Fate first : FirstEntryFate::All) {
        for (const bool byReturn : {true, false}) {
            SCOPED_TRACE(FirstEntryFate::name(first) + (byReturn ? ", second by Return" : ", second by leaving the cell"));
            dev->setUserParam(param, 171);
            std::unique_ptr<frmQZ415SYS_PID> editor = open();
            SpreadWidget* grid = editor->sprdPID;
            ASSERT_EQ(grid->spread().text(col, row), QStringLiteral("17.1"));
            FirstEntryFate fate(*engine, *sim, first, [](const LinkRequest& r) {
                return r.code == SysEditorFrame::RequestUserWrite && r.index == param;
            });
            type(grid, QStringLiteral("22.2"));
            fate.aboutToCommit();
            grid->dataView()->setCurrentIndex(cellBelow(grid));
            ASSERT_TRUE(fate.firstEnded([&] { return waitFor(idle, 4 * kWait); }, kWait));
            type(grid, QStringLiteral("33.3"));
            if (byReturn) {
                QTest::keyClick(grid->dataView(), Qt::Key_Return); // the cell below becomes current
            } else {
                QTableView* view = grid->dataView();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cellBelow(grid)).center());
            }
            ASSERT_TRUE(fate.bothEnded(4 * kWait));
            ASSERT_TRUE(waitFor([&] { return idle() && !editor->tmrRefresh.isActive(); }, 4 * kWait));
            QTest::qWait(200);
            QCoreApplication::processEvents();
            fate.expectOutcomes();
            EXPECT_EQ(dev->userParam(param), 333);
            EXPECT_EQ(grid->spread().text(col, row), QStringLiteral("33.3"));
            editor.reset();
            editor = open();
            EXPECT_EQ(editor->sprdPID->spread().text(col, row), QStringLiteral("33.3"));
        }
    }
}

// While an editor is open the controller changes a value on its own; the
// editor redraws the controller's value; then the user enters the value drawn
// before the change, at a person's pace: it is written, and the controller
// ends holding it. One case per kind of control: a box, an option button, a
// grid cell and a list.
TEST_F(SysQueueGesture, TheValueDrawnBeforeTheControllersChangeIsWrittenWhenEntered)
{
    startPacedLink({1});
    SimDevice* dev = sim->device(1);
    dev->setRunParam(15, 2); // two decimals
    const SysEditorContext ctx{*engine, store, dir.path()};
    // Keys to the focus, a person's gap between them, then the key that ends the entry.
    const auto keys = [](const char* text, Qt::Key end) {
        for (const char* c = text; *c; ++c) {
            QTest::keyClick(QApplication::focusWidget(), *c);
            QTest::qWait(90);
        }
        QTest::keyClick(QApplication::focusWidget(), end);
    };
    const auto click = [](QWidget* target, const QPoint& at) {
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::qWait(80);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    };
    struct Case {
        const char* what;
        std::function<std::unique_ptr<SysEditorFrame>()> open;
        int param, before, changed;
        std::function<QString(SysEditorFrame&)> shown; // what the control draws
        const char* drawnBefore;
        const char* drawnChanged;
        std::function<void(SysEditorFrame&)> enter; // the value drawn before, as the user enters it
    };
    const Case cases[] = {
        {"센서입력 설정: SV range, high", [&] { return std::make_unique<frmQZ415SYS_Sensor>(ctx); }, 83, 20000, 21000,
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_Sensor&>(e).txtTempSV_Range[1]->text(); }, "100.00",
         "110.00",
         [&](SysEditorFrame& e) {
             MyText* box = static_cast<frmQZ415SYS_Sensor&>(e).txtTempSV_Range[1];
             click(box->lineEdit(), box->lineEdit()->rect().center());
             QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
             keys("100", Qt::Key_Tab);
         }},
        {"제어출력: SSR", [&] { return std::make_unique<frmQZ415SYS_Control>(ctx); }, 54, 0, 1,
         [](SysEditorFrame& e) {
             const OptionButtons* kind = static_cast<frmQZ415SYS_Control&>(e).btnTempOutType;
             const QPushButton* lit = kind->button(kind->chosen());
             return lit ? lit->text() : QString();
         },
         "SSR", "SCR",
         [&](SysEditorFrame& e) {
             QPushButton* ssr = static_cast<frmQZ415SYS_Control&>(e).btnTempOutType->button(0);
             EXPECT_EQ(ssr->text(), QStringLiteral("SSR"));
             click(ssr, ssr->rect().center());
         }},
        {"PID: zone 3, temperature P", [&] { return std::make_unique<frmQZ415SYS_PID>(ctx); }, 281, 500, 999,
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_PID&>(e).sprdPID->spread().text(1, 3); }, "5.00",
         "9.99",
         [&](SysEditorFrame& e) {
             SpreadWidget* grid = static_cast<frmQZ415SYS_PID&>(e).sprdPID;
             QTableView* view = grid->dataView();
             click(view->viewport(), view->visualRect(view->model()->index(2, grid->viewColumn(1))).center());
             keys("5", Qt::Key_Down);
         }},
        {"통신설정: 응답시간", [&] { return std::make_unique<frmQZ415SYS_Comm>(ctx); }, 174, 100, 300,
         [](SysEditorFrame& e) { return static_cast<frmQZ415SYS_Comm&>(e).txtResTime->text(); }, "100", "300",
         [&](SysEditorFrame& e) {
             MyText* box = static_cast<frmQZ415SYS_Comm&>(e).txtResTime;
             click(box->lineEdit(), box->lineEdit()->rect().center());
             QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
             keys("100", Qt::Key_Tab);
         }},
    };
    for (const Case& c : cases)
        dev->setUserParam(c.param, quint16(c.before));
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->RefreshRequested = true; // as the System menu item does
        std::unique_ptr<SysEditorFrame> w = c.open();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ASSERT_TRUE(waitFor([&] { return c.shown(*w) == QString::fromUtf8(c.drawnBefore); }, kWait))
            << c.shown(*w).toStdString();
        ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && !engine->RefreshRequested; }, kWait));

        dev->setUserParam(c.param, quint16(c.changed)); // the controller's own keypad
        EXPECT_TRUE(waitFor([&] { return c.shown(*w) == QString::fromUtf8(c.drawnChanged); }, kWait))
            << c.shown(*w).toStdString();

        const qsizetype from = sim->receivedFrames().size();
        c.enter(*w);
        const QByteArray write = Frame::WUP(1, c.param, two(c.before / 256, c.before % 256));
        EXPECT_TRUE(waitFor([&] { return sim->receivedFrames().mid(from).contains(write); }, kWait));
        EXPECT_TRUE(waitFor([&] { return dev->userParam(c.param) == c.before; }, kWait)) << dev->userParam(c.param);
        // Read back, the value stays the controller's and the window draws it.
        EXPECT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && c.shown(*w) == QString::fromUtf8(c.drawnBefore); },
                            kWait))
            << c.shown(*w).toStdString();
        EXPECT_EQ(dev->userParam(c.param), c.before);
        w->close();
    }
}

} // namespace
