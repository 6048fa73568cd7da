// Lumasend's window driven through its actions against the simulator:
// identify, read, save, import, write, stop; opening and saving pictures;
// the settings dialog and the device number box.

#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "CutTexts.h"
#include "FaultInjection.h"
#include "Jpeg.h"
#include "LogoPictures.h"
#include "LumasendSimFixture.h"
#include "MessageBoxes.h"
#include "PictureFile.h"
#include "SimProcess.h"
#include "WholeFile.h"
#include "kwAbout_FRM.h"
#include "kwComPortOption_FRM.h"
#include "kwMain_FRM.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using testsupport::waitFor;

namespace {

// Builds a w x h RGB32 gradient: red rises with x, green with y, and blue is (x + y) % 256; with w
// 1024, x 512 gives red 512*255/1024 = 127 after integer division.
QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x + y) % 256));
    return img;
}

// Text after the memo's last '\n', where the window's newest entry is checked.
QString lastLine(const QPlainTextEdit* memo)
{
    const QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    return lines.last();
}

// The logo rows of device 1 in a simulator dump, bottom row first.
QByteArray dumpedLogo(const QByteArray& dump)
{
    // Rows the dump does not list stay zero.
    QByteArray logo(76800, '\0');
    // dev1 is set anew on each "dev" line and is true only for the line "dev 1", so logo lines of
    // other devices are skipped.
    bool dev1 = false;
    // A "logo" line holds a row number and 320 bytes in hex; row r replaces bytes r*320 to
    // r*320+319, so row 2 fills bytes 640 to 959.
    for (const QByteArray& line : dump.split('\n')) {
        // simplified() collapses runs of blanks so fields split on single spaces; an empty line
        // yields one empty field and matches neither keyword.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.at(0) == "dev")
            dev1 = f.size() == 2 && f.at(1) == "1";
        else if (dev1 && f.at(0) == "logo" && f.size() == 3)
            logo.replace(f.at(1).toInt() * 320, 320, QByteArray::fromHex(f.at(2)));
    }
    return logo;
}

} // namespace

// These tests build their own module and window instead of calling openModule, so the fixture's
// responses, progress and finishes lists stay empty here; results are read from the widgets, the
// module and answers.
class LumasendWindow : public LumasendSimFixture {
protected:
    std::unique_ptr<TkwMainForm> window;
    // The tests put into paths the names the file dialogs return and into answerYes the answer to
    // a question, and read from asked the boxes shown, each with its kind, icon and text.
    MessageBoxes::TestAnswers answers;
    // Temporary folder for the pictures the tests write and open; it is removed with the fixture.
    QTemporaryDir files;

    // The window over a module on the given line, connected through its action.
    void connectWindow(const QString& link)
    {
        module = std::make_unique<TkwCommModule>(nullptr, ReplyTimeoutMs);
        // The window is built over the module by reference, so the module must outlive it (see
        // TearDown).
        window = std::make_unique<TkwMainForm>(*module);
        window->show();
        // Before Connect the commands are disabled and the connection panel shows the
        // not-connected text.
        EXPECT_FALSE(window->CommandWHO->isEnabled());
        EXPECT_EQ(window->StatusPanel[3]->text(), QStringLiteral("(연결되지 않음)"));
        // Connect opens the port named in ComPort.port, so the link path must be set before the
        // trigger.
        module->ComPort.port = link;
        window->CommConnect->trigger();
        ASSERT_TRUE(module->PortOpen());
    }
    bool idle(int timeoutMs = 5000)
    {
        return waitFor([this] { return !module->IsBusy() && !module->IsWritingLogo(); }, timeoutMs);
    }
    QString file(const char* name) const { return files.filePath(QString::fromLatin1(name)); }
    void TearDown() override
    {
        window.reset();
        LumasendSimFixture::TearDown();
    }
};

