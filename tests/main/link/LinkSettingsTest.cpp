// Settings readers of the main program and their fallbacks.

#include "DeviceList.h"
#include "LinkSettings.h"
#include "Spread.h"
#include "TestSupport.h"

#include "Cp949.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {
// Checks how LinkSettings and DeviceList read the program folder's settings files. Each test
// writes a file into a fresh temporary folder through Folder and calls a loader on that folder. It
// then compares the returned value and, where the loader may rewrite the file or log, the file's
// bytes and Err.LOG afterwards. The Run.INI tests go on through DeviceList::apply into a Spread to
// see the rows the grid ends with. The last tests bound how much of a huge file or long line the
// readers take.
struct Folder {
    QTemporaryDir dir;
    // Names may hold a subfolder, as "CFG/Run.INI", joined under the temporary folder.
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromUtf8(name)); }
    void put(const char* name, const QByteArray& bytes) const
    {
        // Makes the name's parent folder first, so a nested name has its folder in place before
        // the write.
        QDir(dir.path()).mkpath(QFileInfo(path(name)).path());
        // A failed write ends only put, not the calling test, since a gtest ASSERT returns from
        // the void function it sits in.
        ASSERT_TRUE(writeFile(path(name), bytes));
    }
};
} // namespace

// Each row gives the file bytes or none, the value LoadCommWait returns, and the bytes the file
// holds afterwards: missing, empty or out-of-range content is rewritten as "0\r\n", while text
// that is merely not a number, as "abc", gives 0 and is left alone.
TEST(CommWait, ReadsTheFirstLineOrWritesZero)
{
    struct Case {
        const char* content; // nullptr: no file
        int expected;
        const char* fileAfter;
    } cases[] = {
        {nullptr, 0, "0\r\n"},
        {"250\r\n", 250, "250\r\n"},
        {"  -40\r\nignored\r\n", -40, "  -40\r\nignored\r\n"},
        {"abc\r\n", 0, "abc\r\n"},         // not a number: 0, no failure
        {"1e20\r\n", 0, "0\r\n"},          // out of range: rewritten
        {"", 0, "0\r\n"},                  // no first line: rewritten
        {"12.5\r\n", 12, "12.5\r\n"},      // half to even
    };
    for (const auto& c : cases) {
        // A new Folder per row starts empty, so a file one row writes is never seen by the next.
        Folder f;
        if (c.content)
            f.put("CommWait.TM", c.content);
        // The streamed text names the failing row in gtest output; a row without a file prints
        // "(none)".
        EXPECT_EQ(LinkSettings::LoadCommWait(f.dir.path()), c.expected) << (c.content ? c.content : "(none)");
        EXPECT_EQ(readFile(f.path("CommWait.TM")), QByteArray(c.fileAfter)) << (c.content ? c.content : "(none)");
    }
}

// Only 0 or 1 is kept: "2" and "x" give 0, while "0.6" gives 1, so the text is read as a number
// and rounded before the check.
TEST(PtnRecvOpt, OnlyZeroOrOneIsTaken)
{
    struct Case {
        const char* content;
        int expected;
    } cases[] = {{nullptr, 0}, {"1\r\n", 1}, {"0\r\n", 0}, {"2\r\n", 0}, {"x\r\n", 0}, {"0.6\r\n", 1}, {"", 0}};
    for (const auto& c : cases) {
        Folder f;
        if (c.content)
            f.put("PTN_Recv.OPT", c.content);
        EXPECT_EQ(LinkSettings::LoadPtnRecvOpt(f.dir.path()), c.expected) << (c.content ? c.content : "(none)");
        // Loading never creates PTN_Recv.OPT: it exists afterwards only in the rows that wrote it.
        EXPECT_EQ(QFile::exists(f.path("PTN_Recv.OPT")), c.content != nullptr);
    }
    Folder f;
    // Saving writes the value as one CRLF-ended line.
    ASSERT_TRUE(LinkSettings::SavePtnRecvOpt(f.dir.path(), 1));
    EXPECT_EQ(readFile(f.path("PTN_Recv.OPT")), QByteArray("1\r\n"));
}

