#include "DataFile.h"

#include "Cp949.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <unistd.h>

// How the time texts are kept: one 32-bit code a line. A text of the form
// "HH:MM:SS" (any digits), with one blank in front or not, is its six digits
// as a number below 1,000,000, plus BlankLabel for the blank. Any other text
// is OtherLabel plus its index among the texts kept aside as bytes.

namespace {

constexpr qint64 BlockBytes = 1 << 20;    // readLines reads this much at a time
constexpr qint64 PartMinBytes = 256 << 10; // no part of a file is smaller than this
constexpr int PartsPerThread = 4;
constexpr qint64 WindowBytes = 128 << 10; // a part is read into a thread's buffer this much at a time

constexpr std::uint32_t BlankLabel = 1u << 20;
constexpr std::uint32_t OtherLabel = 1u << 31;

bool failWith(DataFile::Error* error, DataFile::Error why)
{
    if (error)
        *error = why;
    return false;
}

bool isDigit(char c) { return unsigned(c - '0') < 10u; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\n' || c == '\r'; }

// Powers of ten that a double holds exactly.
constexpr double Pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t ExactMantissa = std::uint64_t(1) << 53;

// Per byte: 1 for a TAB, 2 for a line end.
struct ByteKinds {
    unsigned char kind[256] = {};
    constexpr ByteKinds()
    {
        kind[unsigned('\t')] = 1;
        kind[unsigned('\n')] = 2;
        kind[unsigned('\r')] = 2;
    }
};
constexpr ByteKinds Kinds;
inline unsigned kindOf(char c) { return Kinds.kind[static_cast<unsigned char>(c)]; }

// Memory for arrays that are filled once, uninitialised; with `large`,
// aligned to large pages and asking for them: they spare the system a fault
// for every 4 KiB (a hint only). `owner` frees it. Throws bad_alloc.
constexpr std::size_t LargePage = 2 << 20;
void* arrayMemory(std::shared_ptr<void>& owner, std::size_t bytes, bool large)
{
    const std::size_t mapped = bytes + (large ? LargePage : 0);
    void* const base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        throw std::bad_alloc();
    owner = std::shared_ptr<void>(base, [mapped](void* p) { munmap(p, mapped); });
    if (!large)
        return base;
    void* const aligned =
        reinterpret_cast<void*>((reinterpret_cast<std::uintptr_t>(base) + LargePage - 1) & ~(LargePage - 1));
#ifdef MADV_HUGEPAGE
    madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
    return aligned;
}

// A file opened for reading, closed with the object. The file is never
// mapped: another program may shorten it while it is read, and a read of a
// mapped page that is gone kills the reader.
class ReadFile {
public:
    // Refuses (isOpen() false) a path that is no regular file before anything
    // can wait on it: the open does not wait for a FIFO's writer, and the
    // kind of file is checked before the first read.
    explicit ReadFile(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(m_fd);
            m_fd = -1;
        }
        m_size = m_fd >= 0 ? qint64(st.st_size) : 0;
    }
    ~ReadFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // The size when the file was opened.
    qint64 size() const { return m_size; }
    // The size now, or -1.
    qint64 sizeNow() const
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
    }
    // Reads up to n bytes at offset `at` (fewer only at the file's end); how
    // many were read, or -1.
    qint64 readAt(char* into, qint64 n, qint64 at) const
    {
        qint64 got = 0;
        while (got < n) {
            const ssize_t r = ::pread(m_fd, into + got, std::size_t(n - got), off_t(at + got));
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                return -1;
            if (r == 0)
                break;
            got += r;
        }
        return got;
    }
    // Reads up to n bytes from where the last read ended; 0 at the end, -1 on failure.
    qint64 read(char* into, qint64 n)
    {
        const qint64 got = readAt(into, n, m_at);
        if (got > 0)
            m_at += got;
        return got;
    }

private:
    int m_fd = -1;
    qint64 m_size = 0;
    qint64 m_at = 0;
};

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

