// A new device list while the engine talks to simulated controllers: no index
// of the old list is used again, the link check runs on the new list, and a
// request posted for a device that left the list is dropped.

#include "Cp949.h"
#include "Frame.h"
#include "Qz415Simulator.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "frmQZ415_Main.h"
#include "frmQZ415_Set_Multi.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::waitFor;
using testsupport::writeFile;

namespace {

constexpr int kWait = 30000;
// Every simulated controller answers: a late reply on a loaded machine is no time-out.
constexpr int kLongReplyMs = 15000;
// Where the list names controllers that never answer.
constexpr int kShortReplyMs = 1000;

LinkEngine::Timings fast()
{
    LinkEngine::Timings t;
    t.sendTickMs = 10;
    t.pollWaitMs = 10;
    t.longWaitMs = 10;
    return t;
}

class RunModeLink : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir simDir;
    std::unique_ptr<Qz415Simulator> sim;
    std::unique_ptr<frmQZ415_Main> main;

    void start(const QList<int>& simulated, const QByteArray& runIni, int replyTimeoutMs = kLongReplyMs)
    {
        SimOptions o;
        o.processIntervalMs = 0;
        o.devices = simulated;
        sim = std::make_unique<Qz415Simulator>(o);
        ASSERT_TRUE(sim->start(simDir.filePath("ttySIM")));
        writeFile(QDir(dir.path()).filePath("CommPort.CFG"),
                  (sim->linkPath() + "\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n").toUtf8());
        QDir(dir.path()).mkpath("CFG");
        writeFile(QDir(dir.path()).filePath("CFG/Run.INI"), runIni);
        main = std::make_unique<frmQZ415_Main>(dir.path(), fast());
        main->engine().setReplyTimeoutMs(replyTimeoutMs);
        main->mOnlinePortOpen_Click();
        ASSERT_TRUE(main->portIsOpen());
    }
    bool linked(int row) const { return main->store().sprdStatus.text(2, row) == QStringLiteral("양호"); }
    void TearDown() override
    {
        main.reset();
        if (sim)
            sim->stop();
    }
};

QByteArray multiIni(const QList<int>& marked)
{
    QByteArray b = Cp949::encode(QStringLiteral("멀티운전\r\n1\r\n"));
    for (int r = 1; r <= 10; ++r)
        b += marked.contains(r) ? "O\t\r\n" : "X\t\r\n";
    return b;
}

// The list of the file names no answering controller; the user picks the
// simulated ones in the dialog while the link check is still running.
TEST_F(RunModeLink, NewListWhileTheLinkCheckRunsIsCheckedAndPolled)
{
    start({1, 2, 3}, multiIni({7, 8}), kShortReplyMs);
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().contains(Frame::WHO(8)); }, kWait));
    EXPECT_TRUE(main->mSetChannel->isEnabled());

    frmQZ415_Set_Multi dlg(*main);
    Spread& g = dlg.sprdList->spread();
    g.setText(1, 7, "X");
    g.setText(1, 8, "X");
    for (int r : {1, 2, 3})
        g.setText(1, r, "O");
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const qsizetype changedAt = sim->receivedFrames().size();

    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().count(Frame::RCV(3)) >= 2; }, kWait));
    for (int row : {1, 2, 3})
        EXPECT_EQ(main->store().sprdStatus.text(2, row), QStringLiteral("양호")) << row;
    EXPECT_EQ(main->devices().DeviceOnline, QVector<bool>({true, true, true}));
    const QList<QByteArray> after = sim->receivedFrames().mid(changedAt);
    EXPECT_EQ(after.first(), Frame::WHO(1));
    EXPECT_FALSE(after.contains(Frame::WHO(7)));
    EXPECT_FALSE(after.contains(Frame::WHO(8)));
    EXPECT_EQ(main->store().sprdRCV.text(3, 0), QStringLiteral("3"));
    EXPECT_FALSE(main->mSetChannel->isEnabled());
}

// 운전 (run) for device 3, as the multi run grid posts it.
LinkRequest runDevice3()
{
    LinkRequest run;
    run.code = 312;
    run.index = 1;
    run.data = {0, 1};
    run.device = 3;
    return run;
}

// The list shrinks under a polling engine with a request posted for a device
// that leaves it: no stale index, the request is dropped, the check starts over.
TEST_F(RunModeLink, ShrinkingTheListUnderThePollDropsTheOldIndices)
{
    start({1, 2, 3}, multiIni({1, 2, 3}));
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().count(Frame::RCV(3)) >= 2; }, kWait));
    ASSERT_TRUE(waitFor([&] { return main->engine().PollDevIndex == 2; }, kWait));

    LinkEngine& e = main->engine();
    e.post(runDevice3());
    DeviceList::RunMode mode;
    mode.multi = true;
    mode.devices.append({2, "2", {}});
    main->applyRunMode(mode);
    EXPECT_TRUE(e.waitingRequests().isEmpty());
    const qsizetype changedAt = sim->receivedFrames().size();

    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(changedAt).count(Frame::RCV(2)) >= 3; }, kWait));
    const QList<QByteArray> after = sim->receivedFrames().mid(changedAt);
    EXPECT_EQ(after.first(), Frame::WHO(2));
    for (const QByteArray& f : after)
        EXPECT_EQ(f.mid(1, 3), QByteArray("002")) << f.toStdString();
    EXPECT_FALSE(after.contains(Frame::WRP(3, 1, QByteArray("\x00\x01", 2))));
    EXPECT_EQ(sim->device(3)->runParam(1), 0);
    EXPECT_TRUE(linked(1));
    EXPECT_EQ(main->store().sprdStatus.maxRows(), 1);
}

// A request posted for a device that stays in the list follows it to its new index.
TEST_F(RunModeLink, PostedRequestFollowsItsDevice)
{
    start({1, 2, 3}, multiIni({1, 3}));
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().count(Frame::RCV(3)) >= 1; }, kWait));
    LinkEngine& e = main->engine();
    e.post(runDevice3());
    DeviceList::RunMode mode;
    mode.multi = true;
    for (int n : {1, 2, 3})
        mode.devices.append({n, QString::number(n), {}});
    main->applyRunMode(mode);
    ASSERT_EQ(e.waitingRequests().size(), 1);
    EXPECT_EQ(e.waitingRequests().first().device, 3);
    ASSERT_TRUE(waitFor([&] { return sim->device(3)->runParam(1) == 1; }, kWait));
    EXPECT_EQ(sim->device(1)->runParam(1), 0);
}

} // namespace
