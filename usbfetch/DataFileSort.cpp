#include "DataFileSort.h"

#include "WholeFile.h"
#include "WriteAll.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace DataFileSort {

namespace {

// Reads an integer the C way from at most `width` characters at `pos`: leading
// blanks, an optional sign, the digits that follow; 0 when there are none.
// False when the line is shorter than the field.
bool fieldInt(std::string_view s, std::size_t pos, std::size_t width, int* value)
{
    if (pos == std::string_view::npos || pos + width > s.size())
        return false;
    std::size_t i = pos;
    const std::size_t end = pos + width;
    while (i < end && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < end && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    int v = 0;
    while (i < end && s[i] >= '0' && s[i] <= '9')
        v = v * 10 + (s[i++] - '0');
    *value = negative ? -v : v;
    return true;
}

std::size_t after(std::string_view s, std::size_t from, char c)
{
    if (from == std::string_view::npos)
        return std::string_view::npos;
    const std::size_t p = s.find(c, from);
    return p == std::string_view::npos ? p : p + 1;
}

bool isLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(int year, int month, int day)
{
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct LineTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    // The sort key: seconds of the calendar date and time as written, counted
    // without a time zone. The local clock (daylight saving time, and what the
    // C library decided for an earlier line) plays no part, so a file sorts the
    // same wherever and whenever it is sorted; the repeated hour at the end of
    // summer time keeps its lines in file order.
    std::int64_t key() const
    {
        return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    }
};

// The date and time fields after the line's first blank; false when the
// separators are missing or the numbers are no date and time.
bool parseFields(std::string_view line, LineTime* t)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return false;
    const std::size_t monthPos = after(line, blank, '/');
    const std::size_t dayPos = after(line, monthPos, '/');
    const std::size_t hourPos = after(line, dayPos, ' ');
    const std::size_t minutePos = after(line, hourPos, ':');
    const std::size_t secondPos = after(line, minutePos, ':');
    if (!fieldInt(line, blank + 1, 4, &t->year) || !fieldInt(line, monthPos, 2, &t->month)
        || !fieldInt(line, dayPos, 2, &t->day) || !fieldInt(line, hourPos, 2, &t->hour)
        || !fieldInt(line, minutePos, 2, &t->minute) || !fieldInt(line, secondPos, 2, &t->second))
        return false;
    return t->year >= 1900 && t->month >= 1 && t->month <= 12 && t->day >= 1
        && t->day <= daysInMonth(t->year, t->month) && t->hour >= 0 && t->hour <= 23 && t->minute >= 0
        && t->minute <= 59 && t->second >= 0 && t->second <= 59;
}

// Large buffers come straight from the system (glibc maps them), so only the
// pages that are used are ever touched; huge pages were tried and cost more
// in zeroing than they saved.
void* allocateLarge(std::size_t bytes)
{
    return std::malloc(bytes ? bytes : 1);
}

template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) {}
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
        if (void* p = allocateLarge(n * sizeof(T)))
            return static_cast<T*>(p);
        throw std::bad_alloc();
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const { return true; }
    template <typename U>
    bool operator!=(const LargeAllocator<U>&) const { return false; }
};