TEST_F(LumasendWindow, IdentifiesReadsAndSavesTheLogo)
{
    startSim();
    // Only the first logo byte is changed, so the check of pixel (0, 239) below shows where the
    // first received byte lands.
    sim->device(1)->logo()[0] = char(0xE0);
    connectWindow(sim->linkPath());
    // The connection panel names the link and the line settings in use: 115200 bps, 8 data bits,
    // no parity, 1 stop bit.
    EXPECT_EQ(window->StatusPanel[3]->text(), QStringLiteral("연결: %1/115200bps/8bits/None/1bits").arg(sim->linkPath()));
    EXPECT_TRUE(window->CommandWHO->isEnabled());
    // WLG stays disabled until the window holds a logo; the read below enables it.
    EXPECT_FALSE(window->CommandWLG->isEnabled()) << "no logo yet";

    window->CommandWHO->trigger();
    // The other commands are disabled while WHO waits for its reply.
    EXPECT_FALSE(window->CommandRLG->isEnabled()) << "a request is outstanding";
    ASSERT_TRUE(idle());
    EXPECT_EQ(lastLine(window->MemoData), QStringLiteral("QZ415 SIMULATOR V1.00"));

    window->CommandRLG->trigger();
    // The progress bar shows only while a picture is read and is hidden again once the read ends.
    EXPECT_TRUE(window->ggProgress->isVisible());
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("로고 화면 수신중"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("로고 화면 수신 완료"));
    EXPECT_EQ(testsupport::spokenText(window->StatusPanel[2]), QStringLiteral("로고 화면 수신 완료"));
    EXPECT_EQ(lastLine(window->MemoStat), QStringLiteral("로고 화면 받기가 완료되었습니다."));
    EXPECT_FALSE(window->ggProgress->isVisible());
    // packRgb332 turns the bitmap back into the device's byte layout, so equality means every
    // received byte reached the picture.
    EXPECT_EQ(LogoPictures::packRgb332(window->LogoBitmap), sim->device(1)->logo());
    // The first received byte is the bottom-left pixel, row 239, because the rows come bottom row
    // first.
    EXPECT_EQ(window->LogoImage->pixmap().toImage().pixel(0, 239), qRgb(255, 31, 63));
    EXPECT_TRUE(window->CommandWLG->isEnabled());

    // Saved at once: an 8-bit BMP of the received bytes at 72 dpi.
    answers.paths = {file("logo")};
    window->FileSaveLogo->trigger();
    const QByteArray saved = testsupport::readFile(file("logo.bmp"));
    EXPECT_EQ(saved, LogoPictures::writeBmp(LogoPictures::decodeScreenPicture(sim->device(1)->logo())));
    // Bytes 38 to 45 of a BMP hold the horizontal and vertical pixels per metre, little-endian;
    // 0x0B13 = 2835 per metre is about 72 dpi.
    EXPECT_EQ(saved.mid(38, 8), QByteArray::fromHex("130b0000130b0000"));

    window->CommandRCS->trigger();
    ASSERT_TRUE(idle());
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("현재 화면 수신 완료"));
    EXPECT_EQ(LogoPictures::packRgb332(window->LogoBitmap), sim->device(1)->screen());
    // The only box in the whole run is the save dialog: identify, both reads and the save raise no
    // message.
    EXPECT_TRUE(answers.asked.size() == 1) << "no box besides the save dialog";
}

TEST_F(LumasendWindow, ImportedJpegIsWrittenAndTheSimulatorDumpsIt)
{
    // The simulator runs as its own process here; --dump names the file that dumpedLogo reads once
    // the process has stopped, and start returns the link path, or an empty one on failure.
    testsupport::SimProcess proc;
    const QString dump = proc.tempPath(QStringLiteral("dump.txt"));
    const QString link = proc.start({QStringLiteral("--dump"), dump});
    ASSERT_FALSE(link.isEmpty());
    connectWindow(link);

    ASSERT_TRUE(testsupport::writeFile(file("photo.jpg"), Jpeg::encode(photo(1024, 768), 90)));
    answers.paths = {file("photo.jpg")};
    window->FileImportPic->trigger();
    // The open dialog is the only box: a JPEG is converted without a question.
    ASSERT_EQ(answers.asked.size(), 1u) << "converted without a question";
    ASSERT_FALSE(window->LogoBitmap.isNull());
    // The source view shows the photo at scale 1 and scrolls over it.
    EXPECT_EQ(window->PreImage->pixmap().size(), QSize(1024, 768));
    EXPECT_EQ(window->PreImage->size(), QSize(1024, 768));
    // The scroll range is set only once layout has run, so the test waits for it.
    EXPECT_TRUE(waitFor([this] { return window->PreImageView->horizontalScrollBar()->maximum() > 0; }, 5000));

    window->CommandWLG->trigger();
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("로고 화면 기록중"));
    // During a write every command is disabled and only StopWLG is enabled.
    for (QAction* a : {window->CommandWHO, window->CommandRLG, window->CommandWLG, window->CommandRCS})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(window->StopWLG->isEnabled());
    // 300 blocks, each with its own reply, can take long, hence the 40-second wait.
    ASSERT_TRUE(idle(40000));
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("로고 보내기 완료"));
    EXPECT_EQ(lastLine(window->MemoStat), QStringLiteral("로고화면 전송이 완료되었습니다."));
    // The memo logs a line for each block, and the entry for block 300 shows the last block went
    // out.
    EXPECT_TRUE(window->MemoStat->toPlainText().contains(QStringLiteral("300번째 블럭이 전송되었습니다.")));

    // The window disconnects first and the process stops after, so the dump it writes holds the
    // logo as stored.
    window->CommDisconnect->trigger();
    ASSERT_TRUE(proc.stop());
    EXPECT_EQ(dumpedLogo(testsupport::readFile(dump)), LogoPictures::packRgb332(window->LogoBitmap));
}