// The trace is on when the first line reads as a number above zero: "0.5" is on, "-1" and "on" are
// off, "1e-400" is off and "1e400" on. A blank first line means off even with "1" after it. Only a
// missing or empty file is written back as "0\r\n".
TEST(WriteLogFlag, PositiveFirstLineTurnsTheTraceOn)
{
    struct Case {
        const char* content;
        bool on;
        const char* fileAfter;
    } cases[] = {
        {nullptr, false, "0\r\n"}, {"", false, "0\r\n"},        {"   2\r\n", true, "   2\r\n"},
        {"0.5\r\n", true, "0.5\r\n"}, {"0\r\n", false, "0\r\n"}, {"-1\r\n", false, "-1\r\n"},
        {"on\r\n", false, "on\r\n"},  {"\r\n1\r\n", false, "\r\n1\r\n"},
        {"1e-400\r\n", false, "1e-400\r\n"}, {"1e400\r\n", true, "1e400\r\n"},
    };
    for (const auto& c : cases) {
        Folder f;
        if (c.content)
            f.put("WriteLog.INI", c.content);
        EXPECT_EQ(LinkSettings::LoadWriteLogFlag(f.dir.path()), c.on) << (c.content ? c.content : "(none)");
        EXPECT_EQ(readFile(f.path("WriteLog.INI")), QByteArray(c.fileAfter));
    }
}

// The six lines are port, baud, parity, data bits, stop bits and protocol. "COMn" gives PortNumber
// n, and a device path keeps its text with number 0. The lowercase protocol keeps the other five
// lines but gives no frame sum. Any refused line, a missing sixth line or a missing file gives the
// whole default set, never a mix.
TEST(CommPortCfg, ReadsSixLinesOrFallsBackWhole)
{
    struct Case {
        const char* content;
        const char* port; // panel 1
        int number;
        const char* settings;
        bool sum;
    } cases[] = {
        {"COM3\r\n38400\r\nE\r\n7\r\n2\r\nPC Link + crc\r\n", "COM3", 3, "38400,E,7,2", true},
        {"COM12\r\n9600\r\nN\r\n8\r\n1\r\nPC Link\r\n", "COM12", 12, "9600,N,8,1", false},
        {"/dev/pts/7\r\n57600\r\nN\r\n8\r\n1\r\nPC Link + crc\r\n", "/dev/pts/7", 0, "57600,N,8,1", true},
        {"COM3\r\n38400\r\nE\r\n7\r\n2\r\npc link + crc\r\n", "COM3", 3, "38400,E,7,2", false},
        {"COMx\r\n38400\r\nE\r\n7\r\n2\r\nPC Link + crc\r\n", "COM1", 1, "115200,N,8,1", false},
        {"COM3\r\n38400\r\nE\r\n7\r\n2\r\n", "COM1", 1, "115200,N,8,1", false},
        {"CO\r\n38400\r\nE\r\n7\r\n2\r\nPC Link\r\n", "COM1", 1, "115200,N,8,1", false},
        {"COM99999\r\n38400\r\nE\r\n7\r\n2\r\nPC Link\r\n", "COM1", 1, "115200,N,8,1", false},
        // Each text counts trimmed; one the port dialog would refuse gives the defaults.
        {"COM3\r\n9600 \r\n E\r\n7 \r\n 2\r\nPC Link + crc\r\n", "COM3", 3, "9600,E,7,2", true},
        {"COM3\r\n96OO\r\nE\r\n7\r\n2\r\nPC Link + crc\r\n", "COM1", 1, "115200,N,8,1", false},
        {"COM3\r\n9600\r\nX\r\n7\r\n2\r\nPC Link + crc\r\n", "COM1", 1, "115200,N,8,1", false},
        {"COM3\r\n9600\r\nE\r\n9\r\n2\r\nPC Link + crc\r\n", "COM1", 1, "115200,N,8,1", false},
        {"COM3\r\n9600\r\nE\r\n7\r\n3\r\nPC Link + crc\r\n", "COM1", 1, "115200,N,8,1", false},
        {nullptr, "COM1", 1, "115200,N,8,1", false},
    };
    for (const auto& c : cases) {
        Folder f;
        if (c.content)
            f.put("CommPort.CFG", c.content);
        const auto s = LinkSettings::LoadCommPortCfg(f.dir.path());
        const char* label = c.content ? c.content : "(none)";
        EXPECT_EQ(s.portPanelText(), QString::fromLatin1(c.port)) << label;
        EXPECT_EQ(s.PortNumber, c.number) << label;
        EXPECT_EQ(s.settingsText(), QString::fromLatin1(c.settings)) << label;
        EXPECT_EQ(s.UseFrameSum, c.sum) << label;
        // In every row the protocol text follows UseFrameSum: "PC Link + crc" with the sum, "PC
        // Link" without.
        EXPECT_EQ(s.protocolText(), c.sum ? QStringLiteral("PC Link + crc") : QStringLiteral("PC Link")) << label;
    }
}

