#pragma once
// The controller's upload protocol and Logfetch's data line, without any
// device or window: the 32-byte command, the 57,600-byte block of 16-byte
// records, the packed time stamp, the line written per record and the name
// of the day's output file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace UploadFormat {

// "Up Data." followed by 24 dots; no terminator, no length field.
constexpr std::size_t UploadCommandSize = 32;
const std::array<unsigned char, UploadCommandSize>& UploadCommand();

constexpr std::size_t UploadRecordSize = 16;
constexpr std::size_t UploadBlockRecords = 3600;
constexpr std::size_t UploadBlockSize = UploadRecordSize * UploadBlockRecords; // 57,600
// One block as read in one transfer: records at offsets 0, 16, ..., 57,584.
using UploadBlock = std::array<unsigned char, UploadBlockSize>;

// Bit fields of the 32-bit stamp: year - 2000 (6 bits), month (4), day (5),
// hour (5), minute (6), second (6), highest bits first. 0 = no sample.
struct PackedTime {
    int year2000 = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    static PackedTime decode(std::uint32_t packed);
};

// One record, numbers as sent (big-endian words).
struct UploadRecord {
    std::uint32_t time = 0;
    std::uint16_t tempSet = 0;
    std::uint16_t tempPresent = 0;
    std::uint16_t humSet = 0;
    std::uint16_t humPresent = 0;
    std::uint16_t tempOutput = 0;
    std::uint16_t humOutput = 0;

    static UploadRecord parse(const unsigned char* bytes); // 16 bytes
};

// Value texts of the line: temperatures (raw x 0.01 - 100, single precision)
// valid from -100 to 200 with two decimals, else "***.**"; outputs and
// humidities (raw x 0.01) valid from 0 to 100 with one decimal, else "***.*".
std::string TemperatureText(std::uint16_t raw);
std::string PercentText(std::uint16_t raw);

// The uploader's data line of one record, LF-terminated; serial is the line's
// number in this upload (RecordCount + 1).
std::string UploaderLine(const UploadRecord& record, long serial);

// "<base without extension>_YYYYMMDD_TOTAL.<extension>" for the given local
// date; the base is split at its last "." (none: the extension is empty and
// the name ends with a dot).
std::string MakeTotalFileName(const std::string& base, const std::tm& date);

} // namespace UploadFormat
