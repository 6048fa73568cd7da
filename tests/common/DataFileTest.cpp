/*
 * Checks DataFile's loading of tab-separated data lines, both against hand-written cases and
 * against readByRules, a reader that takes one line at a time. Each fixture test writes bytes to a
 * temporary file with write(), loads it, and compares line count, label bytes, the six float
 * series and the skipped-line count through expectRows or expectSame. Other tests use the load's
 * Control hooks to grow, cut or stop a file in the middle of a read. They also inject read
 * failures through faultfs and hand in paths that are no regular file. Throughout, a failed load
 * must keep the lines it held before.
 */
#include "DataFile.h"
#include "DataLine.h"
#include "FaultInjection.h"
#include "LeadingNumber.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <condition_variable>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An expected series value of none; expectRows tests it with isnan, because a NaN never compares
// equal, not even to itself.
const double None = std::nan("");

// One expected line: its label bytes and its six series values, with None where the line holds no
// value.
struct Row {
    const char* label;
    double v[6];
};

// The count is asserted first, so the loop never indexes rows past its end. Labels are compared as
// raw bytes, so blanks and bytes that are no text must survive the load as they were written.
void expectRows(const DataFile& file, const std::vector<Row>& rows, const char* name)
{
    ASSERT_EQ(file.count(), int(rows.size())) << name;
    for (int i = 0; i < file.count(); ++i) {
        EXPECT_EQ(file.labelBytes(i), QByteArray(rows[std::size_t(i)].label)) << name << " line " << i;
        for (int k = 0; k < DataFile::SeriesCount; ++k) {
            const double want = rows[std::size_t(i)].v[k];
            const float got = file.series(k)[std::size_t(i)];
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << name << " line " << i << " series " << k;
            else
                EXPECT_EQ(got, float(want)) << name << " line " << i << " series " << k; // values are 4-byte floats
        }
    }
}

// The fixture owns a temporary folder for the test's files.
class DataFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QByteArray& bytes)
    {
        // Every call uses the same file name, so rewriting replaces the file at one path; the
        // faultfs fault in the medium test is set on this name.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("QZ415_001.DAT"));
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
};

} // namespace

// Each case is written, loaded into a fresh DataFile, and checked for its rows and for how many
// lines were skipped.
TEST_F(DataFileTest, LineCases)
{
    // The two line shapes: zero-padded fields with CR LF, and fields led by a blank with LF; the
    // second expected label keeps its leading blank byte.
    const QByteArray qz = "00000012\t2026/12/16\t09:05:07\t025.40\t025.37\t050.00\t65.0\t64.8\t025.00";
    const QByteArray usb = "00000001\t 2026/12/16\t 12:30:00\t 25.40\t-3.50\t50.0\t65.0\t64.8\t25.0";
    const Row qzRow{"09:05:07", {25.4, 25.37, 50, 65, 64.8, 25}};
    const Row usbRow{" 12:30:00", {25.4, -3.5, 50, 65, 64.8, 25}};
    // A NUL inside field 4. sizeof minus 1 drops only the array's terminator, so the inner NUL
    // reaches the file, and its case expects the leading number 4 from that field.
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
    // A new DataFile for each case, so no earlier load carries into the counts.
    for (const auto& c : cases) {
        DataFile file;
        ASSERT_TRUE(file.load(write(c.bytes))) << c.name;
        expectRows(file, c.rows, c.name);
        EXPECT_EQ(file.skippedLines(), c.skipped) << c.name;
    }
}

// label() turns the label bytes into text: bytes that do not decode still give a non-null string,
// and index 5, past the two lines, gives an empty one.
TEST_F(DataFileTest, KoreanLabelDecodesAndBadBytesDoNotBreakIt)
{
    DataFile file;
    ASSERT_TRUE(file.load(write("1\t2\t\xbd\xc3\xb0\xa3\t1\t2\t3\t4\t5\t6\r\n1\t2\t\xff\t1\t2\t3\t4\t5\t6\r\n")));
    EXPECT_EQ(file.label(0), QStringLiteral("시간"));
    EXPECT_FALSE(file.label(1).isNull());
    EXPECT_TRUE(file.label(5).isEmpty());
}