// The line's stamp where it has the uploader's layout at fixed places after
// its first blank (" YYYY/MM/DD\t hh:mm:ss"); false sends it to parseFields.
bool parseUploaderLayout(std::string_view line, LineTime* t)
{
    const std::size_t b = line.find(' ');
    if (b == std::string_view::npos || b + 21 > line.size())
        return false;
    const char* p = line.data() + b + 1;
    auto digits = [p](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) {
            const char c = p[at + i];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    if (p[4] != '/' || p[7] != '/' || p[10] != '\t' || p[11] != ' ' || p[14] != ':' || p[17] != ':')
        return false;
    t->year = digits(0, 4);
    t->month = digits(5, 2);
    t->day = digits(8, 2);
    t->hour = digits(12, 2);
    t->minute = digits(15, 2);
    t->second = digits(18, 2);
    return t->year >= 1900 && t->month >= 1 && t->month <= 12 && t->day >= 1
        && t->day <= daysInMonth(t->year, t->month) && t->hour >= 0 && t->hour <= 23 && t->minute >= 0
        && t->minute <= 59 && t->second >= 0 && t->second <= 59;
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

template <typename T>
Buffer<T> allocateArray(std::size_t n)
{
    return Buffer<T>(static_cast<T*>(allocateLarge(n * sizeof(T))));
}

// The file whole, with one read into a buffer of its size.
bool readWhole(const std::string& name, Buffer<char>* text, std::size_t* size, int* error)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok) {
        *size = static_cast<std::size_t>(st.st_size);
        *text = allocateArray<char>(*size);
        ok = *text != nullptr;
        std::size_t done = 0;
        while (ok && done < *size) {
            const ssize_t n = ::read(fd, text->get() + done, *size - done);
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            if (ok)
                done += std::size_t(n);
        }
        if (!ok && errno == 0)
            errno = EIO;
    }
    *error = ok ? 0 : errno;
    ::close(fd);
    return ok;
}

// A stable LSD radix sort of the line numbers 0..n-1 by key (keys below
// 2^bits): passes of equal digit width, at most 16 bits each.
Buffer<std::uint32_t> radixOrder(const std::uint64_t* keys, std::uint32_t n, int bits)
{
    Buffer<std::uint32_t> order = allocateArray<std::uint32_t>(n);
    Buffer<std::uint32_t> other = allocateArray<std::uint32_t>(n);
    if (!order || !other)
        return nullptr;
    for (std::uint32_t i = 0; i < n; ++i)
        order[i] = i;
    const int passes = bits <= 0 ? 0 : (bits + 15) / 16;
    const int width = passes ? (bits + passes - 1) / passes : 0;
    std::vector<std::uint32_t> count(std::size_t(1) << width);
    for (int pass = 0; pass < passes; ++pass) {
        const int shift = pass * width;
        const std::uint64_t mask = (std::uint64_t(1) << width) - 1;
        std::fill(count.begin(), count.end(), 0);
        for (std::uint32_t i = 0; i < n; ++i)
            ++count[(keys[order[i]] >> shift) & mask];
        std::uint32_t sum = 0;
        for (std::uint32_t& c : count) {
            const std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (std::uint32_t i = 0; i < n; ++i)
            other[count[(keys[order[i]] >> shift) & mask]++] = order[i];
        std::swap(order, other);
    }
    return order;
}

} // namespace

bool ParseLineTime(std::string_view line, std::time_t* time)
{
    LineTime t;
    if (!parseFields(line, &t))
        return false;
    *time = static_cast<std::time_t>(t.key());
    return true;
}

int CompareLineTime(std::string_view a, std::string_view b)
{
    std::time_t ta = 0, tb = 0;
    const bool da = ParseLineTime(a, &ta);
    const bool db = ParseLineTime(b, &tb);
    if (da != db)
        return da ? -1 : 1;
    if (!da || ta == tb)
        return 0;
    return ta < tb ? -1 : 1;
}

std::string SortTempName(const std::string& name)
{
    return name + ".qz415-sort";
}

