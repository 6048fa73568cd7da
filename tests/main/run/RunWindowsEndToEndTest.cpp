// The multi run grid, the date-time window and the screen reader through the
// real engine against the controller simulator on a pseudo-terminal.

#include "DataLogger.h"
#include "Frame.h"
#include "GradientLabel.h"
#include "HeldFolder.h"
#include "MessageBoxes.h"
#include "MyText.h"
#include "RequestSteps.h"
#include "Rgb332.h"
#include "SimLinkFixture.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415Online_DateTime.h"
#include "frmQZ415Online_Screen.h"
#include "frmQZ415_DataInput.h"
#include "frmQZ415_RunMulti.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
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

// A value cell clicked, the value typed into the value dialog with its
// decimal point and confirmed: the word written is the entry rounded half to
// even and clamped into the item's range.
TEST_F(RunWindowsSim, MultiGridValueDialogKeepsTheDecimalPoint)
{
    start({1, 2});
    frmQZ415_RunMulti w(ctx());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(waitFor([&] { return w.sprdMulti->spread().text(frmQZ415_RunMulti::ColLink, 2) == "양호"; }, kWait));
    struct Case {
        bool fixedRun; // the set values and PID groups take entries in a fixed run only
        int col;
        const char* typed;
        int item, word;
    };
    const Case cases[] = {
        {false, frmQZ415_RunMulti::ColStartSeg, "2.5", 9, 2}, {false, frmQZ415_RunMulti::ColStartSeg, "12.5", 9, 12},
        {false, frmQZ415_RunMulti::ColStartPtn, "-5", 8, 1},  {true, frmQZ415_RunMulti::ColTPID, "1.5", 6, 2},
        {true, frmQZ415_RunMulti::ColHSV, "55.55", 13, 556}, // rounded half to even to one decimal
    };
    QTableView* view = w.sprdMulti->dataView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.fixedRun && !w.lit(frmQZ415_RunMulti::ColFixed, 2)) {
            sim->device(2)->setUserParam(1, 1);
            sim->device(2)->setRunParam(1, 1);
            ASSERT_TRUE(waitFor([&] { return w.lit(frmQZ415_RunMulti::ColFixed, 2); }, kWait));
        }
        sim->clearReceivedFrames();
        // The dialog is answered once it runs modally; a click while the row
        // shows no link (a poll missed on a loaded machine) opens nothing and
        // is made again.
        bool answered = false;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, &w, [&] {
            auto* dialog = qobject_cast<frmQZ415_DataInput*>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            QTest::keyClicks(dialog->txtNew->lineEdit(), QString::fromLatin1(c.typed));
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        });
        answer.start(10);
        const QRect cell = view->visualRect(view->model()->index(1, c.col));
        for (int attempt = 0; attempt < 5 && !answered; ++attempt) {
            ASSERT_TRUE(waitFor([&] { return w.sprdMulti->spread().text(frmQZ415_RunMulti::ColLink, 2) == "양호"; },
                                kWait));
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        }
        answer.stop();
        ASSERT_TRUE(answered);
        EXPECT_TRUE(sent(Frame::WRP(2, c.item, two(c.word / 256, c.word % 256))));
        ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty(); }, kWait));
    }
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

// A reservation typed into the cells (Enter in each) and not yet set is not
// redrawn by the read-back of a clock write: its 설정 sends what was typed.
TEST_F(RunWindowsSim, TypedReservationOutlivesTheClockWritesReadBack)
{
    start({1});
    const int held[] = {2030, 1, 1, 10, 0};
    for (int k = 0; k < 5; ++k)
        sim->device(1)->setUserParam(18 + k, quint16(held[k]));
    frmQZ415Online_DateTime w(ctx());
    engine->RefreshRequested = true;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTableView* view = w.sprdDT_Reserve->dataView();
    view->setFocus();
    ASSERT_TRUE(waitFor([&] { return w.sprdDT_Reserve->spread().text(1, 1) == "2030-01-01"; }, kWait));
    for (const auto& [col, text] : {std::pair{1, "2035-06-07"}, std::pair{2, "08:09"}}) {
        const QModelIndex index = view->model()->index(0, col);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        view->edit(index);
        QPointer<QLineEdit> editor = view->viewport()->findChild<QLineEdit*>();
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(text));
        QTest::keyClick(editor, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return !editor || !editor->isVisible(); }, kWait));
        QTest::qWait(1); // the closed editor is deleted
    }
    int redraws = 0;
    QObject::connect(&w.tmrRefresh, &QTimer::timeout, &w, [&] { ++redraws; });
    w.sprdDT->spread().setText(1, 1, "2024-03-05");
    w.sprdDT->spread().setText(2, 1, "14:07:09");
    QTest::mouseClick(w.btnSet, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.lblMsg->text() == QStringLiteral("현재일시 설정 완료") && redraws > 0; }, kWait));
    EXPECT_EQ(w.sprdDT_Reserve->spread().text(1, 1), QStringLiteral("2035-06-07"));
    EXPECT_EQ(w.sprdDT_Reserve->spread().text(2, 1), QStringLiteral("08:09"));

    QTest::mouseClick(w.btnReserve_Set[0], Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w.lblMsg->text() == QStringLiteral("예약일시 설정 완료"); }, kWait));
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 18, two(7, 243)))); // 2035
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 19, two(0, 6))));
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 20, two(0, 7))));
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 21, two(0, 8))));
    EXPECT_TRUE(sim->receivedFrames().contains(Frame::WUP(1, 22, two(0, 9))));
    // Once set, the read-back draws the cells again: the controller's reservation.
    sim->device(1)->setUserParam(22, 10);
    engine->RefreshRequested = true;
    ASSERT_TRUE(waitFor([&] { return w.sprdDT_Reserve->spread().text(2, 1) == "08:10"; }, kWait));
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