// A round trip with the writer. fromRaw with 2 places turns 12540 into 025.40 and 7950 into
// -020.50, which load back as 25.4 and -20.5. Its placeholder fields for the zero humidity come
// back as none, and its field for 65535 comes back as 0.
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
    // Counts only the data lines, the lines that load must keep.
    int lines = 0;
    auto line = [&](int i) {
        // Field 3 is i + 0.5 and the label is i mod 100000 padded to eight digits, so each line
        // can be checked from its index alone.
        return QByteArray::number(i) + "\t2026/12/16\t" + QByteArray::number(i % 100000).rightJustified(8, '0') + "\t"
               + QByteArray::number(i) + ".5\t1\t2\t3\t4\t5\r\n";
    };
    // Stops just under 1 MiB, so the overlong line that follows begins before the block boundary.
    while (bytes.size() < (1 << 20) - 20)
        bytes += line(lines++);
    bytes += QByteArray(DataFile::MaxLineBytes + 10, 'x') + "\r\n"; // runs over the block end
    bytes += line(lines++);
    // This overlong line has all nine fields, so it is skipped for its length alone.
    bytes += "1\t2\t3\t" + QByteArray(DataFile::MaxLineBytes, '7') + "\t5\t6\t7\t8\t9\n";
    bytes += line(lines++);
    DataFile file;
    ASSERT_TRUE(file.load(write(bytes)));
    ASSERT_EQ(file.count(), lines);
    // Exactly the two overlong lines are skipped, and no data line on either side of them is lost.
    EXPECT_EQ(file.skippedLines(), 2);
    for (int i = 0; i < lines; ++i) {
        // i + 0.5 is exact as a float at these line counts (about twenty thousand), so equality is
        // a fair test.
        ASSERT_EQ(file.series(0)[std::size_t(i)], i + 0.5) << i;
        ASSERT_EQ(file.labelBytes(i), QByteArray::number(i % 100000).rightJustified(8, '0')) << i;
    }
}

// A missing path and a folder both fail. Neither touches the line loaded before, whose last value
// field, series 5, is 6.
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

// number() must agree with LeadingNumber on found, whole and value for each text, including bare
// exponents, lone signs, leading blanks and digits beyond a double's precision.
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
        // When no number is found, number() is expected to report a value of 0.0.
        EXPECT_EQ(n.value, want.found() ? want.toDouble() : 0.0) << t;
    }
    // Beyond a double is no number; below it is zero.
    const QByteArray big("1e400"), tiny("1e-400");
    EXPECT_FALSE(DataFile::number(big.constData(), big.constData() + big.size()).found);
    EXPECT_EQ(DataFile::value(tiny.constData(), tiny.constData() + tiny.size()), 0.0);
}

// The parallel reader against the rules read one line at a time, over files
// of every kind of line and line end, read by 1 to 16 threads.
namespace {

// The reference reader's result: label bytes and float values for each kept line, and the count of
// skipped lines.
struct Read {
    std::vector<QByteArray> labels;
    std::vector<std::array<float, DataFile::SeriesCount>> values;
    int skipped = 0;
};

// The rules, one line at a time: a line ends at LF, CR or CR LF; an empty
// line is none; a line longer than MaxLineBytes or with fewer than nine
// fields is skipped; the label is field 2 as it stands; the values are the
// leading numbers of fields 3 to 8 (DataFile::value) as floats.
Read readByRules(const QByteArray& bytes)
{
    Read read;
    qsizetype start = 0;
    // Letting i reach bytes.size() treats the end of the data as one more line end, so a last line
    // without one is still read.
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const QByteArray line = bytes.mid(start, i - start);
        // A CR LF leaves an empty line between the CR and the LF. The empty check below drops it,
        // which is how CR LF counts as one line end.
        start = i + 1;
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split('\t');
        // Length is measured without the line end. A line that is too long is skipped whatever its
        // field count, and a short line is skipped whatever its length.
        if (line.size() > DataFile::MaxLineBytes || fields.size() < DataFile::FieldCount) {
            ++read.skipped;
            continue;
        }
        read.labels.push_back(fields[DataFile::LabelField]);
        std::array<float, DataFile::SeriesCount> v{};
        for (int k = 0; k < DataFile::SeriesCount; ++k) {
            const QByteArray& f = fields[DataFile::FirstValueField + k];
            v[std::size_t(k)] = float(DataFile::value(f.constData(), f.constData() + f.size()));
        }
        read.values.push_back(v);
    }
    return read;
}

