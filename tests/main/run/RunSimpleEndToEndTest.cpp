// The single run screen against the controller simulator on a
// pseudo-terminal: its commands reach the wire as the frames the device
// expects, and the screen follows the device's new state. Also the way in:
// the main window's 단독운전 opens it after asking for a refresh.

#include "BackColor.h"
#include "DataLogger.h"
#include "Frame.h"
#include "KeyboardSweep.h"
#include "LiveGraph.h"
#include "MyText.h"
#include "RequestSteps.h"
#include "RunWindows.h"
#include "SimLinkFixture.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_RunSimple.h"
#include "frmQZ415_Set_DSave.h"
#include "mdlQZ415_Common.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using testsupport::waitFor;

namespace {

constexpr int kWait = 30000;

using testsupport::two;

class RunSimpleSim : public SimLinkFixture {
protected:
    std::unique_ptr<DataLogger> logger;
    std::unique_ptr<frmQZ415_RunSimple> w;

    void SetUp() override { start(); }
    // live: the simulated process runs (a process second every 100 ms), so
    // values change while the controller runs.
    void start(bool live = false)
    {
        if (live) {
            SimOptions o;
            o.processIntervalMs = 100;
            sim = std::make_unique<Qz415Simulator>(o);
            ASSERT_TRUE(sim->start(simDir.filePath(QStringLiteral("ttyLIVE"))));
        } else {
            startSim();
        }
        setDevices({1});
        makeSteppedEngine();
        logger = std::make_unique<DataLogger>(dir.path());
        openPort(sim->linkPath());
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && devices.DeviceOnline[0]; }, kWait));
        w = std::make_unique<frmQZ415_RunSimple>(RunContext{dir.path(), store, devices, *engine, *common, *logger});
    }
    void TearDown() override
    {
        w.reset();
        SimLinkFixture::TearDown();
    }
    // The controller's run method whose page shows the box (a box on the
    // page not shown takes no entry), as the screen then shows it.
    bool showPageOf(MyText* box)
    {
        for (int method : {1, 0}) {
            sim->device(1)->setUserParam(1, quint16(method));
            if (!waitFor([&] { return store.sprdRCV.text(1, 13) == QString::number(method); }, kWait))
                return false;
            w->RefreshDisplay();
            if (box->lineEdit()->isVisibleTo(w.get()))
                return true;
        }
        return false;
    }
    bool sent(const QByteArray& frame)
    {
        return waitFor([&] { return sim->receivedFrames().contains(frame); }, kWait);
    }
    // Waits for the polls to bring the store's run item 1 to the value, then
    // lets the screen redraw.
    bool shows(int run)
    {
        const bool polled = waitFor([&] { return store.sprdRRP.text(1, 1) == QString::number(run); }, kWait);
        w->tmrDisp_Timer();
        return polled;
    }
};

TEST_F(RunSimpleSim, RunAndStopReachTheDeviceAndTheScreenFollows)
{
    sim->device(1)->setRunParam(8, 1); // start pattern 1
    sim->clearReceivedFrames();
    w->btnRun->click();
    EXPECT_TRUE(sent(Frame::WRP(1, 1, two(0, 1))));
    ASSERT_TRUE(shows(1));
    EXPECT_TRUE(w->IsRunning);
    EXPECT_TRUE(BackColor::isRed(w->btnRun));
    EXPECT_EQ(w->Image1->toolTip(), QStringLiteral("통신상태 : 양호"));

    w->btnStop->click();
    EXPECT_TRUE(sent(Frame::WRP(1, 1, two(0, 0))));
    ASSERT_TRUE(shows(0));
    EXPECT_FALSE(w->IsRunning);
    EXPECT_TRUE(BackColor::isRed(w->btnStop));
}

// The screen on its own timers: after 운전 the values change and the graph
// grows by one point a period.
TEST_F(RunSimpleSim, GraphGrowsWhileTheDeviceRuns)
{
    w.reset();
    TearDown();
    start(true);
    sim->device(1)->setRunParam(8, 1);
    w->show();
    w->txtGrpInterval->setText(QStringLiteral("1"));
    emit w->txtGrpInterval->committed(QStringLiteral("1"));
    w->btnSelectView[2]->click();
    const QString before = w->lblPV_T->text();
    w->btnRun->click();
    ASSERT_TRUE(waitFor([&] { return w->graph().pointCount() >= 4; }, kWait));
    EXPECT_TRUE(w->IsRunning);
    EXPECT_GE(w->Sec_Count, 3);
    EXPECT_TRUE(waitFor([&] { return w->lblPV_T->text() != before; }, kWait));
}

