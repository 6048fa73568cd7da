// The multi run grid, the date-time window and the screen reader through the
// real engine against the controller simulator on a pseudo-terminal.

#include "DataLogger.h"
#include "Frame.h"
#include "GradientLabel.h"
#include "MessageBoxes.h"
#include "RequestSteps.h"
#include "Rgb332.h"
#include "SimLinkFixture.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "frmQZ415Online_DateTime.h"
#include "frmQZ415Online_Screen.h"
#include "frmQZ415_RunMulti.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using testsupport::readFile;
using testsupport::waitFor;

namespace {

constexpr int kWait = 30000;

using testsupport::two;

class RunWindowsSim : public SimLinkFixture {
protected:
    std::unique_ptr<DataLogger> logger;

    void start(const QList<int>& numbers, SimOptions o = {})
    {
        o.devices = numbers;
        startSim(o);
        setDevices(numbers);
        makeSteppedEngine();
        logger = std::make_unique<DataLogger>(dir.path());
        openPort(sim->linkPath());
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2 && !devices.DeviceOnline.contains(false); }, kWait));
    }
    RunContext ctx() { return RunContext{dir.path(), store, devices, *engine, *common, *logger}; }
    bool sent(const QByteArray& frame)
    {
        return waitFor([&] { return sim->receivedFrames().contains(frame); }, kWait);
    }
};

// A command from a row reaches that row's device, whichever is current.
TEST_F(RunWindowsSim, MultiGridCommandReachesTheRowsDevice)
{
    start({1, 2, 3});
    engine->CurrentDevice = 1;
    sim->device(2)->setUserParam(1, 1); // a fixed run starts at once
    frmQZ415_RunMulti w(ctx());
    ASSERT_TRUE(waitFor([&] { return w.sprdMulti->spread().text(frmQZ415_RunMulti::ColLink, 3) == "양호"; }, kWait));
    emit w.sprdMulti->buttonClicked(frmQZ415_RunMulti::ColRun, 2);
    ASSERT_TRUE(sent(Frame::WRP(2, 1, two(0, 1))));
    ASSERT_TRUE(waitFor([&] { return sim->device(2)->running(); }, kWait));
    EXPECT_FALSE(sim->device(1)->running());
    EXPECT_FALSE(sim->device(3)->running());
    ASSERT_TRUE(waitFor([&] { return w.lit(frmQZ415_RunMulti::ColRun, 2); }, kWait));

    // A value cell: set value 30 degrees goes to items 12 and 10 of device 3,
    // in a fixed run.
    sim->device(3)->setUserParam(1, 1);
    sim->device(3)->setRunParam(1, 1);
    ASSERT_TRUE(waitFor([&] { return w.lit(frmQZ415_RunMulti::ColFixed, 3); }, kWait));
    w.askValue = [](const QString&, const QString&, const QString&) {
        return std::optional<std::array<quint8, 2>>({50, 200});
    };
    emit w.sprdMulti->cellClicked(frmQZ415_RunMulti::ColTSV, 3);
    ASSERT_TRUE(sent(Frame::WRP(3, 12, two(50, 200))));
    ASSERT_TRUE(sent(Frame::WRP(3, 10, two(50, 200))));
    EXPECT_EQ(sim->device(3)->runParam(12), 13000);
}

