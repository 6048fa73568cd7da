#include "frmQZ415SYS_PID.h"

#include "LeadingNumber.h"
#include "MyText.h"
#include "SpreadWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>

namespace {
using namespace ValueEncoding;
using F = ValueEncoding::Format;

// Columns of sprdPID: encoding, limits and decimals of each.
struct PidColumn {
    Encoding encoding;
    Bounds bounds;
    const char* header;
};
const PidColumn kColumns[8] = {
    {V, {0, 100, F::Fixed2}, "P [%]"},      {D1, {0, 6000, F::Fixed1}, "I [초]"},
    {D1, {0, 6000, F::Fixed1}, "D [초]"},   {D1, {0.1, 300, F::Fixed1}, "HYS.[℃]"},
    {V, {0, 100, F::Fixed2}, "P [%]"},      {D1, {0, 6000, F::Fixed1}, "I [초]"},
    {D1, {0, 6000, F::Fixed1}, "D [초]"},   {D1, {0.1, 100, F::Fixed1}, "HYS.[℃]"},
};
constexpr double kTempLowest = -100.0, kTempHighest = 200.0;
constexpr double kHumiLowest = 0.0, kHumiHighest = 100.0;
} // namespace

frmQZ415SYS_PID::frmQZ415SYS_PID(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_PID"), QStringLiteral("PID 설정"), parent)
{
    auto* body = new QWidget(this);
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(titleStrip(QStringLiteral("온/습도 PID ZONE 설정"), body), 0, 0, 1, 2);
    grid->addWidget(titleStrip(QStringLiteral("온/습도 PID 설정"), body), 0, 2);

    // Left panel: gains and zone finder.
    QFrame* left = panel(body);
    auto* leftRows = new QGridLayout(left);
    txtT_AT_Gain = numberBox(left, QStringLiteral("T.AT GAIN"));
    txtH_AT_Gain = numberBox(left, QStringLiteral("H.AT GAIN"));
    btnPIDZone_Finder = new OptionButtons({QStringLiteral("AUTO"), QStringLiteral("MANUAL")}, Qt::Vertical, left);
    btnPIDZone_Finder->setAccessibleName(QStringLiteral("PID ZONE"));
    txtPIDZone_Manual = numberBox(left, QStringLiteral("#"), 0, 40);
    leftRows->addWidget(caption(QStringLiteral("T.AT GAIN"), left), 0, 0, 1, 2);
    leftRows->addWidget(txtT_AT_Gain, 1, 0, 1, 2);
    leftRows->addWidget(caption(QStringLiteral("H.AT GAIN"), left), 2, 0, 1, 2);
    leftRows->addWidget(txtH_AT_Gain, 3, 0, 1, 2);
    leftRows->addWidget(caption(QStringLiteral("PID ZONE"), left), 4, 0, 1, 2);
    leftRows->addWidget(btnPIDZone_Finder, 5, 0, 1, 2);
    leftRows->addWidget(caption(QStringLiteral("#"), left), 6, 0);
    leftRows->addWidget(txtPIDZone_Manual, 6, 1);
    leftRows->setRowStretch(7, 1);
    grid->addWidget(left, 1, 0);
    grid->addWidget(buildZonePicture(), 1, 1);

    // The PID table.
    sprdPID = new SpreadWidget(nullptr, body);
    sprdPID->setObjectName(QStringLiteral("sprdPID"));
    sprdPID->setCaption(QStringLiteral("온/습도 PID 설정"));
    sprdPID->spread().resize(8, Zones);
    sprdPID->setAlternatingRowColors(true);
    sprdPID->setColumnWidth(0, 30);
    for (int c = 1; c <= 8; ++c) {
        sprdPID->spread().setColumnKind(c, Spread::CellKind::Number);
        sprdPID->setColumnEditable(c, true);
        sprdPID->setColumnWidth(c, 62);
    }
    for (int r = 1; r <= Zones; ++r)
        sprdPID->spread().setText(0, r, QString::number(r));
    sprdPID->setRowHeight(22);
    sprdPID->dataView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sprdPID->dataView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sprdPID->setFixedSize(30 + 8 * 62 + 6, 2 * 24 + Zones * 22 + 8);
    grid->addWidget(sprdPID, 1, 2);
    setBody(body);

    // Zone boundaries (each between its neighbours), gains, zone finder.
    for (int k = 0; k < 4; ++k) {
        bind(BoxRow{txtTempZone[size_t(k)], 239 + k, TZ, {kTempLowest, kTempHighest, F::Fixed1}, F::Fixed1,
                    nullptr, nullptr, [this, k] { return zoneBounds(txtTempZone, k, kTempLowest, kTempHighest); }});
        bind(BoxRow{txtHumiZone[size_t(k)], 243 + k, D1, {kHumiLowest, kHumiHighest, F::Fixed1}, F::Fixed1,
                    nullptr, nullptr, [this, k] { return zoneBounds(txtHumiZone, k, kHumiLowest, kHumiHighest); }});
    }
    //   box               param enc bounds                  shown
    bind(BoxRow{txtT_AT_Gain,      60, G, {0.01, 2, F::Fixed2}, F::Fixed2});
    bind(BoxRow{txtH_AT_Gain,      67, G, {0.01, 2, F::Fixed2}, F::Fixed2});
    bind(BoxRow{txtPIDZone_Manual, 75, A, {0, 16, F::Fixed0},   F::TwoDigits});
    bind(OptionRow{btnPIDZone_Finder, 74, nullptr, nullptr, [this](int) { redraw(); }});

    // PID table: cell (r, c) holds parameter 256 + 8r + c.
    watchGrid(sprdPID);
    for (int r = 1; r <= Zones; ++r)
        for (int c = 1; c <= 8; ++c) {
            const PidColumn& col = kColumns[c - 1];
            bind(CellRow{sprdPID, c, r, 256 + 8 * r + c, col.encoding, col.bounds, col.bounds.format});
        }
}

SysEditorFrame::Bounds frmQZ415SYS_PID::zoneBounds(const std::array<MyText*, 4>& boxes, int k, double lowest,
                                                   double highest)
{
    const double low = k > 0 ? Num::Val(boxes[size_t(k - 1)]->text()) : lowest;
    const double high = k < 3 ? Num::Val(boxes[size_t(k + 1)]->text()) : highest;
    return Bounds{std::max(low, lowest), std::min(std::max(high, low), highest), Format::Fixed1};
}

void frmQZ415SYS_PID::setUp()
{
    sprdPID->setHeaderRowCount(2);
    sprdPID->setHeaderText(0, 1, QStringLiteral("온도[℃]"));
    sprdPID->setHeaderSpan(0, 1, 1, 4);
    sprdPID->setHeaderText(0, 5, QStringLiteral("습도[%RH]"));
    sprdPID->setHeaderSpan(0, 5, 1, 4);
    for (int c = 1; c <= 8; ++c)
        sprdPID->setHeaderText(1, c, QString::fromUtf8(kColumns[c - 1].header));
    // High enough for the header as laid out and every zone row whole.
    sprdPID->setFixedHeight(sprdPID->headerView()->height() + Zones * 22 + 2 * sprdPID->dataView()->frameWidth());
}

// A 4 x 4 field of zone tiles (13..16 on top, 1..4 at the bottom). Under it
// the temperature axis: "-100.0" at its left end, the four boundary boxes at
// the right-hand edges of the tile columns, its caption below them. Left of
// it the humidity axis: "0.0" at its foot, the four boundary boxes at the
// upper edges of the tile rows, its caption above them. A short white tick
// marks each boundary and each axis end.
QWidget* frmQZ415SYS_PID::buildZonePicture()
{
    constexpr int margin = 8, tile = 54, gap = 2, pitch = tile + gap, field = 4 * pitch - gap;
    constexpr int tick = 6, boxW = 52, boxH = 24, captionH = 18;
    constexpr int x0 = margin + boxW + 4 + tick;            // the field's left edge
    constexpr int y0 = margin + captionH + 4 + boxH / 2;     // its top edge
    constexpr int xr = x0 + field, yb = y0 + field;          // right and bottom edges
    constexpr int tempRowY = yb + tick + 6;                  // top of the temperature boxes

    QFrame* p = panel();
    p->setMinimumSize(xr + 1 + boxW / 2 + margin, tempRowY + boxH + 4 + captionH + margin);
    for (int hb = 0; hb < 4; ++hb)
        for (int tb = 0; tb < 4; ++tb) {
            auto* t = new QLabel(QString::number(hb * 4 + tb + 1), p);
            t->setAlignment(Qt::AlignCenter);
            t->setGeometry(x0 + tb * pitch, y0 + (3 - hb) * pitch, tile, tile);
            t->setStyleSheet(QStringLiteral("QLabel { background: rgb(0, 128, 255); color: white; font-weight: bold;"
                                            " border: 1px solid white; }"));
        }
    auto mark = [p](int x, int y, int w, int h) {
        auto* m = new QFrame(p);
        m->setGeometry(x, y, w, h);
        m->setStyleSheet(QStringLiteral("QFrame { background: white; }"));
    };
    auto box = [&](const QString& name, const QColor& digits, int x, int y) {
        MyText* b = numberBox(p, name, 1, boxW);
        b->lineEdit()->setStyleSheet(QStringLiteral("QLineEdit { color: %1; }").arg(digits.name()));
        b->setGeometry(x, y, boxW, boxH);
        return b;
    };
    auto text = [p](const QString& t, const QRect& r, Qt::Alignment a, const QString& colour) {
        QLabel* l = caption(t, p);
        l->setGeometry(r);
        l->setAlignment(a | Qt::AlignVCenter);
        if (!colour.isEmpty())
            l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: bold; }").arg(colour));
        return l;
    };
    for (int k = 0; k < 4; ++k) {
        // Temperature boundary k: the right-hand edge of tile column k.
        const int xk = x0 + (k + 1) * pitch - gap;
        mark(xk, yb, 2, tick);
        txtTempZone[size_t(k)] = box(QStringLiteral("TEMP.[℃] %1").arg(k + 1), Qt::red, xk + 1 - boxW / 2, tempRowY);
        // Humidity boundary k: the upper edge of tile row k.
        const int yk = y0 + (3 - k) * pitch - gap;
        mark(x0 - gap - tick, yk, tick, 2);
        txtHumiZone[size_t(k)] = box(QStringLiteral("HUMI.[%] %1").arg(k + 1), Qt::blue, margin, yk + 1 - boxH / 2);
    }
    // The axis ends.
    mark(x0 - gap, yb, 2, tick);
    text(QStringLiteral("-100.0"), QRect(x0 - 1 - boxW / 2, tempRowY, boxW, boxH), Qt::AlignHCenter, QString());
    mark(x0 - gap - tick, yb, tick, 2);
    text(QStringLiteral("0.0"), QRect(margin, yb + 1 - boxH / 2, boxW - 4, boxH), Qt::AlignRight, QString());
    // The captions, apart from the numbers.
    text(QStringLiteral("TEMP.[℃]"), QRect(x0, tempRowY + boxH + 4, field, captionH), Qt::AlignRight,
         QStringLiteral("red"));
    text(QStringLiteral("HUMI.[%]"), QRect(margin, margin, field, captionH), Qt::AlignLeft,
         QStringLiteral("rgb(0, 255, 0)"));
    return p;
}