TEST_F(RunSimpleSim, SetValueEntryIsWrittenTwice)
{
    store.sprdRCV.setText(1, 13, QStringLiteral("1"));
    w->RefreshDisplay();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    sim->clearReceivedFrames();
    w->txtTSV->setFocus();
    w->txtTSV->lineEdit()->selectAll();
    QTest::keyClicks(w->txtTSV->lineEdit(), QStringLiteral("25.5"));
    QTest::keyClick(w->txtTSV->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(sent(Frame::WRP(1, 12, two(49, 6))));
    EXPECT_TRUE(sent(Frame::WRP(1, 10, two(49, 6))));
}

// Enter in an entry box posts the box's entry and nothing else (no button
// of the screen is pressed, no window opens); a second entry typed into the
// same box without leaving it is not rewritten by the redraw and goes out
// too.
TEST_F(RunSimpleSim, EnterPostsTheEntryOnlyAndASecondEntryOutlivesTheRedraw)
{
    ASSERT_TRUE(showPageOf(w->txtPID_T));
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    testsupport::KeyWatch watch(w.get());
    sim->clearReceivedFrames();
    QLineEdit* box = w->txtPID_T->lineEdit();
    w->txtPID_T->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("3"));
    QTest::keyClick(box, Qt::Key_Return);
    watch.check(QStringLiteral("the first Enter"));
    EXPECT_TRUE(sent(Frame::WRP(1, 6, two(0, 3))));
    EXPECT_TRUE(w->txtPID_T->isEditing());

    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("4"));
    ASSERT_TRUE(waitFor([&] { return store.sprdRRP.text(1, 6) == QStringLiteral("3"); }, kWait));
    w->tmrDisp_Timer();
    EXPECT_EQ(w->txtPID_T->text(), QStringLiteral("4"));
    QTest::keyClick(box, Qt::Key_Return);
    watch.check(QStringLiteral("the second Enter"));
    EXPECT_TRUE(sent(Frame::WRP(1, 6, two(0, 4))));
    EXPECT_EQ(watch.result(), "");
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("CFG/SaveData.INI"))));
}

// A bounded box takes what is typed and is clamped only when the entry ends:
// Backspace leaves it empty (not at its lower bound) and the digits typed
// next are the value sent; an emptied box sends its lowest value; a decimal
// in a whole number is rounded half to even; a text that is no number ("1e2")
// sends nothing and the box shows the stored value again.
TEST_F(RunSimpleSim, BoundedBoxesSendWhatWasTypedAndClampWhenTheEntryEnds)
{
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    struct Case {
        MyText* box;
        const char* keys; // after Ctrl+A; "\b" is Backspace
        int item;
        int word; // -1: nothing sent
    };
    const Case cases[] = {
        {w->txtPID_T, "3\b5", 6, 5}, {w->txtS_PTN, "\b25", 8, 25}, {w->txtS_PTN, "\b", 8, 1},
        {w->txtS_SEG, "1e2", 9, -1},  {w->txtPID_H, "99", 7, 16},    {w->txtS_PTN, "400", 8, 300},
        {w->txtS_PTN, "0", 8, 1},     {w->txtPID_T, "2.5", 6, 2},    {w->txtS_SEG, "5.5", 9, 6},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(showPageOf(c.box)) << c.keys;
        sim->clearReceivedFrames();
        QLineEdit* edit = c.box->lineEdit();
        edit->setFocus();
        const QString before = c.box->text();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QString typed;
        for (QChar k : QString::fromUtf8(c.keys)) {
            if (k == u'\b') {
                QTest::keyClick(edit, Qt::Key_Backspace);
                typed.chop(1);
            } else {
                QTest::keyClicks(edit, QString(k));
                typed += k;
            }
        }
        EXPECT_EQ(c.box->text(), typed) << c.keys;
        QTest::keyClick(edit, Qt::Key_Return);
        if (c.word >= 0) {
            EXPECT_TRUE(sent(Frame::WRP(1, c.item, two(c.word / 256, c.word % 256)))) << c.keys;
            continue;
        }
        EXPECT_EQ(c.box->text(), before) << c.keys;
        // What went out before the next poll's reply: no write of the item.
        const QByteArray poll = Frame::RCV(1);
        ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().count(poll) >= 2; }, kWait));
        for (const QByteArray& f : sim->receivedFrames())
            EXPECT_FALSE(f.contains("WRP")) << f.toStdString();
    }
}