bool DataFile::readLines(const QString& path, const LineHandler& onLine, int* overlong, Error* error,
                         bool everyLine)
{
    auto fail = [error](Error why) { return failWith(error, why); };
    ReadFile file(path);
    if (!file.isOpen())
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


namespace {

const float NoValue = std::numeric_limits<float>::quiet_NaN();

// The number at the start of a field, read exactly as scanNumber reads it:
// the short numbers of data files here, anything longer or with an exponent
// there. *after is set behind the number's text.
inline float readValue(const char* p, const char* end, const char** after)
{
    const char* q = p;
    while (q < end && *q == ' ')
        ++q;
    const char* const start = q;
    bool negative = false;
    if (q < end && (*q == '+' || *q == '-')) {
        negative = *q == '-';
        ++q;
    }
    std::uint64_t mantissa = 0;
    const char* const digits = q;
    for (; q < end && isDigit(*q); ++q)
        mantissa = mantissa * 10 + std::uint64_t(*q - '0');
    std::ptrdiff_t count = q - digits;
    std::ptrdiff_t fraction = 0;
    if (q < end && *q == '.') {
        const char* f = q + 1;
        for (; f < end && isDigit(*f); ++f)
            mantissa = mantissa * 10 + std::uint64_t(*f - '0');
        fraction = f - (q + 1);
        if (count + fraction > 0)
            q = f;
        count += fraction;
    }
    if (count == 0) {
        *after = start;
        return NoValue;
    }
    if (count > 15 || (q < end && (*q == 'e' || *q == 'E'))) {
        const DataFile::Number n = scanNumber(start, end, false, after);
        return n.found ? float(n.value) : NoValue;
    }
    *after = q;
    // Up to 15 digits are exact in a double, and so is the power of ten:
    // the quotient is correctly rounded, as scanNumber's.
    const double v = double(mantissa) / Pow10[fraction];
    return float(negative ? -v : v);
}

// A part of the file, read by one thread: the lines that begin in
// [begin, end) of the file.
struct Part {
    qint64 begin = 0;
    qint64 end = 0;
    // Line starts in it: no more lines than this are stored.
    qint64 lines = 0;
    // Where its lines go in the arrays, and how many went there.
    std::size_t first = 0;
    std::size_t stored = 0;
    int skipped = 0;
    // Its last line has no line end: 0 not so, 1 stored (its values are not
    // yet in low and high), 2 skipped.
    int unended = 0;
    std::array<float, DataFile::SeriesCount> low{}, high{};
    bool any[DataFile::SeriesCount] = {};
    std::vector<char> others; // time texts without a code
    std::vector<std::uint32_t> otherEnd;
    bool stopped = false;
    bool noMemory = false;
    bool failed = false; // a read failed, or the file was shorter than when it was sized
};

// A thread's buffer: a window of the file, the byte before it (counting),
// and room for the start of a line that runs on beyond it (reading).
constexpr qint64 BufferBytes = 1 + WindowBytes + DataFile::MaxLineBytes + 16;

enum Unended { Ended = 0, UnendedStored = 1, UnendedSkipped = 2 };

bool stopAsked(const DataFile::Control* control)
{
    return control && control->stop.load(std::memory_order_relaxed);
}

void blockTaken(const DataFile::Control* control)
{
    if (control && control->block)
        control->block();
}

// Eight bytes at a time: the high bit of each byte of a word that is 0.
constexpr std::uint64_t Ones = 0x0101010101010101ull;
constexpr std::uint64_t Low7 = 0x7f7f7f7f7f7f7f7full;
inline std::uint64_t zeroBytes(std::uint64_t x) { return ~(((x & Low7) + Low7) | x | Low7); }
inline std::uint64_t word(const char* p)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
// ... each of the eight bytes that ends a line.
inline std::uint64_t lineEnds(std::uint64_t w) { return zeroBytes(w ^ (Ones * '\n')) | zeroBytes(w ^ (Ones * '\r')); }

// The first TAB or line end from p on, or end.
inline const char* fieldEnd(const char* p, const char* end)
{
    for (; end - p >= 8; p += 8) {
        const std::uint64_t w = word(p);
        if (const std::uint64_t found = lineEnds(w) | zeroBytes(w ^ (Ones * '\t')))
            return p + (__builtin_ctzll(found) >> 3); // bytes in memory order: the lowest first
    }
    while (p < end && kindOf(*p) == 0)
        ++p;
    return p;
}

// The first line end from p on, or end.
inline const char* lineEndFrom(const char* p, const char* end)
{
    for (; end - p >= 8; p += 8)
        if (const std::uint64_t found = lineEnds(word(p)))
            return p + (__builtin_ctzll(found) >> 3);
    while (p < end && !isLineEnd(*p))
        ++p;
    return p;
}

// Behind the last line end in [p, end), or p when there is none.
inline const char* afterLastLineEnd(const char* p, const char* end)
{
    for (const char* q = end; q > p; --q)
        if (isLineEnd(q[-1]))
            return q;
    return p;
}

// Line starts in [p, end): bytes that are no line end and follow one (the
// byte before p is read too). Many bytes at a time, summed bytewise.
qint64 lineStarts(const char* p, const char* const end)
{
    qint64 starts = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time: a byte counts where it ends no line and the
    // byte before it does; each byte of the sum counts the starts at its
    // place, one a step at most, and is added up every 255 steps.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    auto endsIn = [&](__m128i v) { return _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)); };
    while (end - p >= 16) {
        __m128i sum = _mm_setzero_si128();
        for (int n = 0; n < 255 && end - p >= 16; ++n, p += 16) {
            const __m128i here = endsIn(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
            const __m128i before = endsIn(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1)));
            sum = _mm_sub_epi8(sum, _mm_andnot_si128(here, before)); // -1 where a line starts
        }
        const __m128i pairs = _mm_sad_epu8(sum, _mm_setzero_si128());
        starts += _mm_cvtsi128_si32(pairs) + _mm_cvtsi128_si32(_mm_srli_si128(pairs, 8));
    }
#endif
    std::uint64_t carry = isLineEnd(p[-1]) ? 0x80 : 0;
    while (end - p >= 8) {
        // Each byte of the sum counts the starts at its place, one a word at
        // most: the sum is added up every 255 words.
        std::uint64_t sum = 0;
        for (int n = 0; n < 255 && end - p >= 8; ++n, p += 8) {
            const std::uint64_t ends = lineEnds(word(p));
            sum += (~ends & ((ends << 8) | carry)) >> 7 & Ones;
            carry = ends >> 56;
        }
        sum = (sum & 0x00ff00ff00ff00ffull) + (sum >> 8 & 0x00ff00ff00ff00ffull);
        starts += qint64((sum * 0x0001000100010001ull) >> 48);
    }
    for (; p < end; ++p) {
        const bool lineEnd = isLineEnd(*p);
        starts += !lineEnd && carry;
        carry = lineEnd ? 0x80 : 0;
    }
    return starts;
}

// Counts the line starts of a part, reading it window by window.
void countPart(Part& part, char* const buffer, const ReadFile& file, const DataFile::Control* control)
{
    char* const before = buffer;
    char* const window = before + 1;
    *before = '\n'; // the file's first byte begins a line
    if (part.begin > 0 && file.readAt(before, 1, part.begin - 1) != 1) {
        part.failed = true;
        return;
    }
    for (qint64 at = part.begin; at < part.end;) {
        if (stopAsked(control)) {
            part.stopped = true;
            return;
        }
        const qint64 n = std::min(WindowBytes, part.end - at);
        if (file.readAt(window, n, at) != n) {
            part.failed = true; // cut short, or the medium is gone
            return;
        }
        blockTaken(control);
        part.lines += lineStarts(window, window + n);
        *before = window[n - 1];
        at += n;
    }
}

std::uint32_t labelCode(const char* b, const char* e, Part& part)
{
    std::uint32_t code = 0;
    const char* t = b;
    if (e - t == 9 && *t == ' ') {
        code = BlankLabel;
        ++t;
    }
    if (e - t == 8 && t[2] == ':' && t[5] == ':' && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[3]) && isDigit(t[4])
        && isDigit(t[6]) && isDigit(t[7])) {
        auto two = [](const char* d) { return std::uint32_t(d[0] - '0') * 10 + std::uint32_t(d[1] - '0'); };
        return code | ((two(t) * 100 + two(t + 3)) * 100 + two(t + 6));
    }
    if (part.others.size() + std::size_t(e - b) > std::numeric_limits<std::uint32_t>::max()
        || part.otherEnd.size() >= OtherLabel)
        throw std::bad_alloc();
    part.others.insert(part.others.end(), b, e);
    part.otherEnd.push_back(std::uint32_t(part.others.size()));
    return OtherLabel | std::uint32_t(part.otherEnd.size() - 1);
}