// Entries typed in another window still go out when 읽기 is clicked; the
// window is closed (Escape) a second later, its read still waiting behind
// them: the read never goes out, and every entry does.
TEST_F(RunWindowsSim, ClosingTheScreenWindowAbandonsItsWaitingRead)
{
    startPacedLink({1});
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    logger = std::make_unique<DataLogger>(dir.path());
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(engine->post(LinkRequest::userWrite(256 + 8 + i % 8 + 8 * (i / 8), 100 + i)));
    {
        frmQZ415Online_Screen w(ctx());
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(w.btnRead, Qt::LeftButton);
        QTest::qWait(1000);
        ASSERT_FALSE(engine->waitingRequests().isEmpty());
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    }
    ASSERT_TRUE(waitFor([&] { return engine->waitingRequests().isEmpty() && engine->CommStep <= 3; }, 4 * kWait));
    const qsizetype n = sim->receivedFrames().size();
    ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().mid(n).count(Frame::RCV(1)) >= 2; }, kWait));
    EXPECT_FALSE(sim->receivedFrames().contains(Frame::RCS(1)));
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(sim->device(1)->userParam(256 + 8 + i % 8 + 8 * (i / 8)), 100 + i) << i;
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

// Another program holds the program folder's save lock when the screen reply is complete: the read's step has
// ended and the link polls on while the bitmap waits for the folder (a timer fires meanwhile, the window still
// reads). Let go during the wait, the picture is saved and shown; held past the wait, the window says that
// another program is saving, and the earlier DispScr.BMP stays.
TEST_F(RunWindowsSim, ScreenReadWhileAnotherProgramHoldsTheFolderKeepsTheLinkRunning)
{
    struct Case {
        const char* name;
        bool letGo;
    };
    start({1});
    QByteArray& screen = sim->device(1)->screen();
    for (int i = 0; i < screen.size(); ++i)
        screen[i] = char((i / 320 * 3 + i % 320) & 0xff);
    const QByteArray earlier = Rgb332::toBmp(QByteArray(Rgb332::PictureBytes, '\x11'));
    const auto polls = [&] { return sim->receivedFrames().count(Frame::RCV(1)); };
    for (const Case& c : {Case{"held past the wait", false}, Case{"let go during the wait", true}}) {
        ASSERT_TRUE(WholeFile::write(common->screenBmpPath(), earlier)) << c.name;
        testsupport::HeldFolder other(dir.path());
        ASSERT_TRUE(other.held()) << c.name;
        WholeFile::setLockWaitMs(c.letGo ? 20000 : 3000);
        frmQZ415Online_Screen w(ctx());
        // Ticks while the reply is in and the picture waits for the folder.
        int ticks = 0;
        qsizetype pollsAtFirstTick = -1, pollsMeanwhile = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!w.reading() || engine->CommStep == 11 || !sim->receivedFrames().contains(Frame::RCS(1)))
                return;
            ++ticks;
            if (pollsAtFirstTick < 0)
                pollsAtFirstTick = polls();
            pollsMeanwhile = polls() - pollsAtFirstTick;
            if (c.letGo && ticks >= 3 && pollsMeanwhile >= 2)
                other.release();
        });
        sim->clearReceivedFrames();
        timer.start(20);
        QTest::mouseClick(w.btnRead, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return !w.reading(); }, kWait)) << c.name;
        timer.stop();
        EXPECT_GE(ticks, 3) << c.name;
        EXPECT_GE(pollsMeanwhile, 2) << c.name;
        if (c.letGo) {
            EXPECT_EQ(w.lblMsg->text(), QStringLiteral("수신 완료")) << c.name;
            EXPECT_TRUE(w.btnSave->isEnabled()) << c.name;
            EXPECT_EQ(readFile(common->screenBmpPath()), Rgb332::toBmp(screen)) << c.name;
            EXPECT_FALSE(w.picture().isNull()) << c.name;
        } else {
            EXPECT_TRUE(w.lblMsg->text().contains(WholeFile::busyReason())) << c.name << w.lblMsg->text().toStdString();
            EXPECT_TRUE(w.lblMsg->text().contains(QDir::toNativeSeparators(common->screenBmpPath()))) << c.name;
            EXPECT_FALSE(w.btnSave->isEnabled()) << c.name;
            EXPECT_TRUE(w.picture().isNull()) << c.name;
            EXPECT_EQ(readFile(common->screenBmpPath()), earlier) << c.name;
        }
        EXPECT_TRUE(w.btnRead->isEnabled()) << c.name;
        EXPECT_TRUE(w.btnClose->isEnabled()) << c.name;
        EXPECT_FALSE(w.btnStop->isEnabled()) << c.name;
    }
    WholeFile::setLockWaitMs(30000);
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
