#include "DataFileSort.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <unordered_map>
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

struct LineTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;

    std::time_t toLocal() const
    {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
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

// The local time of many lines: each day's midnight is worked out once; a day
// whose UTC offset stays the same from its start to its end adds the time of
// day to it, a day with a clock change asks the system for every line.
class LocalDays {
public:
    std::time_t toLocal(const LineTime& t)
    {
        const int key = (t.year * 16 + t.month) * 32 + t.day;
        auto it = days_.find(key);
        if (it == days_.end()) {
            LineTime midnight = t;
            midnight.hour = midnight.minute = midnight.second = 0;
            LineTime noon = midnight;
            noon.hour = 12;
            LineTime last = midnight;
            last.hour = 23;
            last.minute = last.second = 59;
            const std::time_t start = midnight.toLocal();
            const bool even = noon.toLocal() - start == 12 * 3600 && last.toLocal() - start == 86399;
            it = days_.emplace(key, Day{start, even}).first;
        }
        if (!it->second.even)
            return t.toLocal();
        return it->second.midnight + t.hour * 3600 + t.minute * 60 + t.second;
    }

private:
    struct Day {
        std::time_t midnight;
        bool even;
    };
    std::unordered_map<int, Day> days_;
};

// Large buffers in 2 MB pages where the system offers them: a buffer of the
// file's size is otherwise filled page by page, which costs more than reading.
void* allocateLarge(std::size_t bytes)
{
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (bytes < huge)
        return std::malloc(bytes ? bytes : 1);
    void* p = nullptr;
    const std::size_t rounded = (bytes + huge - 1) / huge * huge;
    if (posix_memalign(&p, huge, rounded) != 0)
        return nullptr;
    madvise(p, rounded, MADV_HUGEPAGE);
    return p;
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

struct Entry {
    std::int64_t stamp;  // seconds; undated lines sort after every date
    std::uint64_t start; // offset of the line in the file buffer
    std::uint32_t length; // without its line end
};

// The file whole, in one buffer of its size.
bool readWhole(const std::string& name, std::unique_ptr<char, decltype(&std::free)>* text, std::size_t* size)
{
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in)
        return false;
    bool ok = std::fseek(in, 0, SEEK_END) == 0;
    const long end = ok ? std::ftell(in) : -1;
    ok = end >= 0 && std::fseek(in, 0, SEEK_SET) == 0;
    if (ok) {
        *size = static_cast<std::size_t>(end);
        text->reset(static_cast<char*>(allocateLarge(*size)));
        ok = *text && std::fread(text->get(), 1, *size, in) == *size && !std::ferror(in);
    }
    std::fclose(in);
    return ok;
}

} // namespace

bool ParseLineTime(std::string_view line, std::time_t* time)
{
    LineTime t;
    if (!parseFields(line, &t))
        return false;
    *time = t.toLocal();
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
    return name + ".sort";
}

bool SortDataFile(const std::string& name)
{
    std::unique_ptr<char, decltype(&std::free)> text(nullptr, &std::free);
    std::size_t textSize = 0;
    if (!readWhole(name, &text, &textSize))
        return false;
    std::vector<Entry, LargeAllocator<Entry>> entries;
    try {
        const std::string_view all(text.get(), textSize);
        // An uploader line is about 64 bytes long.
        entries.reserve(textSize / 60 + 1);
        constexpr std::int64_t undated = INT64_MAX;
        LocalDays days;
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t end = all.find('\n', pos);
            const std::size_t next = end == std::string_view::npos ? all.size() : end + 1;
            if (end == std::string_view::npos)
                end = all.size();
            if (end > pos && all[end - 1] == '\r')
                --end;
            const std::string_view line = all.substr(pos, end - pos);
            LineTime t;
            const std::int64_t stamp = parseFields(line, &t) ? static_cast<std::int64_t>(days.toLocal(t)) : undated;
            entries.push_back({stamp, pos, static_cast<std::uint32_t>(line.size())});
            pos = next;
        }
        // Equal stamps keep their file order.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.stamp != b.stamp ? a.stamp < b.stamp : a.start < b.start;
        });
    } catch (const std::bad_alloc&) {
        return false;
    }

    const std::string temp = SortTempName(name);
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out)
        return false;
    std::vector<char> buffer(1 << 20);
    std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());
    bool ok = true;
    for (const Entry& e : entries) {
        if (std::fwrite(text.get() + e.start, 1, e.length, out) != e.length || std::fputs("\r\n", out) < 0) {
            ok = false;
            break;
        }
    }
    ok = std::fclose(out) == 0 && ok;
    if (ok)
        ok = std::rename(temp.c_str(), name.c_str()) == 0;
    if (!ok)
        std::remove(temp.c_str());
    return ok;
}

} // namespace DataFileSort
