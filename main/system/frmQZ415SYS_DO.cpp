/*
 * Edits the digital-output assignments. Rows 1..26 each assign a relay and an open-collector
 * number to a signal, and rows 27..36 also carry a setting with its own encoding and unit. Each
 * assignment word holds the relay number in its low byte and the open-collector number in its high
 * byte. drawOwn unpacks the words into columns 1 and 2, and cellLeft repacks and writes them when
 * either cell changes. The setting cells in column 3 are bound to their words in the constructor.
 */
#include "frmQZ415SYS_DO.h"

#include "SpreadWidget.h"

#include <QPushButton>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace {
using namespace ValueEncoding;
using F = ValueEncoding::Format;

// Rows 1..26: the item caption and the assignment parameter.
struct SignalRow {
    const char* item;
    int param;
};
// The parameters run 104..123 for the first 20 rows and then 154, 152, 153, 155, 156, 157, so a
// table gives them instead of a formula.
const SignalRow kSignals[26] = {
    {"I/S 1", 104},  {"I/S 2", 105}, {"I/S 3", 106}, {"I/S 4", 107},    {"I/S 5", 108},    {"I/S 6", 109},
    {"I/S 7", 110},  {"I/S 8", 111}, {"T/S 1", 112}, {"T/S 2", 113},    {"T/S 3", 114},    {"T/S 4", 115},
    {"T/S 5", 116},  {"T/S 6", 117}, {"T/S 7", 118}, {"T/S 8", 119},    {"경보1", 120},    {"경보2", 121},
    {"경보3", 122},  {"경보4", 123}, {"센서단선", 154}, {"T.RUN", 152}, {"H.RUN", 153}, {"RUN/STOP", 155},
    {"WAIT", 156},   {"HOLD", 157},
};

// Rows 27..36: the item caption, the setting's encoding, its limits and
// decimals, and its unit (column 4).
struct SettingRow {
    const char* item;
    Encoding encoding;
    Bounds bounds;
    const char* unit;
};
// With the Fixed1 bounds below, -999.9..999.9 is stored near 2000..4000, so the stored word is
// never negative.
constexpr Encoding kRise{0, 3000}; // v + 3000, made whole
const SettingRow kSettings[10] = {
    {"온도상승구간", kRise, {-999.9, 999.9, F::Fixed1}, "[℃]"},
    {"온도유지구간", A, {0, 999, F::Fixed0}, "분"},
    {"온도하강구간", A, {-999.9, 999.9, F::Fixed1}, "[℃]"},
    {"습도상승구간", TZ, {-999.9, 999.9, F::Fixed1}, "[%]"},
    {"습도유지구간", A, {0, 999, F::Fixed0}, "분"},
    {"습도하강구간", TZ, {-999.9, 999.9, F::Fixed1}, "[%]"},
    {"D/I ERROR", A, {0, 99999, F::Fixed0}, "초"},
    {"지연신호1", A, {0, 999, F::Fixed0}, "초"},
    {"지연신호2", A, {0, 999, F::Fixed0}, "분"},
    {"PROG. 종료", A, {0, 99999, F::Fixed0}, "초"},
};

// Group captions in the first row-header column, each over its rows.
struct Group {
    const char* caption;
    int first, count;
};
// The groups cover rows 1–8, 9–16, 17–26, 27–32 and 33–36, so the settings start a new group at
// row 27.
const Group kGroups[5] = {
    {"DO구성설정 1", 1, 8}, {"DO구성설정 2", 9, 8}, {"DO구성설정 3", 17, 10}, {"DO구성설정 4", 27, 6},
    {"DO구성설정 5", 33, 4},
};

constexpr int kRowHeight = 22;
// Indexed by col + 1, because the first row-header column is -1; the widths add up to 400 pixels.
constexpr int kWidths[6] = {90, 100, 50, 50, 70, 40}; // columns -1..4
} // namespace

int frmQZ415SYS_DO::assignmentParam(int row)
{
    // Rows 1..26 are looked up in the table; the setting rows take every second word from 132, so
    // row 27 gives 132 and row 36 gives 150; any other row gives 0.
    if (row >= 1 && row < FirstSetting)
        return kSignals[row - 1].param;
    return row <= Signals ? 132 + 2 * (row - FirstSetting) : 0;
}

int frmQZ415SYS_DO::settingParam(int row)
{
    // A setting sits in the word after its assignment: row 27's setting is 133 and row 36's is
    // 151; signal rows and rows out of range give 0.
    return row >= FirstSetting && row <= Signals ? assignmentParam(row) + 1 : 0;
}