// The exact baud text picks a base and the wait is added; 9600 with a wait of 250 gives 1450. A
// text outside the table, "14400" or "9600 " with its blank, gets the 500 of 115200. The result is
// held at least 1 (500 - 2000 gives 1) and at most 3600000.
TEST(ReplyTimeout, ByBaudTextPlusTheAddition)
{
    struct Case {
        const char* baud;
        int wait;
        int expected;
    } cases[] = {
        {"115200", 0, 500}, {"57600", 0, 600}, {"38400", 0, 700}, {"19200", 0, 800}, {"9600", 250, 1450},
        {"4800", 0, 1000},  {"2400", 0, 1100}, {"1200", 0, 1200}, {"14400", 250, 500}, {"9600 ", 0, 500},
        {"115200", -2000, 1}, {"115200", 2000000000, 3600000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkSettings::replyTimeoutMs(QString::fromLatin1(c.baud), c.wait), c.expected) << c.baud;
    // Gives 200 for the 9600 text with no wait; for a text outside the table it returns the given
    // wait, 37, unchanged.
    EXPECT_EQ(LinkSettings::whoReplyWaitMs(QStringLiteral("9600"), 0), 200);
    EXPECT_EQ(LinkSettings::whoReplyWaitMs(QStringLiteral("14400"), 37), 37);
}

// The default lock password of a standard build is "0", the value the README gives; a build that
// sets another QZ415_DEFAULT_LOCK_PASSWORD fails here on purpose.
TEST(LockPassword, DefaultIsTheBuildSetting)
{
    EXPECT_EQ(LinkSettings::defaultLockPassword(), QStringLiteral("0"));
}

namespace {
// One Run.INI row: file bytes, the mode and device numbers the list should end with, the texts
// column 1 of the grid shows, and whether readRunIni reports the file as read.
struct RunCase {
    const char* label;
    QByteArray content; // CP949 bytes; empty with noFile
    bool noFile;
    bool multi;
    QList<int> numbers;
    QStringList shown;
    bool readOk;
};

// Run.INI holds CP949 text, so the Korean mode words are encoded before writing.
QByteArray cp(const QString& s) { return Cp949::encode(s); }
} // namespace

// A mode word comes first. Any word but the multi one means single mode, and the next line is the
// device number. In multi mode each line after the second stands for device 1, 2, 3 and so on,
// listed only when its field before a TAB is a capital O. A missing, short or refused file, or a
// multi file with no O, gives device 1 with readOk false.
TEST(RunIni, BuildsTheDeviceListWithAtLeastOneDevice)
{
    // 1001 device lines with O only on 5 and 999 to 1001; the reader stops at 999, so 1000 and
    // 1001 are never listed.
    QByteArray longMulti = cp(QStringLiteral("멀티운전\r\n1\r\n"));
    for (int n = 1; n <= 1001; ++n)
        longMulti += (n == 5 || n >= 999) ? "O\tdev\r\n" : "X\t\r\n";

    const RunCase cases[] = {
        {"single 007", cp(QStringLiteral("단독운전\r\n007\r\n")), false, false, {7}, {"007"}, true},
        {"other mode word is single", "whatever\r\n12\r\nO\tx\r\n", false, false, {12}, {"12"}, true},
        {"multi 1 and 3", cp(QStringLiteral("멀티운전\r\n1\r\nO\tA\r\n\tB\r\nO\tC\r\n")), false, true, {1, 3},
         {"1", "3"}, true},
        {"small o and zero do not count", cp(QStringLiteral("멀티운전\r\n1\r\no\tA\r\n0\tB\r\nO\tC\r\n")), false,
         true, {3}, {"3"}, true},
        {"lines past 999 name no device", longMulti, false, true, {5, 999}, {"5", "999"}, true},
        {"missing file", {}, true, false, {1}, {"1"}, false},
        {"one line only", cp(QStringLiteral("단독운전\r\n")), false, false, {1}, {"1"}, false},
        // Ruling 6: numbers no frame can carry are read like an unreadable line.
        {"single 0", cp(QStringLiteral("단독운전\r\n0\r\n")), false, false, {1}, {"1"}, false},
        {"single 1000", cp(QStringLiteral("단독운전\r\n1000\r\n")), false, false, {1}, {"1"}, false},
        {"single -5", cp(QStringLiteral("단독운전\r\n-5\r\n")), false, false, {1}, {"1"}, false},
        {"single letters", cp(QStringLiteral("단독운전\r\nabc\r\n")), false, false, {1}, {"1"}, false},
        {"single out of 32 bits", cp(QStringLiteral("단독운전\r\n1e12\r\n")), false, false, {1}, {"1"}, false},
        {"multi without any O", cp(QStringLiteral("멀티운전\r\n1\r\nX\t\r\nX\t\r\n")), false, false, {1}, {"1"},
         false},
        // A device line without a TAB is skipped; the lines after it still count.
        {"multi O without TAB", cp(QStringLiteral("멀티운전\r\n1\r\nO\tA\r\nX\t\r\nO\r\nO\tD\r\n")), false, true,
         {1, 4}, {"1", "4"}, true},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        if (!c.noFile) {
            QDir(dir.path()).mkpath(QStringLiteral("CFG"));
            ASSERT_TRUE(writeFile(QDir(dir.path()).filePath(QStringLiteral("CFG/Run.INI")), c.content));
        }
        const auto mode = DeviceList::readRunIni(dir.path());
        // readRunIni leaves a CFG folder behind even in the missing-file row, where none was made.
        EXPECT_TRUE(QDir(dir.path()).exists(QStringLiteral("CFG"))) << c.label;
        DeviceList list;
        // apply gives the grid one row per device.
        Spread status(2, 0);
        list.apply(mode, status);
        EXPECT_EQ(list.MultiMode, c.multi) << c.label;
        EXPECT_EQ(mode.readOk, c.readOk) << c.label;
        EXPECT_EQ(QList<int>(list.DeviceNumbers.begin(), list.DeviceNumbers.end()), c.numbers) << c.label;
        ASSERT_EQ(status.maxRows(), c.numbers.size()) << c.label;
        // Rows count from 1; column 1 shows the number as the file wrote it, so "007" stays "007",
        // and column 2 starts empty.
        for (int r = 1; r <= status.maxRows(); ++r) {
            EXPECT_EQ(status.text(1, r), c.shown[r - 1]) << c.label;
            EXPECT_EQ(status.text(2, r), QString()) << c.label;
        }
        // LastDevIndex is the last zero-based index; the online and running flags and the mode
        // texts are sized to the device count, every flag false.
        EXPECT_EQ(list.LastDevIndex(), c.numbers.size() - 1);
        EXPECT_EQ(list.DeviceOnline, QVector<bool>(c.numbers.size(), false));
        EXPECT_EQ(list.DeviceRunning, QVector<bool>(c.numbers.size(), false));
        EXPECT_EQ(list.DevModeText.size(), c.numbers.size());
    }
}

// A port line or a device number that is not what its file holds: the file's
// defaults, never a value made of part of it, and a line in Err.LOG. A file
// that is in order writes none.
TEST(SettingsFiles, ADamagedPortOrDeviceLineGivesTheDefaultsAndIsLogged)
{
    // The five lines after the port; each row puts its own port line in front.
    const QByteArray rest = "38400\r\nE\r\n7\r\n2\r\nPC Link + crc\r\n";
    const struct {
        const char* port;
        const char* shown; // "": the defaults
    } ports[] = {
        {"XYZ5", ""}, {"COM0", ""}, {"COM-3", ""}, {"COM2.5", ""}, {"ttyUSB0", ""}, {"CO", ""},
        {"COM5", "COM5"}, {"COM 7", "COM7"}, {"COM007", "COM7"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        // Blanks around the line and the case of "COM" do not count, as in the port dialog.
        {"com5", "COM5"}, {"Com5 ", "COM5"}, {" /dev/ttyUSB0\t", "/dev/ttyUSB0"},
    };
    for (const auto& c : ports) {
        Folder f;
        f.put("CommPort.CFG", QByteArray(c.port) + "\r\n" + rest);
        const auto s = LinkSettings::LoadCommPortCfg(f.dir.path());
        // An empty shown text marks a row the loader must refuse.
        const bool damaged = *c.shown == 0;
        // Accepted ports are normalised to COMn ("COM 7", "COM007", "com5"). Refused ones give
        // COM1, 115200,N,8,1 and no frame sum, and only they leave "CommPort.CFG refused" in
        // Err.LOG.
        EXPECT_EQ(s.portPanelText(), damaged ? QStringLiteral("COM1") : QString::fromLatin1(c.shown)) << c.port;
        EXPECT_EQ(s.settingsText(), damaged ? QStringLiteral("115200,N,8,1") : QStringLiteral("38400,E,7,2")) << c.port;
        EXPECT_EQ(s.UseFrameSum, !damaged) << c.port;
        EXPECT_EQ(readFile(f.path("Err.LOG")).contains("CommPort.CFG refused"), damaged) << c.port;
    }
    const struct {
        const char* number;
        int device; // 1 with a line in Err.LOG when damaged
        bool damaged;
    } numbers[] = {
        {"5x", 1, true}, {"5.5", 1, true}, {"abc", 1, true}, {"7 ", 7, false}, {"007", 7, false}, {"5.0", 5, false},
    };
    // A trailing blank, leading zeros and "5.0" read as whole numbers; "5x", "5.5" and "abc"
    // become device 1 and log "Run.INI refused".
    for (const auto& c : numbers) {
        Folder f;
        f.put("CFG/Run.INI", cp(QStringLiteral("단독운전\r\n")) + c.number + "\r\n");
        const DeviceList::RunMode mode = DeviceList::readRunIni(f.dir.path());
        ASSERT_EQ(mode.devices.size(), 1) << c.number;
        EXPECT_EQ(mode.devices[0].number, c.device) << c.number;
        EXPECT_EQ(readFile(f.path("Err.LOG")).contains("Run.INI refused"), c.damaged) << c.number;
    }
}

// A device's text is the field after the first TAB, cut at the next TAB so "extra" is dropped; the
// second device line gives number 2.
TEST(RunIni, MultiTextsComeFromTheSecondField)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("CFG"));
    writeFile(QDir(dir.path()).filePath(QStringLiteral("CFG/Run.INI")),
              cp(QStringLiteral("멀티운전\r\n1\r\nX\t\r\nO\t챔버 2호\textra\r\n")));
    DeviceList list;
    Spread status(2, 0);
    list.apply(DeviceList::readRunIni(dir.path()), status);
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.DeviceNumbers[0], 2);
    EXPECT_EQ(list.DeviceTexts[0], QStringLiteral("챔버 2호"));
}

