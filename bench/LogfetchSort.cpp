// logfetch-sort FILE: sorts FILE in place with Logfetch's sort and prints
// "lines=N ms=T peak_rss_mb=M".
// logfetch-sort --make N FILE: writes N uploader lines, one a second from
// 2026-03-01 00:00:00, in random order (a fixed seed), as Logfetch writes them.

#include "DataFileSort.h"
#include "UploadFormat.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Packs a seconds offset from 2026-03-01 00:00:00 into 32 bits: 26 for the year from bit 26, then
// the month from bit 22, the day from bit 17, the hour from bit 12, the minute from bit 6 and the
// second in the low six bits. For example, t = 90061 gives day 2, hour 25 % 24 = 1, minute 1501 %
// 60 = 1 and second 1, so March 2 at 01:01:01.
std::uint32_t packAt(long t)
{
    // Days past the 28th roll into the next months of 2026.
    int month = 3, day = 1 + int(t / 86400);
    // Every month counts as 28 days here, so day 29 becomes day 1 of month 4.
    while (day > 28) {
        day -= 28;
        ++month;
    }
    return (26u << 26) | (std::uint32_t(month) << 22) | (std::uint32_t(day) << 17)
        | (std::uint32_t(t / 3600 % 24) << 12) | (std::uint32_t(t / 60 % 60) << 6) | std::uint32_t(t % 60);
}

int make(long count, const char* path)
{
    std::vector<long> times(count);
    for (long i = 0; i < count; ++i)
        times[i] = i;
    // The fixed seed gives the same order for the same N on every run.
    std::mt19937_64 rng(415);
    std::shuffle(times.begin(), times.end(), rng);
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return 1;
    // Bytes 0 to 3 hold the packed time and bytes 4 to 15 hold six 16-bit words. Any later bytes
    // stay zero.
    unsigned char bytes[UploadFormat::UploadRecordSize] = {};
    for (long i = 0; i < count; ++i) {
        const std::uint32_t packed = packAt(times[i]);
        // Big-endian order: the most significant byte is written first.
        bytes[0] = packed >> 24;
        bytes[1] = packed >> 16;
        bytes[2] = packed >> 8;
        bytes[3] = packed;
        // The values follow the write position i, not the timestamp, so the shuffle also mixes the
        // values.
        const std::uint16_t words[] = {std::uint16_t(12000 + i % 5000), std::uint16_t(12000 + i % 4000),
                                       std::uint16_t(6000), std::uint16_t(5000 + i % 1000),
                                       std::uint16_t(i % 10000), std::uint16_t(i % 9000)};
        for (int w = 0; w < 6; ++w) {
            bytes[4 + 2 * w] = words[w] >> 8;
            bytes[5 + 2 * w] = words[w] & 0xFF;
        }
        // The second argument is i + 1, the record's position in the file, so those numbers run in
        // write order and not in time order.
        const std::string line = UploadFormat::UploaderLine(UploadFormat::UploadRecord::parse(bytes), i + 1);
        std::fwrite(line.data(), 1, line.size(), f);
    }
    // Exit code 0 only when the file closes without error.
    return std::fclose(f) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // If N is not a number, atol gives 0 and an empty file is written.
    if (argc == 4 && std::strcmp(argv[1], "--make") == 0)
        return make(std::atol(argv[2]), argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: logfetch-sort FILE | logfetch-sort --make N FILE\n");
        return 2;
    }
    // Only the sort is timed. Reading the arguments and getrusage fall outside the timing.
    const auto start = std::chrono::steady_clock::now();
    std::size_t lines = 0;
    const bool ok = DataFileSort::SortDataFile(argv[1], nullptr, &lines);
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "logfetch-sort: %s was not sorted\n", argv[1]);
        return 1;
    }
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives megabytes. It is the peak for
    // the whole process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines=%zu ms=%.0f peak_rss_mb=%.1f\n", lines, ms, usage.ru_maxrss / 1024.0);
    return 0;
}