void takeIn(Part& part, int k, float v)
{
    if (!(std::fabs(v) <= std::numeric_limits<float>::max()))
        return; // no value, or beyond a float
    if (!part.any[k] || v < part.low[std::size_t(k)])
        part.low[std::size_t(k)] = v;
    if (!part.any[k] || v > part.high[std::size_t(k)])
        part.high[std::size_t(k)] = v;
    part.any[k] = true;
}

// Reads the lines in [p, end) into the arrays behind the part's lines so far.
// Every line in it ends with its line end but the last line of the file.
void readLinesIn(Part& part, const char* p, const char* const end, float* const* values, std::uint32_t* codes)
{
    std::size_t out = part.first + part.stored;
    const std::size_t limit = part.first + std::size_t(part.lines);
    while (p < end) {
        if (isLineEnd(*p)) {
            ++p; // an empty line, or the LF of a CR LF
            continue;
        }
        const char* const lineStart = p;
        // Fields 0 to 2: only the time text (field 2) is kept.
        const char* labelStart = p;
        const char* labelEnd = p;
        bool whole = true;
        for (int f = 0; f < DataFile::FirstValueField && whole; ++f) {
            labelStart = p;
            p = fieldEnd(p, end);
            labelEnd = p;
            whole = p < end && *p == '\t';
            p += whole;
        }
        // Fields 3 to 8: each value is read where its field starts, then the
        // rest of the field is passed over.
        float v[DataFile::SeriesCount];
        for (int k = 0; k < DataFile::SeriesCount && whole; ++k) {
            const char* after = p;
            v[k] = readValue(p, end, &after);
            p = after;
            while (p < end && kindOf(*p) == 0)
                ++p;
            if (k < DataFile::SeriesCount - 1) {
                whole = p < end && *p == '\t';
                p += whole;
            }
        }
        while (p < end && !isLineEnd(*p))
            ++p; // fields after the ninth
        const bool ended = p < end;
        if (!whole || p - lineStart > DataFile::MaxLineBytes || out >= limit) {
            ++part.skipped;
            if (!ended)
                part.unended = UnendedSkipped;
            continue;
        }
        for (int k = 0; k < DataFile::SeriesCount; ++k)
            values[k][out] = v[k];
        codes[out] = labelCode(labelStart, labelEnd, part);
        ++out;
        if (ended) {
            for (int k = 0; k < DataFile::SeriesCount; ++k)
                takeIn(part, k, v[k]);
        } else {
            part.unended = UnendedStored;
        }
    }
    part.stored = out - part.first;
}