// The controller stops answering at block 5: after ten sends of it the write
// gives up and says which block went unanswered, in the list and in a box.
TEST_F(LumasendWindow, AWriteThatGivesUpNamesTheUnansweredBlock)
{
    startSim();
    connectWindow(sim->linkPath());
    // A read first gives the window a logo, without which WLG cannot start.
    window->CommandRLG->trigger();
    ASSERT_TRUE(idle());
    QObject::connect(sim.get(), &Qz415Simulator::frameReceived, [this](const QByteArray& f) {
        // mid(4, 8) covers the command, its comma and the four block digits, so the device falls
        // silent at the first send of block 5 and every later send goes unanswered.
        if (f.mid(4, 8) == "WLG,0005")
            sim->setSilent(1, true);
    });
    window->CommandWLG->trigger();
    // Blocks 1 to 4 go through; then block 5 is sent again and again until the bound is reached.
    ASSERT_TRUE(idle(30000));
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("로고 보내기 실패"));
    EXPECT_EQ(lastLine(window->MemoStat), QStringLiteral("5번째 블럭에 응답이 없어 로고 보내기를 중단했습니다."));
    EXPECT_FALSE(window->ggProgress->isVisible());
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::Warning);
    EXPECT_TRUE(answers.asked[0].text.startsWith(QStringLiteral("QZ415이 5번째 블럭에 응답하지 않았습니다.\n")))
        << answers.asked[0].text.toStdString();
    int sendsOfBlock5 = 0;
    for (const QByteArray& f : framesOf("WLG"))
        sendsOfBlock5 += f.mid(8, 4) == "0005" ? 1 : 0;
    // Block 5 went out exactly MaxSendsPerBlock times, and the next check shows no block after it
    // went.
    EXPECT_EQ(sendsOfBlock5, TkwWLGThread::MaxSendsPerBlock);
    EXPECT_EQ(framesOf("WLG").last().mid(8, 4), QByteArray("0005"));
}

// Saving never replaces a file without a question: a name typed without a
// suffix is written as .bmp, and the question is about that file.
TEST_F(LumasendWindow, SavingOverAnExistingLogoAsksAboutTheFileWritten)
{
    // There is no simulator and no port: saving needs only a logo in the window.
    module = std::make_unique<TkwCommModule>(nullptr, ReplyTimeoutMs);
    window = std::make_unique<TkwMainForm>(*module);
    window->show();
    // The window must be exposed so that the Ctrl+S click below reaches its shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // 76,800 equal bytes decode to a uniform 320x240 logo; logo holds the BMP bytes a correct save
    // writes.
    window->LogoBitmap = LogoPictures::decodeScreenPicture(QByteArray(76800, char(0x92)));
    const QByteArray logo = LogoPictures::writeBmp(window->LogoBitmap);
    const struct {
        const char* typed;
        bool yes;
        bool asked;   // a question about logo.bmp
        bool written; // logo.bmp holds the logo
    } cases[] = {
        {"logo", false, true, false},
        {"logo", true, true, true},
        {"logo.bmp", false, false, true}, // the dialog itself asked about this name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from a logo.bmp with other content, so written tells whether the save
        // replaced it.
        ASSERT_TRUE(testsupport::writeFile(file("logo.bmp"), "earlier"));
        answers.asked.clear();
        answers.answerYes = c.yes;
        answers.paths = {file(c.typed)};
        // Ctrl+S starts the save; the first box must be the save dialog.
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
        ASSERT_GE(answers.asked.size(), 1u);
        EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::SaveFile);
        // A case counts as asked only when the second box is a question that names logo.bmp, the
        // file about to be written, not the name as typed.
        const bool asked = answers.asked.size() == 2 && answers.asked[1].kind == MessageBoxes::Kind::Question
                           && answers.asked[1].text.contains(QStringLiteral("logo.bmp"));
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(answers.asked.size(), c.asked ? 2u : 1u);
        EXPECT_EQ(testsupport::readFile(file("logo.bmp")), c.written ? logo : QByteArray("earlier"));
        EXPECT_FALSE(QFile::exists(file("logo"))) << "nothing is written under the name as typed";
    }
    // A new name is written without a question.
    answers.asked.clear();
    answers.paths = {file("fresh")};
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    // Only the save dialog appears: fresh.bmp did not exist before.
    EXPECT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(testsupport::readFile(file("fresh.bmp")), logo);
}

TEST_F(LumasendWindow, F2StopsTheWriteAndDisconnectShowsNoEndReport)
{
    startSim();
    connectWindow(sim->linkPath());
    window->CommandRLG->trigger();
    ASSERT_TRUE(idle());

    window->CommandWLG->trigger();
    ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 3; }, 10000));
    // F2 stops the running write, ending it with the stop report in the status panel.
    QTest::keyClick(window.get(), Qt::Key_F2);
    ASSERT_TRUE(idle());
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("로고 보내기 중단"));
    EXPECT_FALSE(window->ggProgress->isVisible());

    window->CommandWLG->trigger();
    ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 3; }, 10000));
    // Disconnecting during a write ends it without a stop report: the status panel is left empty
    // and no box appears.
    window->CommDisconnect->trigger();
    ASSERT_TRUE(idle());
    // The short wait lets any late report arrive before the checks.
    QTest::qWait(50);
    EXPECT_EQ(window->StatusPanel[2]->text(), QString());
    EXPECT_FALSE(window->ggProgress->isVisible());
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(LumasendWindow, SilentControllerBringsTheFailureBox)
{
    SimOptions o;
    o.silentDevices = {1};
    startSim(o);
    connectWindow(sim->linkPath());
    window->CommandWHO->trigger();
    // Four sends and their reply timeouts pass before the failure box, so the test waits for the
    // box.
    ASSERT_TRUE(waitFor([this] { return !answers.asked.empty(); }, 5000));
    EXPECT_EQ(lastLine(window->MemoStat), QStringLiteral("WHO 실패"));
    EXPECT_EQ(window->StatusPanel[2]->text(), QStringLiteral("전송 실패"));
    EXPECT_EQ(answers.asked.front().text, QStringLiteral("장치가 확인되지 않습니다.\n"
                                                         "QZ415이 정확히 연결되어있는지 확인하신 후 재시도 하십시오."));
}

