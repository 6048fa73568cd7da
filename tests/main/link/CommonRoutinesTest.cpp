// The common routines (error log, next missing number, temperature text,
// pattern cache) and the store writers, as tables of cases.

#include "Cp949.h"
#include "ErrLog.h"
#include "FaultInjection.h"
#include "Frame.h"
#include "HeldFolder.h"
#include "LinkState.h"
#include "ParameterStore.h"
#include "ScriptedPort.h"
#include "StoreWriters.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "mdlQZ415_Common.h"

#include <QCoreApplication>
#include <QTimer>

#include "mdlQZ415_Protocol.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::readFile;

namespace {

using testsupport::two;

// Each test gets a fresh temporary folder as the program folder, with the store and the link state
// handed to the common routines by reference. dir, store and state are declared before common, so
// they are built first.
struct CommonFixture : ::testing::Test {
    QTemporaryDir dir;
    ParameterStore store;
    LinkState state;
    mdlQZ415_Common common{dir.path(), store, state};
    // Err.LOG is written in CP949, so it is decoded before tests look for text in it.
    QString errLog() const { return Cp949::decode(readFile(ErrLog::filePath(dir.path()))); }
};

// Each case sets the shared DecimalPlaces, formats, then checks what DecimalPlaces holds
// afterwards. 3 is brought down to 2 (25.456 gives 25.46, not 25.456), while 0, 1, 2 and -1 stay
// as set. -1 formats as a whole number, so -0.5 shows as -1.
TEST_F(CommonFixture, FormatByDPFollowsTheSharedDecimalPlaces)
{
    struct Case {
        double value;
        int dp;
        const char* text;
        int dpAfter;
    } cases[] = {
        {25.456, 2, "25.46", 2}, {25.456, 1, "25.5", 1}, {25.456, 0, "25", 0}, {25.456, 3, "25.46", 2},
        {-3.1, 2, "-3.10", 2},   {0.04, 1, "0.0", 1},    {-0.5, -1, "-1", -1}, {100.0, 1, "100.0", 1},
    };
    for (const Case& c : cases) {
        state.DecimalPlaces = c.dp;
        EXPECT_EQ(common.FormatByDP(c.value), QString::fromLatin1(c.text)) << c.value << " dp " << c.dp;
        EXPECT_EQ(state.DecimalPlaces, c.dpAfter) << c.value << " dp " << c.dp;
    }
}

// RPD looks through PatternReceived from the start number for the first unmarked number, index 8
// being number 9. With numbers 1 to 4 marked it gives 5; with all marked, or a start of 301, it
// gives 0. RTD numbers run from 12 to 311, NameReceived index 0 being number 12. A start of 1 is
// lifted to 12, so with index 0 marked the result is 13. A start of 312, a lower-case mode or an
// empty mode gives 0.
TEST_F(CommonFixture, NextMissingNo)
{
    struct Case {
        const char* mode;
        int start;
        std::function<void(LinkState&)> marks;
        int expected;
    } cases[] = {
        {"RPD", 1, [](LinkState& s) { std::fill_n(s.PatternReceived.begin(), 4, true); }, 5},
        {"RPD", 1, [](LinkState& s) { s.PatternReceived.fill(true); }, 0},
        {"RPD", 7, [](LinkState& s) { s.PatternReceived.fill(true); s.PatternReceived[8] = false; }, 9},
        {"RPD", 301, [](LinkState&) {}, 0},
        {"RTD", 12, [](LinkState&) {}, 12},
        {"RTD", 12, [](LinkState& s) { s.NameReceived.fill(true); s.NameReceived[299] = false; }, 311},
        {"RTD", 312, [](LinkState&) {}, 0},
        {"RTD", 1, [](LinkState& s) { s.NameReceived[0] = true; }, 13},
        {"rpd", 1, [](LinkState&) {}, 0},
        {"", 1, [](LinkState&) {}, 0},
    };
    for (const Case& c : cases) {
        // Both arrays are cleared before each case, so marks from one case do not carry into the
        // next.
        state.PatternReceived.fill(false);
        state.NameReceived.fill(false);
        c.marks(state);
        EXPECT_EQ(common.NextMissingNo(QString::fromLatin1(c.mode), c.start), c.expected) << c.mode << " " << c.start;
    }
}

// Each entry is the date-time, number, message and source, joined by commas with no quoting and
// ended with CR LF. Splitting two calls at LF therefore gives two lines and an empty tail.
TEST_F(CommonFixture, WriteErrLogAppendsOneLinePerCall)
{
    common.WriteErrLog(5, QStringLiteral("Overflow"), QStringLiteral("Disp_RCV"));
    common.WriteErrLog(-2, QStringLiteral("a, b"), QStringLiteral("명령"));
    const QByteArray raw = readFile(ErrLog::filePath(dir.path()));
    const QList<QByteArray> lines = raw.split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].isEmpty());
    const QRegularExpression first(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,5,Overflow,Disp_RCV\r$"));
    EXPECT_TRUE(first.match(QString::fromLatin1(lines[0])).hasMatch()) << lines[0].constData();
    EXPECT_TRUE(Cp949::decode(lines[1]).endsWith(QStringLiteral(",-2,a, b,명령\r")));
    // 명령 takes two bytes a character in CP949, so the last five bytes are those four and the CR.
    EXPECT_EQ(lines[1].right(5), Cp949::encode(QStringLiteral("명령\r"))); // CP949 bytes on disk
}

