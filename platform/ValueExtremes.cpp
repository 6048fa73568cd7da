#include "ValueExtremes.h"

#include <algorithm>

void ValueExtremes::clear()
{
    m_levels.clear();
    m_columns.clear();
    m_count = 0;
}

void ValueExtremes::update(const std::vector<double>& values, std::int64_t from)
{
    const std::int64_t n = std::int64_t(values.size());
    // Longer arrays than 32-bit indices reach are always scanned.
    if (n >= std::int64_t(None)) {
        clear();
        return;
    }
    from = n < m_count ? 0 : std::clamp<std::int64_t>(from, 0, m_count);
    if (from == 0)
        m_levels.clear();
    // Answers kept for columns stand only on values that did not change.
    if (from < m_count)
        m_columns.clear();
    m_count = n;
    std::int64_t first = from / Block;
    std::int64_t count = (n + Block - 1) / Block;
    for (std::size_t level = 0; count > 0; ++level) {
        if (m_levels.size() <= level)
            m_levels.emplace_back();
        std::vector<Node>& nodes = m_levels[level];
        nodes.resize(std::size_t(count));
        for (std::int64_t b = first; b < count; ++b) {
            Found f;
            if (level == 0) {
                f = scan(values, b * Block, std::min(n, (b + 1) * Block));
            } else {
                // The lower block comes first, so it wins ties.
                const std::vector<Node>& below = m_levels[level - 1];
                for (std::int64_t c = 2 * b; c < std::min<std::int64_t>(2 * b + 2, std::int64_t(below.size())); ++c)
                    f.merge(found(below[std::size_t(c)]));
            }
            Node& node = nodes[std::size_t(b)];
            node = Node();
            if (f.lo >= 0)
                node = Node{f.loV, f.hiV, std::uint32_t(f.lo), std::uint32_t(f.hi)};
        }
        if (count == 1) {
            m_levels.resize(level + 1);
            break;
        }
        first /= 2;
        count = (count + 1) / 2;
    }
}

ValueExtremes::Found ValueExtremes::find(const std::vector<double>& values, std::int64_t begin,
                                         std::int64_t end) const
{
    // Values changed behind our back are looked at one by one.
    if (m_levels.empty() || std::int64_t(values.size()) != m_count || begin < 0 || end > m_count)
        return scan(values, begin, end);
    std::int64_t i = begin;
    std::int64_t head = std::min(end, (begin + Block - 1) & ~(Block - 1));
    Found f = scan(values, i, head);
    i = head;
    const std::size_t levels = m_levels.size();
    while (i + Block <= end) {
        // The largest block that starts here and ends in the range.
        std::size_t level = 0;
        while (level + 1 < levels && (i & ((Block << (level + 1)) - 1)) == 0 && i + (Block << (level + 1)) <= end)
            ++level;
        f.merge(found(m_levels[level][std::size_t(i >> (BlockBits + level))]));
        i += Block << level;
    }
    f.merge(scan(values, i, end));
    return f;
}

ValueExtremes::Found ValueExtremes::findColumn(const std::vector<double>& values, std::size_t slot,
                                               std::int64_t begin, std::int64_t end)
{
    if (m_levels.empty() || std::int64_t(values.size()) != m_count || begin < 0 || end > m_count)
        return find(values, begin, end);
    if (m_columns.size() <= slot)
        m_columns.resize(slot + 1);
    Column& kept = m_columns[slot];
    // The last answer still holds for the shared part when the range lost
    // neither its lowest nor its highest value at its start, or when the
    // value now first has the lost one's value (a flat line).
    Found f = kept.found;
    bool reuse = kept.begin >= 0 && kept.begin <= begin && begin < kept.end && kept.end <= end;
    if (reuse && f.lo >= 0 && (f.lo < begin || f.hi < begin)) {
        const double first = values[std::size_t(begin)];
        if (f.lo < begin) {
            reuse = first == f.loV;
            f.lo = begin;
        }
        if (f.hi < begin) {
            reuse = reuse && first == f.hiV;
            f.hi = begin;
        }
    }
    if (reuse)
        f.merge(find(values, kept.end, end));
    else
        f = find(values, begin, end);
    kept = Column{begin, end, f};
    return f;
}