TEST_F(LumasendWindow, ALostLineShowsTheFailureAndTheClosedPortAndConnectsAgain)
{
    SimOptions o;
    o.silentDevices = {1};
    startSim(o);
    const QString link = sim->linkPath();
    connectWindow(link);
    window->CommandWHO->trigger();
    // The test waits until the first WHO reaches the controller, so the request is outstanding
    // when the line goes.
    ASSERT_TRUE(waitFor([this] { return !framesOf("WHO").isEmpty(); }, 5000));
    // Stopping the simulator takes the line away from under the open port.
    sim->stop();
    ASSERT_TRUE(waitFor([this] { return !module->PortOpen(); }, 5000));
    const QString lost = QStringLiteral("통신포트 [%1] 연결이 끊어졌습니다.").arg(link);
    // There is one box, for the failed WHO; the lost line is reported in the memo and the status
    // panel, not in a second box.
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked.front().text, QStringLiteral("장치가 확인되지 않습니다.\n"
                                                         "QZ415이 정확히 연결되어있는지 확인하신 후 재시도 하십시오."));
    // The memo's last two lines are the WHO failure and then the lost-line text.
    EXPECT_EQ(window->MemoStat->toPlainText().split(QLatin1Char('\n')).last(2),
              QStringList({QStringLiteral("WHO 실패"), lost}));
    EXPECT_EQ(window->StatusPanel[2]->text(), lost);
    EXPECT_EQ(window->StatusPanel[3]->text(), QStringLiteral("(연결되지 않음)"));
    EXPECT_TRUE(window->CommConnect->isEnabled());
    EXPECT_FALSE(window->CommDisconnect->isEnabled());
    EXPECT_FALSE(window->CommandWHO->isEnabled());
    EXPECT_FALSE(window->CommandRLG->isEnabled());

    // replug brings the line back under the same path, so Connect can open it again.
    ASSERT_TRUE(sim->replug());
    sim->setSilent(1, false);
    window->CommConnect->trigger();
    ASSERT_TRUE(module->PortOpen());
    EXPECT_TRUE(window->CommandWHO->isEnabled());
    window->CommandWHO->trigger();
    ASSERT_TRUE(idle());
    EXPECT_FALSE(window->MemoData->toPlainText().isEmpty());
    // Still the one box from before: the new WHO succeeds.
    EXPECT_EQ(answers.asked.size(), 1u);
}

TEST_F(LumasendWindow, DeviceNumberBoxDuringAWriteAppliesToTheNextRequest)
{
    SimOptions o;
    o.devices = {1, 2};
    startSim(o);
    connectWindow(sim->linkPath());
    window->CommandRLG->trigger();
    ASSERT_TRUE(idle());
    window->CommandWLG->trigger();
    // The box changes only after the write has started, with block 3 expected.
    ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 2; }, 10000));
    // The number changes mid-write, yet every WLG frame still carries 001; the next request uses
    // 002.
    window->seDevNo->setValue(2);
    ASSERT_TRUE(waitFor([this] { return module->ExpectedBlock() > 6; }, 10000));
    window->StopWLG->trigger();
    ASSERT_TRUE(idle());
    for (const QByteArray& f : framesOf("WLG"))
        EXPECT_EQ(f.mid(1, 3), QByteArray("001"));
    sim->clearReceivedFrames();
    window->CommandWHO->trigger();
    ASSERT_TRUE(idle());
    ASSERT_EQ(framesOf("WHO").size(), 1);
    EXPECT_EQ(framesOf("WHO").first().mid(1, 3), QByteArray("002"));

    // An emptied box counts as device 1 when the entry ends.
    auto* edit = window->seDevNo->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    window->seDevNo->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClick(edit, Qt::Key_Return);
    // An emptied box ended with Return becomes device 1, in both the module and the box.
    EXPECT_EQ(module->DeviceNo(), 1);
    EXPECT_EQ(window->seDevNo->value(), 1);
}

