// Logfetch end to end: the dialog, the real libusb code and a scripted
// controller on umockdev's USB bus, down to the sorted data file.

#include "AboutDialog.h"
#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "CutTexts.h"
#include "StatusPanel.h"
#include "DataFile.h"
#include "DataFileSort.h"
#include "FaultInjection.h"
#include "HeldFolder.h"
#include "MessageBoxes.h"
#include "ScriptedUsbDevice.h"
#include "TestSupport.h"
#include "UploadTestData.h"
#include "UploaderApp.h"
#include "UploaderDialog.h"
#include "UsbLink.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

using uploadtest::block;
using uploadtest::fullBlock;
using uploadtest::pack;
using uploadtest::record;
using Reply = ScriptedUsbDevice::Reply;

namespace {

const QString TextDone = QStringLiteral("데이터 전송이 완료되었습니다.");
const QString TextTimeout = QStringLiteral("QZ415이 응답하지 않습니다.\n다음과 같이 조치를 취하십시오.\n\n"
                                           "1) USB 케이블을 뽑은 후 2~3초 후 다시 연결하십시오.\n"
                                           "2) 상기 작업을 2~3회 반복해도 에러가 날 경우\n"
                                           "  컴퓨터의 메인보드 칩셋 패치를 확인하십시오");
const QString TextNoData = QStringLiteral("QZ415에 데이터가 존재하지 않습니다.\n만약 데이터가 존재하는데도 이 "
                                          "메시지가 나타날 경우\n다시 시도해 보십시오.");
const QString TextReadFailed = QStringLiteral("QZ415으로부터 데이터를 읽는데 실패하였습니다.\n다시 시도해 보세요.");
const QString TextFileFailed = QStringLiteral("파일 생성에 실패하였습니다.");
const QString TextHoldFailed = QStringLiteral("QZ415의 USB 장치를 이 프로그램의 전송에 잡아 둘 수 없어 전송하지 "
                                              "않았습니다.\n다른 프로그램의 전송과 섞이지 않도록, 잡아 둔 뒤에만 전송합니다.");
const QString TextDeviceBusy = QStringLiteral("다른 프로그램이 QZ415의 USB 장치를 사용하고 있습니다.\n"
                                              "그 전송이 끝난 후 다시 시도해 보십시오.");

QList<QByteArray> lines(const QByteArray& file)
{
    QList<QByteArray> l = file.split('\n');
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

// The real message boxes in place of the test's answers: the last one's text
// and icon are noted, and it is closed.
struct RealBoxes {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer poll;
    RealBoxes()
    {
        MessageBoxes::setHandler({});
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                icon = box->icon();
                box->accept();
            }
        });
        poll.start(20);
    }
};

class LogfetchDevice : public ::testing::Test {
protected:
    // Destroyed in reverse order: the dialog, the app, then the bus.
    std::unique_ptr<ScriptedUsbDevice> bus = std::make_unique<ScriptedUsbDevice>();
    QTemporaryDir programDir;
    // The environment a test may change (where a program looks for its runtime and temporary folders).
    QByteArray runtimeBefore = qgetenv("XDG_RUNTIME_DIR");
    QByteArray tmpBefore = qgetenv("TMPDIR");
    QTemporaryDir home;
    std::unique_ptr<UploaderApp> app;
    std::unique_ptr<UploaderDialog> dialog;
    // A second Logfetch on the same controller and data folder.
    std::unique_ptr<UploaderApp> secondApp;
    std::unique_ptr<UploaderDialog> second;
    MessageBoxes::TestAnswers answers;