// A settings file grown huge (a 50 MB line, 50 MB of lines) is read only as
// far as its readers need: the first line's start, the first device lines.
TEST(SettingsFiles, AHugeFileIsReadOnlyAsFarAsNeeded)
{
    // 50 MiB, that is 52428800 bytes.
    const qsizetype huge = 50 * 1024 * 1024;
    Folder f;
    // The number is followed by 50 MiB of blanks before any line end, yet still reads as 300.
    f.put("CommWait.TM", "300" + QByteArray(huge, ' ') + "x\r\n");
    f.put("WriteLog.INI", "1" + QByteArray(huge, '0') + "\r\n");
    f.put("PTN_Recv.OPT", QByteArray(huge, '1') + "\r\n");
    QByteArray runIni = cp(QStringLiteral("멀티운전\r\n1\r\n"));
    const QByteArray device = "O\tdev\r\n";
    // Reserving first spares repeated growth while about 7.5 million seven-byte device lines are
    // appended.
    runIni.reserve(runIni.size() + huge);
    while (runIni.size() < huge)
        runIni += device;
    f.put("CFG/Run.INI", runIni);

    EXPECT_EQ(LinkSettings::LoadCommWait(f.dir.path()), 300);
    EXPECT_TRUE(LinkSettings::LoadWriteLogFlag(f.dir.path())); // a positive number, cut short
    EXPECT_EQ(LinkSettings::LoadPtnRecvOpt(f.dir.path()), 0);  // no 0 or 1
    const DeviceList::RunMode mode = DeviceList::readRunIni(f.dir.path());
    EXPECT_TRUE(mode.multi);
    // Only the first 999 device lines count, however many follow.
    ASSERT_EQ(mode.devices.size(), 999);
    EXPECT_EQ(mode.devices.last().number, 999);
}

// Per-line cutting and the third argument's limit of readLines.
TEST(SettingsFiles, LinesAreCutAndCountedAsAsked)
{
    Folder f;
    // Lines end in CRLF or a bare LF; the middle one is 2000 bytes, longer than kMaxLineBytes.
    f.put("x.TXT", "a\r\n" + QByteArray(2000, 'b') + "\nc\r\nd\r\n");
    QStringList lines;
    // Each call replaces the list's contents, so every size below comes from that call alone.
    ASSERT_TRUE(LinkSettings::readLines(f.path("x.TXT"), &lines, 8));
    EXPECT_EQ(lines, QStringList({"a", QString(LinkSettings::kMaxLineBytes, u'b'), "c", "d"}));
    ASSERT_TRUE(LinkSettings::readLines(f.path("x.TXT"), &lines, 2));
    EXPECT_EQ(lines.size(), 2);
    // The bytes of three lines are spent on the long one.
    ASSERT_TRUE(LinkSettings::readLines(f.path("x.TXT"), &lines, 3));
    EXPECT_EQ(lines.size(), 2);
    ASSERT_TRUE(LinkSettings::readLines(f.path("x.TXT"), &lines));
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1].size(), 2000);
}