// The device number box follows the one number rule: the keys stay as typed,
// and when the entry ends (Tab) a number is rounded half to even, one outside
// 1..999 is brought to the bound, anything else is refused and the earlier
// number shown again; an emptied box is device 1. What the box shows after Tab
// is the device WHO goes to.
TEST_F(LumasendWindow, DeviceNumberBoxFollowsTheNumberRule)
{
    SimOptions o;
    // Every device a case can end on exists in the simulator, so each WHO is answered and idle
    // returns.
    o.devices = {1, 2, 3, 4, 6, 7, 42, 999};
    startSim(o);
    connectWindow(sim->linkPath());
    window->activateWindow();
    // The window must be active for Tab to move focus and so end the entry.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QLineEdit* edit = window->seDevNo->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    // Types over the box's whole text and ends the entry with Tab.
    const auto typeThenTab = [&](const QString& text) {
        window->seDevNo->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Tab);
    };
    // Worked cases: "2.5" and "3.5" round half to even, to 2 and 4; "5.51" rounds to 6; "1e2" and
    // "x" are refused, so the earlier 3 shows again; "-5" and "0" are raised to 1; "1000" and the
    // 30-digit number are lowered to 999.
    const struct {
        const char* typed;
        int device;
    } cases[] = {{"2.5", 2}, {"3.5", 4}, {"1e2", 3}, {"-5", 1}, {"123456789012345678901234567890", 999},
                 {"0", 1},   {"1000", 999}, {"42", 42}, {"7.", 7}, {"", 1}, {"x", 3}, {"5.51", 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from device 3, which a refused entry shows again.
        typeThenTab(QStringLiteral("3"));
        ASSERT_EQ(module->DeviceNo(), 3);
        const QString typed = QString::fromLatin1(c.typed);
        window->seDevNo->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        // Backspace after select-all empties the box before typing, so "" is tested as an emptied
        // box.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, typed);
        EXPECT_EQ(edit->text(), typed) << "a key was dropped";
        // The device changes only when the entry ends, never at each key.
        EXPECT_EQ(module->DeviceNo(), 3) << "the device changed before the entry ended";
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_EQ(window->seDevNo->text(), QString::number(c.device));
        EXPECT_EQ(module->DeviceNo(), c.device);
        sim->clearReceivedFrames();
        window->CommandWHO->trigger();
        ASSERT_TRUE(idle());
        ASSERT_EQ(framesOf("WHO").size(), 1);
        // The frame carries the device as three digits: 7 becomes "007".
        EXPECT_EQ(framesOf("WHO").first().mid(1, 3), QByteArray::number(c.device).rightJustified(3, '0'));
    }
    // An entry not ended yet is ended by the command's button, which then asks the number typed.
    window->seDevNo->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("6.5"));
    sim->clearReceivedFrames();
    // Clicking the WHO tool button takes the focus and so ends the entry first: "6.5" rounds half
    // to even to 6, and WHO goes to device 006.
    QWidget* who = window->tbrCommand->widgetForAction(window->CommandWHO);
    ASSERT_TRUE(who);
    QTest::mouseClick(who, Qt::LeftButton);
    ASSERT_TRUE(idle());
    EXPECT_EQ(window->seDevNo->text(), QStringLiteral("6"));
    ASSERT_EQ(framesOf("WHO").size(), 1);
    EXPECT_EQ(framesOf("WHO").first().mid(1, 3), QByteArray("006"));
    EXPECT_TRUE(answers.asked.empty());
}

TEST_F(LumasendWindow, OpeningPicturesAsksOrTakesThemAsTheyAre)
{
    startSim();
    connectWindow(sim->linkPath());
    // An 8-bit 320x240 picture with a grey palette, filled with index 77: the form the window
    // takes without a question.
    QImage eight(320, 240, QImage::Format_Indexed8);
    QList<QRgb> grey;
    for (int i = 0; i < 256; ++i)
        grey.append(qRgb(i, i, i));
    eight.setColorTable(grey);
    eight.fill(77);
    ASSERT_TRUE(LogoPictures::saveBmp(eight, file("logo8.bmp")));
    // The same picture at 640x480, which brings the size question.
    QImage big = eight.scaled(640, 480);
    ASSERT_TRUE(LogoPictures::saveBmp(big, file("big8.bmp")));
    ASSERT_TRUE(photo(320, 240).save(file("rgb24.bmp"), "BMP"));
    ASSERT_TRUE(testsupport::writeFile(file("photo.jpeg"), Jpeg::encode(photo(400, 300), 90)));
    // "BM" followed by 60 filler bytes; the case table expects the not-BMP question for it and
    // then the refusal.
    ASSERT_TRUE(testsupport::writeFile(file("bad.bmp"), QByteArray("BM") + QByteArray(60, '\x7F')));
    // 64 bytes with a .wmf suffix, refused with the metafile text.
    ASSERT_TRUE(testsupport::writeFile(file("logo.wmf"), QByteArray(64, '\x01')));
    const QByteArray rle8 =
        testsupport::readFile(testsupport::fixtureDir() + QStringLiteral("/logotool/fixtures/logo-rle8.bmp"));
    ASSERT_TRUE(testsupport::writeFile(file("rle8.bmp"), rle8));
    // The same RLE8 file cut at 20,000 bytes; the case table expects the not-BMP question and then
    // the refusal for it.
    ASSERT_TRUE(testsupport::writeFile(file("rle8-cut.bmp"), rle8.left(20000)));
    // A progressive JPEG whose frame header declares 65000 x 65000 pixels.
    QByteArray huge =
        testsupport::readFile(testsupport::fixtureDir() + QStringLiteral("/logotool/fixtures/progressive-64x48.jpg"));
    // In a JPEG frame header the height and width are two-byte fields 5 and 7 bytes after the
    // marker's start; this replaces both with 0xFDE8.
    huge.replace(int(huge.indexOf("\xFF\xC2")) + 5, 4, QByteArray::fromHex("fde8fde8"));
    ASSERT_TRUE(testsupport::writeFile(file("huge.jpg"), huge));

    const QString convert = QStringLiteral(" 변환 작업을 수행합니다.");
    const struct {
        const char* file;
        bool yes;
        QString question; // empty: none
        QString refusal;  // empty: none
        // changes says whether the window holds a logo after the open.
        bool changes;
    } cases[] = {
        {"logo8.bmp", true, QString(), QString(), true},
        {"rgb24.bmp", false, QStringLiteral("256칼라 이미지가 아니므로") + convert, QString(), false},
        {"rgb24.bmp", true, QStringLiteral("256칼라 이미지가 아니므로") + convert, QString(), true},
        {"big8.bmp", true, QStringLiteral("화면 크기가 (320x240)과 다르므로") + convert, QString(), true},
        {"photo.jpeg", true, QStringLiteral("BMP 파일이 아니므로") + convert, QString(), true},
        {"bad.bmp", true, QStringLiteral("BMP 파일이 아니므로") + convert,
         QStringLiteral("지원하지 않는 형식의 파일입니다."), false},
        {"logo.wmf", true, QStringLiteral("BMP 파일이 아니므로") + convert, PictureFile::metafileRefusal(), false},
        {"rle8.bmp", true, QString(), QString(), true},
        {"rle8-cut.bmp", true, QStringLiteral("BMP 파일이 아니므로") + convert,
         QStringLiteral("지원하지 않는 형식의 파일입니다."), false},
        {"huge.jpg", true, QStringLiteral("BMP 파일이 아니므로") + convert,
         QStringLiteral("지원하지 않는 형식의 파일입니다."), false},
    };
    for (const auto& c : cases) {
        // Cleared before each open, so a non-null bitmap afterwards can only come from this open.
        window->LogoBitmap = QImage();
        answers.asked.clear();
        answers.answerYes = c.yes;
        answers.paths = {file(c.file)};
        window->FileOpenLogo->trigger();
        std::vector<QString> texts;
        // The open dialog is left out, keeping only the questions and refusals in the order shown.
        for (const auto& r : answers.asked)
            if (r.kind != MessageBoxes::Kind::OpenFile)
                texts.push_back(r.text);
        std::vector<QString> expected;
        if (!c.question.isEmpty())
            expected.push_back(c.question);
        if (!c.refusal.isEmpty())
            expected.push_back(c.refusal);
        EXPECT_EQ(texts, expected) << c.file;
        EXPECT_EQ(!window->LogoBitmap.isNull(), c.changes) << c.file;
    }
    // The 8-bit file was taken pixel for pixel with its own palette.
    answers.paths = {file("logo8.bmp")};
    window->FileOpenLogo->trigger();
    // Taken as it is, the file keeps its own grey palette and index 77 instead of being converted.
    EXPECT_EQ(window->LogoBitmap.colorTable(), grey);
    EXPECT_EQ(window->LogoBitmap.pixelIndex(10, 10), 77);
}

