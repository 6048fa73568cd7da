#include "DataFile.h"
#include "DataLine.h"
#include "LeadingNumber.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace {

const double None = std::nan("");

struct Row {
    const char* label;
    double v[6];
};

void expectRows(const DataFile& file, const std::vector<Row>& rows, const char* name)
{
    ASSERT_EQ(file.count(), int(rows.size())) << name;
    for (int i = 0; i < file.count(); ++i) {
        EXPECT_EQ(file.labelBytes(i), QByteArray(rows[std::size_t(i)].label)) << name << " line " << i;
        for (int k = 0; k < DataFile::SeriesCount; ++k) {
            const double want = rows[std::size_t(i)].v[k];
            const double got = file.series(k)[std::size_t(i)];
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << name << " line " << i << " series " << k;
            else
                EXPECT_DOUBLE_EQ(got, want) << name << " line " << i << " series " << k;
        }
    }
}

class DataFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QByteArray& bytes)
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("QZ415_001.DAT"));
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
};

} // namespace

TEST_F(DataFileTest, LineCases)
{
    const QByteArray qz = "00000012\t2026/12/16\t09:05:07\t025.40\t025.37\t050.00\t65.0\t64.8\t025.00";
    const QByteArray usb = "00000001\t 2026/12/16\t 12:30:00\t 25.40\t-3.50\t50.0\t65.0\t64.8\t25.0";
    const Row qzRow{"09:05:07", {25.4, 25.37, 50, 65, 64.8, 25}};
    const Row usbRow{" 12:30:00", {25.4, -3.5, 50, 65, 64.8, 25}};
    static const char withZero[] = "1\t2\t3\t4\0x\t5\t6\t7\t8\t9\r\n";
    struct {
        const char* name;
        QByteArray bytes;
        std::vector<Row> rows;
        int skipped;
    } cases[] = {
        {"QZ415 line, CR LF", qz + "\r\n", {qzRow}, 0},
        {"Logfetch line, LF, leading blanks", usb + "\n", {usbRow}, 0},
        {"CR alone", qz + "\r" + usb + "\r", {qzRow, usbRow}, 0},
        {"mixed ends, no end on the last line", qz + "\n" + usb + "\r\n" + qz, {qzRow, usbRow, qzRow}, 0},
        {"placeholders have no value",
         "00000006\t2026/12/16\t09:05:07\t---.--\t025.00\t000.00\t**.*\t**.*\t***.**\r\n",
         {{"09:05:07", {None, 25, 0, None, None, None}}}, 0},
        {"Logfetch placeholders", "00000002\t 2026/12/16\t 12:30:01\t ***.**\t***.**\t***.*\t***.*\t***.*\t***.*\n",
         {{" 12:30:01", {None, None, None, None, None, None}}}, 0},
        {"short lines are skipped, the rest is read", qz + "\r\n1\t2\t3\r\n" + usb + "\r\n", {qzRow, usbRow}, 1},
        {"eight fields are too few", "1\t2\t3\t4\t5\t6\t7\t8\r\n" + qz + "\r\n", {qzRow}, 1},
        {"fields after the ninth are ignored", qz + "\textra\tmore\r\n", {qzRow}, 0},
        {"empty lines are no lines", "\r\n\r\n" + qz + "\r\n\n\r", {qzRow}, 0},
        {"empty file", "", {}, 0},
        {"an empty field has no value", "1\t2\t09:00:00\t\t1\t2\t3\t4\t\r\n", {{"09:00:00", {None, 1, 2, 3, 4, None}}}, 0},
        {"Korean label in CP949 kept as bytes", "1\t2\t\xbd\xc3\xb0\xa3\t1\t2\t3\t4\t5\t6\r\n",
         {{"\xbd\xc3\xb0\xa3", {1, 2, 3, 4, 5, 6}}}, 0},
        {"bytes that are not CP949", "1\t2\t\xff\xfe\x80\t1\t2\t3\t4\t5\t6\r\n", {{"\xff\xfe\x80", {1, 2, 3, 4, 5, 6}}}, 0},
        {"zero bytes inside a line", QByteArray(withZero, sizeof withZero - 1),
         {{"3", {4, 5, 6, 7, 8, 9}}}, 0},
    };
    for (const auto& c : cases) {
        DataFile file;
        ASSERT_TRUE(file.load(write(c.bytes))) << c.name;
        expectRows(file, c.rows, c.name);
        EXPECT_EQ(file.skippedLines(), c.skipped) << c.name;
    }
}