// Values are compared bit for bit with memcmp, so NaNs and the sign of zero must match too.
// extremes(k) must equal the lowest and highest finite values, or be NaN for both when a series
// has none.
void expectSame(const DataFile& file, const Read& want, const std::string& name)
{
    ASSERT_EQ(file.count(), int(want.labels.size())) << name;
    EXPECT_EQ(file.skippedLines(), want.skipped) << name;
    for (int k = 0; k < DataFile::SeriesCount; ++k) {
        double low = std::nan(""), high = low;
        for (int i = 0; i < file.count(); ++i) {
            const float w = want.values[std::size_t(i)][std::size_t(k)];
            // memcmp rather than ==, because NaN never equals NaN and -0 equals 0.
            ASSERT_EQ(std::memcmp(&file.series(k)[i], &w, sizeof w), 0)
                << name << " line " << i << " series " << k << ": " << file.series(k)[i] << " for " << w;
            if (std::isfinite(w)) {
                low = std::isnan(low) ? w : std::min<double>(low, w);
                high = std::isnan(high) ? w : std::max<double>(high, w);
            }
        }
        // The loop above leaves low and high as NaN when no value of the series is finite, and
        // file.extremes must give NaN for that case too.
        const auto [gotLow, gotHigh] = file.extremes(k);
        EXPECT_TRUE(gotLow == low || (std::isnan(gotLow) && std::isnan(low))) << name << " series " << k;
        EXPECT_TRUE(gotHigh == high || (std::isnan(gotHigh) && std::isnan(high))) << name << " series " << k;
    }
    for (int i = 0; i < file.count(); ++i)
        ASSERT_EQ(file.labelBytes(i), want.labels[std::size_t(i)]) << name << " line " << i;
}

// n lines of many kinds, each kind and line end in turn.
QByteArray mixedLines(int n, const std::vector<QByteArray>& ends)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        const QByteArray t = QByteArray::number(i % 24).rightJustified(2, '0') + ':'
                             + QByteArray::number(i % 60).rightJustified(2, '0') + ':'
                             + QByteArray::number(i * 7 % 60).rightJustified(2, '0');
        const QByteArray v = QByteArray::number(i % 2000 / 10.0 - 50, 'f', 2);
        // Eleven kinds of line, chosen by i % 11. With the five ends of the mixed file, whose
        // count shares no factor with 11, every kind meets every end.
        switch (i % 11) {
        case 0: // the uploader's blanks
            bytes += QByteArray::number(i) + "\t 2026/12/16\t " + t + "\t " + v + "\t-3.50\t50.0\t65.0\t64.8\t25.0";
            break;
        case 1: // placeholders
            bytes += QByteArray::number(i) + "\t2026/12/16\t" + t + "\t---.--\t" + v + "\t000.00\t**.*\t**.*\t***.**";
            break;
        case 2: // too few fields
            bytes += "1\t2\t3\t4";
            break;
        case 3: // a label that is no time
            bytes += QByteArray::number(i) + "\t2026/12/16\t\xbd\xc3\xb0\xa3" + QByteArray::number(i % 5) + "\t1\t"
                     + v + "\t3\t4\t5\t6";
            break;
        case 4: // exponents, long digits, no number
            // Ten fields. The six value fields are 1e2, v with many digits appended, .5, -, 7x and
            // an empty field; +.25 lands in the tenth, ignored field.
            bytes += QByteArray::number(i) + "\t2026/12/16\t" + t + "\t1e2\t" + v + "123456789012345678\t.5\t-\t7x\t"
                     + "\t+.25";
            break;
        case 5: // more fields than nine, an empty line after
            bytes += QByteArray::number(i) + "\t2026/12/16\t" + t + "\t" + v + "\t1\t2\t3\t4\t5\textra\tmore"
                     + ends[std::size_t(i) % ends.size()];
            break;
        case 6: // almost a time
            // Odd i puts two blanks before the time, even i ends it in x instead of its last
            // digit; the expected labels keep these bytes as written.
            bytes += QByteArray::number(i) + "\t2026/12/16\t" + (i % 2 ? "  " + t : t.left(7) + "x") + "\t1\t2\t3\t4\t5\t"
                     + v;
            break;
        default:
            bytes += QByteArray::number(i).rightJustified(8, '0') + "\t2026/12/16\t" + t + "\t" + v + "\t"
                     + QByteArray::number(25 + i % 7 / 10.0, 'f', 2) + "\t050.00\t65.0\t64.8\t025.00";
        }
        bytes += ends[std::size_t(i) % ends.size()];
    }
    return bytes;
}

