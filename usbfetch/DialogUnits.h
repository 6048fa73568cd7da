#pragma once
// Rectangles in dialog units of a font: a quarter of its average character
// width across, an eighth of its height down, as the dialogs were laid out.

#include <QFont>
#include <QFontMetrics>
#include <QRect>

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics fm(font);
        ux_ = fm.averageCharWidth() / 4.0;
        uy_ = fm.height() / 8.0;
    }
    QRect rect(int x, int y, int w, int h) const
    {
        return QRect(qRound(x * ux_), qRound(y * uy_), qRound(w * ux_), qRound(h * uy_));
    }
    QSize size(int w, int h) const { return rect(0, 0, w, h).size(); }

private:
    double ux_ = 1;
    double uy_ = 1;
};
