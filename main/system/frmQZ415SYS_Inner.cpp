/*
 * Lays out the inner-signal grid sprdIS, one row per signal, with columns for the target buttons,
 * the kind buttons, the low–dash–high range, the two direction buttons and a minutes–seconds
 * delay. Each cell is bound to the signal's block of seven parameters. The constructor builds and
 * binds the grid, setUp writes the two header rows, and drawOwn puts the direction pictures on the
 * signals in use. Whether a signal is in use, and which kind it has, are both read from the stored
 * words.
 */
#include "frmQZ415SYS_Inner.h"

#include "SpreadWidget.h"

#include <QDir>
#include <QPixmap>
#include <QGridLayout>
#include <QTableView>

namespace {
using namespace ValueEncoding;
using F = ValueEncoding::Format;

// Columns of sprdIS.
enum Col {
    // Column 0 carries the signal number, so the first button is column 1; the range takes three
    // columns, with the dash between low and high.
    TargetOff = 1, // 1..3 target "OFF", "온도", "습도"
    KindTsv = 4,   // 4..7 kind "TSV", "NSV", "PV1", "PV2"
    RangeLow = 8,
    Dash = 9,
    RangeHigh = 10,
    Inside = 11, // 11, 12 direction "범위내", "범위외"
    Outside = 12,
    DelayMin = 13,
    DelaySec = 14,
};
// Index of "PV2" among the four kind cells (TSV 0, NSV 1, PV1 2, PV2 3), compared with the index
// othersLast(4) gives for the stored kind word.
constexpr int kPv2 = 3;
// The range cells have no bounds of their own: only what a word carries.
constexpr Bounds kWordOnly{-1e9, 1e9, F::Plain};
} // namespace