QByteArray dataLine(int i)
{
    return QByteArray::number(i).rightJustified(8, '0') + "\t2026/12/16\t12:00:"
           + QByteArray::number(i % 60).rightJustified(2, '0') + "\t0" + QByteArray::number(10 + i % 80) + ".25\t025.37\t"
           + "050.00\t65.0\t64.8\t025.00";
}

QByteArray dataLines(int n, const char* end)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes += dataLine(i) + end;
    return bytes;
}

// Nine fields come first, so this line is skipped for its length alone and never for its field
// count.
QByteArray overlong(qsizetype bytes) { return "1\t2\t3\t4\t5\t6\t7\t8\t9\t" + QByteArray(bytes, '7'); }

} // namespace

TEST_F(DataFileTest, ThePartsReadEveryFileAsTheRulesLineByLine)
{
    // About 4 MB of whole lines, used on both sides of the odd lines below so that those lines
    // fall well inside the file.
    const QByteArray crlf = dataLines(60000, "\r\n"); // about 4 MB
    const QByteArray korean = "1\t2\t\xbd\xc3\xb0\xa3\t1\t2\t3\t4\t5\t6";
    // In the exact-length case, 1\t2\t3\t is 6 bytes and \t1\t2\t3\t4\t5\t6 is 12, so MaxLineBytes
    // - 18 fives make a line exactly MaxLineBytes long, and - 17 makes one a byte over.
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"empty", ""},
        {"one line", dataLine(1) + "\r\n"},
        {"one line without its line end", dataLine(1)},
        {"one text label", korean + "\r\n"},
        {"CR LF", crlf},
        {"LF", dataLines(60000, "\n")},
        {"CR", dataLines(60000, "\r")},
        {"short CR LF lines, so that parts often part a CR from its LF", [] {
             // 200000 lines of 19 bytes each, so block ends often fall between a CR and its LF.
             QByteArray b;
             for (int i = 0; i < 200000; ++i)
                 b += QByteArray::number(i % 10) + "\t2\t3\t4\t5\t6\t7\t8\t9\r\n";
             return b;
         }()},
        {"every kind of line, mixed line ends, no final line end",
         mixedLines(90000, {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n"}).chopped(2)},
        {"text labels in every part", mixedLines(40000, {"\r\n"}).replace("12:", "\xbd\xc3:")},
        {"a line longer than a block in the middle", crlf + overlong(3 << 20) + "\r\n" + crlf},
        {"a line just as long as a line may be, and one longer",
         crlf + "1\t2\t3\t" + QByteArray(DataFile::MaxLineBytes - 18, '5') + "\t1\t2\t3\t4\t5\t6\r\n"
             + "1\t2\t3\t" + QByteArray(DataFile::MaxLineBytes - 17, '5') + "\t1\t2\t3\t4\t5\t6\r\n" + crlf},
        {"ending in an overlong line", crlf + overlong(200 << 10)},
        {"ending in an overlong line with its line end", crlf + overlong(200 << 10) + "\r\n"},
        {"an overlong line a little before the end", crlf + overlong(100 << 10) + "\r\n" + dataLines(700, "\r\n")},
        {"a long line that may be read, near the end", crlf + "1\t2\t09:00:00\t" + QByteArray(60 << 10, '4')
                                                           + "\t1\t2\t3\t4\t5\r\n" + dataLines(900, "\r\n")},
        {"only an overlong line", overlong(3 << 20)},
        {"zero bytes and bytes that are no text", crlf + QByteArray("1\t2\t3\t4\0x\t5\t6\t7\t8\t9\r\n", 22)
                                                       + "1\t2\t\xff\xfe\x80\t1\t2\t3\t4\t5\t6\r\n" + crlf},
    };
    // The reference result is worked out once per file. Each thread count must give it exactly,
    // and error starts as Read so that reading None afterwards shows the load set it.
    for (const auto& f : files) {
        const QString path = write(f.bytes);
        const Read want = readByRules(f.bytes);
        for (const int threads : {1, 2, 3, 5, 8, 16}) {
            DataFile file;
            DataFile::Error error = DataFile::Error::Read;
            ASSERT_TRUE(file.load(path, &error, nullptr, threads)) << f.name;
            EXPECT_EQ(error, DataFile::Error::None);
            expectSame(file, want, std::string(f.name) + ", " + std::to_string(threads) + " threads");
        }
    }
}

// Lines appended while the file is read are not read; nor is a last line
// without its line end once the file has grown (it was being written).
TEST_F(DataFileTest, AFileThatGrowsWhileItIsReadIsReadAsItWasWhenTheReadBegan)
{
    const QByteArray whole = dataLines(70000, "\r\n");
    const struct {
        const char* name;
        QByteArray at;    // the file when the read begins
        QByteArray added; // appended while it is read
        QByteArray read;  // what is read
    } cases[] = {
        {"small, whole lines", dataLines(3, "\r\n"), dataLines(5, "\r\n"), dataLines(3, "\r\n")},
        {"large, whole lines", whole, dataLines(5, "\r\n"), whole},
        {"small, a line being written", dataLines(3, "\r\n") + dataLine(3).left(60),
         dataLine(3).mid(60) + "\r\n" + dataLines(2, "\r\n"), dataLines(3, "\r\n")},
        {"large, a line being written", whole + dataLine(3).left(60), dataLine(3).mid(60) + "\r\n", whole},
        {"large, a line end being written", whole + dataLine(3), "\r\n", whole},
    };
    for (const auto& c : cases) {
        const QString path = write(c.at);
        DataFile file;
        DataFile::Control control;
        // sized runs once the load has taken the file's size. Appending here makes the file grow
        // during the read, after the size the read goes by was taken.
        control.sized = [&] {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            ASSERT_EQ(f.write(c.added), c.added.size());
        };
        // Only the lines whole at the start are read: a partial last line at the start is left out
        // once the file has grown past it.
        ASSERT_TRUE(file.load(path, nullptr, &control, 4)) << c.name;
        expectSame(file, readByRules(c.read), c.name);
    }
    // Without growth, the last line is read with or without its line end.
    DataFile file;
    // The same bytes with no growth: the unterminated last line is read.
    ASSERT_TRUE(file.load(write(whole + dataLine(3)), nullptr, nullptr, 4));
    expectSame(file, readByRules(whole + dataLine(3)), "no growth");
}

TEST_F(DataFileTest, AReadStoppedFromAnotherThreadEndsAndChangesNothing)
{
    // Two lines are loaded first, so each stopped load can be checked to have kept them.
    DataFile file;
    ASSERT_TRUE(file.load(write(dataLines(2, "\r\n"))));
    const QString path = write(dataLines(70000, "\r\n"));
    for (const bool beforeLines : {true, false}) {
        DataFile::Control control;
        std::mutex m;
        std::condition_variable cv;
        bool sized = false;
        // sized wakes the stopper and then either stops the load itself, before any line is read,
        // or waits until the stopper has set stop. Either way the stop is set before the lines are
        // taken in, and the load fails with Stopped.
        control.sized = [&] {
            std::unique_lock<std::mutex> lock(m);
            sized = true;
            cv.notify_all();
            if (beforeLines)
                control.stop = true;
            else
                cv.wait(lock, [&] { return control.stop.load(); });
        };
        // Waits until sized has run, so the stop comes from another thread during the read.
        std::thread stopper([&] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return sized; });
            control.stop = true;
            cv.notify_all();
        });
        DataFile::Error error = DataFile::Error::None;
        EXPECT_FALSE(file.load(path, &error, &control, 4));
        stopper.join();
        EXPECT_EQ(error, DataFile::Error::Stopped);
        ASSERT_EQ(file.count(), 2);
        EXPECT_EQ(file.labelBytes(1), "12:00:01");
    }
}

