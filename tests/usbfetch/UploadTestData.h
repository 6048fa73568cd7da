#pragma once
// Records and blocks of the upload protocol, built as bytes for the tests.

#include <cstdint>
#include <vector>

namespace uploadtest {

inline std::uint32_t pack(int year2000, int month, int day, int hour, int minute, int second)
{
    return (std::uint32_t(year2000) << 26) | (std::uint32_t(month) << 22) | (std::uint32_t(day) << 17)
        | (std::uint32_t(hour) << 12) | (std::uint32_t(minute) << 6) | std::uint32_t(second);
}

// 16 bytes, big-endian: stamp, then the six raw words in record order
// (temperature set, present, humidity set, present, temperature output,
// humidity output).
inline std::vector<unsigned char> record(std::uint32_t time, std::uint16_t tSet = 12550, std::uint16_t tPv = 12500,
                                         std::uint16_t hSet = 6000, std::uint16_t hPv = 5950,
                                         std::uint16_t tOut = 4210, std::uint16_t hOut = 1000)
{
    std::vector<unsigned char> r;
    r.push_back(time >> 24);
    r.push_back(time >> 16);
    r.push_back(time >> 8);
    r.push_back(time);
    for (std::uint16_t w : {tSet, tPv, hSet, hPv, tOut, hOut}) {
        r.push_back(w >> 8);
        r.push_back(w & 0xFF);
    }
    return r;
}

// A 57,600-byte block of the given records, zero (end mark) after them.
inline std::vector<unsigned char> block(const std::vector<std::vector<unsigned char>>& records)
{
    std::vector<unsigned char> b;
    b.reserve(57600);
    for (const auto& r : records)
        b.insert(b.end(), r.begin(), r.end());
    b.resize(57600, 0);
    return b;
}

// A full block of 3600 samples, one a second, counting from `first` seconds
// after 2026-03-01 00:00:00, in the order the list gives (step may be negative
// to write them backwards).
inline std::vector<unsigned char> fullBlock(long first, long step = 1)
{
    std::vector<std::vector<unsigned char>> records;
    for (long i = 0; i < 3600; ++i) {
        const long t = first + i * step;
        const int day = 1 + int(t / 86400);
        const int hour = int(t / 3600 % 24);
        const int minute = int(t / 60 % 60);
        const int second = int(t % 60);
        records.push_back(record(pack(26, 3, day, hour, minute, second)));
    }
    return block(records);
}

} // namespace uploadtest
