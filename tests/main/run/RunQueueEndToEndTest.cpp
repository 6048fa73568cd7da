// The single run screen with the program's own timings against the
// simulator paced at 9600 baud: what the user does in one go (an entry, then
// a click) all reaches the controller, and the screen's first redraw does
// not cancel the refresh its opening asked for.

#include "DataLogger.h"
#include "Frame.h"
#include "MyText.h"
#include "SimLinkFixture.h"
#include "TestSupport.h"
#include "frmQZ415_RunSimple.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::two;
using testsupport::waitFor;

namespace {

constexpr int kWait = 60000;

class RunQueueSim : public SimLinkFixture {
protected:
    std::unique_ptr<DataLogger> logger;
    std::unique_ptr<frmQZ415_RunSimple> w;

    void SetUp() override
    {
        startPacedLink({1});
        logger = std::make_unique<DataLogger>(dir.path());
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && devices.DeviceOnline[0]; }, kWait));
    }
    void openWindow()
    {
        w = std::make_unique<frmQZ415_RunSimple>(RunContext{dir.path(), store, devices, *engine, *common, *logger});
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

} // namespace
