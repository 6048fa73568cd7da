/*
 * Tests for DataFileSort, which orders a data file by each line's written date and time.
 * ParseLineTime turns a line's date and time fields into a key, CompareLineTime orders two lines
 * by that key, and SortDataFile rewrites the file in that order through a temporary named by
 * SortTempName. Each test writes lines into a temporary folder, sorts, and compares the resulting
 * bytes. The failure tests block or fault the temporary's write, sync or rename, then check that
 * the original is unchanged and no temporary remains.
 */
#include "DataFileSort.h"
#include "FaultInjection.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

using namespace DataFileSort;

namespace {

// Builds a data line whose fields are separated by a tab and a blank, the form ParseLineTime
// accepts, followed by fixed sample values.
std::string line(const char* serial, const char* date, const char* time)
{
    return std::string(serial) + "\t " + date + "\t " + time + "\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0";
}

} // namespace

TEST(DataFileSort, ParseLineTimeReadsUploaderLinesAndRefusesOthers)
{
    std::time_t t = 0;
    // For 2026/12/16 14:05:09, gmtime gives tm_year 126 (2026 minus 1900) and tm_mon 11, because
    // months count from zero.
    ASSERT_TRUE(ParseLineTime(line("00000001", "2026/12/16", "14:05:09"), &t));
    std::tm tm{};
    gmtime_r(&t, &tm); // the calendar fields as written, no time zone
    EXPECT_EQ(tm.tm_year, 126);
    EXPECT_EQ(tm.tm_mon, 11);
    EXPECT_EQ(tm.tm_mday, 16);
    EXPECT_EQ(tm.tm_hour, 14);
    EXPECT_EQ(tm.tm_min, 5);
    EXPECT_EQ(tm.tm_sec, 9);

    // Each line is refused for the reason beside it; 2026/02/30 shows that the day is checked
    // against the month's length, not only against 1 to 31.
    const char* undated[] = {
        "",
        "no blank at all",
        "00000001\t2026/12/16\t14:05:09",                 // no blank where one is expected
        "00000001\t 2026/12/16",                          // too few fields
        "00000001\t 2026/13/16\t 14:05:09\t 1\t2",        // month 13
        "00000001\t 2026/02/30\t 14:05:09\t 1\t2",        // 30 February
        "00000001\t 2063/15/31\t 31:63:63\t 0.00",        // an unchecked stamp
        "00000001\t abcd/ef/gh\t ij:kl:mn",                 // not numbers
        "00000001\t 2026/12/16\t 14:05",                  // the second missing
    };
    for (const char* l : undated)
        EXPECT_FALSE(ParseLineTime(l, &t)) << l;
}

TEST(DataFileSort, CompareLineTime)
{
    const std::string a = line("00000009", "2026/01/01", "00:00:00");
    const std::string b = line("00000001", "2026/01/01", "00:00:01");
    // a's serial is 9 and b's is 1, yet a is one second earlier and so comes first: the serial
    // plays no part in the key.
    EXPECT_EQ(CompareLineTime(a, b), -1);
    EXPECT_EQ(CompareLineTime(b, a), 1);
    EXPECT_EQ(CompareLineTime(a, line("00000005", "2026/01/01", "00:00:00")), 0);
    // Undated lines come after dated ones.
    EXPECT_EQ(CompareLineTime("damaged", a), 1);
    EXPECT_EQ(CompareLineTime(a, "damaged"), -1);
}