frmQZ415SYS_DO::frmQZ415SYS_DO(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_DO"), QStringLiteral("D/O 구성 설정"), parent)
{
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    sprdDO = new SpreadWidget(nullptr, this);
    sprdDO->setObjectName(QStringLiteral("sprdDO"));
    sprdDO->setCaption(windowTitle());
    Spread& s = sprdDO->spread();
    s.resize(4, Signals);
    // Two row-header columns: -1 holds the group captions and 0 holds the item names.
    sprdDO->setRowHeaderColumnCount(2);
    for (int col : {1, 2})
        s.setColumnKind(col, Spread::CellKind::Integer);
    s.setColumnKind(3, Spread::CellKind::Number);
    for (int col : {1, 2, 3}) {
        sprdDO->setColumnEditable(col, true);
        sprdDO->setColumnAlignment(col, Qt::AlignRight | Qt::AlignVCenter); // numbers
    }

    sprdDO->setHeaderText(0, -1, QStringLiteral("구분"));
    sprdDO->setHeaderText(0, 0, QStringLiteral("항목"));
    sprdDO->setHeaderText(0, 1, QStringLiteral("Relay"));
    sprdDO->setHeaderText(0, 2, QStringLiteral("O/C"));
    sprdDO->setHeaderText(0, 3, QStringLiteral("설정"));
    sprdDO->setHeaderSpan(0, 3, 1, 2);
    for (const Group& g : kGroups) {
        sprdDO->setRowHeaderText(-1, g.first, QString::fromUtf8(g.caption));
        sprdDO->setCellSpan(-1, g.first, g.count, 1);
    }
    for (int r = 1; r < FirstSetting; ++r) {
        s.setText(0, r, QString::fromUtf8(kSignals[r - 1].item));
        sprdDO->setCellSpan(3, r, 1, 2); // one empty cell over columns 3 and 4
        sprdDO->setCellLocked(3, r, true);
    }
    for (int r = FirstSetting; r <= Signals; ++r) {
        const SettingRow& set = kSettings[r - FirstSetting];
        s.setText(0, r, QString::fromUtf8(set.item));
        s.setText(4, r, QString::fromUtf8(set.unit));
    }

    int width = 0;
    for (int col = -1; col <= 4; ++col) {
        sprdDO->setColumnWidth(col, kWidths[col + 1]);
        width += kWidths[col + 1];
    }
    sprdDO->setRowHeight(kRowHeight);
    sprdDO->dataView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Room for every row; the window may be made smaller, then the grid scrolls.
    const int frame = 2 * sprdDO->dataView()->frameWidth();
    // The minimum width is the 400 pixels of columns plus both frame edges plus a vertical scroll
    // bar, so no column is cut off while the grid scrolls.
    sprdDO->setMinimumWidth(width + frame + sprdDO->dataView()->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    setBody(sprdDO, false);
    // At most 680 pixels high, so that it opens whole on a 720-line screen
    // with its title bar.
    const int allRows = sprdDO->headerView()->height() + Signals * kRowHeight + frame + btnClose->sizeHint().height() + 16;
    // The height holds the header, all rows, the frame and the close button, capped at 680 pixels.
    resize(sprdDO->minimumWidth() + 8, std::min(allRows, 680));

    // Settings: written when left after a change, brought within the row's
    // bounds before they are encoded.
    watchGrid(sprdDO);
    for (int r = FirstSetting; r <= Signals; ++r) {
        const SettingRow& set = kSettings[r - FirstSetting];
        // Each setting is shown in the same format its bounds use for entry.
        bind(CellRow{sprdDO, 3, r, settingParam(r), set.encoding, set.bounds, set.bounds.format});
    }
}

void frmQZ415SYS_DO::drawOwn()
{
    Spread& s = sprdDO->spread();
    for (int r = 1; r <= Signals; ++r) {
        const int a = assignmentParam(r);
        const int w = word(a);
        // The low byte is the relay and the high byte the open collector: word 515 shows relay 3
        // and O/C 2.
        if (!typingIn(sprdDO, 1, r))
            s.setText(1, r, QString::number(w % 256));
        if (!typingIn(sprdDO, 2, r))
            s.setText(2, r, QString::number(w / 256));
    }
}

void frmQZ415SYS_DO::cellLeft(SpreadWidget* grid, int col, int row, bool changed)
{
    if (!changed || grid != sprdDO || (col != 1 && col != 2) || row < 1 || row > Signals)
        return;
    // The two cells within their limits, so that the word never wraps.
    const int low = wholeInCell(sprdDO, 1, row, MaxRelay);
    const int high = wholeInCell(sprdDO, 2, row, MaxOpenCollector);
    sprdDO->spread().setText(1, row, QString::number(low));
    sprdDO->spread().setText(2, row, QString::number(high));
    // Both cells are re-read even when only one changed, and both are written back within their
    // limits; relay 3 with O/C 2 is stored as 2 × 256 + 3 = 515.
    writeIfChanged(assignmentParam(row), high * 256 + low);
}