TEST_F(CommonFixture, WriteErrLogIntoAnUnwritableFolderIsIgnored)
{
    // The common routines point at a folder that does not exist; the log write must not create it.
    mdlQZ415_Common lost(dir.filePath(QStringLiteral("missing/folder")), store, state);
    lost.WriteErrLog(1, QStringLiteral("x"), QStringLiteral("y")); // nothing to see, nothing thrown
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/folder/Err.LOG"))));
}

// The pattern cache: round trip, source option, all-or-nothing.
struct PatternCache : CommonFixture {
    // Returned by the patternsFromFile hook set in SetUp; a case sets it false so that a load is
    // refused.
    bool fromFile = true;
    // Fills far corners of the pattern grid (column 81, row 300) and the segment grid (column
    // 2900, row 300), plus a text cell, for device 7. It then saves the cache. The load-failure
    // cases call it again to start each case from a fresh save.
    void SetUp() override
    {
        common.patternsFromFile = [this] { return fromFile; };
        state.CurrentDevice = 7;
        store.sprdPD.setText(1, 1, QStringLiteral("3"));
        store.sprdPD.setText(81, 300, QStringLiteral("65535"));
        store.sprdSD.setText(2900, 300, QStringLiteral("12"));
        store.sprdSD.setText(30, 1, QStringLiteral("500"));
        store.sprdTD.setText(1, 12, QStringLiteral("패턴 하나, 둘"));
        ASSERT_TRUE(common.SaveLastPData());
    }
    // Clears all three grids but leaves one marker cell in the text grid, so a load that changed
    // nothing can be told from one that loaded.
    void scribble()
    {
        store.sprdPD.clear();
        store.sprdSD.clear();
        store.sprdTD.clear();
        store.sprdTD.setText(1, 1, QStringLiteral("before"));
    }
    // True only while the grids still hold exactly what scribble left: the marker is present and
    // the pattern and segment cells are empty.
    bool untouched() const
    {
        return store.sprdTD.text(1, 1) == QLatin1String("before") && store.sprdPD.text(1, 1).isEmpty()
               && store.sprdSD.text(30, 1).isEmpty();
    }
};

// The file names carry the device number. After the load, text cell (1, 1) is empty again, so the
// load replaces the whole grid rather than merging. The segment grid also gets its 2900 columns
// back.
TEST_F(PatternCache, RoundTripUnderTheDeviceNumber)
{
    for (const char* name : {"LastPData_7.PD", "LastPData_7.SD", "LastPData_7.TD"})
        EXPECT_TRUE(QFile::exists(dir.filePath(QLatin1String(name)))) << name;
    scribble();
    ASSERT_TRUE(common.LoadLastPData());
    EXPECT_EQ(store.sprdPD.text(1, 1), QStringLiteral("3"));
    EXPECT_EQ(store.sprdPD.text(81, 300), QStringLiteral("65535"));
    EXPECT_EQ(store.sprdSD.text(2900, 300), QStringLiteral("12"));
    EXPECT_EQ(store.sprdSD.text(30, 1), QStringLiteral("500"));
    EXPECT_EQ(store.sprdTD.text(1, 12), QStringLiteral("패턴 하나, 둘"));
    EXPECT_TRUE(store.sprdTD.text(1, 1).isEmpty());
    EXPECT_EQ(store.sprdSD.maxCols(), 2900);
}