// A save that fails keeps the earlier file byte for byte and names the file and the reason.
TEST_F(LumasendWindow, AFailedSaveKeepsTheEarlierFileAndNamesItAndTheReason)
{
    startSim();
    connectWindow(sim->linkPath());
    window->LogoBitmap = LogoPictures::decodeScreenPicture(QByteArray(76800, char(0x1C)));
    const QString target = file("logo.bmp");
    const struct {
        const char* name;
        faultfs::Fault fault;
        const char* reason;
    } cases[] = {
        {"disk full after 1000 bytes", faultfs::Fault("write", "logo.bmp", "ENOSPC", 1000), "No space left on device"},
        {"failed fdatasync", faultfs::Fault("fdatasync", "logo.bmp", "EIO"), "Input/output error"},
        {"refused rename", faultfs::Fault("rename", "logo.bmp", "EROFS"), "Read-only file system"},
        {"read-only folder", faultfs::Fault::readOnly(files.path()), "Read-only file system"},
    };
    // Each case writes an earlier file, arms one fault for the save alone, and checks that the
    // earlier bytes survive.
    for (const auto& c : cases) {
        const QByteArray earlier = QByteArray("earlier logo ") + c.name;
        ASSERT_TRUE(testsupport::writeFile(target, earlier)) << c.name;
        answers.asked.clear();
        answers.paths = {target};
        {
            // The fault is armed only inside this block, so reading the file afterwards is
            // unaffected.
            faultfs::Scope armed(c.fault);
            window->FileSaveLogo->trigger();
        }
        EXPECT_EQ(testsupport::readFile(target), earlier) << c.name;
        ASSERT_EQ(answers.asked.size(), 2u) << c.name; // the save dialog, then the failure
        EXPECT_EQ(answers.asked[1].icon, MessageBoxes::Icon::Critical) << c.name;
        // The failure text names the save failure, the target path and the system's message for
        // the injected error.
        EXPECT_EQ(answers.asked[1].text,
                  WholeFile::failureText(QStringLiteral("파일 저장 실패"), target, QString::fromUtf8(c.reason)))
            << c.name << ": " << answers.asked[1].text.toStdString();
        // No other file with logo in its name is left in the folder, hidden ones included.
        EXPECT_EQ(QDir(files.path()).entryList({QStringLiteral("*logo*")}, QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("logo.bmp")})
            << c.name;
    }
}

TEST_F(LumasendWindow, SavingWithoutALogoIsRefused)
{
    startSim();
    connectWindow(sim->linkPath());
    // With no logo in the window the save is refused before any dialog opens.
    window->FileSaveLogo->trigger();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked.front().text, QStringLiteral("현재 로고화면이 존재하지 않습니다."));
}