// Reads the lines of a part into the arrays from index part.first on, window
// by window through its buffer; of the file as it was sized (`size` bytes).
void readPart(Part& part, char* const buffer, const ReadFile& file, qint64 size, float* const* values,
              std::uint32_t* codes, const DataFile::Control* control)
{
    // Passing over the rest of a line: one begun before the part, or one of
    // its own too long to be read (counted when it was found).
    bool passing = false;
    bool passingOwn = false;
    if (part.begin > 0) {
        char before = 0;
        if (file.readAt(&before, 1, part.begin - 1) != 1) {
            part.failed = true;
            return;
        }
        passing = !isLineEnd(before);
    }
    qint64 at = part.begin;     // where the next window is read from
    qint64 bufferAt = at;       // the file offset of buffer[0]
    qint64 have = 0;            // bytes in the buffer
    for (;;) {
        if (stopAsked(control)) {
            part.stopped = true;
            return;
        }
        const qint64 n = std::min(WindowBytes, size - at);
        if (n > 0 && file.readAt(buffer + have, n, at) != n) {
            part.failed = true; // cut short, or the medium is gone
            return;
        }
        blockTaken(control);
        at += std::max<qint64>(n, 0);
        have += std::max<qint64>(n, 0);
        const bool atEnd = at >= size;
        const char* p = buffer;
        const char* const end = buffer + have;
        if (passing) {
            p = lineEndFrom(p, end);
            if (p == end) {
                if (atEnd) {
                    if (passingOwn)
                        part.unended = UnendedSkipped;
                    return;
                }
                bufferAt = at;
                have = 0;
                continue;
            }
            passing = passingOwn = false;
            if (bufferAt + (p - buffer) + 1 >= part.end)
                return; // the next line begins in the next part
        }
        // What is read now: the lines up to the last line end in the buffer;
        // where the buffer reaches the part's end, up to the end of the
        // part's last line (the line holding its last byte).
        const char* upTo = nullptr;
        bool last = false;
        if (bufferAt + have >= part.end) {
            const char* const lastByte = buffer + (part.end - 1 - bufferAt);
            if (lastByte < p)
                return;
            const char* const e = lineEndFrom(lastByte, end);
            if (e < end || atEnd) {
                upTo = e < end ? e + 1 : end;
                last = true;
            }
        }
        if (!upTo)
            upTo = afterLastLineEnd(p, end);
        readLinesIn(part, p, upTo, values, codes);
        if (last || atEnd)
            return;
        // The start of a line that runs on beyond the buffer stays in front.
        const qint64 rest = end - upTo;
        if (rest > DataFile::MaxLineBytes) {
            ++part.skipped;
            passing = passingOwn = true;
            bufferAt = at;
            have = 0;
        } else {
            std::memmove(buffer, upTo, std::size_t(rest));
            bufferAt = at - rest;
            have = rest;
        }
    }
}

