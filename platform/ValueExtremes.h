#pragma once
// The first lowest and first highest value of index ranges of an array of
// values that grows at its end, for drawing a long series as a min/max pair
// per pixel column. For each block of 8 values, each block of two such
// blocks and so on up, it keeps the block's lowest and highest value and
// their indices, so a range is answered from a few blocks and the values at
// its two ends however long it is, and a value added at the end renews one
// block per level. Values that are not shown (not finite, or 1e300 and
// beyond: the chart's hidden value) count as none.
// A drawing made again as the values grow asks for nearly the same columns
// each time: the answer for each column is kept, and the next one for that
// column is worked out from it and the few values its range gained.

#include <cstdint>
#include <vector>

class ValueExtremes {
public:
    static bool isShown(double v) { return v < 1e300 && v > -1e300; }

    // The first lowest and first highest shown value of a range and their
    // indices; lo and hi are -1 when none is shown.
    struct Found {
        std::int64_t lo = -1, hi = -1;
        double loV = 0, hiV = 0;

        // Takes in what follows this range; the earlier index wins ties.
        void merge(const Found& next)
        {
            if (next.lo < 0)
                return;
            if (lo < 0 || next.loV < loV) {
                lo = next.lo;
                loV = next.loV;
            }
            if (hi < 0 || next.hiV > hiV) {
                hi = next.hi;
                hiV = next.hiV;
            }
        }
    };

    // Takes in the values from index `from` on: new at the end of the array
    // since the last update, or all of them from 0.
    void update(const std::vector<double>& values, std::int64_t from);
    void clear();
    bool isEmpty() const { return m_levels.empty(); }

    // [begin, end) of the values last taken in.
    Found find(const std::vector<double>& values, std::int64_t begin, std::int64_t end) const;
    // find() for column `slot` of a drawing made again and again: the part of
    // its range that it shares with the range asked for last time is not
    // looked at again.
    Found findColumn(const std::vector<double>& values, std::size_t slot, std::int64_t begin, std::int64_t end);
    // The same by looking at every value.
    static Found scan(const std::vector<double>& values, std::int64_t begin, std::int64_t end)
    {
        return scan(values.data(), begin, end);
    }
    template <class Value>
    static Found scan(const Value* values, std::int64_t begin, std::int64_t end)
    {
        Found f;
        for (std::int64_t i = begin; i < end; ++i) {
            const double v = values[i];
            if (!isShown(v))
                continue;
            if (f.lo < 0) {
                f = Found{i, i, v, v};
                continue;
            }
            if (v < f.loV) {
                f.lo = i;
                f.loV = v;
            }
            if (v > f.hiV) {
                f.hi = i;
                f.hiV = v;
            }
        }
        return f;
    }

private:
    static constexpr int BlockBits = 3;
    static constexpr std::int64_t Block = 1 << BlockBits;
    // Nodes hold 32-bit indices (with their values, so that a range is
    // answered without reaching back into the much larger array of values).
    static constexpr std::uint32_t None = 0xFFFFFFFFu;
    struct Node {
        double loV = 0, hiV = 0;
        std::uint32_t lo = None, hi = None;
    };
    static Found found(const Node& node)
    {
        Found f;
        if (node.lo != None)
            f = Found{node.lo, node.hi, node.loV, node.hiV};
        return f;
    }
    // Level k: blocks of Block << k values.
    std::vector<std::vector<Node>> m_levels;
    std::int64_t m_count = 0;
    struct Column {
        std::int64_t begin = -1, end = -1;
        Found found;
    };
    std::vector<Column> m_columns; // the last answer per column
};
