#include "AlarmType.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace AlarmType {

namespace {

const char* const kNames[10] = {
    "상한절대(정접)",  "하한절대(정접)",  "상한편차(정접)", "하한편차(정접)", "상한편차(역접)",
    "하한편차(역접)",  "상·하한편차(외)", "상·하한편차(내)", "상한절대(역접)", "하한절대(역접)",
};

const QColor kGround(220, 220, 220);
const QColor kRegion(0, 0, 160);
const QColor kBand(150, 200, 255);
const QColor kMark(Qt::black);

// Vertical positions inside the picture.
constexpr int kAxisY = 56;       // value axis
constexpr int kBarTop = 44;      // alarm region and hysteresis band
constexpr int kBarHeight = 8;
constexpr int kBandWidth = 9;

// What a diagram shows, for the ten base types.
enum class Shape { UpperAbsolute, LowerAbsolute, UpperDeviation, LowerDeviation, Outside, Inside };

Shape shapeOf(int base)
{
    switch (base) {
    case 1:
    case 9:
        return Shape::UpperAbsolute;
    case 2:
    case 10:
        return Shape::LowerAbsolute;
    case 3:
    case 5:
        return Shape::UpperDeviation;
    case 4:
    case 6:
        return Shape::LowerDeviation;
    case 7:
        return Shape::Outside;
    default:
        return Shape::Inside;
    }
}

class Diagram {
public:
    explicit Diagram(QPainter& p) : m_p(p) {}

    void axis(int x1, int x2)
    {
        m_p.setPen(QPen(kMark, 1));
        m_p.drawLine(x1, kAxisY, x2, kAxisY);
    }

    // Alarm region from x1 to x2; an arrow head at the end that runs on.
    void region(int x1, int x2, bool arrowLeft, bool arrowRight)
    {
        const int l = arrowLeft ? x1 + 5 : x1, r = arrowRight ? x2 - 5 : x2;
        m_p.fillRect(QRect(QPoint(l, kBarTop), QPoint(r, kBarTop + kBarHeight - 1)), kRegion);
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(kRegion);
        const int mid = kBarTop + kBarHeight / 2;
        if (arrowLeft)
            m_p.drawPolygon(QPolygon({QPoint(x1, mid), QPoint(l, kBarTop - 3), QPoint(l, kBarTop + kBarHeight + 2)}));
        if (arrowRight)
            m_p.drawPolygon(QPolygon({QPoint(x2, mid), QPoint(r, kBarTop - 3), QPoint(r, kBarTop + kBarHeight + 2)}));
        m_p.setBrush(Qt::NoBrush);
    }

    // Hysteresis band from the alarm point x towards dir (-1 left, +1 right),
    // ended by an open chevron.
    void band(int x, int dir)
    {
        const int end = x + dir * kBandWidth;
        m_p.fillRect(QRect(QPoint(std::min(x, end), kBarTop + 1), QPoint(std::max(x, end), kBarTop + kBarHeight - 2)),
                     kBand);
        m_p.setPen(QPen(kMark, 1));
        const int mid = kBarTop + kBarHeight / 2;
        const int tip = end + dir * 3;
        m_p.drawLine(end, kBarTop - 1, tip, mid);
        m_p.drawLine(tip, mid, end, kBarTop + kBarHeight);
    }

    // Filled triangle under the axis at the alarm point; a minus sign before
    // it when the point lies below the set value.
    void alarmPoint(int x, bool minus = false)
    {
        m_p.setPen(QPen(kMark, 1));
        m_p.setBrush(kMark);
        m_p.drawPolygon(QPolygon({QPoint(x, kAxisY + 1), QPoint(x - 4, kAxisY + 8), QPoint(x + 4, kAxisY + 8)}));
        m_p.setBrush(Qt::NoBrush);
        if (minus)
            m_p.drawLine(x - 10, kAxisY + 5, x - 7, kAxisY + 5);
    }

    // Hollow triangle under the axis and a dashed line up from it: the set value.
    void setValue(int x)
    {
        m_p.setPen(QPen(kMark, 1));
        m_p.setBrush(kGround);
        m_p.drawPolygon(QPolygon({QPoint(x, kAxisY + 1), QPoint(x - 4, kAxisY + 8), QPoint(x + 4, kAxisY + 8)}));
        m_p.setBrush(Qt::NoBrush);
        QPen dashed(kMark, 1, Qt::CustomDashLine);
        dashed.setDashPattern({2, 2});
        m_p.setPen(dashed);
        m_p.drawLine(x, DiagramTop + 2, x, kAxisY - 1);
    }