TEST(DataFileSort, SortsByTimeWithCrLfKeepingEqualStampsAndUndatedLinesInFileOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QZ415_20261216_TOTAL.DAT"));
    const std::string l1 = line("00000001", "2026/12/16", "10:00:02");
    const std::string l2 = line("00000002", "2026/12/15", "23:59:59");
    const std::string l3 = line("00000003", "2026/12/16", "10:00:00");
    const std::string l4 = line("00000004", "2026/12/16", "10:00:00"); // equal to l3
    const std::string bad1 = "garbage without a date";
    const std::string bad2 = "00000006\t 2026/02/31\t 10:00:00\t 1"; // no such date
    const std::string l5 = line("00000005", "2027/01/01", "00:00:00");
    // LF, CR LF and a last line without an end, as the file may hold them.
    const std::string in = l1 + "\n" + bad1 + "\r\n" + l2 + "\n" + l3 + "\n" + bad2 + "\n" + l4 + "\r\n" + l5;
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray::fromStdString(in)));

    ASSERT_TRUE(SortDataFile(path.toStdString()));

    // Dec 15 comes first, l3 before l4 because equal stamps keep their file order, then l1 and the
    // 2027 line. Both undated lines follow in file order, and every line, including the one that
    // had no ending, ends in CR LF.
    const std::string expected =
        l2 + "\r\n" + l3 + "\r\n" + l4 + "\r\n" + l1 + "\r\n" + l5 + "\r\n" + bad1 + "\r\n" + bad2 + "\r\n";
    EXPECT_EQ(testsupport::readFile(path).toStdString(), expected);
    // A successful sort leaves no temporary behind.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SortTempName(path.toStdString()))));
}

namespace {

// The local clock's answer for a time of 2026-10-25 (Europe/Berlin), which
// leaves the C library's guess of daylight saving time behind.
void askTheClock(int hour)
{
    std::tm tm{};
    // tm_year 126 with tm_mon 9 is 25 October 2026; tm_isdst -1 lets mktime decide whether
    // daylight saving applies for the given hour.
    tm.tm_year = 126;
    tm.tm_mon = 9;
    tm.tm_mday = 25;
    tm.tm_hour = hour;
    tm.tm_isdst = -1;
    std::mktime(&tm);
}

} // namespace

// At the end of summer time 02:00 to 03:00 comes twice. The key is the
// calendar date and time as written, so lines of that hour sort by what they
// say, equal stamps in file order, and the same file gives the same bytes
// whatever the process asked the clock before, in this process and another.
TEST(DataFileSort, TheRepeatedHourSortsTheSameWhateverCameBefore)
{
    // TZ is saved so it can be restored at the end, or unset again if it was unset before.
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "Europe/Berlin", 1);
    tzset();

    const std::string l01 = line("00000001", "2026/10/25", "01:00:00");
    const std::string l0215 = line("00000002", "2026/10/25", "02:15:00");
    const std::string l0230a = line("00000003", "2026/10/25", "02:30:00");
    const std::string l0230b = line("00000004", "2026/10/25", "02:30:00");
    const std::string l0245 = line("00000005", "2026/10/25", "02:45:00");
    const std::string l04 = line("00000006", "2026/10/25", "04:00:00");
    const std::string in = l04 + "\n" + l0215 + "\n" + l0230a + "\n" + l01 + "\n" + l0245 + "\n" + l0230b + "\n";
    const std::string expected = l01 + "\r\n" + l0215 + "\r\n" + l0230a + "\r\n" + l0230b + "\r\n" + l0245
                                 + "\r\n" + l04 + "\r\n";
    std::time_t key = 0;
    ASSERT_TRUE(ParseLineTime(l0230a, &key));
    EXPECT_EQ(key, 1792895400); // 2026-10-25 02:30:00 as a calendar time

    QTemporaryDir dir;
    // Writes the same input under a new name, asks the clock about the given hour, then sorts it.
    // The result is compared after asking about 01:00, which is summer time, and after 04:00,
    // which is winter time.
    const auto sortAfter = [&](int hour, const char* name) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(testsupport::writeFile(path, QByteArray::fromStdString(in)));
        askTheClock(hour);
        EXPECT_TRUE(SortDataFile(path.toStdString()));
        return testsupport::readFile(path).toStdString();
    };
    EXPECT_EQ(sortAfter(1, "a.DAT"), expected);
    EXPECT_EQ(sortAfter(4, "b.DAT"), expected);

    // Another process, whose clock was last asked about 04:00.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const QString path = dir.filePath(QStringLiteral("c.DAT"));
        askTheClock(4);
        const bool ok = testsupport::writeFile(path, QByteArray::fromStdString(in)) && SortDataFile(path.toStdString());
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    // The parent waits for the child before reading c.DAT, so the file is complete when it is
    // compared.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(testsupport::readFile(dir.filePath(QStringLiteral("c.DAT"))).toStdString(), expected);

    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(DataFileSort, LongLinesStayWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.DAT"));
    // Seven hundred extra characters after the last field; the whole line must move as one unit.
    const std::string later = line("00000001", "2026/12/16", "10:00:02") + std::string(700, 'x');
    const std::string earlier = line("00000002", "2026/12/16", "10:00:01");
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray::fromStdString(later + "\n" + earlier + "\n")));
    ASSERT_TRUE(SortDataFile(path.toStdString()));
    EXPECT_EQ(testsupport::readFile(path).toStdString(), earlier + "\r\n" + later + "\r\n");
}