// Each case spoils one thing after a fresh save, then scribbles. The load must then fail and leave
// the scribbled grids as they are.
TEST_F(PatternCache, LoadEitherLoadsAllThreeOrChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void(PatternCache&)> spoil;
    } cases[] = {
        {"from the controller", [](PatternCache& f) { f.fromFile = false; }},
        {"segment file missing", [](PatternCache& f) { QFile::remove(f.dir.filePath("LastPData_7.SD")); }},
        {"text file missing", [](PatternCache& f) { QFile::remove(f.dir.filePath("LastPData_7.TD")); }},
        {"text file cut short",
         [](PatternCache& f) {
             const QString p = f.dir.filePath("LastPData_7.TD");
             const QByteArray b = readFile(p);
             testsupport::writeFile(p, b.left(b.size() / 2));
         }},
        {"another device", [](PatternCache& f) { f.state.CurrentDevice = 8; }},
        {"segment count 101",
         [](PatternCache& f) {
             f.store.sprdPD.setText(1, 9, QStringLiteral("101"));
             // Written straight to the cache path, so only the pattern file changes.
             ASSERT_TRUE(f.store.sprdPD.saveGridFile(f.common.lastPDataPath("PD"), false));
         }},
        {"pattern grid of another size",
         [](PatternCache& f) {
             Spread other(80, 300);
             ASSERT_TRUE(other.saveGridFile(f.common.lastPDataPath("PD"), false));
         }},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case; the flag and device number a case may change are put
        // back at the end of the loop.
        SetUp();
        c.spoil(*this);
        scribble();
        EXPECT_FALSE(common.LoadLastPData()) << c.what;
        EXPECT_TRUE(untouched()) << c.what;
        fromFile = true;
        state.CurrentDevice = 7;
    }
}

// A kill while the three files are moved in (the text file's turn) leaves a new pattern file beside the
// earlier segments; the next load puts the earlier cache back whole.
TEST_F(PatternCache, AKillBetweenTheRenamesLoadsTheEarlierCache)
{
    faultfs::Fault kill("rename", "LastPData_7.TD");
    kill.kill = true;
    // The body runs in two processes. The child started by runChild takes this branch and saves
    // new grids into the parent's folder, passed as DIR. The parent then checks what the kill
    // left.
    if (faultfs::inChild()) {
        mdlQZ415_Common there(faultfs::childValue("DIR"), store, state);
        store.sprdPD.setText(1, 1, QStringLiteral("9"));
        store.sprdSD.setText(30, 1, QStringLiteral("NEW"));
        store.sprdTD.setText(1, 12, QStringLiteral("NEW"));
        // The Scope arms the kill.
        faultfs::Scope killed(kill); // armed here: the child's own set-up saves a cache too
        there.SaveLastPData();
        return;
    }
    // The pattern file as SetUp saved it, compared after the kill and again after the load.
    const QByteArray earlierPD = readFile(common.lastPDataPath("PD"));
    const faultfs::ChildResult child = faultfs::runChild({}, {{"DIR", dir.path()}});
    ASSERT_TRUE(child.killed) << child.output.constData();
    ASSERT_NE(readFile(common.lastPDataPath("PD")), earlierPD); // the mix the kill left

    scribble();
    ASSERT_TRUE(common.LoadLastPData());
    EXPECT_EQ(store.sprdPD.text(1, 1), QStringLiteral("3"));
    EXPECT_EQ(store.sprdSD.text(30, 1), QStringLiteral("500"));
    EXPECT_EQ(store.sprdTD.text(1, 12), QStringLiteral("패턴 하나, 둘"));
    EXPECT_EQ(readFile(common.lastPDataPath("PD")), earlierPD);
    // No dot-file is left in the folder once the load has put the earlier cache back.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                  .filter(QRegularExpression(QStringLiteral("^\\."))),
              QStringList());
}

