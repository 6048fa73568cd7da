// Leading-number reading of settings files, store cells and entries, and the
// data-file field reader, over arbitrary text.

#include "DataFile.h"
#include "LeadingNumber.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    const QString text = QString::fromUtf8(begin, qsizetype(size));
    const LeadingNumber n(text);
    const double v = n.toDouble();
    if (std::isnan(v))
        std::abort();
    if (!n.found() && (v != 0 || n.whole() || n.integer()))
        std::abort();
    if (n.integer() && !n.whole())
        std::abort();
    for (int scale : {-3, 0, 2, 5}) {
        const auto r = n.rounded(scale);
        const auto away = n.rounded(scale, LeadingNumber::Tie::AwayFromZero);
        if (r.has_value() != away.has_value())
            std::abort();
        if (r && away && std::llabs(*r - *away) > 1)
            std::abort();
    }
    // The number of a whole, small integer text is that integer.
    if (n.integer() && std::fabs(v) < 1e15 && n.rounded() && double(*n.rounded()) != v)
        std::abort();
    bool ok = false;
    Num::ToInt32(text, &ok);
    Num::Scaled(text, 2, 10000);

    const DataFile::Number d = DataFile::number(begin, begin + size);
    if (!d.found && d.value != 0)
        std::abort();
    DataFile::value(begin, begin + size);
    return 0;
}
