/*
 * Exercises ExcelExport from data file to workbook: a data file written into a temporary folder is
 * exported, and the first sheet is read back with the unzip tool and two regular expressions into
 * cells keyed by address, each marked number or text. The tests cover column letters, the header
 * and the type of each cell, rows kept for empty lines, the statuses for unreadable input, a
 * missing target folder and a full disk, and the private folder each workbook path gets. The last
 * test uses faultfs to run itself again as a child that is killed at the rename, then checks that
 * removeLeftovers takes only that leftover.
 */
#include "ExcelExport.h"
#include "FaultInjection.h"
#include "TestSupport.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using ExcelExport::Status;

namespace {

// number is true for a cell with no t attribute or with t="n". text is the value with &lt; and
// &amp; undone.
struct Cell {
    bool number;
    QString text;
    bool operator==(const Cell& o) const { return number == o.number && text == o.text; }
};
// Lets gtest print a Cell in failure messages.
std::ostream& operator<<(std::ostream& os, const Cell& c)
{
    return os << (c.number ? "number " : "text ") << c.text.toStdString();
}

// The cells of the workbook's first sheet, by address, read back from the
// file with unzip.
std::map<QString, Cell> readSheet(const QString& workbook)
{
    QProcess unzip;
    // unzip -p writes the sheet's XML to standard output. A run longer than 20 s or a nonzero exit
    // gives an empty map, so the comparisons fail instead of the test hanging.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), workbook, QStringLiteral("xl/worksheets/sheet1.xml")});
    if (!unzip.waitForFinished(20000) || unzip.exitCode() != 0)
        return {};
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    std::map<QString, Cell> cells;
    // The lazy match stops each cell at its first </c> and captures address, optional type and
    // inner XML. value then takes the first <v> or <t> inside it, which covers plain values and
    // inline strings.
    static const QRegularExpression cell(QStringLiteral(R"re(<c r="([A-Z]+[0-9]+)"[^>]*?(?: t="(\w+)")?[^>]*>(.*?)</c>)re"));
    static const QRegularExpression value(QStringLiteral(R"re(<(?:v|t)[^>]*>(.*?)</(?:v|t)>)re"));
    for (auto it = cell.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        const auto v = value.match(m.captured(3));
        QString text = v.captured(1);
        // &lt; is undone before &amp;, so a literal "&lt;" written as "&amp;lt;" is not turned
        // into "<".
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        cells[m.captured(1)] = {m.captured(2).isEmpty() || m.captured(2) == QLatin1String("n"), text};
    }
    return cells;
}

class ExcelExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every fixture test reads its workbook through unzip, so without unzip it is skipped
        // rather than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            GTEST_SKIP() << "unzip is not installed";
    }
    QTemporaryDir dir;
    QString path(const char* name) const { return QDir(dir.path()).filePath(QString::fromLatin1(name)); }
};

// Short builders for the expected cells: num for a number cell, txt for a text cell.
Cell num(const char* t) { return {true, QString::fromLatin1(t)}; }
Cell txt(const QString& t) { return {false, t}; }

} // namespace