// Runs fn(part, buffer) on every part, on as many threads as there are
// buffers (the first is this one), each taking the next part not yet taken:
// a thread that others hold up (a busy machine) holds up only its own parts.
template <class Fn>
void onEveryPart(std::vector<Part>& parts, const std::vector<std::unique_ptr<char[]>>& buffers, Fn fn)
{
    std::atomic<std::size_t> next{0};
    auto work = [&](char* buffer) {
        for (std::size_t i; (i = next.fetch_add(1)) < parts.size();) {
            try {
                fn(parts[i], buffer);
            } catch (const std::bad_alloc&) {
                parts[i].noMemory = true;
            }
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(buffers.size());
    for (std::size_t i = 1; i < buffers.size() && i < parts.size(); ++i) {
        try {
            threads.emplace_back(work, buffers[i].get());
        } catch (const std::system_error&) {
            break; // no more threads to be had: the others read the rest
        }
    }
    work(buffers[0].get());
    for (std::thread& t : threads)
        t.join();
}

} // namespace

float DataFile::fieldValue(const char* begin, const char* end)
{
    const char* after = begin;
    return readValue(begin, end, &after);
}

DataFile::DataFile() { m_extremes.fill({std::nan(""), std::nan("")}); }

DataFile::~DataFile() = default;

bool DataFile::load(const QString& path, Error* error, Control* control, int threads)
{
    auto fail = [error](Error why) { return failWith(error, why); };
    const ReadFile file(path);
    if (!file.isOpen())
        return fail(Error::Open);
    if (threads <= 0)
        threads = int(std::max(1u, std::thread::hardware_concurrency()));
    try {
        const qint64 size = file.size();
        if (control && control->sized)
            control->sized();

        // The file cut into parts of about equal size, a few for each thread;
        // the threads count the lines that begin in each part, room is made
        // for them, then they read each part's lines into their place.
        std::vector<Part> parts;
        const qint64 n = std::clamp<qint64>(size / PartMinBytes, 1, qint64(threads) * PartsPerThread);
        for (qint64 i = 0; i < n && size > 0; ++i) {
            Part part;
            part.begin = size * i / n;
            part.end = size * (i + 1) / n;
            parts.push_back(std::move(part));
        }
        std::vector<std::unique_ptr<char[]>> buffers(std::size_t(std::min<qint64>(threads, n)));
        for (auto& buffer : buffers)
            buffer.reset(new char[std::size_t(BufferBytes)]);
        onEveryPart(parts, buffers, [&](Part& part, char* buffer) { countPart(part, buffer, file, control); });
        auto failed = [&]() -> std::optional<Error> {
            for (const Part& part : parts) {
                if (part.noMemory)
                    return Error::TooBig;
                if (part.stopped)
                    return Error::Stopped;
                if (part.failed)
                    return Error::Read;
            }
            if (stopAsked(control))
                return Error::Stopped;
            return std::nullopt;
        };
        if (const auto why = failed())
            return fail(*why);
        std::size_t capacity = 0;
        for (Part& part : parts) {
            part.first = capacity;
            capacity += std::size_t(part.lines);
        }
        if (capacity > std::size_t(std::numeric_limits<int>::max()))
            return fail(Error::TooBig);
        DataFile next;
        float* values[SeriesCount] = {};
        if (capacity > 0) {
            // Seven arrays of 4 bytes a line; each one of a large page or more
            // on large pages of its own (a fault for each 4 KiB page costs
            // more than the part of a large page left over).
            const bool large = capacity * 4 >= LargePage;
            const std::size_t unit = large ? LargePage : 4096;
            const std::size_t each = (capacity * 4 + unit - 1) & ~(unit - 1);
            char* const memory = static_cast<char*>(arrayMemory(next.m_memory, (SeriesCount + 1) * each, large));
            for (int k = 0; k < SeriesCount; ++k) {
                next.m_values[std::size_t(k)] = reinterpret_cast<float*>(memory + std::size_t(k) * each);
                values[k] = next.m_values[std::size_t(k)];
            }
            next.m_labelCodes = reinterpret_cast<std::uint32_t*>(memory + SeriesCount * each);
        }
        std::uint32_t* const codes = next.m_labelCodes;
        onEveryPart(parts, buffers, [&](Part& part, char* buffer) {
            readPart(part, buffer, file, size, values, codes, control);
        });
        if (const auto why = failed())
            return fail(*why);

        // A file shorter now than when it was sized was cut while it was
        // read: what was read may mix its old and new content.
        const qint64 sizeNow = file.sizeNow();
        if (sizeNow < size)
            return fail(Error::Read);
        // A last line without its line end in a file that has grown since
        // it was opened was being written: it is not read.
        const auto unended = std::find_if(parts.begin(), parts.end(), [](const Part& p) { return p.unended != Ended; });
        if (unended != parts.end()) {
            Part& last = *unended;
            if (sizeNow > size) {
                if (last.unended == UnendedSkipped) {
                    --last.skipped;
                } else {
                    --last.stored;
                    if (codes[last.first + last.stored] & OtherLabel) {
                        last.otherEnd.pop_back();
                        last.others.resize(last.otherEnd.empty() ? 0 : last.otherEnd.back());
                    }
                }
            } else if (last.unended == UnendedStored) {
                for (int k = 0; k < SeriesCount; ++k)
                    takeIn(last, k, values[k][last.first + last.stored - 1]);
            }
        }
        buffers.clear();

        // The parts' lines one after another (lines skipped leave room at
        // the end of their part), the texts kept aside numbered through.
        std::size_t count = 0;
        std::size_t otherCount = 0;
        for (Part& part : parts) {
            if (part.first != count) {
                for (int k = 0; k < SeriesCount; ++k)
                    std::memmove(values[k] + count, values[k] + part.first, part.stored * sizeof(float));
                std::memmove(codes + count, codes + part.first, part.stored * sizeof(std::uint32_t));
            }
            if (otherCount > 0 && !part.otherEnd.empty()) {
                for (std::size_t i = count; i < count + part.stored; ++i)
                    if (codes[i] & OtherLabel)
                        codes[i] += std::uint32_t(otherCount);
            }
            const std::size_t byteBase = next.m_otherLabels.size();
            if (byteBase + part.others.size() > std::numeric_limits<std::uint32_t>::max()
                || otherCount + part.otherEnd.size() >= OtherLabel)
                return fail(Error::TooBig);
            next.m_otherLabels.insert(next.m_otherLabels.end(), part.others.begin(), part.others.end());
            for (const std::uint32_t e : part.otherEnd)
                next.m_otherEnd.push_back(std::uint32_t(byteBase + e));
            otherCount += part.otherEnd.size();
            count += part.stored;
            next.m_skipped += part.skipped;
            for (int k = 0; k < SeriesCount; ++k) {
                if (!part.any[k])
                    continue;
                auto& [low, high] = next.m_extremes[std::size_t(k)];
                if (!(low <= part.low[std::size_t(k)]))
                    low = part.low[std::size_t(k)];
                if (!(high >= part.high[std::size_t(k)]))
                    high = part.high[std::size_t(k)];
            }
        }
        next.m_count = int(count);
        swap(next);
    } catch (const std::bad_alloc&) {
        return fail(Error::TooBig);
    }
    if (error)
        *error = Error::None;
    return true;
}

void DataFile::clear()
{
    DataFile empty;
    swap(empty);
}

void DataFile::swap(DataFile& other) noexcept
{
    std::swap(m_count, other.m_count);
    std::swap(m_skipped, other.m_skipped);
    m_memory.swap(other.m_memory);
    m_values.swap(other.m_values);
    m_extremes.swap(other.m_extremes);
    std::swap(m_labelCodes, other.m_labelCodes);
    m_otherLabels.swap(other.m_otherLabels);
    m_otherEnd.swap(other.m_otherEnd);
}

QByteArray DataFile::labelBytes(int i) const
{
    if (i < 0 || i >= m_count)
        return QByteArray();
    const std::uint32_t code = m_labelCodes[std::size_t(i)];
    if (code & OtherLabel) {
        const std::size_t n = code & ~OtherLabel;
        const std::uint32_t begin = n == 0 ? 0 : m_otherEnd[n - 1];
        return QByteArray(m_otherLabels.data() + begin, qsizetype(m_otherEnd[n] - begin));
    }
    char text[9];
    char* t = text;
    if (code & BlankLabel)
        *t++ = ' ';
    const std::uint32_t digits = code & (BlankLabel - 1);
    const std::uint32_t parts[3] = {digits / 10000, digits / 100 % 100, digits % 100};
    for (int k = 0; k < 3; ++k) {
        if (k > 0)
            *t++ = ':';
        *t++ = char('0' + parts[k] / 10);
        *t++ = char('0' + parts[k] % 10);
    }
    return QByteArray(text, qsizetype(t - text));
}

QString DataFile::label(int i) const
{
    if (i >= 0 && i < m_count && !(m_labelCodes[std::size_t(i)] & OtherLabel))
        return QString::fromLatin1(labelBytes(i));
    return Cp949::decode(labelBytes(i));
}