// The value a load stores for a field is the field's leading number, as the
// export reads it (DataFile::value), as a float: placeholders and fields
// without a number have none.
TEST(DataFileNumber, AFieldsValueIsItsLeadingNumberAsAFloat)
{
    const char* fields[] = {"025.40", "-3.50", " 25.40", "  7", "+4", "050.00", "65.0", "0", "-0", "0.00", "**.*",
                            "***.**", "***.*", "---.--", "---.-", "", " ", "-", "+", ".", "-.", ".5", "-.5", "5.",
                            "1e3", "2.5E-2", "1e", "1e+", "1E-", "7x", "1.2.3", "12:30:00", "abc",
                            "123456789012345", "1234567890123456", "0.000000000000001", "9007199254740993",
                            "123456789012345678901234.5", "0.000000000000000000000001", "3.14159265358979323846",
                            "1e400", "-1e400", "1e-400", "1e39", "3.4028235e38", "1.17549435e-38", "1e-46",
                            "99999999999999999999", "16777217", "0.1", "0.7", "12345.675"};
    for (const char* f : fields) {
        const QByteArray bytes(f);
        const float got = DataFile::fieldValue(bytes.constData(), bytes.constData() + bytes.size());
        const float want = float(DataFile::value(bytes.constData(), bytes.constData() + bytes.size()));
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << f << ": " << got << " for " << want;
    }
}