    // Short poll and retry pauses; a block wait long enough for a loaded
    // machine unless a test sets its own.
    void TearDown() override
    {
        second.reset();
        secondApp.reset();
        dialog.reset();
        app.reset();
        for (const auto& [name, before] : {std::pair("XDG_RUNTIME_DIR", runtimeBefore), std::pair("TMPDIR", tmpBefore)}) {
            if (before.isNull())
                qunsetenv(name);
            else
                qputenv(name, before);
        }
    }
    void start(int blockMs = 10000, int folderWaitMs = 30000)
    {
        app = std::make_unique<UploaderApp>(programDir.path().toStdString());
        UploaderDialog::Timing timing;
        timing.pollMs = 20;
        timing.retryMs = 10;
        timing.blockMs = blockMs;
        timing.folderWaitMs = folderWaitMs;
        dialog = std::make_unique<UploaderDialog>(*app, home.filePath(QStringLiteral("QZ415_DATA")), timing);
        dialog->show();
    }
    void plugInAndStart(int blockMs = 10000, int folderWaitMs = 30000)
    {
        bus->plugIn(0x1234, 0xAB01);
        start(blockMs, folderWaitMs);
    }
    // Waits for the poll to see the controller, then presses the button.
    void pressUpload()
    {
        ASSERT_TRUE(testsupport::waitFor([&] { return dialog->btnStartUpload->isEnabled(); }, 5000));
        QTest::mouseClick(dialog->btnStartUpload, Qt::LeftButton);
    }
    QString dayFile() const { return dialog->TotalFileName; }
    // Starts the second Logfetch; true once its poll has enabled its button.
    bool showSecond()
    {
        secondApp = std::make_unique<UploaderApp>(programDir.path().toStdString());
        UploaderDialog::Timing timing;
        timing.pollMs = 20;
        timing.retryMs = 10;
        second = std::make_unique<UploaderDialog>(*secondApp, home.filePath(QStringLiteral("QZ415_DATA")), timing);
        second->show();
        return testsupport::waitFor([&] { return second->btnStartUpload->isEnabled(); }, 5000);
    }
    // Presses the first one's button and, once it waits for its second block (in that wait's event loop), runs
    // `meanwhile`; true when it ran.
    bool duringBlock2(const std::function<void()>& meanwhile)
    {
        if (!testsupport::waitFor([&] { return dialog->btnStartUpload->isEnabled(); }, 5000))
            return false;
        bool ran = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, dialog.get(), [&] {
            if (bus->inTransfers() < 2 || ran)
                return;
            poll.stop();
            ran = true;
            meanwhile();
        });
        poll.start(10);
        QTest::mouseClick(dialog->btnStartUpload, Qt::LeftButton);
        return ran;
    }
    // Presses the first one's button; between its blocks 2 and 3 (its read pipe closed, the interface free, its
    // block 3 not yet asked) runs `beforeSecond`, starts the second one and presses its button. True when the
    // second was pressed in that gap.
    bool secondPressedBetweenBlocks(const std::function<void()>& beforeSecond = {})
    {
        bus->script({Reply{Reply::Bytes, fullBlock(0)}, ScriptedUsbDevice::never()});
        bool inTheGap = false;
        const bool ran = duringBlock2([&] {
            // Block 2 comes in; the first one's worker closes its read pipe and ends. Its dialog goes on to block 3
            // only when this returns.
            ASSERT_TRUE(bus->completePending(fullBlock(3600)));
            ASSERT_TRUE(testsupport::waitFor([&] { return !bus->claimed(); }, 10000));
            bus->script({Reply{Reply::Bytes, lastBlock()}});
            if (beforeSecond)
                beforeSecond();
            ASSERT_TRUE(showSecond());
            inTheGap = !bus->claimed() && bus->inTransfers() == 2;
            QTest::mouseClick(second->btnStartUpload, Qt::LeftButton);
        });
        return ran && inTheGap;
    }
    // The second Logfetch was told busy first and sent nothing; the first one's upload ended whole: `count`
    // lines, its last block's samples last, no temporary left.
    void secondToldBusyFirstWhole(int count)
    {
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[0].title, QStringLiteral("전송 실패"));
        EXPECT_EQ(answers.asked[0].text, TextDeviceBusy);
        EXPECT_EQ(commandsSent(), 1);
        EXPECT_EQ(lastMessage(), TextDone);
        const QList<QByteArray> file = lines(testsupport::readFile(dayFile()));
        ASSERT_EQ(file.size(), count);
        EXPECT_TRUE(file.first().startsWith("00000001\t 2026/03/01\t 00:00:00\t"));
        EXPECT_TRUE(file.last().startsWith(QStringLiteral("%1\t 2026/03/02\t 00:00:04\t").arg(count, 8, 10, QLatin1Char('0')).toLatin1()));
        EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
    }
    // Five samples of 2026-03-02 and the end mark.
    static std::vector<unsigned char> lastBlock()
    {
        std::vector<std::vector<unsigned char>> last;
        for (int s = 0; s < 5; ++s)
            last.push_back(record(pack(26, 3, 2, 0, 0, s)));
        return block(last);
    }
    void uploadAfterAStall(bool clearRefused);
    QString lastMessage() const { return answers.asked.empty() ? QString() : answers.asked.back().text; }
    QString lastTitle() const { return answers.asked.empty() ? QString() : answers.asked.back().title; }
    int commandsSent() const
    {
        int n = 0;
        for (const auto& t : bus->outTransfers()) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(t.data()), int(t.size())),
                      QByteArray("Up Data.") + QByteArray(24, '.'));
            ++n;
        }
        return n;
    }
};

} // namespace