TEST(ExcelColumnName, Letters)
{
    struct {
        int n;
        const char* name;
    } cases[] = {{1, "A"},   {26, "Z"},    {27, "AA"},   {52, "AZ"},   {53, "BA"}, {702, "ZZ"},
                 {703, "AAA"}, {728, "AAZ"}, {16384, "XFD"}, {0, ""}, {-3, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ExcelExport::ExcelColumnName(c.n), QString::fromLatin1(c.name)) << c.n;
}

TEST_F(ExcelExportTest, HeaderThenOneRowPerLineNumbersAsNumbers)
{
    const QString data = path("QZ415_001.DAT");
    ASSERT_TRUE(testsupport::writeFile(
        data, "00000012\t2026/12/16\t09:05:07\t025.40\t-020.50\t050.00\t**.*\t**.*\t***.**\r\n"
              "00000001\t 2026/12/16\t 12:30:00\t 25.40\t25.37\t1e2\t65.0\t64.8\t25.0\n"
              "3\t\xbd\xc3\xb0\xa3\t7x\t1\t2\t3\t4\t5\t6\t=1+1\r\n"));
    const QString book = path("QZ415_001.xlsx");
    ASSERT_EQ(ExcelExport::ExportToExcel(data, book), Status::Written);
    const auto cells = readSheet(book);
    // Row 1 is the header. Numeric fields come back normalized (025.40 as 25.4, 1e2 as 100), while
    // dates, times, placeholders and "=1+1" stay text with their leading spaces. A tenth field
    // lands in column J.
    const std::map<QString, Cell> want{
        {"A1", txt("일련번호")}, {"B1", txt("저장일자")}, {"C1", txt("저장시간")}, {"D1", txt("온도SV")},
        {"E1", txt("온도PV")},   {"F1", txt("온도MV")},   {"G1", txt("습도SV")},   {"H1", txt("습도PV")},
        {"I1", txt("습도MV")},
        {"A2", num("12")}, {"B2", txt("2026/12/16")}, {"C2", txt("09:05:07")}, {"D2", num("25.4")},
        {"E2", num("-20.5")}, {"F2", num("50")}, {"G2", txt("**.*")}, {"H2", txt("**.*")}, {"I2", txt("***.**")},
        {"A3", num("1")}, {"B3", txt(" 2026/12/16")}, {"C3", txt(" 12:30:00")}, {"D3", num("25.4")},
        {"E3", num("25.37")}, {"F3", num("100")}, {"G3", num("65")}, {"H3", num("64.8")}, {"I3", num("25")},
        {"A4", num("3")}, {"B4", txt("시간")}, {"C4", txt("7x")}, {"D4", num("1")}, {"E4", num("2")},
        {"F4", num("3")}, {"G4", num("4")}, {"H4", num("5")}, {"I4", num("6")}, {"J4", txt("=1+1")},
    };
    EXPECT_EQ(cells, want);
    // The whole file is searched, so "=1+1" must not become a formula on any sheet.
    EXPECT_EQ(testsupport::readFile(book).indexOf("<f>"), -1); // no formula anywhere
}

TEST_F(ExcelExportTest, EmptyLinesKeepTheirRows)
{
    // Line n goes to row n + 2 whatever the line ends (CR LF, LF, a lone CR).
    const QString data = path("gaps.DAT");
    // The seven lines are "1 10", empty, "3 30", empty, empty, "6 60" ending in a lone CR, and an
    // empty line ending in a lone CR. "7 70" then lands on row 9.
    ASSERT_TRUE(testsupport::writeFile(data, "1\t10\r\n\r\n3\t30\n\n\n6\t60\r\r7\t70\r\n"));
    const QString book = path("gaps.xlsx");
    ASSERT_EQ(ExcelExport::ExportToExcel(data, book), Status::Written);
    auto cells = readSheet(book);
    for (auto it = cells.begin(); it != cells.end();)
        it = it->first.endsWith(QLatin1Char('1')) && it->first.size() == 2 ? cells.erase(it) : std::next(it);
    const std::map<QString, Cell> want{{"A2", num("1")}, {"B2", num("10")}, {"A4", num("3")}, {"B4", num("30")},
                                       {"A7", num("6")}, {"B7", num("60")}, {"A9", num("7")}, {"B9", num("70")}};
    EXPECT_EQ(cells, want);
}

TEST_F(ExcelExportTest, UnreadableDataFileLeavesTheHeader)
{
    const QString book = path("missing.xlsx");
    // A missing data file still yields a workbook: ReadFailed with only the nine header cells.
    EXPECT_EQ(ExcelExport::ExportToExcel(path("missing.DAT"), book), Status::ReadFailed);
    const auto cells = readSheet(book);
    EXPECT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells.count(QStringLiteral("A2")), 0u);
}

TEST_F(ExcelExportTest, UnwritableWorkbookIsAFailure)
{
    const QString data = path("QZ415_001.DAT");
    ASSERT_TRUE(testsupport::writeFile(data, "1\t2\t3\t4\t5\t6\t7\t8\t9\r\n"));
    // The folder "gone" does not exist, so the workbook cannot be created.
    EXPECT_EQ(ExcelExport::ExportToExcel(data, path("gone/QZ415_001.xlsx")), Status::WriteFailed);
}

// A disk that fills while the workbook is written: the workbook's temporary
// name is a link to /dev/full, so every write of it fails with ENOSPC. The
// export fails with the system's reason and leaves neither workbook nor
// temporary behind.
TEST_F(ExcelExportTest, AFullDiskIsAFailureAndLeavesNothing)
{
    if (!QFileInfo(QStringLiteral("/dev/full")).isWritable())
        GTEST_SKIP() << "/dev/full is not writable here";
    const QString data = path("QZ415_001.DAT");
    QByteArray lines;
    for (int i = 0; i < 2000; ++i)
        lines += "2026/12/16\t12:00:00\t25.5\t25.4\t60.0\t59.8\t1\t2\tstep text\r\n";
    ASSERT_TRUE(testsupport::writeFile(data, lines));
    // The link takes the temporary name the export writes to, so its writes go to /dev/full.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), path(".QZ415_001.xlsx.part")));
    QString reason;
    EXPECT_EQ(ExcelExport::ExportToExcel(data, path("QZ415_001.xlsx"), &reason), Status::WriteFailed);
    // The reason is the system's text for ENOSPC.
    EXPECT_EQ(reason, QStringLiteral("No space left on device"));
    // Hidden and System are listed too, so a leftover dot-file or dangling link would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("QZ415_001.DAT")});
}