// A file cut short in place while it is read (cp over it, truncate, a logger
// cutting back) never kills the reader: the load gives the lines of the file
// before the cut, or fails with Error::Read and keeps what it held.
TEST_F(DataFileTest, AFileCutShortWhileItIsReadGivesItsFirstLinesOrFails)
{
    const QByteArray bytes = dataLines(120000, "\r\n"); // about 8 MB
    const Read whole = readByRules(bytes);
    const QString path = write(bytes);
    // How many blocks a whole read takes in.
    std::atomic<int> blocks{0};
    {
        DataFile file;
        DataFile::Control control;
        control.block = [&] { ++blocks; };
        ASSERT_TRUE(file.load(path, nullptr, &control, 4));
    }
    // More than four blocks, so the cuts below can fall at the start, in the middle and at the end
    // of the read.
    ASSERT_GT(blocks.load(), 4);
    const qint64 size = bytes.size();
    for (const qint64 cut : {qint64(0), qint64(1 << 20), size / 2}) {
        // 0: when the file is sized; n: at the n-th block taken in.
        for (const int at : {0, 1, blocks / 4, blocks / 2, blocks * 3 / 4, blocks.load()}) {
            const std::string name = "cut to " + std::to_string(cut) + " at block " + std::to_string(at);
            DataFile file;
            // A two-line file is loaded first, so a failed load can be checked to keep it; then
            // the full bytes are written back at the same path.
            ASSERT_TRUE(file.load(write(dataLines(2, "\r\n")))) << name;
            write(bytes);
            DataFile::Control control;
            std::atomic<int> taken{0};
            const QByteArray native = QFile::encodeName(path);
            // truncate cuts the file in place, at the path the load has open.
            auto cutHere = [&] { ASSERT_EQ(::truncate(native.constData(), cut), 0); };
            control.sized = [&] {
                if (at == 0)
                    cutHere();
            };
            control.block = [&] {
                // taken is shared by the load's threads, and only one increment returns at, so the
                // cut happens once, at the at-th block.
                if (++taken == at)
                    cutHere();
            };
            DataFile::Error error = DataFile::Error::None;
            // Both outcomes are allowed. A success may hold fewer lines, but each must be the
            // matching line of the uncut file.
            if (file.load(path, &error, &control, 4)) {
                ASSERT_LE(file.count(), int(whole.labels.size())) << name;
                for (int i = 0; i < file.count(); ++i) {
                    ASSERT_EQ(file.labelBytes(i), whole.labels[std::size_t(i)]) << name << " line " << i;
                    ASSERT_EQ(file.series(0)[i], whole.values[std::size_t(i)][0]) << name << " line " << i;
                }
            } else {
                EXPECT_EQ(error, DataFile::Error::Read) << name;
                ASSERT_EQ(file.count(), 2) << name;
                EXPECT_EQ(file.labelBytes(1), "12:00:01") << name;
            }
        }
    }
}