TEST(DataFileSort, AFileThatCannotBeReplacedIsLeftAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QZ415_20261216_TOTAL.DAT"));
    const QByteArray unsorted = QByteArray::fromStdString(line("00000001", "2026/12/16", "10:00:02") + "\n"
                                                          + line("00000002", "2026/12/16", "10:00:01") + "\n");
    ASSERT_TRUE(testsupport::writeFile(path, unsorted));
    // The temporary file's place is taken by a folder: nothing can be written.
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(SortTempName(path.toStdString()))));

    EXPECT_FALSE(SortDataFile(path.toStdString()));
    EXPECT_EQ(testsupport::readFile(path), unsorted);
    // A file that does not exist also returns false.
    EXPECT_FALSE(SortDataFile(dir.filePath(QStringLiteral("missing.DAT")).toStdString()));
}

TEST(DataFileSort, EmptyFileStaysEmpty)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.DAT"));
    ASSERT_TRUE(testsupport::writeFile(path, QByteArray()));
    // An empty file is sorted successfully and stays empty.
    EXPECT_TRUE(SortDataFile(path.toStdString()));
    EXPECT_TRUE(testsupport::readFile(path).isEmpty());
}

TEST(DataFileSort, AFullDiskOrAFailedSyncKeepsTheFileAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QZ415_20261216_TOTAL.DAT"));
    std::string text;
    // Times run backwards from 00:33:19 (1999 s) to 00:00:00. Each line is 63 characters, so the
    // sorted output with CR LF is 130000 bytes, well past the 50000 bytes at which the write fault
    // fires.
    for (int i = 0; i < 2000; ++i) {
        char time[9];
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", (1999 - i) / 3600, (1999 - i) / 60 % 60, (1999 - i) % 60);
        text += line("00000001", "2026/12/16", time) + "\n";
    }
    const QByteArray unsorted = QByteArray::fromStdString(text);
    // One fault per round: the temporary's write fails with ENOSPC, its fdatasync with EIO, or the
    // rename onto TOTAL.DAT with EROFS. Each fault is matched by part of the file's name.
    const faultfs::Fault faults[] = {{"write", "TOTAL.DAT.qz415-sort", "ENOSPC", 50000},
                                     {"fdatasync", "TOTAL.DAT.qz415-sort", "EIO"},
                                     {"rename", "TOTAL.DAT", "EROFS"}};
    const int errors[] = {ENOSPC, EIO, EROFS};
    for (int k = 0; k < 3; ++k) {
        // The unsorted file is rewritten each round, so every fault starts from the same bytes.
        ASSERT_TRUE(testsupport::writeFile(path, unsorted));
        int error = 0;
        {
            // The scope ends the fault before the checks below read the folder.
            faultfs::Scope scope(faults[k]);
            EXPECT_FALSE(SortDataFile(path.toStdString(), &error)) << k;
        }
        EXPECT_EQ(error, errors[k]) << k;
        EXPECT_EQ(testsupport::readFile(path), unsorted) << k;
        // Hidden files are listed too, so a dot-named temporary would also be caught; only the
        // data file may remain.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1) << k;
    }
}
