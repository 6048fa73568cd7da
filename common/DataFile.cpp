#include "DataFile.h"

#include "Cp949.h"

#include <QFile>
#include <QFileInfo>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include <sys/mman.h>

namespace {

constexpr qint64 BlockBytes = 1 << 20;
constexpr int SizingLines = 4096;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Powers of ten that a double holds exactly.
constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t ExactMantissa = std::uint64_t(1) << 53;

// Big arrays are filled once from start to end: large pages spare the
// system a fault for every 4 KiB of them. Only a hint.
void preferLargePages(const void* data, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    const std::uintptr_t page = 2 << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}

} // namespace

namespace {

// The number at p (after blanks; a TAB counts as a blank only when tabIsBlank,
// so that a field's reading stops at its end). *after is set behind the
// number's text; found is false when there is none.
DataFile::Number scanNumber(const char* p, const char* end, bool tabIsBlank, const char** after)
{
    DataFile::Number n;
    while (p < end && (*p == ' ' || (tabIsBlank && *p == '\t')))
        ++p;
    *after = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    const char* digitsStart = p;
    std::uint64_t mantissa = 0;
    bool exact = true; // the digits fit the mantissa of a double
    int fraction = 0;
    bool anyDigit = false;
    auto digit = [&](char c) {
        if (mantissa >= ExactMantissa / 10)
            exact = false;
        else
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
        anyDigit = true;
    };
    for (; p < end && isDigit(*p); ++p)
        digit(*p);
    if (p < end && *p == '.') {
        const char* q = p + 1;
        for (; q < end && isDigit(*q); ++q) {
            digit(*q);
            ++fraction;
        }
        if (anyDigit)
            p = q;
    }
    if (!anyDigit)
        return n;
    bool negativeExponent = false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q < end && (*q == '+' || *q == '-')) {
            negativeExponent = *q == '-';
            ++q;
        }
        if (q < end && isDigit(*q)) {
            while (q < end && isDigit(*q))
                ++q;
            p = q;
            exact = false;
        }
    }
    *after = p;

    double v = 0;
    if (exact && fraction < int(std::size(Pow10))) {
        // Both operands are exact, so the quotient is correctly rounded.
        v = double(mantissa) / Pow10[fraction];
    } else {
        const auto r = std::from_chars(digitsStart, p, v);
        if (r.ec == std::errc::result_out_of_range && negativeExponent)
            v = 0; // below the smallest double
        else if (r.ec != std::errc())
            return n; // beyond a double: no number
    }
    if (!std::isfinite(v))
        return n;
    n.found = true;
    n.value = negative ? -v : v;
    return n;
}

} // namespace

DataFile::Number DataFile::number(const char* begin, const char* end)
{
    const char* p = begin;
    Number n = scanNumber(begin, end, true, &p);
    while (p < end && isBlank(*p))
        ++p;
    n.whole = n.found && p == end;
    return n;
}

double DataFile::value(const char* begin, const char* end)
{
    const Number n = number(begin, end);
    return n.found ? n.value : std::numeric_limits<double>::quiet_NaN();
}