// The folder turns read-only half-way through the renames of a cache save (as ext4 does after an error): the
// text says that only some files changed, never that the earlier files are as they were; a load while the
// cache cannot be put back refuses the mix and says why; once the folder is writable the earlier cache is back.
TEST_F(PatternCache, ACacheThatCouldNotBePutBackIsToldAndNotRead)
{
    // A changed cell, so the save has something new to write.
    store.sprdPD.setText(1, 1, QStringLiteral("9"));
    QString text;
    {
        // Any rename touching LastPData_7 fails with EROFS, once the number of matching calls
        // given by skip has passed.
        faultfs::Fault readOnlyLater("rename", "LastPData_7", "EROFS");
        readOnlyLater.skip = 2; // the pattern file is moved aside and the new one in
        faultfs::Scope scope(readOnlyLater);
        common.SaveLastPData(nullptr, [&](const QString& failure) { text = failure; });
    }
    // The text names the segment file and gives the system's text for EROFS as the reason.
    EXPECT_EQ(text, WholeFile::failureText(QStringLiteral("패턴 데이터를 파일에 저장하지 못했습니다. 패턴 데이터 파일의 "
                                                          "일부만 바뀌어, 되돌릴 때까지 이 파일들은 읽지 않습니다."),
                                           common.lastPDataPath("SD"), QStringLiteral("Read-only file system")));
    scribble();
    {
        // Renames still fail, so the load cannot put the earlier files back; it must refuse and
        // give its reason through the out-parameter.
        faultfs::Scope still(faultfs::Fault("rename", "LastPData_7", "EROFS"));
        QString refusal;
        EXPECT_FALSE(common.LoadLastPData(&refusal));
        EXPECT_EQ(refusal, WholeFile::failureText(QStringLiteral("패턴 데이터 파일을 읽지 않았습니다. 중단된 저장을 "
                                                                 "되돌리지 못해 파일들이 서로 맞지 않습니다."),
                                                  common.lastPDataPath("PD"), QStringLiteral("Read-only file system")));
        EXPECT_TRUE(untouched());
    }
    // The refused load is recorded in Err.LOG under the routine's name.
    EXPECT_TRUE(Cp949::decode(readFile(ErrLog::filePath(dir.path()))).contains(QStringLiteral("LoadLastPData")));
    // With no fault active, renames work again. The load restores the earlier cache and reads
    // SetUp's values, 3 and 500.
    ASSERT_TRUE(common.LoadLastPData());
    EXPECT_EQ(store.sprdPD.text(1, 1), QStringLiteral("3"));
    EXPECT_EQ(store.sprdSD.text(30, 1), QStringLiteral("500"));
}

// Two cache saves while another program holds the program folder, the second asked (with other grids) during
// the first one's wait, as a fetch that ends while an editor's closing save waits: let go, the cache is the
// second one; held past the limit, each caller is told that the folder is busy and the earlier cache stays.
// Each caller is told when its own save ends, in the order asked.
TEST_F(PatternCache, TwoSavesDuringOneWaitEndWithTheLaterOne)
{
    // Runs twice: once with the holder let go after 500 ms within a 20 s wait, and once held past
    // a 1 s wait.
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go" : "held past the limit");
        const QByteArray earlierSD = readFile(common.lastPDataPath("SD"));
        // The timers below only fire while the event loop runs, and the second save is asked
        // during the first save's wait, so that wait must keep the event loop running.
        testsupport::HeldFolder other(dir.path());
        ASSERT_TRUE(other.held());
        WholeFile::setLockWaitMs(letGo ? 20000 : 1000);
        QStringList told;
        // Makes a callback that prefixes the caller's name. An empty failure means the save ended
        // well, which is why the let-go pass expects "first: " alone.
        const auto tell = [&](const char* which) {
            return [&told, which](const QString& failure) { told << QString::fromLatin1(which) + ": " + failure; };
        };
        store.sprdSD.setText(30, 1, QStringLiteral("FIRST"));
        QTimer::singleShot(200, qApp, [&] {
            store.sprdSD.setText(30, 1, QStringLiteral("SECOND"));
            common.SaveLastPData(nullptr, tell("second"));
            // Changed right after the ask. A loaded SECOND shows the second save took its grids
            // when asked, not when it ran.
            store.sprdSD.setText(30, 1, QStringLiteral("AFTER THE ASK"));
        });
        if (letGo)
            QTimer::singleShot(500, qApp, [&] { other.release(); });
        common.SaveLastPData(nullptr, tell("first"));
        // Waits up to 20 s for both callers to be told.
        ASSERT_TRUE(testsupport::waitFor([&] { return told.size() >= 2; }, 20000));
        if (letGo) {
            EXPECT_EQ(told, QStringList({"first: ", "second: "}));
            scribble();
            ASSERT_TRUE(common.LoadLastPData());
            EXPECT_EQ(store.sprdSD.text(30, 1), QStringLiteral("SECOND"));
        } else {
            // Held past the limit, both callers get the busy text naming the pattern file, and the
            // segment file stays byte for byte as it was.
            const QString busy = WholeFile::failureText(
                QStringLiteral("패턴 데이터를 파일에 저장하지 못했습니다. 이전에 저장된 패턴 데이터 파일은 그대로입니다."),
                common.lastPDataPath("PD"), WholeFile::busyReason());
            EXPECT_EQ(told, QStringList({"first: " + busy, "second: " + busy}));
            EXPECT_EQ(readFile(common.lastPDataPath("SD")), earlierSD);
        }
    }
    // Sets the lock wait to 30 s once both passes are done.
    WholeFile::setLockWaitMs(30000);
}

