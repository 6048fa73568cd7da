// Plotwise's data-file reader (the .DAT files that QZ415's logging and
// Logfetch write) over an arbitrary file.

#include "DataFile.h"
#include "FuzzInput.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzinput::writeFile(QStringLiteral("fuzz.DAT"), data, size);
    if (path.isEmpty())
        return 0;
    DataFile file;
    DataFile::Error error = DataFile::Error::None;
    if (!file.load(path, &error))
        return 0;
    // Every value lies within its series' extremes (each is read, so that a
    // read beyond the arrays shows).
    for (int k = 0; k < DataFile::SeriesCount; ++k) {
        const auto [low, high] = file.extremes(k);
        for (int i = 0; i < file.count(); ++i) {
            const float v = file.series(k)[i];
            if (std::isfinite(v) && !(v >= low && v <= high))
                std::abort();
        }
    }
    for (int i = 0; i < file.count(); ++i)
        file.label(i);
    int overlong = 0;
    DataFile::readLines(path, [](const char* begin, const char* end) {
        if (end < begin)
            std::abort();
    }, &overlong, nullptr, true);
    return 0;
}