TEST_F(RunWindowsSim, DateTimeWritesTheClockAndTheReservation)
{
    start({1});
    frmQZ415Online_DateTime w(ctx());
    EXPECT_EQ(engine->stepView(), &w);
    w.sprdDT->spread().setText(1, 1, "2024-03-05");
    w.sprdDT->spread().setText(2, 1, "14:07:09");
    sim->clearReceivedFrames();
    QTest::mouseClick(w.btnSet, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.lblMsg->text() == QStringLiteral("현재일시 설정 완료"); }, kWait));
    QList<QByteArray> writes;
    for (const QByteArray& f : sim->receivedFrames())
        if (f.mid(4, 3) == "WUP")
            writes << f;
    const QList<QByteArray> expected = {Frame::WUP(1, 12, two(7, 232)), Frame::WUP(1, 13, two(0, 3)),
                                        Frame::WUP(1, 14, two(0, 5)),   Frame::WUP(1, 15, two(0, 14)),
                                        Frame::WUP(1, 16, two(0, 7)),   Frame::WUP(1, 17, two(0, 9))};
    EXPECT_EQ(writes, expected);

    w.sprdDT_Reserve->spread().setText(1, 1, "2025-01-02");
    w.sprdDT_Reserve->spread().setText(2, 1, "06:30");
    QTest::mouseClick(w.btnReserve_Set[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.lblMsg->text() == QStringLiteral("예약일시 설정 완료"); }, kWait));
    EXPECT_EQ(sim->device(1)->userParam(18), 2025);
    EXPECT_EQ(sim->device(1)->userParam(22), 30);
    EXPECT_EQ(sim->device(1)->userParam(23), 1);
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 18, two(7, 233))));
    // The read-back redraws the reservation the controller now holds.
    ASSERT_TRUE(waitFor([&] { return w.sprdDT_Reserve->spread().text(1, 1) == "2025-01-02"; }, kWait));
}

// 설정 by its access key commits the time the user is still typing before it
// reads the grid: the controller is set to 08:30:00, not the grid's old time.
TEST_F(RunWindowsSim, AltSCommitsTheOpenCellEditorBeforeTheClockIsSet)
{
    start({1});
    frmQZ415Online_DateTime w(ctx());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.sprdDT->spread().setText(1, 1, "2024-03-05");
    w.sprdDT->spread().setText(2, 1, "14:07:09");
    QTableView* view = w.sprdDT->dataView();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(0, 2));
    QTest::keyClick(view, Qt::Key_F2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("08:30:00"));
    sim->clearReceivedFrames();
    QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(waitFor([&] { return w.lblMsg->text() == QStringLiteral("현재일시 설정 완료"); }, kWait));
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 15, two(0, 8))));
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 16, two(0, 30))));
    EXPECT_EQ(sim->device(1)->userParam(17), 0);
}

// The read picture is DispScr.BMP, shown in the window and copied by Save.
TEST_F(RunWindowsSim, ScreenReadShowsAndSavesTheBitmap)
{
    start({1});
    QByteArray& screen = sim->device(1)->screen();
    for (int i = 0; i < screen.size(); ++i)
        screen[i] = char((i / 320 + i % 320) & 0xff);
    frmQZ415Online_Screen w(ctx());
    QTest::mouseClick(w.btnRead, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.lblMsg->text() == QStringLiteral("수신 완료"); }, kWait));
    EXPECT_TRUE(w.btnSave->isEnabled());
    EXPECT_TRUE(w.btnClose->isEnabled());
    EXPECT_FALSE(w.btnStop->isEnabled());
    const QByteArray bmp = readFile(common->screenBmpPath());
    EXPECT_EQ(bmp, Rgb332::toBmp(screen));
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(bmp));
    EXPECT_EQ(w.picture().convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));

    MessageBoxes::TestAnswers answers;
    const QString copy = QDir(dir.path()).filePath("screen.bmp");
    answers.paths = {copy};
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    EXPECT_EQ(readFile(copy), bmp);
}

// Stop during a slow screen read ends it; polling goes on and the late
// screen reply is never decoded.
TEST_F(RunWindowsSim, StopDuringAScreenReadGoesBackToPolling)
{
    SimOptions o;
    o.baud = 115200; // the screen reply takes about seven seconds
    start({1}, o);
    frmQZ415Online_Screen w(ctx());
    QTest::mouseClick(w.btnRead, Qt::LeftButton);
    ASSERT_TRUE(sent(Frame::RCS(1)));
    ASSERT_TRUE(waitFor([&] { return w.ProgressBar1->value() > 0; }, kWait));
    QTest::mouseClick(w.btnStop, Qt::LeftButton);
    EXPECT_TRUE(w.btnRead->isEnabled());
    sim->clearReceivedFrames();
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().count(Frame::RCV(1)) >= 2; }, kWait));
    EXPECT_FALSE(QFile::exists(common->screenBmpPath()));
    EXPECT_EQ(w.lblMsg->text(), QStringLiteral("데이터 수신 중지."));
    EXPECT_FALSE(w.btnSave->isEnabled());
    EXPECT_NE(engine->CommStep, 11);
}

} // namespace