bool SortDataFile(const std::string& name, int* error, std::size_t* lineCount)
{
    int ignored = 0;
    if (!error)
        error = &ignored;
    *error = 0;
    Buffer<char> text;
    std::size_t size = 0;
    if (!readWhole(name, &text, &size, error))
        return false;
    if (size >= std::size_t(UINT32_MAX)) {
        *error = EFBIG;
        return false;
    }
    const std::string_view all(text.get(), size);

    // One pass: where each line starts and its stamp as a whole number. An
    // uploader line is about 64 bytes long; the arrays grow if lines are shorter.
    std::vector<std::uint32_t, LargeAllocator<std::uint32_t>> starts, lengths; // lengths without line ends
    std::vector<std::uint64_t, LargeAllocator<std::uint64_t>> keys;
    constexpr std::int64_t undated = INT64_MAX;
    std::int64_t low = undated, high = INT64_MIN;
    try {
        starts.reserve(size / 56 + 2);
        lengths.reserve(size / 56 + 1);
        keys.reserve(size / 56 + 1);
        std::size_t pos = 0;
        while (pos < size) {
            const void* nl = std::memchr(text.get() + pos, '\n', size - pos);
            std::size_t end = nl ? std::size_t(static_cast<const char*>(nl) - text.get()) : size;
            starts.push_back(std::uint32_t(pos));
            const std::size_t next = nl ? end + 1 : size;
            if (end > pos && all[end - 1] == '\r')
                --end;
            lengths.push_back(std::uint32_t(end - pos));
            const std::string_view line = all.substr(pos, end - pos);
            LineTime t;
            std::int64_t stamp = undated;
            if (parseUploaderLayout(line, &t) || parseFields(line, &t)) {
                stamp = t.key();
                low = std::min(low, stamp);
                high = std::max(high, stamp);
            }
            keys.push_back(std::uint64_t(stamp));
            pos = next;
        }
    } catch (const std::bad_alloc&) {
        *error = ENOMEM;
        return false;
    }
    const auto lines = std::uint32_t(keys.size());
    if (lineCount)
        *lineCount = lines;
    // Keys from 0: dated lines by their stamp, undated ones after all of them.
    const std::uint64_t undatedKey = lines && low != undated ? std::uint64_t(high - low) + 1 : 0;
    for (std::uint32_t i = 0; i < lines; ++i)
        keys[i] = std::int64_t(keys[i]) == undated ? undatedKey : std::uint64_t(std::int64_t(keys[i]) - low);
    int bits = 0;
    while (bits < 64 && (undatedKey >> bits) != 0)
        ++bits;
    // Equal stamps keep their file order: the radix sort is stable.
    const Buffer<std::uint32_t> order = radixOrder(keys.data(), lines, bits);
    keys = {};
    if (!order && lines) {
        *error = ENOMEM;
        return false;
    }

    // One pass out: the lines in order with CR LF, into the temporary file
    // beside the file, which then replaces it.
    const std::string temp = SortTempName(name);
    struct stat st {};
    const mode_t mode = ::stat(name.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    // Held while it is written: a Logfetch that starts meanwhile does not take it for a killed run's.
    const int fd = WholeFile::openHeld(QFile::decodeName(temp.c_str()), mode);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    constexpr std::size_t chunk = std::size_t(1) << 20;
    std::vector<char> out(chunk + 4096);
    std::size_t used = 0;
    bool ok = true;
    // The lines are visited in sorted order, all over the buffer: fetch a few
    // ahead so that their memory is there when they are copied.
    constexpr std::uint32_t ahead = 16;
    for (std::uint32_t k = 0; k < lines && ok; ++k) {
        if (k + ahead < lines) {
            const char* soon = text.get() + starts[order[k + ahead]];
            __builtin_prefetch(soon);
            __builtin_prefetch(soon + 63);
        }
        const std::uint32_t i = order[k];
        const std::size_t begin = starts[i];
        const std::size_t length = lengths[i];
        if (used + length + 2 > out.size()) {
            ok = WriteAll(fd, out.data(), used);
            used = 0;
        }
        if (length + 2 > out.size()) {
            ok = ok && WriteAll(fd, text.get() + begin, length) && WriteAll(fd, "\r\n", 2);
            continue;
        }
        std::memcpy(out.data() + used, text.get() + begin, length);
        out[used + length] = '\r';
        out[used + length + 1] = '\n';
        used += length + 2;
    }
    ok = ok && WriteAll(fd, out.data(), used) && ::fdatasync(fd) == 0;
    if (!ok)
        *error = errno;
    // Renamed or removed while still held: the name is the file written here, never another Logfetch's.
    if (ok && std::rename(temp.c_str(), name.c_str()) != 0) {
        ok = false;
        *error = errno;
    }
    if (!ok)
        ::unlink(temp.c_str());
    ::close(fd);
    return ok;
}

} // namespace DataFileSort