frmQZ415SYS_Inner::frmQZ415SYS_Inner(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_Inner"), QStringLiteral("Inner신호 설정"), parent)
{
    QGridLayout* rows = nullptr;
    QWidget* body = titledPanel(QStringLiteral("Inner 신호 설정"), &rows);
    sprdIS = new SpreadWidget(nullptr, rows->parentWidget());
    sprdIS->setObjectName(QStringLiteral("sprdIS"));
    sprdIS->setCaption(windowTitle());
    Spread& s = sprdIS->spread();
    // DelaySec is the last column; column 0 holds the signal number written below.
    s.resize(DelaySec, Signals);
    const QStringList captions{QStringLiteral("OFF"), QStringLiteral("온도"), QStringLiteral("습도"),
                               QStringLiteral("TSV"), QStringLiteral("NSV"), QStringLiteral("PV1"),
                               QStringLiteral("PV2")};
    // The seven caption columns 1 to 7 are button cells; the loop ends at KindTsv + 3, so both the
    // target and the kind groups are covered.
    for (int col = TargetOff; col <= KindTsv + 3; ++col)
        s.setColumnKind(col, Spread::CellKind::Button);
    for (int col : {Inside, Outside})
        s.setColumnKind(col, Spread::CellKind::Button);
    for (int col : {RangeLow, RangeHigh, DelayMin, DelaySec}) {
        s.setColumnKind(col, Spread::CellKind::Number);
        sprdIS->setColumnEditable(col, true);
    }
    for (int n = 1; n <= Signals; ++n) {
        s.setText(0, n, QString::number(n));
        for (int i = 0; i < captions.size(); ++i)
            s.setText(TargetOff + i, n, captions[i]);
        s.setText(Dash, n, QStringLiteral("-"));
        s.setText(Inside, n, QStringLiteral("범위내"));
        s.setText(Outside, n, QStringLiteral("범위외"));
    }
    sprdIS->setColumnWidth(0, 50);
    for (int col = 1; col <= DelaySec; ++col)
        sprdIS->setColumnWidth(col, col == Dash ? 16 : col >= Inside && col <= Outside ? 62 : 50);
    sprdIS->setRowHeight(26);
    sprdIS->dataView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sprdIS->dataView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Width: column 0 plus eleven 50-wide columns (1..8, 10, 13, 14) make 600, then 16 for the
    // dash, 124 for the direction pair and 12 spare, 752 in all. Height: two header rows and eight
    // rows of 26, plus 40, make 300. With both scroll bars off, this size is what keeps every cell
    // visible.
    sprdIS->setMinimumSize(50 + 11 * 50 + 16 + 2 * 62 + 12, 2 * 26 + Signals * 26 + 40);
    rows->addWidget(sprdIS, 0, 0, 1, 2);
    setBody(body);

    watchGrid(sprdIS);
    for (int n = 1; n <= Signals; ++n) {
        const int b = base(n);
        // inUse is evaluated at each call, so editability follows the signal's stored target word
        // at that moment; signal 2, for example, reads parameter 190.
        auto inUse = [this, n] { return this->inUse(n); };
        // Wraps othersLast(count) so that a signal whose target word is 0 lights none of its cells
        // (-1).
        auto unlitUnlessInUse = [this, n](int count) {
            return [this, n, count](int stored) { return this->inUse(n) ? othersLast(count)(stored) : -1; };
        };
        // Refused while the signal's "OFF" cell is lit.
        auto offNotLit = [this, n] {
            return sprdIS->spread().backColor(TargetOff, n) != OptionButtons::chosenColor();
        };
        //   grid    row first col  count param  stored -> lit cell     clickable
        bind(ButtonCellRow{sprdIS, n, TargetOff, 3, b});
        bind(ButtonCellRow{sprdIS, n, KindTsv,   4, b + 1, unlitUnlessInUse(4)});
        bind(ButtonCellRow{sprdIS, n, Inside,    2, b + 4, unlitUnlessInUse(2), offNotLit});
        //   grid    col        row param  enc bounds                shown     editable
        bind(CellRow{sprdIS, RangeHigh, n, b + 2, T, kWordOnly,            F::Plain, inUse});
        bind(CellRow{sprdIS, RangeLow,  n, b + 3, T, kWordOnly,            F::Plain, inUse});
        bind(CellRow{sprdIS, DelayMin,  n, b + 5, A, {0, 9999, F::Fixed0}, F::Plain, inUse});
        bind(CellRow{sprdIS, DelaySec,  n, b + 6, A, {0, 59, F::Fixed0},   F::Plain, inUse});
    }
}

void frmQZ415SYS_Inner::setUp()
{
    // Two header rows: every heading spans both rows except the delay, whose second row names its
    // minutes and seconds columns.
    sprdIS->setHeaderRowCount(2);
    const struct {
        int col, rowSpan, colSpan;
        const char* text;
    } headers[] = {
        {0, 2, 1, "I/S번호"},      {TargetOff, 2, 3, "I/S대상설정"}, {KindTsv, 2, 4, "I/S종류설정"},
        {RangeLow, 2, 3, "I/S동작범위"}, {Inside, 2, 2, "I/S범위방향"}, {DelayMin, 1, 2, "I/S지연시간"},
    };
    for (const auto& h : headers) {
        sprdIS->setHeaderText(0, h.col, QString::fromUtf8(h.text));
        sprdIS->setHeaderSpan(0, h.col, h.rowSpan, h.colSpan);
    }
    sprdIS->setHeaderText(1, DelayMin, QStringLiteral("분"));
    sprdIS->setHeaderText(1, DelaySec, QStringLiteral("초"));
}

void frmQZ415SYS_Inner::drawOwn()
{
    // Only signals whose target word is nonzero are touched here.
    for (int n = 1; n <= Signals; ++n)
        if (inUse(n))
            showDirectionPictures(n);
}

// With the kind "PV2" the direction cells show the pictures of the chosen
// direction; with another kind they lose them.
void frmQZ415SYS_Inner::showDirectionPictures(int n)
{
    const int b = base(n);
    // The kind is read from the stored word through the same othersLast(4) mapping the kind cells
    // use, so the pictures match the lit kind cell.
    if (othersLast(4)(word(b + 1)) != kPv2) {
        sprdIS->setCellPicture(Inside, n, QPixmap());
        sprdIS->setCellPicture(Outside, n, QPixmap());
        return;
    }
    // Direction word 0 means inside: it gives HYS1_ON.BMP on the Inside cell and HYS2_OFF.BMP on
    // the Outside cell, and any other value swaps ON and OFF.
    const bool inside = word(b + 4) == 0;
    const QDir folder(context().programFolder);
    // Files are looked up in the program folder; a missing file yields a null pixmap.
    auto picture = [&](const char* name) { return QPixmap(folder.filePath(QString::fromLatin1(name))); };
    sprdIS->setCellPicture(Inside, n, picture(inside ? "HYS1_ON.BMP" : "HYS1_OFF.BMP"));
    sprdIS->setCellPicture(Outside, n, picture(inside ? "HYS2_OFF.BMP" : "HYS2_ON.BMP"));
}