TEST_F(ExcelExportTest, NewWorkbookPathIsNamedAfterTheFileInAFolderOfItsOwn)
{
    // Two calls for the same file must give two folders, each one closed to group and others. Both
    // folders are removed at the end.
    const QString first = ExcelExport::newWorkbookPath(QStringLiteral("/data/QZ415_007.DAT"));
    const QString second = ExcelExport::newWorkbookPath(QStringLiteral("/data/QZ415_007.DAT"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("QZ415_007.xlsx"));
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    const QFileInfo folder(QFileInfo(first).absolutePath());
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(folder.permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFile::Permissions());
    QDir(folder.absoluteFilePath()).removeRecursively();
    QDir(QFileInfo(second).absolutePath()).removeRecursively();
}

// A Plotwise killed before its workbook was renamed into place leaves the workbook's temporary in its own
// folder under the temporary folder; the next start (or export) removes it with its folder. A finished
// workbook (the spreadsheet program may have it open), an export at work and a file of that name outside the
// exports' folders stay.
TEST(ExcelExportLeftovers, AKilledExportsTemporaryGoesAtTheNextStart)
{
    // In the child started by runChild, this branch exports with TMPDIR taken from the parent. The
    // fault kills it when it renames into QZ415_009.xlsx, so the temporary is left behind.
    if (faultfs::inChild()) {
        qputenv("TMPDIR", QFile::encodeName(faultfs::childValue("TMP")));
        const QString book = ExcelExport::newWorkbookPath(faultfs::childValue("DATA"));
        ExcelExport::ExportToExcel(faultfs::childValue("DATA"), book);
        return;
    }
    ASSERT_TRUE(faultfs::loaded());
    QTemporaryDir tmp, dataDir;
    const QString data = dataDir.filePath(QStringLiteral("QZ415_009.DAT"));
    ASSERT_TRUE(testsupport::writeFile(data, "1\t2\t3\t4\t5\t6\t7\t8\t9\r\n"));
    faultfs::Fault kill("rename", "QZ415_009.xlsx");
    kill.kill = true;
    const faultfs::ChildResult child = faultfs::runChild(kill, {{"TMP", tmp.path()}, {"DATA", data}});
    ASSERT_TRUE(child.killed) << child.output.constData();
    // The killed child must leave exactly one Plotwise-* folder holding only its .part file.
    const QStringList killed = QDir(tmp.path()).entryList({QStringLiteral("Plotwise-*")}, QDir::Dirs);
    ASSERT_EQ(killed.size(), 1);
    ASSERT_EQ(QDir(tmp.filePath(killed[0])).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".QZ415_009.xlsx.part")});

    const QByteArray earlierTmp = qgetenv("TMPDIR");
    // TMPDIR is pointed at the same folder so that newWorkbookPath and removeLeftovers work there.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    const QString finished = ExcelExport::newWorkbookPath(data);
    // One export folder holds a finished workbook, a second holds a .part still being written, and
    // a .part of the same name lies directly in tmp.
    ASSERT_TRUE(testsupport::writeFile(finished, "a workbook"));
    const QString atWork = ExcelExport::newWorkbookPath(data);
    const QString atWorkPart = QFileInfo(atWork).dir().filePath(QStringLiteral(".QZ415_009.xlsx.part"));
    ASSERT_TRUE(testsupport::writeFile(atWorkPart, "being written"));
    const QString usersOwn = tmp.filePath(QStringLiteral(".QZ415_009.xlsx.part"));
    ASSERT_TRUE(testsupport::writeFile(usersOwn, "the user's"));
    {
        // Another Plotwise at work on its export: it holds its folder.
        const WholeFile::FolderLock working(QFileInfo(atWork).absolutePath(), WholeFile::FolderLock::Shared, 1000);
        // The shared lock on the at-work folder is held while removeLeftovers runs and is released
        // at the closing brace.
        ExcelExport::removeLeftovers();
    }
    // TMPDIR is restored, or unset if it was unset before, so later tests are not affected.
    if (earlierTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", earlierTmp);
    // Only the killed export's folder is gone; the other three files keep their contents.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(killed[0])));
    EXPECT_EQ(testsupport::readFile(finished), QByteArray("a workbook"));
    EXPECT_EQ(testsupport::readFile(atWorkPart), QByteArray("being written"));
    EXPECT_EQ(testsupport::readFile(usersOwn), QByteArray("the user's"));
}