TEST_F(PatternCache, SaveIntoAMissingFolderFails)
{
    mdlQZ415_Common lost(dir.filePath(QStringLiteral("gone")), store, state);
    EXPECT_FALSE(lost.SaveLastPData());
}

// Store writers: the data bytes a store cell becomes.
struct Writers : CommonFixture {
    ScriptedPort port;
    mdlQZ415_Protocol protocol{dir.path()};
    StoreWriters writers{store, protocol, common};
    void SetUp() override
    {
        protocol.setPort(&port);
        port.setPortOpen(true);
    }
    QByteArray sent()
    {
        // The last frame written, removed from the list, or empty if none was written.
        return port.written.isEmpty() ? QByteArray() : port.written.takeLast();
    }
};

// A cell becomes a 16-bit word given as two(hi, lo): 10000 = 39 * 256 + 16. The leading number is
// rounded half to even, so 12.5 gives 12 and 13.5 gives 14. Blank or non-numeric text gives 0.
// Anything that rounds above 65535 or below 0 is refused and nothing is sent.
TEST_F(Writers, WordsFromCells)
{
    struct Case {
        const char* cell;
        int hi, lo; // -1: refused
    } cases[] = {
        {"10000", 39, 16}, {"", 0, 0},       {"0", 0, 0},       {"65535", 255, 255}, {"12.5", 0, 12},
        {"13.5", 0, 14},   {"  7x", 0, 7},   {"abc", 0, 0},     {"65536", -1, -1},   {"-1", -1, -1},
        {"70000", -1, -1}, {"1e9", -1, -1},  {"65535.4", 255, 255},
    };
    for (const Case& c : cases) {
        store.sprdUP.setText(1, 5, QString::fromLatin1(c.cell));
        port.written.clear();
        const bool ok = writers.SendUPFromGrid(1, 5);
        if (c.hi < 0) {
            EXPECT_FALSE(ok) << c.cell;
            EXPECT_TRUE(port.written.isEmpty()) << c.cell;
            continue;
        }
        ASSERT_TRUE(ok) << c.cell;
        EXPECT_EQ(sent(), Frame::WUP(1, 5, two(c.hi, c.lo))) << c.cell;
    }
    // Refusals are logged by cell, never with the value.
    const QString log = errLog();
    // Four refused cells give four log lines, each naming the grid and the cell.
    EXPECT_EQ(log.count(QStringLiteral("SendUPFromGrid")), 4);
    EXPECT_TRUE(log.contains(QStringLiteral("sprdUP (1, 5)")));
    EXPECT_FALSE(log.contains(QStringLiteral("70000")));
    EXPECT_FALSE(log.contains(QStringLiteral("65536")));
}

