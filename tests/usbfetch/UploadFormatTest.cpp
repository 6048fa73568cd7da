/*
 * Checks the upload format's pure pieces against fixed bytes and strings: the upload command and
 * block size, the bit layout of the packed time stamp, the text line that one 16-byte record
 * becomes, and the name of the total file. Records are built with uploadtest::pack and record, so
 * each expected line can be traced back to its raw words; no device or file takes part.
 */
#include "UploadFormat.h"
#include "UploadTestData.h"

#include <gtest/gtest.h>

#include <string>

using namespace UploadFormat;
using uploadtest::pack;
using uploadtest::record;

TEST(UploadFormat, CommandIsUpDataAndDotsWithoutTerminator)
{
    // The command is compared as 32 characters, "Up Data." and 24 more dots, with no line end.
    // 57600 bytes is the block that fullBlock fills with 3600 records of 16 bytes.
    const auto& c = UploadCommand();
    EXPECT_EQ(std::string(c.begin(), c.end()), "Up Data." + std::string(24, '.'));
    EXPECT_EQ(UploadBlockSize, 57600u);
}

TEST(UploadFormat, PackedTimeBitFields)
{
    // Each single-field mask sets just that field's bits, matching pack's shifts: year bits 26 to
    // 31, month 22 to 25, day 17 to 21, hour 12 to 16, minute 6 to 11, second 0 to 5. All ones
    // therefore decode to each field's maximum.
    struct {
        std::uint32_t packed;
        int y, mo, d, h, mi, s;
    } cases[] = {
        {0x00000000u, 0, 0, 0, 0, 0, 0},
        {0xFFFFFFFFu, 63, 15, 31, 31, 63, 63},
        {0xFC000000u, 63, 0, 0, 0, 0, 0},
        {0x03C00000u, 0, 15, 0, 0, 0, 0},
        {0x003E0000u, 0, 0, 31, 0, 0, 0},
        {0x0001F000u, 0, 0, 0, 31, 0, 0},
        {0x00000FC0u, 0, 0, 0, 0, 63, 0},
        {0x0000003Fu, 0, 0, 0, 0, 0, 63},
        {pack(26, 12, 16, 14, 5, 9), 26, 12, 16, 14, 5, 9},
    };
    for (const auto& c : cases) {
        const PackedTime t = PackedTime::decode(c.packed);
        EXPECT_EQ(t.year2000, c.y) << std::hex << c.packed;
        EXPECT_EQ(t.month, c.mo) << std::hex << c.packed;
        EXPECT_EQ(t.day, c.d) << std::hex << c.packed;
        EXPECT_EQ(t.hour, c.h) << std::hex << c.packed;
        EXPECT_EQ(t.minute, c.mi) << std::hex << c.packed;
        EXPECT_EQ(t.second, c.s) << std::hex << c.packed;
    }
}

TEST(UploadFormat, RecordBytesToLines)
{
    // Temperatures are hundredths offset by 100: 12550 gives 25.50, 0 gives -100.00 and 30000
    // gives 200.00, while 30001 prints as ***.**. Percentages are hundredths printed with one
    // decimal: 6000 gives 60.0 and 10001 gives ***.*. The temperature output (4210, 42.1) comes
    // after the present temperature and before the humidity set value. The serial is padded to 8
    // digits, and date and time each follow a tab and a space.
    struct {
        const char* name;
        std::vector<unsigned char> bytes;
        long serial;
        const char* line;
    } cases[] = {
        {"typical", record(pack(26, 12, 16, 14, 5, 9), 12550, 12500, 6000, 5950, 4210, 1000), 1,
         "00000001\t 2026/12/16\t 14:05:09\t 25.50\t25.00\t42.1\t60.0\t59.5\t10.0\n"},
        {"temperature limits", record(pack(0, 1, 1, 0, 0, 0), 0, 30000, 0, 0, 0, 0), 3601,
         "00003601\t 2000/01/01\t 00:00:00\t -100.00\t200.00\t0.0\t0.0\t0.0\t0.0\n"},
        {"temperature above 200", record(pack(1, 2, 3, 4, 5, 6), 30001, 65535, 0, 0, 0, 0), 2,
         "00000002\t 2001/02/03\t 04:05:06\t ***.**\t***.**\t0.0\t0.0\t0.0\t0.0\n"},
        {"percent limits", record(pack(1, 1, 1, 1, 1, 1), 10000, 10000, 10000, 10000, 10000, 10000), 1,
         "00000001\t 2001/01/01\t 01:01:01\t 0.00\t0.00\t100.0\t100.0\t100.0\t100.0\n"},
        {"percent above 100", record(pack(1, 1, 1, 1, 1, 1), 10000, 10000, 10001, 10001, 10001, 65535), 1,
         "00000001\t 2001/01/01\t 01:01:01\t 0.00\t0.00\t***.*\t***.*\t***.*\t***.*\n"},
        // Humidity set value 0 still writes the humidity fields as numbers.
        {"humidity set 0", record(pack(26, 6, 30, 23, 59, 59), 12550, 12550, 0, 4512, 0, 1), 99999999,
         "99999999\t 2026/06/30\t 23:59:59\t 25.50\t25.50\t0.0\t0.0\t45.1\t0.0\n"},
        // The stamp's fields are printed as they come, unchecked: year 2063.
        {"year 2000 + 63, fields unchecked", record(0xFFFFFFFFu, 10000, 10000, 0, 0, 0, 0), 7,
         "00000007\t 2063/15/31\t 31:63:63\t 0.00\t0.00\t0.0\t0.0\t0.0\t0.0\n"},
    };
    // Each case parses its 16 bytes and formats them with its own serial, so a failure names the
    // case.
    for (const auto& c : cases)
        EXPECT_EQ(UploaderLine(UploadRecord::parse(c.bytes.data()), c.serial), c.line) << c.name;
}

TEST(UploadFormat, TotalFileName)
{
    // tm_year counts from 1900 and tm_mon from 0, so this date prints as 20260105.
    std::tm date{};
    date.tm_year = 2026 - 1900;
    date.tm_mon = 0;
    date.tm_mday = 5;
    struct {
        const char* base;
        const char* name;
    } cases[] = {
        {"/home/u/QZ415_DATA/QZ415.DAT", "/home/u/QZ415_DATA/QZ415_20260105_TOTAL.DAT"},
        {"QZ415", "QZ415_20260105_TOTAL."},
        {"a.b.c", "a.b_20260105_TOTAL.c"},
        {"trail.", "trail_20260105_TOTAL."},
    };
    // "_20260105_TOTAL" goes before the last dot, so "a.b.c" keeps only "c" as its extension. A
    // name without a dot gets the suffix and then a bare trailing dot, and "trail." keeps its
    // empty extension.
    for (const auto& c : cases)
        EXPECT_EQ(MakeTotalFileName(c.base, date), c.name) << c.base;
}