TEST_F(LogfetchDevice, PollShowsWhetherTheControllerIsConnected)
{
    start();
    dialog->PollDevice();
    EXPECT_EQ(dialog->PanelText(2), QStringLiteral("USB: NO"));
    EXPECT_EQ(dialog->lblLinkState->text(), QStringLiteral("USB : 연결되지 않았습니다."));
    EXPECT_FALSE(dialog->btnStartUpload->isEnabled());
    EXPECT_EQ(dialog->lblLinkState->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    dialog.reset();
    app.reset();

    bus->plugIn(0x1234, 0xAB01);
    start();
    EXPECT_EQ(dialog->lblLinkState->text(), QStringLiteral("USB : 연결 중입니다."));
    // The timer's poll finds it.
    ASSERT_TRUE(testsupport::waitFor([&] { return dialog->btnStartUpload->isEnabled(); }, 5000));
    EXPECT_TRUE(dialog->DevicePresent);
    EXPECT_EQ(dialog->PanelText(2), QStringLiteral("USB: OK"));
    EXPECT_EQ(testsupport::spokenText(dialog->pnlUsb), QStringLiteral("USB 상태 USB: OK"));
    EXPECT_EQ(dialog->lblLinkState->text(), QStringLiteral("USB : 연결되었습니다."));
    EXPECT_EQ(dialog->lblLinkState->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    EXPECT_EQ(app->DevicePath, "/dev/bus/usb/001/005");
}

TEST_F(LogfetchDevice, WithoutIdsOnlyAVendorSpecificInterfaceCountsListedIdsFindAnyClass)
{
    bus->plugIn(0x1234, 0xAB01, 0x08); // mass storage shape
    struct {
        const char* ids;
        bool found;
    } cases[] = {
        {nullptr, false},
        {"5678:0001\r\n", false},
        {"5678:0001\r\n1234:ab01\r\n", true},
        {"# comment\n1234:AB01\n", true},
    };
    for (const auto& c : cases) {
        if (c.ids) {
            ASSERT_TRUE(testsupport::writeFile(programDir.filePath(QStringLiteral("UsbIds.CFG")), c.ids));
        }
        UploaderApp probe(programDir.path().toStdString());
        EXPECT_EQ(probe.IsDevicePresent(), c.found) << (c.ids ? c.ids : "no id file");
    }
}

TEST_F(LogfetchDevice, ControllerWithoutSamplesFailsAfterThreeAttempts)
{
    plugInAndStart();
    bus->script({Reply{Reply::Bytes, block({})}, Reply{Reply::Bytes, block({})}, Reply{Reply::Bytes, block({})}});
    pressUpload();

    EXPECT_EQ(lastMessage(), TextNoData);
    EXPECT_EQ(lastTitle(), QStringLiteral("전송 실패"));
    EXPECT_EQ(answers.asked.back().icon, MessageBoxes::Icon::Critical);
    EXPECT_EQ(dialog->PanelText(1), QStringLiteral("전송 실패"));
    EXPECT_EQ(commandsSent(), 3);
    EXPECT_EQ(bus->inTransfers(), 3);
    EXPECT_FALSE(QFile::exists(dayFile()));
    EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
    EXPECT_TRUE(dialog->btnStartUpload->isEnabled());
}

TEST_F(LogfetchDevice, EndMarkInBlockThreeWritesThreeBlocksSortedAndReplacesTheEarlierFile)
{
    plugInAndStart();
    ASSERT_TRUE(testsupport::writeFile(dayFile(), "an earlier upload of today\r\n"));
    // Blocks 1 and 2 hold their samples newest first; block 3 starts with an
    // empty record, then five samples, then the end mark.
    std::vector<std::vector<unsigned char>> third{record(0)};
    for (int s = 0; s < 5; ++s)
        third.push_back(record(pack(26, 3, 1, 0, 0, s)));
    bus->script({Reply{Reply::Bytes, fullBlock(3 * 3600 - 1, -1)}, Reply{Reply::Bytes, fullBlock(2 * 3600 - 1, -1)},
                 Reply{Reply::Bytes, block(third)}});
    pressUpload();

    EXPECT_EQ(lastMessage(), TextDone);
    EXPECT_EQ(lastTitle(), QStringLiteral("전송 완료"));
    EXPECT_EQ(answers.asked.back().icon, MessageBoxes::Icon::Information);
    EXPECT_EQ(answers.asked.back().kind, MessageBoxes::Kind::Information);
    EXPECT_EQ(bus->inTransfers(), 3);
    EXPECT_EQ(commandsSent(), 1);

    const QList<QByteArray> file = lines(testsupport::readFile(dayFile()));
    ASSERT_EQ(file.size(), 7205);
    for (const QByteArray& l : file)
        ASSERT_TRUE(l.endsWith('\r'));
    // Serial numbers go on across blocks; the file runs earliest first.
    EXPECT_EQ(file.first(), QByteArray("00007201\t 2026/03/01\t 00:00:00\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r"));
    EXPECT_TRUE(file[5].startsWith("00007200\t 2026/03/01\t 01:00:00\t"));
    EXPECT_TRUE(file[3605].startsWith("00003600\t 2026/03/01\t 02:00:00\t"));
    EXPECT_TRUE(file.last().startsWith("00000001\t 2026/03/01\t 02:59:59\t"));
    EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
    // Plotwise's reader charts the day's file: every line, its six values
    // and its time labels.
    DataFile chart;
    ASSERT_TRUE(chart.load(dayFile()));
    EXPECT_EQ(chart.count(), 7205);
    EXPECT_EQ(chart.skippedLines(), 0);
    EXPECT_EQ(chart.label(0).trimmed(), QStringLiteral("00:00:00"));
    const double first[DataFile::SeriesCount] = {25.50, 25.00, 42.1, 60.0, 59.5, 10.0};
    for (int k = 0; k < DataFile::SeriesCount; ++k)
        EXPECT_EQ(chart.series(k)[0], float(first[k])) << k; // values are 4-byte floats
}

TEST_F(LogfetchDevice, TwentyFourFullBlocksEndTheUploadWithoutA25th)
{
    plugInAndStart();
    std::vector<Reply> blocks;
    for (int b = 0; b < 24; ++b)
        blocks.push_back(Reply{Reply::Bytes, fullBlock(b * 3600L + 3599, -1)});
    bus->script(blocks);
    pressUpload();

    EXPECT_EQ(lastMessage(), TextDone);
    EXPECT_EQ(bus->inTransfers(), 24);
    const QList<QByteArray> file = lines(testsupport::readFile(dayFile()));
    ASSERT_EQ(file.size(), 86400);
    EXPECT_TRUE(file.first().startsWith("00003600\t 2026/03/01\t 00:00:00\t"));
    EXPECT_TRUE(file.last().startsWith("00082801\t 2026/03/01\t 23:59:59\t"));
}

TEST_F(LogfetchDevice, ReadErrorThenSuccessStartsOneNewAttempt)
{
    plugInAndStart();
    bus->script({ScriptedUsbDevice::fail(),
                 Reply{Reply::Bytes, block({record(pack(26, 3, 1, 0, 0, 2)), record(pack(26, 3, 1, 0, 0, 1))})}});
    pressUpload();

    EXPECT_EQ(lastMessage(), TextDone);
    EXPECT_EQ(commandsSent(), 2);
    EXPECT_EQ(bus->inTransfers(), 2);
    // The second attempt numbers its lines from 1 again.
    EXPECT_EQ(testsupport::readFile(dayFile()),
              QByteArray("00000002\t 2026/03/01\t 00:00:01\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r\n"
                         "00000001\t 2026/03/01\t 00:00:02\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r\n"));
}

// The first read stalls; the endpoint stays halted until the host clears it,
// or, where clearing fails, until it resets the device.
void LogfetchDevice::uploadAfterAStall(bool clearRefused)
{
    plugInAndStart();
    if (clearRefused)
        bus->refuseClearHalt();
    bus->script({ScriptedUsbDevice::stall(),
                 Reply{Reply::Bytes, block({record(pack(26, 3, 1, 0, 0, 2)), record(pack(26, 3, 1, 0, 0, 1))})}});
    pressUpload();

    EXPECT_EQ(lastMessage(), TextDone);
    EXPECT_EQ(bus->haltsCleared(), clearRefused ? 0 : 1);
    EXPECT_EQ(bus->resets(), clearRefused ? 1 : 0);
    EXPECT_EQ(commandsSent(), 2);
    EXPECT_EQ(bus->inTransfers(), 2);
    EXPECT_EQ(testsupport::readFile(dayFile()),
              QByteArray("00000002\t 2026/03/01\t 00:00:01\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r\n"
                         "00000001\t 2026/03/01\t 00:00:02\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r\n"));
}

TEST_F(LogfetchDevice, StalledInPipeIsClearedSoTheNextAttemptReadsTheData) { uploadAfterAStall(false); }

TEST_F(LogfetchDevice, StalledInPipeThatCannotBeClearedIsResetSoTheNextAttemptReadsTheData)
{
    uploadAfterAStall(true);
}

TEST_F(LogfetchDevice, BlockThatNeverComesCancelsTheReadKeepsTheEarlierFileAndEnds)
{
    plugInAndStart(1000);
    const QByteArray earlier("an earlier upload of today\r\n");
    ASSERT_TRUE(testsupport::writeFile(dayFile(), earlier));
    bus->script({Reply{Reply::Bytes, fullBlock(0)}, ScriptedUsbDevice::never()});
    // While it waits for the block, the dialog can be neither closed nor escaped.
    bool stayedOpen = false;
    QTimer::singleShot(300, dialog.get(), [&] {
        dialog->close();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        stayedOpen = dialog->isVisible() && dialog->Uploading() && !dialog->btnStartUpload->isEnabled();
    });
    pressUpload();

    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(lastMessage(), TextTimeout);
    EXPECT_EQ(lastTitle(), QStringLiteral("전송 실패"));
    // The read in flight was cancelled and the worker ended before the dialog
    // closed the file: the earlier file is whole, no partial file is left.
    EXPECT_EQ(bus->discarded(), 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(testsupport::readFile(dayFile()), earlier);
    EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
    EXPECT_EQ(app->OutputFile, nullptr);
    EXPECT_EQ(app->ReadPipe, nullptr);
}

TEST_F(LogfetchDevice, ATimeOutIsToldWithTheErrorIcon)
{
    plugInAndStart(300);
    bus->script({ScriptedUsbDevice::never()});
    RealBoxes boxes;
    pressUpload();
    ASSERT_TRUE(testsupport::waitFor([&] { return !boxes.text.isEmpty(); }, 10000));
    EXPECT_EQ(boxes.text, TextTimeout);
    EXPECT_EQ(boxes.icon, QMessageBox::Critical);
}

TEST_F(LogfetchDevice, ReadFailuresEndWithTheErrorIcon)
{
    plugInAndStart();
    bus->script({ScriptedUsbDevice::fail(), ScriptedUsbDevice::fail(), ScriptedUsbDevice::fail()});
    RealBoxes boxes;
    pressUpload();
    ASSERT_TRUE(testsupport::waitFor([&] { return !boxes.text.isEmpty(); }, 10000));
    EXPECT_EQ(boxes.text, TextReadFailed);
    EXPECT_EQ(boxes.icon, QMessageBox::Critical);
}

TEST_F(LogfetchDevice, FailedAttemptsKeepTheEarlierFile)
{
    plugInAndStart();
    const QByteArray earlier("an earlier upload of today\r\n");
    ASSERT_TRUE(testsupport::writeFile(dayFile(), earlier));
    bus->script({ScriptedUsbDevice::fail(), ScriptedUsbDevice::fail(), ScriptedUsbDevice::fail()});
    pressUpload();

    EXPECT_EQ(lastMessage(), TextReadFailed);
    EXPECT_EQ(commandsSent(), 3);
    EXPECT_EQ(testsupport::readFile(dayFile()), earlier);
    EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
}

TEST_F(LogfetchDevice, SortThatCannotReplaceTheFileIsToldAndLeavesTheUploadedLines)
{
    plugInAndStart();
    ASSERT_TRUE(QDir().mkpath(dayFile() + QStringLiteral(".qz415-sort")));
    bus->script({Reply{Reply::Bytes, block({record(pack(26, 3, 1, 0, 0, 2)), record(pack(26, 3, 1, 0, 0, 1))})}});
    pressUpload();

    EXPECT_EQ(lastMessage(), TextDone + QStringLiteral("\n데이터 파일을 시간 순으로 정렬하지 못했습니다.\n(Is a directory)"));
    EXPECT_EQ(lastTitle(), QStringLiteral("전송 완료"));
    EXPECT_EQ(testsupport::readFile(dayFile()),
              QByteArray("00000001\t 2026/03/01\t 00:00:02\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\n"
                         "00000002\t 2026/03/01\t 00:00:01\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\n"));
}

TEST_F(LogfetchDevice, OutputFileThatCannotBeCreatedFailsWithoutReading)
{
    plugInAndStart();
    ASSERT_TRUE(QDir().mkpath(dayFile() + QStringLiteral(".qz415-part")));
    bus->script({Reply{Reply::Bytes, fullBlock(0)}});
    pressUpload();

    EXPECT_EQ(lastMessage(), TextFileFailed + QStringLiteral("\n\n") + QDir::toNativeSeparators(dayFile())
                                 + QStringLiteral("\n(Is a directory)"));
    EXPECT_EQ(bus->inTransfers(), 0);
    EXPECT_EQ(commandsSent(), 1);
}

TEST_F(LogfetchDevice, DiskFullDuringTheUploadStopsAtOnceKeepsTheEarlierFileAndSaysWhy)
{
    plugInAndStart();
    const QByteArray earlier("an earlier upload of today\r\n");
    ASSERT_TRUE(testsupport::writeFile(dayFile(), earlier));
    bus->script({Reply{Reply::Bytes, fullBlock(3599)}, Reply{Reply::Bytes, fullBlock(7199)},
                 Reply{Reply::Bytes, fullBlock(10799)}});
    // The disk fills 50,000 bytes into the day's file.
    faultfs::Scope full({"write", "_TOTAL.DAT", "ENOSPC", 50000});
    // The failure box is the real one here, to see its icon.
    RealBoxes boxes;
    pressUpload();
    ASSERT_TRUE(testsupport::waitFor([&] { return !boxes.text.isEmpty(); }, 10000));
    const QString text = boxes.text;
    const QMessageBox::Icon icon = boxes.icon;

    EXPECT_EQ(text, TextFileFailed + QStringLiteral("\n\n") + QDir::toNativeSeparators(dayFile())
                        + QStringLiteral("\n(No space left on device)\n\n이전에 받은 파일은 바뀌지 않았습니다."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(bus->inTransfers(), 1) << "no block is read after the failed write";
    EXPECT_EQ(testsupport::readFile(dayFile()), earlier);
    EXPECT_EQ(QDir(QFileInfo(dayFile()).path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(dayFile()).fileName()});
    EXPECT_EQ(dialog->PanelText(1), QStringLiteral("전송 실패"));
}

// A second Logfetch on the same controller and folder, started and pressed while the first one reads
// its second block: the second finds the controller busy and fails without touching a file; the first
// ends whole.
TEST_F(LogfetchDevice, ASecondLogfetchFindsTheControllerBusyAndLeavesTheFirstUploadWhole)
{
    plugInAndStart(60000);
    bus->script({Reply{Reply::Bytes, fullBlock(0)}, ScriptedUsbDevice::never()});
    const QString part = QString::fromStdString(UploaderApp::PartFileName(dayFile().toStdString()));

    ASSERT_TRUE(duringBlock2([&] {
        const QByteArray partBefore = testsupport::readFile(part);
        ASSERT_TRUE(showSecond());
        QTest::mouseClick(second->btnStartUpload, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(part));
        EXPECT_EQ(testsupport::readFile(part), partBefore);
        ASSERT_TRUE(bus->completePending(lastBlock()));
    }));
    secondToldBusyFirstWhole(3605);
}

// The second Logfetch pressed exactly between two blocks of the first one's upload: the first one's read pipe
// is closed (the interface free) and its next one not yet opened. The second is still told busy before it sends
// anything, and the first one's upload ends whole.
TEST_F(LogfetchDevice, ASecondLogfetchPressedBetweenTwoBlocksOfTheFirstIsToldBusyAndSendsNothing)
{
    plugInAndStart(60000);
    ASSERT_TRUE(secondPressedBetweenBlocks());
    secondToldBusyFirstWhole(7205);
    // The first one has let go of the controller: a new upload goes through.
    bus->script({Reply{Reply::Bytes, lastBlock()}});
    QTest::mouseClick(second->btnStartUpload, Qt::LeftButton);
    EXPECT_EQ(lastMessage(), TextDone);
    EXPECT_EQ(commandsSent(), 2);
}

// Environments of two Logfetch started apart (from a desktop launcher, with the user's runtime folder, and from
// a shell, without it or with another temporary folder): how they find the controller's hold is the same.
namespace {

struct HoldEnvironment {
    const char* name;
    const char* firstRuntime;  // XDG_RUNTIME_DIR of the first: "A", "B" or unset (nullptr)
    const char* secondRuntime; // of the second
    const char* firstTmp;      // TMPDIR of the first: "C", "D" or unset
    const char* secondTmp;
};

void PrintTo(const HoldEnvironment& c, std::ostream* os) { *os << c.name; }

class LogfetchHold : public LogfetchDevice, public ::testing::WithParamInterface<HoldEnvironment> {
protected:
    QTemporaryDir folders[4]; // A, B, C, D
    void set(const char* variable, const char* folder)
    {
        if (!folder)
            qunsetenv(variable);
        else
            qputenv(variable, folders[folder[0] - 'A'].path().toLocal8Bit());
    }
    void environment(const char* runtime, const char* tmp)
    {
        set("XDG_RUNTIME_DIR", runtime);
        set("TMPDIR", tmp);
    }
};

} // namespace

// The second is pressed between two blocks of the first one's upload, while the controller's interface is free:
// whatever the two environments, it is told busy before it sends anything, and the first one's upload ends whole.
TEST_P(LogfetchHold, ASecondLogfetchOfAnotherEnvironmentIsToldBusyAndSendsNothing)
{
    const HoldEnvironment& env = GetParam();
    environment(env.firstRuntime, env.firstTmp);
    plugInAndStart(60000);
    ASSERT_TRUE(secondPressedBetweenBlocks([&] { environment(env.secondRuntime, env.secondTmp); }));
    secondToldBusyFirstWhole(7205);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, LogfetchHold,
    ::testing::Values(HoldEnvironment{"LauncherThenShell", "A", nullptr, nullptr, nullptr},
                      HoldEnvironment{"ShellThenLauncher", nullptr, "A", nullptr, nullptr},
                      HoldEnvironment{"TwoRuntimeFolders", "A", "B", "C", "C"},
                      HoldEnvironment{"TwoTemporaryFolders", nullptr, nullptr, "C", "D"},
                      HoldEnvironment{"EverythingDiffers", "A", nullptr, "C", "D"}),
    [](const ::testing::TestParamInfo<HoldEnvironment>& i) { return std::string(i.param.name); });

// Two Logfetch programs on one controller and data folder: the first (a process of its own) has read all its
// data and is in the final sync of its file, or in that of its sort, slowed; the second, pressed in that
// moment, is told busy before it sends anything, and the first one's file comes into place whole and sorted.
TEST_F(LogfetchDevice, ASecondLogfetchPressedWhileTheFirstSyncsItsFileIsToldBusyAndSendsNothing)
{
    if (faultfs::inChild()) {
        // The first Logfetch, on the parent's controller and data folder.
        bus.reset();
        qputenv("UMOCKDEV_DIR", faultfs::childValue("UMOCKDEV").toLocal8Bit());
        app = std::make_unique<UploaderApp>(programDir.path().toStdString());
        UploaderDialog::Timing timing;
        timing.pollMs = 20;
        dialog = std::make_unique<UploaderDialog>(*app, faultfs::childValue("DATA"), timing);
        dialog->show();
        pressUpload();
        EXPECT_EQ(lastMessage(), TextDone);
        return;
    }
    plugInAndStart();
    const QString part = QString::fromStdString(UploaderApp::PartFileName(dayFile().toStdString()));
    const QString sort = QString::fromStdString(DataFileSort::SortTempName(dayFile().toStdString()));
    int firsts = 0;
    for (const QString& slowed : {part, sort}) {
        SCOPED_TRACE(slowed.toStdString());
        QFile::remove(dayFile());
        // The first one's data, and (should the second one be let through) the second one's.
        bus->script({Reply{Reply::Bytes, lastBlock()}, Reply{Reply::Bytes, lastBlock()}});
        faultfs::Fault slowSync("fdatasync", QFileInfo(slowed).suffix().prepend('.').toLatin1());
        slowSync.stallMs = 3000;
        faultfs::Child first(slowSync, {{"UMOCKDEV", QString::fromStdString(bus->rootDir())},
                                        {"DATA", QFileInfo(dayFile()).absolutePath()}});
        ++firsts;
        // The first one has written all the file's lines; a little later it is in that file's sync.
        ASSERT_TRUE(testsupport::waitFor([&] { return lines(testsupport::readFile(slowed)).size() == 5; }, 30000));
        QTest::qWait(500);
        pressUpload();
        EXPECT_TRUE(QFile::exists(slowed)) << "pressed after the first one's sync";
        EXPECT_EQ(lastMessage().toStdString(), TextDeviceBusy.toStdString());
        EXPECT_EQ(commandsSent(), firsts);

        ASSERT_TRUE(testsupport::waitFor(
            [&] { return QFile::exists(dayFile()) && !QFile::exists(part) && !QFile::exists(sort); }, 30000));
        const faultfs::ChildResult r = first.wait();
        EXPECT_EQ(r.exitCode, 0) << r.output.constData();
        const QByteArray file = testsupport::readFile(dayFile());
        ASSERT_EQ(lines(file).size(), 5);
        EXPECT_EQ(file.count("\r\n"), 5) << "sorted";
        EXPECT_TRUE(lines(file).last().startsWith("00000005\t 2026/03/02\t 00:00:04\t"));
    }
}

// A program other than Logfetch holds the controller's interface: the press is told busy and sends nothing.
TEST_F(LogfetchDevice, AnotherProgramHoldingTheControllersInterfaceIsToldBusy)
{
    plugInAndStart();
    UsbLink other(programDir.path().toStdString());
    const std::unique_ptr<UsbPipe> held = other.OpenPipe("PIPE00", nullptr);
    ASSERT_TRUE(held);
    pressUpload();

    EXPECT_EQ(lastMessage(), TextDeviceBusy);
    EXPECT_EQ(commandsSent(), 0);
    EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
}

// The lock on the controller's node cannot be taken, for another reason than another program holding it (a
// file system without locks, a refused call): the press is refused and says why; nothing is asked of the
// controller and no file is made. The lock is not held by anyone, so "busy" would be wrong.
TEST_F(LogfetchDevice, AHoldThatCannotBeTakenRefusesTheUploadAndSaysWhy)
{
    const struct {
        const char* error;
        const char* reason;
    } cases[] = {{"ENOLCK", "No locks available"}, {"EINVAL", "Invalid argument"}};
    plugInAndStart();
    const QByteArray node = QFileInfo(QString::fromStdString(bus->nodeFile())).fileName().toLatin1();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        answers.asked.clear();
        bus->script({Reply{Reply::Bytes, lastBlock()}});
        {
            const faultfs::Scope refused({"flock", node, c.error});
            pressUpload();
        }
        EXPECT_EQ(lastTitle(), QStringLiteral("전송 실패"));
        EXPECT_EQ(lastMessage(), TextHoldFailed + QStringLiteral("\n(%1)").arg(QLatin1String(c.reason)));
        EXPECT_EQ(commandsSent(), 0);
        EXPECT_EQ(bus->inTransfers(), 0);
        EXPECT_FALSE(QFile::exists(dayFile()));
        EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
    }
}

// Another program is stopped while it holds the data folder's save lock. While Logfetch waits for it the window
// keeps answering (its timers fire, the button stays off); when the lock is not let go the user is told that
// another program is saving in that folder, nothing is asked of the controller and the day's earlier file
// stays; when it is let go during the wait, the upload goes through.
TEST_F(LogfetchDevice, AHeldDataFolderIsWaitedForWithTheWindowAnswering)
{
    plugInAndStart(10000, 1500);
    WholeFile::setLockWaitMs(1500); // a wait that never ends in the window would not end the test either
    const QByteArray earlier("an earlier upload of today\r\n");
    ASSERT_TRUE(testsupport::writeFile(dayFile(), earlier));
    bus->script({Reply{Reply::Bytes, block({record(pack(26, 3, 1, 0, 0, 2)), record(pack(26, 3, 1, 0, 0, 1))})}});
    auto held = std::make_unique<testsupport::HeldFolder>(QFileInfo(dayFile()).absolutePath());
    ASSERT_TRUE(held->held());

    int ticks = 0;
    int ticksWithTheButtonOn = 0;
    int letGoAfter = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (!dialog->Uploading())
            return;
        ++ticks;
        if (dialog->btnStartUpload->isEnabled())
            ++ticksWithTheButtonOn;
        if (ticks == letGoAfter)
            held->release();
    });
    tick.start(10);
    pressUpload();

    EXPECT_GT(ticks, 20);
    EXPECT_EQ(ticksWithTheButtonOn, 0);
    EXPECT_EQ(lastMessage(), TextFileFailed + QStringLiteral("\n\n") + QDir::toNativeSeparators(dayFile())
                                 + QStringLiteral("\n(") + WholeFile::busyReason()
                                 + QStringLiteral(")\n\n이전에 받은 파일은 바뀌지 않았습니다."));
    EXPECT_EQ(commandsSent(), 0);
    EXPECT_EQ(bus->inTransfers(), 0);
    EXPECT_EQ(testsupport::readFile(dayFile()), earlier);

    ticks = 0;
    letGoAfter = 20;
    pressUpload();
    EXPECT_GE(ticks, 20);
    EXPECT_EQ(lastMessage(), TextDone);
    EXPECT_EQ(commandsSent(), 1);
    EXPECT_EQ(testsupport::readFile(dayFile()),
              QByteArray("00000002\t 2026/03/01\t 00:00:01\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r\n"
                         "00000001\t 2026/03/01\t 00:00:02\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r\n"));
    WholeFile::setLockWaitMs(30000);
}

// The folder is taken by another program while the upload runs and not let go: the day's file is there, with
// every line, and the user is told that it could not be sorted because another program is saving there.
TEST_F(LogfetchDevice, AFolderHeldAtTheSortLeavesTheUploadUnsortedAndSaysWhy)
{
    plugInAndStart(60000, 1500);
    WholeFile::setLockWaitMs(1500);
    bus->script({Reply{Reply::Bytes, fullBlock(3599, -1)}, ScriptedUsbDevice::never()});
    std::unique_ptr<testsupport::HeldFolder> held;
    ASSERT_TRUE(duringBlock2([&] {
        held = std::make_unique<testsupport::HeldFolder>(QFileInfo(dayFile()).absolutePath());
        ASSERT_TRUE(held->held());
        ASSERT_TRUE(bus->completePending(lastBlock()));
    }));

    EXPECT_EQ(lastMessage(), TextDone + QStringLiteral("\n데이터 파일을 시간 순으로 정렬하지 못했습니다.\n(")
                                 + WholeFile::busyReason() + QStringLiteral(")"));
    const QList<QByteArray> file = lines(testsupport::readFile(dayFile()));
    ASSERT_EQ(file.size(), 3605);
    EXPECT_TRUE(file.first().startsWith("00000001\t 2026/03/01\t 00:59:59\t"));
    EXPECT_FALSE(QFile::exists(dayFile() + QStringLiteral(".qz415-part")));
    WholeFile::setLockWaitMs(30000);
}

TEST_F(LogfetchDevice, ControllerGoneAtThePressFailsAfterThreeAttempts)
{
    start();
    dialog->OnStartUpload();

    EXPECT_EQ(lastMessage(), TextReadFailed);
    EXPECT_EQ(commandsSent(), 0);
    EXPECT_FALSE(QFile::exists(dayFile()));
}

namespace {

// As a user without rights on the device node (root may open anything):
// exits 0 when the dialog tells that the controller is there but may not be
// opened, and what to do. It ends with _exit: the exit code is the answer,
// and no exit handler (a leak check of the libraries) may change it.
void pollAsUserWithoutAccess()
{
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(2);
    bool told = false;
    {
        // In a scope of its own, so that the stand-in's folder goes before the exit.
        ScriptedUsbDevice bus;
        bus.plugIn(0x1234, 0xAB01);
        if (chmod(bus.nodeFile().c_str(), 0) != 0)
            _exit(3);
        QTemporaryDir dir;
        UploaderApp app(dir.path().toStdString());
        UploaderDialog dialog(app, dir.filePath(QStringLiteral("QZ415_DATA")));
        dialog.PollDevice();
        dialog.show();
        told = dialog.lblLinkState->text() == QStringLiteral("USB : 접근 권한이 없습니다.")
            && dialog.pnlProgress->showsWholeText()
            && dialog.lblLinkState->toolTip().contains(QStringLiteral("60-qz415-logfetch.rules"))
            && dialog.PanelText(2) == QStringLiteral("USB: NO") && !dialog.btnStartUpload->isEnabled();
    }
    _exit(told ? 0 : 1);
}

} // namespace

// What a killed Logfetch left in the data folder (an upload's or a sort's temporary, of any day) goes at the
// next start; the temporary of a Logfetch at work and the user's files of like names stay.
TEST_F(LogfetchDevice, AKilledRunsTemporariesGoAtTheNextStart)
{
    const QString data = home.filePath(QStringLiteral("QZ415_DATA"));
    const QString upload = QDir(data).filePath(QStringLiteral("QZ415_20261214_TOTAL.DAT"));
    const QString sorted = QDir(data).filePath(QStringLiteral("QZ415_20261215_TOTAL.DAT"));
    if (faultfs::inChild()) {
        if (faultfs::childValue("WHAT") == QLatin1String("upload")) {
            UploaderApp killed(programDir.path().toStdString());
            ASSERT_TRUE(killed.CreateOutputFile(faultfs::childValue("FILE").toStdString()));
            if (::write(fileno(killed.OutputFile), "00000001\t", 9) != 9) // killed here
                ADD_FAILURE() << "the write went through";
        } else {
            DataFileSort::SortDataFile(faultfs::childValue("FILE").toStdString()); // killed while it writes
        }
        return;
    }
    ASSERT_TRUE(QDir().mkpath(data));
    QByteArray lines;
    for (int i = 59; i >= 0; --i)
        lines += QStringLiteral("%1\t 2026/12/15\t 10:00:%2\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\r\n")
                     .arg(60 - i, 8, 10, QLatin1Char('0'))
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .toLatin1();
    ASSERT_TRUE(testsupport::writeFile(sorted, lines));
    faultfs::Fault kill("write", "qz415-");
    kill.kill = true;
    for (const auto& [what, file] : {std::pair{"upload", upload}, std::pair{"sort", sorted}}) {
        const faultfs::ChildResult child =
            faultfs::runChild(kill, {{"WHAT", QString::fromLatin1(what)}, {"FILE", file}, {"DIR", data}});
        ASSERT_TRUE(child.killed) << what << child.output.constData();
    }
    const QString leftUpload = QString::fromStdString(UploaderApp::PartFileName(upload.toStdString()));
    const QString leftSort = QString::fromStdString(DataFileSort::SortTempName(sorted.toStdString()));
    ASSERT_TRUE(QFileInfo::exists(leftUpload));
    ASSERT_TRUE(QFileInfo::exists(leftSort));
    // The user's files, named as temporaries of other programs are.
    const QStringList users{QStringLiteral("QZ415_20261213_TOTAL.DAT.part"), QStringLiteral("QZ415_20261213_TOTAL.DAT.sort"),
                            QStringLiteral(".QZ415_20261213_TOTAL.DAT.backup")};
    for (const QString& name : users)
        ASSERT_TRUE(testsupport::writeFile(QDir(data).filePath(name), "the user's"));
    // Another Logfetch at work on its upload.
    UploaderApp other(programDir.path().toStdString());
    const QString otherDay = QDir(data).filePath(QStringLiteral("QZ415_20261212_TOTAL.DAT"));
    ASSERT_TRUE(other.CreateOutputFile(otherDay.toStdString()));

    start();
    EXPECT_FALSE(QFileInfo::exists(leftUpload));
    EXPECT_FALSE(QFileInfo::exists(leftSort));
    EXPECT_EQ(testsupport::readFile(sorted), lines); // the day's file as it was before the killed sort
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(UploaderApp::PartFileName(otherDay.toStdString()))));
    for (const QString& name : users)
        EXPECT_EQ(testsupport::readFile(QDir(data).filePath(name)), QByteArray("the user's")) << name.toStdString();
    other.DiscardOutputFile();
}