    // Deviation types: one half of the picture, alarm point below (or above)
    // the set value, the region upwards (or downwards) without end.
    void deviationCase(int x1, int x2, bool alarmBelowSetValue, bool upper)
    {
        axis(x1, x2);
        const int sv = alarmBelowSetValue ? x1 + 38 : x1 + 16;
        const int a = alarmBelowSetValue ? x1 + 20 : x1 + 38;
        if (upper) {
            region(a, x2, false, true);
            band(a, -1);
        } else {
            region(x1, a, true, false);
            band(a, +1);
        }
        setValue(sv);
        alarmPoint(a, alarmBelowSetValue);
    }

private:
    QPainter& m_p;
};

void drawDiagram(QPainter& p, Shape shape)
{
    Diagram d(p);
    constexpr int left = 3, right = PictureWidth - 4, centre = PictureWidth / 2;
    switch (shape) {
    case Shape::UpperAbsolute:
        d.axis(left, right);
        d.region(50, right, false, true);
        d.band(50, -1);
        d.alarmPoint(50);
        break;
    case Shape::LowerAbsolute:
        d.axis(left, right);
        d.region(left, 74, true, false);
        d.band(74, +1);
        d.alarmPoint(74);
        break;
    case Shape::UpperDeviation:
    case Shape::LowerDeviation: {
        const bool upper = shape == Shape::UpperDeviation;
        d.deviationCase(left, centre - 3, true, upper);
        d.deviationCase(centre + 3, right, false, upper);
        p.setPen(QPen(QColor(160, 160, 160), 1));
        p.drawLine(centre, DiagramTop + 2, centre, PictureHeight - 2);
        break;
    }
    case Shape::Outside:
        d.axis(left, right);
        d.region(left, 38, true, false);
        d.region(86, right, false, true);
        d.band(38, +1);
        d.band(86, -1);
        d.setValue(centre);
        d.alarmPoint(38);
        d.alarmPoint(86);
        break;
    case Shape::Inside:
        d.axis(left, right);
        d.region(38, 86, false, false);
        d.band(38, -1);
        d.band(86, +1);
        d.setValue(centre);
        d.alarmPoint(38);
        d.alarmPoint(86);
        break;
    }
}

// The title line in the largest of a few small sizes that fits the width.
void drawTitleLine(QPainter& p, const QString& text, int top, const QColor& color)
{
    QFont font(QStringLiteral("굴림"));
    font.setBold(true);
    for (int px = 12; px >= 8; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(text) <= PictureWidth - 4)
            break;
    }
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRect(0, top, PictureWidth, 13), Qt::AlignHCenter | Qt::AlignVCenter, text);
}

} // namespace

QString name(int code)
{
    if (code < 1 || code > Last)
        return QString();
    return QString::fromUtf8(kNames[(code - 1) % 10]);
}

QString title(int code)
{
    if (code < 1 || code > Last)
        return QString();
    return QString::number(code) + QLatin1Char('.') + name(code);
}

bool hasStandby(int code) { return code >= 11 && code <= Last; }

int codeOfCell(int col, int row)
{
    if (col < 1 || col > Columns || row < 1 || row > Rows)
        return 0;
    return col + (row - 1) * Columns;
}

QImage picture(int code)
{
    if (code < 1 || code > Last)
        return QImage();
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB888);
    image.fill(kGround);
    QPainter p(&image);
    drawTitleLine(p, title(code), 1, Qt::black);
    if (hasStandby(code))
        drawTitleLine(p, QStringLiteral("+대기기능"), 14, Qt::red);
    // The diagram stays inside its own rows, whatever the title drew.
    p.setClipRect(0, DiagramTop, PictureWidth, PictureHeight - DiagramTop);
    p.fillRect(0, DiagramTop, PictureWidth, PictureHeight - DiagramTop, kGround);
    drawDiagram(p, shapeOf((code - 1) % 10 + 1));
    return image;
}

} // namespace AlarmType