// Enter twice in a box, a person's 120 ms apart: the entry goes out once.
TEST_F(RunSimpleSim, ADoubleEnterSendsTheEntryOnce)
{
    // The fixed run: the set-value boxes take entries.
    sim->device(1)->setUserParam(1, 1);
    ASSERT_TRUE(waitFor([&] { return store.sprdRCV.text(1, 13) == QStringLiteral("1"); }, kWait));
    w->RefreshDisplay();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    struct Case {
        MyText* box;
        const char* typed;
        int item;
        int word;
    };
    const Case cases[] = {{w->txtTSV, "33.3", 12, 13330}, {w->txtHSV, "44.4", 13, 444}, {w->txtS_PTN, "5", 8, 5},
                          {w->txtS_SEG, "7", 9, 7},        {w->txtPID_T, "3", 6, 3},     {w->txtPID_H, "4", 7, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(showPageOf(c.box));
        sim->clearReceivedFrames();
        QLineEdit* edit = c.box->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromUtf8(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClick(edit, Qt::Key_Return, {}, 120);
        const QByteArray write = Frame::WRP(1, c.item, two(c.word / 256, c.word % 256));
        ASSERT_TRUE(sent(write));
        // Two polls after it: a second write would have gone out by then.
        const QByteArray poll = Frame::RCV(1);
        ASSERT_TRUE(waitFor(
            [&] {
                const QList<QByteArray> f = sim->receivedFrames();
                return f.mid(f.indexOf(write)).count(poll) >= 2;
            },
            kWait));
        EXPECT_EQ(sim->receivedFrames().count(write), 1);
    }
}

// A box entry not yet ended is sent when the screen closes by its close
// event or by Alt+C, as by a click on 닫기.
TEST_F(RunSimpleSim, ClosingSendsAPendingBoxEntry)
{
    const auto typeAndClose = [this](const QString& digits, const std::function<void()>& close) {
        ASSERT_TRUE(showPageOf(w->txtPID_T));
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        sim->clearReceivedFrames();
        w->txtPID_T->setFocus();
        w->txtPID_T->lineEdit()->selectAll();
        QTest::keyClicks(w->txtPID_T->lineEdit(), digits);
        close();
        QTRY_VERIFY(!w->isVisible());
        EXPECT_TRUE(sent(Frame::WRP(1, 6, two(0, digits.toInt())))) << digits.toStdString();
    };
    typeAndClose(QStringLiteral("7"), [this] { w->close(); });
    typeAndClose(QStringLiteral("9"), [this] { QTest::keyClick(w.get(), Qt::Key_C, Qt::AltModifier); });
}

TEST_F(RunSimpleSim, MainMenuOpensTheScreenAfterAskingForARefresh)
{
    QTemporaryDir folder;
    frmQZ415_Main main(folder.path());
    installRunWindows(main);
    main.mOnlineRun->setEnabled(true); // as when the device is linked
    QString title;
    bool refreshAsked = false;
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        title = modal->windowTitle();
        refreshAsked = main.engine().RefreshRequested;
        modal->close();
    });
    main.mOnlineRun->trigger();
    EXPECT_EQ(title, QStringLiteral("단독운전"));
    EXPECT_TRUE(refreshAsked);
}

// "변경" of the data-save strip opens the logging settings for this window;
// their OK redraws the strip.
TEST_F(RunSimpleSim, DataSaveButtonOpensTheLoggingSettings)
{
    QTemporaryDir folder;
    frmQZ415_Main main(folder.path());
    installRunWindows(main);
    main.mOnlineRun->setEnabled(true);
    QString callWin, strip;
    QTimer::singleShot(0, [&] {
        auto* run = qobject_cast<frmQZ415_RunSimple*>(QApplication::activeModalWidget());
        if (!run)
            return;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<frmQZ415_Set_DSave*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            callWin = dialog->lblCallWin->text();
            dialog->cmbSave->setCurrentText(QStringLiteral("Yes"));
            dialog->btnOK->click();
        });
        run->btnMdyCFG->click();
        waitFor([&] { return run->sprdSaveCFG->spread().text(1, 1) == QStringLiteral("Yes"); }, kWait);
        strip = run->sprdSaveCFG->spread().text(1, 1);
        run->close();
    });
    main.mOnlineRun->trigger();
    EXPECT_EQ(callWin, QStringLiteral("frmQZ415_RunSimple"));
    EXPECT_EQ(strip, QStringLiteral("Yes"));
    EXPECT_EQ(main.logger().SaveDataOn, QStringLiteral("Yes"));
}

} // namespace
