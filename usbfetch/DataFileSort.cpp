#include "DataFileSort.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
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

struct Entry {
    std::int64_t stamp;  // seconds; undated lines sort after every date
    std::uint64_t start; // offset of the line in the file buffer
    std::uint32_t length; // without its line end
};

} // namespace

bool ParseLineTime(std::string_view line, std::time_t* time)
{
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos)
        return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    const std::size_t monthPos = after(line, blank, '/');
    const std::size_t dayPos = after(line, monthPos, '/');
    const std::size_t hourPos = after(line, dayPos, ' ');
    const std::size_t minutePos = after(line, hourPos, ':');
    const std::size_t secondPos = after(line, minutePos, ':');
    if (!fieldInt(line, blank + 1, 4, &year) || !fieldInt(line, monthPos, 2, &month)
        || !fieldInt(line, dayPos, 2, &day) || !fieldInt(line, hourPos, 2, &hour)
        || !fieldInt(line, minutePos, 2, &minute) || !fieldInt(line, secondPos, 2, &second))
        return false;
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour < 0
        || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    *time = std::mktime(&tm);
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
    std::FILE* in = std::fopen(name.c_str(), "rb");
    if (!in)
        return false;
    std::vector<char> text;
    std::vector<Entry> entries;
    try {
        // The file whole, in one buffer.
        char chunk[1 << 16];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, in)) > 0)
            text.insert(text.end(), chunk, chunk + n);
        const bool readError = std::ferror(in) != 0;
        std::fclose(in);
        in = nullptr;
        if (readError)
            return false;

        const std::string_view all(text.data(), text.size());
        entries.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
        constexpr std::int64_t undated = INT64_MAX;
        std::size_t pos = 0;
        while (pos < all.size()) {
            std::size_t end = all.find('\n', pos);
            const std::size_t next = end == std::string_view::npos ? all.size() : end + 1;
            if (end == std::string_view::npos)
                end = all.size();
            if (end > pos && all[end - 1] == '\r')
                --end;
            const std::string_view line = all.substr(pos, end - pos);
            std::time_t t = 0;
            const std::int64_t stamp = ParseLineTime(line, &t) ? static_cast<std::int64_t>(t) : undated;
            entries.push_back({stamp, pos, static_cast<std::uint32_t>(line.size())});
            pos = next;
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; });
    } catch (const std::bad_alloc&) {
        if (in)
            std::fclose(in);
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
        if (std::fwrite(text.data() + e.start, 1, e.length, out) != e.length || std::fputs("\r\n", out) < 0) {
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
