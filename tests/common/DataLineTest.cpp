/*
 * Checks that DataLine builds one tab-separated CR LF line from a count, a time, six raw current
 * values and a number of decimal places. It also checks that DataLine forms numbered file names,
 * appends lines to a file and splits a line into its nine fields.
 */
#include "DataLine.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DataLine, LinesFromRawCurrentValues)
{
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 5, 7));
    // Each case gives the exact expected line. With 2 places, 12540 gives 025.40 and 7950 gives
    // -020.50. Zero or empty humidity cells give **.* placeholders, and a count of nine digits is
    // written in full.
    struct {
        const char* name;
        qint64 count;
        QStringList raw; // rows 1..6 of the current-value grid
        int dp;
        const char* line;
    } cases[] = {
        {"plain values", 12, {"12540", "12537", "5000", "650", "648", "2500"}, 2,
         "00000012\t2026/12/16\t09:05:07\t025.40\t025.37\t050.00\t65.0\t64.8\t025.00\r\n"},
        {"one decimal place rounds the temperatures", 1, {"12537", "12537", "0", "500", "500", "0"}, 1,
         "00000001\t2026/12/16\t09:05:07\t025.40\t025.40\t000.00\t50.0\t50.0\t000.00\r\n"},
        {"negative set value", 3, {"7950", "7950", "0", "0", "0", "0"}, 2,
         "00000003\t2026/12/16\t09:05:07\t-020.50\t-020.50\t000.00\t**.*\t**.*\t***.**\r\n"},
        {"temperature sensor break", 4, {"12500", "65535", "10000", "500", "400", "100"}, 2,
         "00000004\t2026/12/16\t09:05:07\t025.00\t000.00\t100.00\t50.0\t40.0\t001.00\r\n"},
        {"humidity sensor break", 5, {"12500", "12500", "0", "500", "9991", "0"}, 0,
         "00000005\t2026/12/16\t09:05:07\t025.00\t025.00\t000.00\t50.0\t00.0\t000.00\r\n"},
        {"humidity 100 percent", 123456789, {"10000", "10000", "0", "1000", "1000", "10000"}, 2,
         "123456789\t2026/12/16\t09:05:07\t000.00\t000.00\t000.00\t100.0\t100.0\t100.00\r\n"},
        {"humidity off", 6, {"12500", "12500", "0", "0", "700", "300"}, 2,
         "00000006\t2026/12/16\t09:05:07\t025.00\t025.00\t000.00\t**.*\t**.*\t***.**\r\n"},
        {"empty cells", 7, {"", "", "", "", "", ""}, 2,
         "00000007\t2026/12/16\t09:05:07\t-100.00\t-100.00\t000.00\t**.*\t**.*\t***.**\r\n"},
    };
    // The whole line, line end included, must match byte for byte.
    for (const auto& c : cases)
        EXPECT_EQ(DataLine::fromRaw(c.count, at, c.raw, c.dp), QByteArray(c.line)) << c.name;
}

// Two appends leave the line twice, in order. split needs nine fields and fails on three, and
// append fails when the folder is missing.
TEST(DataLine, AppendsAndSplits)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(DataLine::fileName(QStringLiteral("QZ415"), 7));
    EXPECT_TRUE(path.endsWith(QStringLiteral("QZ415_007.DAT")));
    const QByteArray line = DataLine::fromRaw(1, QDateTime::currentDateTime(), {"12540", "12537", "0", "0", "0", "0"}, 2);
    ASSERT_TRUE(DataLine::append(path, line));
    ASSERT_TRUE(DataLine::append(path, line));
    EXPECT_EQ(testsupport::readFile(path), line + line);
    QStringList fields;
    ASSERT_TRUE(DataLine::split(line, &fields));
    EXPECT_EQ(fields.size(), 9);
    EXPECT_EQ(fields.at(3), QStringLiteral("025.40"));
    EXPECT_FALSE(DataLine::split("1\t2\t3", &fields));
    // The folder is never created by the logger.
    EXPECT_FALSE(DataLine::append(QDir(dir.path()).filePath(QStringLiteral("gone/QZ415_007.DAT")), line));
}