TEST_F(LumasendWindow, SettingsDialogIsRefusedWhileConnectedAndCopiedOnlyWhenAccepted)
{
    startSim();
    connectWindow(sim->linkPath());
    // The options dialog is refused while the port is open; the test disconnects before opening
    // it.
    window->CommOption->trigger();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked.front().text, QStringLiteral("통신 중에는 설정을 변경할 수 없습니다."));
    window->CommDisconnect->trigger();
    // COM3 is there.
    const auto presentPorts = TkwComPortOptionForm::PresentPorts;
    // PresentPorts is replaced so the dialog lists one fixed port, /dev/ttyS2, offered as COM3;
    // the original is put back at the end.
    TkwComPortOptionForm::PresentPorts = [] { return QStringList{QStringLiteral("/dev/ttyS2")}; };

    // Accepted: the port, 9600 baud, even parity, 7 data bits, 2 stop bits.
    const QString linkPort = sim->linkPath();
    // The dialog runs modally inside trigger(); a zero-delay timer fires within its event loop and
    // drives it from there.
    QTimer::singleShot(0, [linkPort] {
        auto* dialog = qobject_cast<TkwComPortOptionForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->cbxBauds->currentText(), QStringLiteral("115200"));
        EXPECT_EQ(dialog->PortComboBox->currentText(), linkPort); // the port in use
        dialog->PortComboBox->setEditText(QStringLiteral("Direct to COM3"));
        dialog->cbxBauds->setCurrentText(QStringLiteral("9600"));
        // Parity index 2, data-bits index 1 and stop-bits index 1 come out below as parity 2, 7
        // data bits and 2 stop bits.
        dialog->cbxParitys->setCurrentIndex(2);
        dialog->cbxDatabits->setCurrentIndex(1);
        dialog->cbxStopbits->setCurrentIndex(1);
        dialog->RTSCTS->setChecked(true);
        dialog->accept();
    });
    window->CommOption->trigger();
    // The "Direct to " prefix is dropped from the entry, so the port stored is COM3.
    EXPECT_EQ(module->ComPort.port, QStringLiteral("COM3"));
    EXPECT_EQ(module->ComPort.baud, 9600);
    EXPECT_EQ(module->ComPort.parity, 2);
    EXPECT_EQ(module->ComPort.dataBits, 7);
    EXPECT_EQ(module->ComPort.stopBits, 2);
    EXPECT_TRUE(module->ComPort.flowRtsCts);

    // Cancelled: nothing changes.
    const TkwCommModule::PortSettings before = module->ComPort;
    // The cancelled dialog still shows the accepted entry, and its edits are thrown away.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TkwComPortOptionForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->PortComboBox->currentText(), QStringLiteral("Direct to COM3"));
        dialog->cbxBauds->setCurrentText(QStringLiteral("300"));
        dialog->PortComboBox->setEditText(QStringLiteral("Direct to COM5"));
        dialog->reject();
    });
    window->CommOption->trigger();
    EXPECT_TRUE(module->ComPort == before);
    TkwComPortOptionForm::PresentPorts = presentPorts;
}

TEST(LumasendPortOptions, OffersThePortsPresentAndKeepsAnAbsentOneOnOk)
{
    const auto presentPorts = TkwComPortOptionForm::PresentPorts;
    // With these ports present, /dev/ttyS0 and /dev/ttyS2 are offered as COM1 and COM3 and
    // /dev/ttyUSB0 under its own name, in the order of offered.
    TkwComPortOptionForm::PresentPorts = [] {
        return QStringList{QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS2"), QStringLiteral("/dev/ttyS0")};
    };
    const QStringList offered{QStringLiteral("Direct to COM1"), QStringLiteral("Direct to COM3"),
                              QStringLiteral("/dev/ttyUSB0")};
    // COM2 is not present, so nothing is selected; a present port is selected under its offered
    // name.
    const struct {
        const char* port;
        QString selected; // empty: nothing selected
    } cases[] = {{"COM2", QString()}, {"COM3", QStringLiteral("Direct to COM3")},
                 {"/dev/ttyUSB0", QStringLiteral("/dev/ttyUSB0")}};
    for (const auto& c : cases) {
        TkwComPortOptionForm dialog;
        TkwCommModule::PortSettings port;
        port.port = QString::fromLatin1(c.port);
        dialog.SetComPort(port);
        QStringList items;
        // -2 is no combo-box index, so a value the timer never set would show.
        int index = -2;
        QString text;
        // Reads the list while the dialog runs, then presses OK.
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < dialog.PortComboBox->count(); ++i)
                items << dialog.PortComboBox->itemText(i);
            index = dialog.PortComboBox->currentIndex();
            text = dialog.PortComboBox->currentText();
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("OK")), Qt::LeftButton);
        });
        ASSERT_TRUE(dialog.ExecuteDialog()) << c.port;
        EXPECT_EQ(items, offered) << c.port;
        EXPECT_EQ(text, c.selected) << c.port;
        EXPECT_EQ(index < 0, c.selected.isEmpty()) << c.port;
        // OK with nothing selected keeps the port as given, here COM2.
        EXPECT_EQ(dialog.GetComPort().port, QString::fromLatin1(c.port)) << "OK keeps the port";
    }
    TkwComPortOptionForm::PresentPorts = presentPorts;
}

