/*
 * Turns the controller's raw upload bytes into the text of the output file. It covers the fixed
 * command array, the bit-field stamp, the big-endian record fields, the two value formats, the
 * serial-numbered line and the day's file name. The functions keep no state beyond the command,
 * which is built once.
 */
#include "UploadFormat.h"

#include <charconv>
#include <cstdio>

namespace UploadFormat {

const std::array<unsigned char, UploadCommandSize>& UploadCommand()
{
    // The array is built on the first call and then reused. The loop stops one short of sizeof
    // head (9), so the eight head characters are copied without the literal's terminator, and
    // bytes 8 to 31 keep the fill dots.
    static const std::array<unsigned char, UploadCommandSize> command = [] {
        std::array<unsigned char, UploadCommandSize> c{};
        c.fill('.');
        const char head[] = "Up Data.";
        for (std::size_t i = 0; i + 1 < sizeof head; ++i)
            c[i] = static_cast<unsigned char>(head[i]);
        return c;
    }();
    return command;
}

PackedTime PackedTime::decode(std::uint32_t packed)
{
    PackedTime t;
    // The bit positions are: second 0–5, minute 6–11, hour 12–16, day 17–21, month 22–25, year
    // 26–31. Each shift drops the lower fields, and each mask keeps only that field's width.
    t.year2000 = static_cast<int>((packed >> 26) & 0x3F);
    t.month = static_cast<int>((packed >> 22) & 0x0F);
    t.day = static_cast<int>((packed >> 17) & 0x1F);
    t.hour = static_cast<int>((packed >> 12) & 0x1F);
    t.minute = static_cast<int>((packed >> 6) & 0x3F);
    t.second = static_cast<int>(packed & 0x3F);
    return t;
}

static std::uint16_t word(const unsigned char* p)
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

UploadRecord UploadRecord::parse(const unsigned char* b)
{
    UploadRecord r;
    r.time = (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    r.tempSet = word(b + 4);
    r.tempPresent = word(b + 6);
    r.humSet = word(b + 8);
    r.humPresent = word(b + 10);
    r.tempOutput = word(b + 12);
    r.humOutput = word(b + 14);
    return r;
}

// printf's "%.Nf" without the process locale (the file always has a point).
static std::string fixed(float v, int decimals)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, decimals);
    return std::string(buf, res.ptr);
}

std::string TemperatureText(std::uint16_t raw)
{
    // For example, raw 12550 gives 125.5, which less 100 is "25.50". Raw 65535 gives 555.35, which
    // is above 200, so the stars are returned.
    float v = static_cast<float>(raw) * 0.01f;
    v -= 100.0f;
    if (v < -100.0f || v > 200.0f)
        return "***.**";
    return fixed(v, 2);
}

std::string PercentText(std::uint16_t raw)
{
    // For example, raw 5000 gives "50.0". Raw 10001 gives 100.01, which is over 100, so "***.*" is
    // returned.
    const float v = static_cast<float>(raw) * 0.01f;
    if (v < 0.0f || v > 100.0f)
        return "***.*";
    return fixed(v, 1);
}

std::string UploaderLine(const UploadRecord& r, long serial)
{
    const PackedTime t = PackedTime::decode(r.time);
    char head[160];
    std::snprintf(head, sizeof head, "%08ld\t 20%02d/%02d/%02d\t %02d:%02d:%02d\t ", serial, t.year2000, t.month,
                  t.day, t.hour, t.minute, t.second);
    std::string line(head);
    // The line's order differs from the record's: the temperature output comes third, before the
    // humidity set value.
    const std::string values[] = {TemperatureText(r.tempSet), TemperatureText(r.tempPresent),
                                  PercentText(r.tempOutput),   PercentText(r.humSet),
                                  PercentText(r.humPresent),   PercentText(r.humOutput)};
    for (const std::string& v : values)
        line += v + '\t';
    // Every value was followed by a tab, and the last tab becomes the line end.
    line.back() = '\n';
    return line;
}

std::string MakeTotalFileName(const std::string& base, const std::tm& date)
{
    const std::size_t dot = base.rfind('.');
    const std::string first = dot == std::string::npos ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : base.substr(dot + 1);
    char stamp[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two offsets. The stamp ends with the
    // dot that goes before the extension.
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_TOTAL.", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    return first + stamp + ext;
}

} // namespace UploadFormat