TEST_F(DataFileTest, KoreanLabelDecodesAndBadBytesDoNotBreakIt)
{
    DataFile file;
    ASSERT_TRUE(file.load(write("1\t2\t\xbd\xc3\xb0\xa3\t1\t2\t3\t4\t5\t6\r\n1\t2\t\xff\t1\t2\t3\t4\t5\t6\r\n")));
    EXPECT_EQ(file.label(0), QStringLiteral("시간"));
    EXPECT_FALSE(file.label(1).isNull());
    EXPECT_TRUE(file.label(5).isEmpty());
}

TEST_F(DataFileTest, ReadsWhatTheLoggerWrites)
{
    const QDateTime at(QDate(2026, 12, 16), QTime(9, 5, 7));
    QByteArray bytes;
    bytes += DataLine::fromRaw(1, at, {"12540", "12537", "5000", "650", "648", "2500"}, 2);
    bytes += DataLine::fromRaw(2, at.addSecs(60), {"7950", "65535", "0", "0", "0", "0"}, 2);
    DataFile file;
    ASSERT_TRUE(file.load(write(bytes)));
    expectRows(file,
               {{"09:05:07", {25.4, 25.37, 50, 65, 64.8, 25}}, {"09:06:07", {-20.5, 0, 0, None, None, None}}},
               "logger");
}

TEST_F(DataFileTest, LinesAcrossBlocksAndOverlongLines)
{
    // Lines that cross the reader's 1 MiB blocks, and lines longer than a
    // line may be, alone and across blocks.
    QByteArray bytes;
    int lines = 0;
    auto line = [&](int i) {
        return QByteArray::number(i) + "\t2026/12/16\t" + QByteArray::number(i % 100000).rightJustified(8, '0') + "\t"
               + QByteArray::number(i) + ".5\t1\t2\t3\t4\t5\r\n";
    };
    while (bytes.size() < (1 << 20) - 20)
        bytes += line(lines++);
    bytes += QByteArray(DataFile::MaxLineBytes + 10, 'x') + "\r\n"; // runs over the block end
    bytes += line(lines++);
    bytes += "1\t2\t3\t" + QByteArray(DataFile::MaxLineBytes, '7') + "\t5\t6\t7\t8\t9\n";
    bytes += line(lines++);
    DataFile file;
    ASSERT_TRUE(file.load(write(bytes)));
    ASSERT_EQ(file.count(), lines);
    EXPECT_EQ(file.skippedLines(), 2);
    for (int i = 0; i < lines; ++i) {
        ASSERT_EQ(file.series(0)[std::size_t(i)], i + 0.5) << i;
        ASSERT_EQ(file.labelBytes(i), QByteArray::number(i % 100000).rightJustified(8, '0')) << i;
    }
}

TEST_F(DataFileTest, FailedLoadKeepsWhatWasRead)
{
    DataFile file;
    ASSERT_TRUE(file.load(write("1\t2\t09:00:00\t1\t2\t3\t4\t5\t6\r\n")));
    DataFile::Error error = DataFile::Error::None;
    EXPECT_FALSE(file.load(QDir(dir.path()).filePath(QStringLiteral("missing.DAT")), &error));
    EXPECT_EQ(error, DataFile::Error::Open);
    EXPECT_FALSE(file.load(dir.path(), &error)); // a folder is no file
    ASSERT_EQ(file.count(), 1);
    EXPECT_EQ(file.series(5)[0], 6);
}

TEST(DataFileNumber, ReadsLikeTheLeadingNumber)
{
    const char* texts[] = {"12",   "-3.5", "+4",  " 25.40", "\t7  ", "1e3",  "2.5E-2", "1e",   "1e+",     "5.",
                           ".5",   "-.5",  "abc", "",       "-",     "+.",   "1.2.3",  "0.1",  "025.00",  "7x",
                           "0.000000000000000000000001",    "123456789012345678901234.5",   "-0", "9007199254740993",
                           "3.14159265358979323846264338327950288"};
    for (const char* t : texts) {
        const QByteArray bytes(t);
        const DataFile::Number n = DataFile::number(bytes.constData(), bytes.constData() + bytes.size());
        const LeadingNumber want{QString::fromLatin1(bytes)};
        EXPECT_EQ(n.found, want.found()) << t;
        EXPECT_EQ(n.whole, want.whole()) << t;
        EXPECT_EQ(n.value, want.found() ? want.toDouble() : 0.0) << t;
    }
    // Beyond a double is no number; below it is zero.
    const QByteArray big("1e400"), tiny("1e-400");
    EXPECT_FALSE(DataFile::number(big.constData(), big.constData() + big.size()).found);
    EXPECT_EQ(DataFile::value(tiny.constData(), tiny.constData() + tiny.size()), 0.0);
}