TEST_F(LumasendWindow, TwoBarRowsAndTheWholeConnectionTextWithADevicePath)
{
    startSim();
    // The controller's line under a long by-id style name.
    const QString link = files.filePath("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // A link with a long name to the simulator's line, so the connection text is longer than
    // usual.
    ASSERT_TRUE(QFile::link(sim->linkPath(), link));
    connectWindow(link);
    auto top = [this](const QWidget* w) { return w->mapTo(window.get(), QPoint(0, 0)).y(); };
    const QWidget* menu = window->findChild<QMenuBar*>(QStringLiteral("tbrMainMenu"));
    ASSERT_TRUE(menu);
    // The device number stands on the menu's row; the tool bars share the next.
    EXPECT_TRUE(window->panDevNo->isVisible());
    // The device box's top lies within the menu bar's height, and the next checks place it to the
    // right of the menu.
    EXPECT_LT(top(window->panDevNo), top(menu) + menu->height());
    EXPECT_GE(top(window->tbrMain), top(menu) + menu->height());
    EXPECT_EQ(top(window->tbrCommand), top(window->tbrMain));
    EXPECT_GT(window->panDevNo->mapTo(window.get(), QPoint(0, 0)).x(), menu->mapTo(window.get(), QPoint(0, 0)).x());

    const QString text = QStringLiteral("연결: %1/115200bps/8bits/None/1bits").arg(link);
    EXPECT_EQ(window->StatusPanel[3]->text(), text);
    // The tooltip carries the same whole text as the panel.
    EXPECT_EQ(window->StatusPanel[3]->toolTip(), text);
    EXPECT_EQ(window->width(), 792);
    EXPECT_EQ(window->StatusPanel[0]->width(), 330);
}

TEST_F(LumasendWindow, AboutBoxScrollsItsLinesAndBringsThemBackFromBelow)
{
    TkwAboutForm about;
    about.show();
    EXPECT_EQ(about.ProductName->text(), QStringLiteral("QZ-415 화면 전송 프로그램"));
    EXPECT_EQ(about.Version->text(), QStringLiteral("1.0.0.4"));
    // The distance between the two scrolling lines at the start.
    const int gap = about.Comments->y() - about.ProductName->y();
    EXPECT_EQ(about.ProductName->y(), 160);
    for (int i = 0; i < 222; ++i) // 208 + 13 pixels up: Comments has just left the top
        about.tmScrollTimer();
    EXPECT_EQ(about.tmScroll.interval(), 50);
    // After the steps the lines keep the distance they started with, and ProductName is below the
    // top edge again.
    EXPECT_EQ(about.ProductName->y() - about.Comments->y(), -gap);
    EXPECT_GT(about.ProductName->y(), 0);
    EXPECT_EQ(about.ProductName->y(), about.Comments->y() - gap);
}

// Every control a user can reach has a name a screen reader says.
TEST_F(LumasendWindow, EveryReachableControlHasAName)
{
    startSim();
    connectWindow(sim->linkPath());
    // Each helper must return an empty string: no unnamed control, no cut text, nothing larger
    // than 1280x720.
    EXPECT_EQ(testsupport::unnamedControls(window.get()), "");
    EXPECT_EQ(testsupport::cutTexts(window.get()), "");
    EXPECT_EQ(testsupport::largerThan(window.get(), 1280, 720), "");
    // The two dialogs are built on the heap, checked while shown, and deleted in turn.
    for (QWidget* dialog : std::initializer_list<QWidget*>{new TkwComPortOptionForm, new TkwAboutForm}) {
        dialog->show();
        EXPECT_EQ(testsupport::unnamedControls(dialog), "") << dialog->metaObject()->className();
        EXPECT_EQ(testsupport::cutTexts(dialog), "") << dialog->metaObject()->className();
        EXPECT_EQ(testsupport::largerThan(dialog, 1280, 720), "") << dialog->metaObject()->className();
        delete dialog;
    }
}

// Keyboard sweep of Lumasend: no default button but the port options' 확인,
// which its design makes the default; Enter in the main window's boxes
// presses nothing.
TEST_F(LumasendWindow, KeyboardSweepFindsNothing)
{
    startSim();
    connectWindow(sim->linkPath());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // The keyboard sweep of the main window and the check of its whole-number entries must both
    // find nothing.
    EXPECT_EQ(testsupport::keyboardSweep(window.get()), "");
    EXPECT_EQ(testsupport::pointInEveryWholeNumberEntry(window.get()), "");
    TkwComPortOptionForm options;
    options.show();
    options.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&options));
    const auto* ok = options.findChild<QPushButton*>(QStringLiteral("OK"));
    ASSERT_TRUE(ok);
    // OK is the options dialog's default button, and defaultButtons is told to accept it alone.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(testsupport::wheelAtOnceOverEveryList(&options), "");
    EXPECT_EQ(testsupport::defaultButtons(&options, {ok}), "");
    EXPECT_EQ(testsupport::wheelOnEveryList(&options), "");
    TkwAboutForm about;
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    // The about box, shown and active, must also pass the keyboard sweep.
    EXPECT_EQ(testsupport::keyboardSweep(&about), "");
}
