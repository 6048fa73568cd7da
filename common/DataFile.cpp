#include "DataFile.h"

#include "Cp949.h"

#include <QFile>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr qint64 BlockBytes = 1 << 20;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Powers of ten that a double holds exactly.
constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t ExactMantissa = std::uint64_t(1) << 53;

} // namespace

DataFile::Number DataFile::number(const char* p, const char* end)
{
    Number n;
    while (p < end && isBlank(*p))
        ++p;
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
    const char* numberEnd = p;
    while (p < end && isBlank(*p))
        ++p;
    n.whole = p == end;

    double v = 0;
    if (exact && fraction < int(std::size(Pow10))) {
        // Both operands are exact, so the quotient is correctly rounded.
        v = double(mantissa) / Pow10[fraction];
    } else {
        const auto r = std::from_chars(digitsStart, numberEnd, v);
        if (r.ec == std::errc::result_out_of_range) {
            if (!negativeExponent) {
                n.whole = false;
                return n; // beyond a double: no number
            }
            v = 0;
        } else if (r.ec != std::errc()) {
            n.whole = false;
            return n;
        }
    }
    if (!std::isfinite(v)) {
        n.whole = false;
        return n;
    }
    n.found = true;
    n.value = negative ? -v : v;
    return n;
}

double DataFile::value(const char* begin, const char* end)
{
    const Number n = number(begin, end);
    return n.found ? n.value : std::numeric_limits<double>::quiet_NaN();
}

void DataFile::addLine(const char* begin, const char* end)
{
    // Start and end of fields 0 to 8; fields after the ninth are not read.
    const char* start[FieldCount];
    const char* stop[FieldCount];
    const char* p = begin;
    for (int f = 0; f < FieldCount; ++f) {
        const void* tab = std::memchr(p, '\t', std::size_t(end - p));
        start[f] = p;
        stop[f] = tab ? static_cast<const char*>(tab) : end;
        if (f < FieldCount - 1 && !tab) {
            ++m_skipped;
            return;
        }
        if (tab)
            p = stop[f] + 1;
    }

    const std::size_t labelLength = std::size_t(stop[LabelField] - start[LabelField]);
    if (m_labelEnd.size() >= std::size_t(std::numeric_limits<int>::max())
        || m_labels.size() + labelLength > std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    m_labels.insert(m_labels.end(), start[LabelField], stop[LabelField]);
    m_labelEnd.push_back(std::uint32_t(m_labels.size()));
    for (int k = 0; k < SeriesCount; ++k) {
        const int f = FirstValueField + k;
        m_values[std::size_t(k)].push_back(value(start[f], stop[f]));
    }
}

bool DataFile::readLines(const QString& path, const LineHandler& onLine, int* overlong, Error* error)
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
        auto line = [&](const char* b, const char* e) {
            if (e - b > MaxLineBytes)
                ++skipped;
            else if (b != e)
                onLine(b, e);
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
            if (tooLong)
                ++skipped;
            else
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
            while (p < end) {
                const char* t = p;
                while (t < end && *t != '\n' && *t != '\r')
                    ++t;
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
    try {
        if (!readLines(path, [&next](const char* b, const char* e) { next.addLine(b, e); }, &overlong, error))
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
