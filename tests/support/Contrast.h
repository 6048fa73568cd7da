#pragma once
// Contrast of two colours as screen-reading guidelines compute it: the
// lighter colour's relative luminance plus 0.05 over the darker one's plus
// 0.05; 1 for equal colours, 21 for black on white. Text needs 4.5 or more.

#include <QColor>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace testsupport {

inline double relativeLuminance(const QColor& c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text against the box background of a palette in one of its states.
inline double textContrast(const QPalette& pal, QPalette::ColorGroup group)
{
    return contrastRatio(pal.color(group, QPalette::Text), pal.color(group, QPalette::Base));
}

} // namespace testsupport