// Block lengths are fixed whatever the grid size: 392 user-parameter words (784 bytes), 81 pattern
// items, and 29 items a segment. The first word of the user-parameter frame starts at byte 13.
TEST_F(Writers, FullBlocksCoverTheFixedSizes)
{
    for (int r = 1; r <= 392; ++r)
        store.sprdUP.setText(1, r, QString::number(r * 100));
    store.sprdUP.setMaxRows(400);
    // Cells in rows past 392 exist in the grid but are not part of the block.
    store.sprdUP.setText(1, 393, QStringLiteral("99999")); // beyond the block: never read
    ASSERT_TRUE(writers.SendUPFromGrid(1, 0));
    const QByteArray up = sent();
    ASSERT_EQ(up.size(), 1 + 3 + 3 + 1 + 4 + 1 + 784 + 3);
    EXPECT_EQ(Frame::wordAt(up, 13), 100);
    EXPECT_EQ(Frame::wordAt(up, 13 + 2 * 391), 39200);

    // Columns 82 to 90 are filled but not sent, since a pattern block holds 81 items.
    store.sprdPD.setMaxCols(90);
    for (int k = 1; k <= 90; ++k)
        store.sprdPD.setText(k, 4, QString::number(k));
    ASSERT_TRUE(writers.SendPDFromGrid(1, 4));
    const QByteArray pd = sent();
    QList<quint16> items;
    for (int k = 1; k <= 81; ++k)
        items << quint16(k);
    EXPECT_EQ(pd, Frame::WPD(1, 4, 0, Frame::wordsToBytes(items)));

    for (int c = 1; c <= 2900; ++c)
        store.sprdSD.setText(c, 2, QString::number(c));
    // Segments are 29 columns each, so segment n starts at column 29 * (n - 1) + 1. Segment 3 is
    // therefore columns 59 to 87, and 2900 columns hold 100 segments.
    ASSERT_TRUE(writers.SendSDFromGrid(1, 2, 3));
    QList<quint16> seg;
    for (int c = 59; c <= 87; ++c)
        seg << quint16(c);
    EXPECT_EQ(sent(), Frame::WSD(1, 2, 3, 0, Frame::wordsToBytes(seg)));

    store.sprdUP_DT.setText(1, 12, QStringLiteral("2024"));
    // 2024 as a word is 7 * 256 + 232.
    ASSERT_TRUE(writers.SendUPDTFromGrid(1, 12));
    EXPECT_EQ(sent(), Frame::WUP(1, 12, two(7, 232)));
}

// A text field is 29 bytes: the CP949 bytes of the text, then zeros to fill. An empty cell sends
// 29 zeros.
TEST_F(Writers, TextsAsZeroPaddedCp949Fields)
{
    store.sprdTD.setText(1, 12, QStringLiteral("가나다"));
    ASSERT_TRUE(writers.SendTDFromGrid(1, 12));
    QByteArray field = Cp949::encode(QStringLiteral("가나다"));
    ASSERT_EQ(field.size(), 6);
    field.append(QByteArray(23, '\0'));
    EXPECT_EQ(sent(), Frame::WTD(1, 12, field));

    ASSERT_TRUE(writers.SendTDFromGrid(1, 13));
    EXPECT_EQ(sent(), Frame::WTD(1, 13, QByteArray(29, '\0')));
}

// Only the send of segment 1 goes out. The bad cell in segment 2, the -5 in the pattern row,
// segment 101 and text row 312 each send nothing. Bytes 4 to 6 of the one frame hold its command
// name.
TEST_F(Writers, ABadCellInABlockRefusesTheWholeBlock)
{
    store.sprdSD.setText(30, 1, QStringLiteral("65536")); // segment 2, item 1
    EXPECT_FALSE(writers.SendSDFromGrid(1, 1, 2));
    EXPECT_TRUE(writers.SendSDFromGrid(1, 1, 1));
    store.sprdPD.setText(81, 300, QStringLiteral("-5"));
    EXPECT_FALSE(writers.SendPDFromGrid(1, 300));
    EXPECT_FALSE(writers.SendSDFromGrid(1, 1, 101));
    EXPECT_FALSE(writers.SendTDFromGrid(1, 312));
    ASSERT_EQ(port.written.size(), 1);
    EXPECT_EQ(port.written[0].mid(4, 3), QByteArray("WSD"));
}

} // namespace
