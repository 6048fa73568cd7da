#pragma once
// The first lowest and first highest value of index ranges of an array of
// values that grows at its end, for drawing a long series as a min/max pair
// per pixel column. For each block of 8 values, each block of two such
// blocks and so on up, it keeps the indices of the block's lowest and highest
// value, so a range is answered from a few blocks and the values at its two
// ends however long it is, and a value added at the end renews one block per
// level. Values that are not shown (not finite, or 1e300 and beyond: the
// chart's hidden value) count as none.

#include <cstdint>
#include <vector>

class ValueExtremes {
public:
    static bool isShown(double v) { return v < 1e300 && v > -1e300; }

    // Takes in the values from index `from` on: new at the end of the array
    // since the last update, or all of them from 0.
    void update(const std::vector<double>& values, std::int64_t from);
    void clear();

    // Indices of the first lowest and the first highest shown value in
    // [begin, end) of the values last taken in; -1 when none is shown.
    void find(const std::vector<double>& values, std::int64_t begin, std::int64_t end, std::int64_t& lo,
              std::int64_t& hi) const;
    // The same by looking at every value.
    static void scan(const std::vector<double>& values, std::int64_t begin, std::int64_t end, std::int64_t& lo,
                     std::int64_t& hi);

private:
    static constexpr int BlockBits = 3;
    static constexpr std::int64_t Block = 1 << BlockBits;
    static constexpr std::uint32_t None = 0xFFFFFFFFu;
    struct Node {
        std::uint32_t lo = None, hi = None;
    };
    // Level k: blocks of Block << k values.
    std::vector<std::vector<Node>> m_levels;
    std::int64_t m_count = 0;
};