void DataFile::addLine(const char* begin, const char* end)
{
    // Fields 0 to 2: only the time text (field 2) is kept. Fields are short:
    // a plain loop finds their ends faster than memchr.
    const char* p = begin;
    const char* labelStart = p;
    const char* labelStop = p;
    for (int f = 0; f < FirstValueField; ++f) {
        labelStart = p;
        while (p < end && *p != '\t')
            ++p;
        labelStop = p;
        if (p == end) {
            ++m_skipped;
            return;
        }
        ++p;
    }
    // Fields 3 to 8: each value is read where its field starts, then the
    // rest of the field is passed over. Nothing is stored before the line
    // proves to have all nine fields.
    double values[SeriesCount];
    for (int k = 0; k < SeriesCount; ++k) {
        const char* after = p;
        const Number n = scanNumber(p, end, false, &after);
        values[k] = n.found ? n.value : std::numeric_limits<double>::quiet_NaN();
        p = after;
        while (p < end && *p != '\t')
            ++p;
        if (p == end && k < SeriesCount - 1) {
            ++m_skipped;
            return;
        }
        ++p;
    }

    if (m_labelEnd.size() >= std::size_t(std::numeric_limits<int>::max())
        || m_labels.size() + std::size_t(labelStop - labelStart) > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    m_labels.insert(m_labels.end(), labelStart, labelStop);
    m_labelEnd.push_back(std::uint32_t(m_labels.size()));
    for (int k = 0; k < SeriesCount; ++k)
        m_values[std::size_t(k)].push_back(values[k]);
}

bool DataFile::readLines(const QString& path, const LineHandler& onLine, int* overlong, Error* error,
                         bool everyLine)
{
    auto fail = [&](Error e) {
        if (error)
            *error = e;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Error::Open);
    int skipped = 0;
    try {
        std::vector<char> block(static_cast<std::size_t>(BlockBytes));
        std::vector<char> pending; // a line that runs over a block's end
        bool tooLong = false;      // the pending line is being skipped
        bool afterCR = false;      // the last block ended with a CR that ended a line
        auto line = [&](const char* b, const char* e) {
            if (e - b > MaxLineBytes) {
                ++skipped;
                if (everyLine)
                    onLine(b, b);
            } else if (b != e || everyLine) {
                onLine(b, e);
            }
        };
        auto keep = [&](const char* b, const char* e) {
            if (tooLong)
                return;
            if (pending.size() + std::size_t(e - b) > std::size_t(MaxLineBytes)) {
                tooLong = true;
                pending.clear();
                return;
            }
            pending.insert(pending.end(), b, e);
        };
        auto endPending = [&]() {
            if (tooLong) {
                ++skipped;
                if (everyLine)
                    onLine(pending.data(), pending.data());
            } else
                line(pending.data(), pending.data() + pending.size());
            pending.clear();
            tooLong = false;
        };
        for (;;) {
            const qint64 got = file.read(block.data(), BlockBytes);
            if (got < 0)
                return fail(Error::Read);
            if (got == 0)
                break;
            const char* p = block.data();
            const char* end = p + got;
            // The LF of a CR LF whose CR ended the last block's line.
            if (afterCR && *p == '\n')
                ++p;
            afterCR = false;
            while (p < end) {
                // The line ends at the first LF or CR.
                const char* t = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
                if (!t)
                    t = end;
                if (const void* cr = std::memchr(p, '\r', std::size_t(t - p)))
                    t = static_cast<const char*>(cr);
                if (t == end) {
                    keep(p, end);
                    break;
                }
                if (pending.empty() && !tooLong) {
                    line(p, t);
                } else {
                    keep(p, t);
                    endPending();
                }
                // CR LF is one line end.
                if (*t == '\r' && t + 1 < end && t[1] == '\n')
                    ++t;
                else if (*t == '\r' && t + 1 == end)
                    afterCR = true;
                p = t + 1;
            }
        }
        if (!pending.empty() || tooLong)
            endPending();
    } catch (const std::bad_alloc&) {
        return fail(Error::TooBig);
    }
    if (overlong)
        *overlong = skipped;
    if (error)
        *error = Error::None;
    return true;
}

bool DataFile::load(const QString& path, Error* error)
{
    DataFile next;
    int overlong = 0;
    // After the first lines, the arrays are sized for the whole file from
    // their mean length, so that they are not copied while they grow.
    const qint64 fileBytes = QFileInfo(path).size();
    qint64 seenBytes = 0;
    int seenLines = 0;
    auto onLine = [&](const char* b, const char* e) {
        next.addLine(b, e);
        if (seenLines < SizingLines) {
            seenBytes += (e - b) + 1;
            if (++seenLines == SizingLines)
                next.reserve(fileBytes / seenBytes * SizingLines * 21 / 20 + SizingLines);
        }
    };
    try {
        if (!readLines(path, onLine, &overlong, error))
            return false;
    } catch (const std::bad_alloc&) {
        if (error)
            *error = Error::TooBig;
        return false;
    }
    next.m_skipped += overlong;
    swap(next);
    return true;
}

void DataFile::reserve(qint64 lines)
{
    if (lines <= qint64(m_labelEnd.size()) || lines > std::numeric_limits<int>::max())
        return;
    const std::size_t n = std::size_t(lines);
    const std::size_t labelBytes = m_labelEnd.empty() ? 0 : m_labels.size() / m_labelEnd.size() + 1;
    for (auto& values : m_values) {
        values.reserve(n);
        preferLargePages(values.data(), values.capacity() * sizeof(double));
    }
    m_labelEnd.reserve(n);
    m_labels.reserve(n * labelBytes);
    preferLargePages(m_labelEnd.data(), m_labelEnd.capacity() * sizeof(std::uint32_t));
    preferLargePages(m_labels.data(), m_labels.capacity());
}

void DataFile::clear()
{
    DataFile empty;
    swap(empty);
}

void DataFile::swap(DataFile& other) noexcept
{
    m_values.swap(other.m_values);
    m_labels.swap(other.m_labels);
    m_labelEnd.swap(other.m_labelEnd);
    std::swap(m_skipped, other.m_skipped);
}

QByteArray DataFile::labelBytes(int i) const
{
    if (i < 0 || i >= count())
        return QByteArray();
    const std::uint32_t begin = i == 0 ? 0 : m_labelEnd[std::size_t(i) - 1];
    return QByteArray(m_labels.data() + begin, qsizetype(m_labelEnd[std::size_t(i)] - begin));
}

QString DataFile::label(int i) const
{
    return Cp949::decode(labelBytes(i));
}