// A medium that goes away under the reader (every read fails with EIO from
// some block on) fails the load as a file that cannot be read, whole or line
// by line, and the lines held before stay.
TEST_F(DataFileTest, AMediumThatGoesAwayDuringTheReadFailsItAndKeepsWhatWasHeld)
{
    // The checks below rely on faultfs being loaded, so the test stops here if it is not.
    ASSERT_TRUE(faultfs::loaded());
    const QByteArray bytes = dataLines(120000, "\r\n"); // about 8 MB, many blocks
    for (const qint64 readsBefore : {0, 1, 5, 40}) {
        const std::string name = std::to_string(readsBefore) + " reads before the failure";
        DataFile file;
        ASSERT_TRUE(file.load(write(dataLines(2, "\r\n")))) << name;
        const QString path = write(bytes);
        // pread calls on this file fail with EIO; skip lets the first readsBefore calls succeed.
        faultfs::Fault gone("pread", "QZ415_001.DAT", "EIO");
        gone.skip = readsBefore;
        {
            faultfs::Scope scope(gone);
            DataFile::Error error = DataFile::Error::None;
            EXPECT_FALSE(file.load(path, &error, nullptr, 4)) << name;
            EXPECT_EQ(error, DataFile::Error::Read) << name;
        }
        ASSERT_EQ(file.count(), 2) << name;
        EXPECT_EQ(file.labelBytes(1), "12:00:01") << name;
        if (readsBefore >= 8)
            continue; // the line reader takes this file in 8 reads of 1 MiB
        // The same fault, now for readLines with a callback that does nothing; it must fail with
        // Read as well.
        faultfs::Scope scope(gone);
        int overlong = 0;
        DataFile::Error error = DataFile::Error::None;
        EXPECT_FALSE(DataFile::readLines(path, [](const char*, const char*) {}, &overlong, &error)) << name;
        EXPECT_EQ(error, DataFile::Error::Read) << name;
    }
}

// A path that is no regular file (a FIFO, a device, a folder) is refused at
// once, before anything can wait: a FIFO without a writer would hold an open
// for ever, a device may never end.
TEST_F(DataFileTest, APathThatIsNoRegularFileIsRefusedAtOnce)
{
    const QString fifo = QDir(dir.path()).filePath(QStringLiteral("FIFO.DAT"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString paths[] = {fifo, QStringLiteral("/dev/zero"), dir.path()};
    for (const QString& path : paths) {
        for (const bool lines : {false, true}) {
            const std::string name = path.toStdString() + (lines ? ", line by line" : ", whole");
            struct Outcome {
                std::atomic<bool> done{false};
                bool ok = true;
                DataFile::Error error = DataFile::Error::None;
                DataFile file;
            };
            // The state is shared with the reader thread, so a thread that is detached and never
            // ends still writes to live memory.
            auto outcome = std::make_shared<Outcome>();
            ASSERT_TRUE(outcome->file.load(write(dataLines(2, "\r\n"))));
            std::thread reader([outcome, path, lines] {
                if (lines) {
                    int overlong = 0;
                    outcome->ok = DataFile::readLines(path, [](const char*, const char*) {}, &overlong, &outcome->error);
                } else {
                    outcome->ok = outcome->file.load(path, &outcome->error);
                }
                outcome->done = true;
            });
            // Five seconds for the reader; a refused path ends long before that.
            const bool ended = testsupport::waitFor([&] { return outcome->done.load(); }, 5000);
            if (!ended && path == fifo) {
                // Let a read held in the open go: a writer comes and goes.
                const int w = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (w >= 0)
                    ::close(w);
            }
            // Joined when it has ended; otherwise detached, so that a reader still held in an open
            // cannot hang the test run.
            if (ended || testsupport::waitFor([&] { return outcome->done.load(); }, 2000))
                reader.join();
            else
                reader.detach(); // it never ends
            // The read must end within the first wait, not after a writer came, and must fail with
            // Open, leaving the two lines loaded before.
            ASSERT_TRUE(ended) << name << ": the read waited";
            EXPECT_FALSE(outcome->ok) << name;
            EXPECT_EQ(outcome->error, DataFile::Error::Open) << name;
            EXPECT_EQ(outcome->file.count(), 2) << name;
        }
    }
}