TEST(LogfetchAccess, ControllerThatMayNotBeOpenedIsToldWithWhatToDo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(pollAsUserWithoutAccess(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LogfetchDevice, TheFolderCaptionShowsWholeBesideItsBox)
{
    start();
    QLabel* caption = nullptr;
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("저장 폴더 :"))
            caption = l;
    ASSERT_TRUE(caption);
    EXPECT_LE(caption->fontMetrics().horizontalAdvance(caption->text()), caption->contentsRect().width());
    EXPECT_LE(caption->geometry().right(), dialog->txtBaseFileName->geometry().left());
    EXPECT_GE(caption->x(), 0);
}

// Every control a user can reach has a name a screen reader says.
TEST_F(LogfetchDevice, EveryReachableControlHasAName)
{
    start();
    EXPECT_EQ(testsupport::unnamedControls(dialog.get()), "");
    EXPECT_EQ(testsupport::cutTexts(dialog.get()), "");
    EXPECT_EQ(testsupport::largerThan(dialog.get(), 1280, 720), "");
    AboutDialog about;
    about.show();
    EXPECT_EQ(testsupport::unnamedControls(&about), "");
    EXPECT_EQ(testsupport::cutTexts(&about), "");
    EXPECT_EQ(testsupport::largerThan(&about, 1280, 720), "");
}

// Keyboard sweep of the uploader and its About box: no default button,
// Enter in each box presses nothing.
TEST_F(LogfetchDevice, KeyboardSweepFindsNothing)
{
    start();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    EXPECT_EQ(testsupport::keyboardSweep(dialog.get()), "");
    EXPECT_EQ(testsupport::pointInEveryWholeNumberEntry(dialog.get()), "");
    AboutDialog about;
    about.show();
    about.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
    EXPECT_EQ(testsupport::keyboardSweep(&about), "");
}
