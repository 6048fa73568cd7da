#include "ValueExtremes.h"

#include <algorithm>

namespace {

// Takes index i as a candidate lowest and highest; earlier indices win ties.
inline void takeLo(const std::vector<double>& v, std::int64_t i, std::int64_t& lo)
{
    if (lo < 0 || v[std::size_t(i)] < v[std::size_t(lo)])
        lo = i;
}

inline void takeHi(const std::vector<double>& v, std::int64_t i, std::int64_t& hi)
{
    if (hi < 0 || v[std::size_t(i)] > v[std::size_t(hi)])
        hi = i;
}

} // namespace

void ValueExtremes::clear()
{
    m_levels.clear();
    m_count = 0;
}

void ValueExtremes::scan(const std::vector<double>& values, std::int64_t begin, std::int64_t end, std::int64_t& lo,
                         std::int64_t& hi)
{
    lo = hi = -1;
    double loV = 0, hiV = 0;
    for (std::int64_t i = begin; i < end; ++i) {
        const double v = values[std::size_t(i)];
        if (!isShown(v))
            continue;
        if (lo < 0) {
            lo = hi = i;
            loV = hiV = v;
            continue;
        }
        if (v < loV) {
            lo = i;
            loV = v;
        }
        if (v > hiV) {
            hi = i;
            hiV = v;
        }
    }
}

void ValueExtremes::update(const std::vector<double>& values, std::int64_t from)
{
    const std::int64_t n = std::int64_t(values.size());
    // Node indices are 32 bits wide; longer arrays are always scanned.
    if (n >= std::int64_t(None)) {
        clear();
        return;
    }
    from = n < m_count ? 0 : std::clamp<std::int64_t>(from, 0, m_count);
    if (from == 0)
        m_levels.clear();
    m_count = n;
    std::int64_t first = from / Block;
    std::int64_t count = (n + Block - 1) / Block;
    for (std::size_t level = 0; count > 0; ++level) {
        if (m_levels.size() <= level)
            m_levels.emplace_back();
        std::vector<Node>& nodes = m_levels[level];
        nodes.resize(std::size_t(count));
        for (std::int64_t b = first; b < count; ++b) {
            std::int64_t lo = -1, hi = -1;
            if (level == 0) {
                scan(values, b * Block, std::min(n, (b + 1) * Block), lo, hi);
            } else {
                // The lower block comes first, so it wins ties.
                const std::vector<Node>& below = m_levels[level - 1];
                for (std::int64_t c = 2 * b; c < std::min<std::int64_t>(2 * b + 2, std::int64_t(below.size())); ++c) {
                    if (below[std::size_t(c)].lo == None)
                        continue;
                    takeLo(values, below[std::size_t(c)].lo, lo);
                    takeHi(values, below[std::size_t(c)].hi, hi);
                }
            }
            nodes[std::size_t(b)].lo = lo < 0 ? None : std::uint32_t(lo);
            nodes[std::size_t(b)].hi = hi < 0 ? None : std::uint32_t(hi);
        }
        if (count == 1) {
            m_levels.resize(level + 1);
            break;
        }
        first /= 2;
        count = (count + 1) / 2;
    }
}

void ValueExtremes::find(const std::vector<double>& values, std::int64_t begin, std::int64_t end, std::int64_t& lo,
                         std::int64_t& hi) const
{
    // Values changed behind our back are looked at one by one.
    if (m_levels.empty() || std::int64_t(values.size()) != m_count || begin < 0 || end > m_count) {
        scan(values, begin, end, lo, hi);
        return;
    }
    lo = hi = -1;
    std::int64_t i = begin;
    auto takeValue = [&](std::int64_t k) {
        if (isShown(values[std::size_t(k)])) {
            takeLo(values, k, lo);
            takeHi(values, k, hi);
        }
    };
    for (; i < end && (i & (Block - 1)) != 0; ++i)
        takeValue(i);
    const std::size_t levels = m_levels.size();
    while (i + Block <= end) {
        // The largest block that starts here and ends in the range.
        std::size_t level = 0;
        while (level + 1 < levels && (i & ((Block << (level + 1)) - 1)) == 0 && i + (Block << (level + 1)) <= end)
            ++level;
        const Node& node = m_levels[level][std::size_t(i >> (BlockBits + level))];
        if (node.lo != None) {
            takeLo(values, node.lo, lo);
            takeHi(values, node.hi, hi);
        }
        i += Block << level;
    }
    for (; i < end; ++i)
        takeValue(i);
}
