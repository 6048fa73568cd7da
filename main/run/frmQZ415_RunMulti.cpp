/*
 * Shows one grid row per listed device with run state, present values and settings read from the
 * store grids sprdRRP and sprdRCV, and turns clicks into link requests. The single-shot 50 ms
 * Timer1 redraws every row and restarts itself while the dialog is shown, writing a cell only when
 * its text or colour differs. Green backgrounds double as state: the link cell decides whether a
 * row takes clicks, and the lit mode and run buttons decide which value cells refuse input. A
 * value cell asks for a two-byte word and keeps the code, device index and word in members, and
 * tmrNextCMD posts them 50 ms later.
 */
#include "frmQZ415_RunMulti.h"
#include "PushButtons.h"

#include "RunDialogParts.h"

#include "DataLogger.h"
#include "DeviceList.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "RunEntry.h"
#include "SpreadWidget.h"
#include "frmQZ415_DataInput.h"

#include <QCloseEvent>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <string>

namespace {
// Green is read back as state by lit and by the click handlers, so a cell counts as on only when
// its background is exactly this colour.
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);
const QString kGood = QStringLiteral("양호");
const QString kBad = QStringLiteral("불량");
const QString kNoteFixed = QStringLiteral("클릭하면 데이터 수정 가능 (정치운전 중에만 가능)");
const QString kNoteProgram = QStringLiteral("클릭하면 데이터 수정 가능 (프로그램운전 / STOP 중에만 가능)");
using RunEntry::NoValue;

// The redraw runs without pause over up to 999 rows: store cells are read
// and grid cells compared and written as UTF-8, numbers formatted in whole
// hundredths and tenths (exact, no binary fractions).

// A store cell as a whole number: plain digits directly, anything else by the
// general leading-number reading.
qint64 number(const Spread& grid, int col, int row)
{
    // Nine digits fit in qint64 without overflow (at most 999,999,999), and an empty text reads as
    // 0. "0125" gives 125, while "-5" or a ten-digit text goes to RunEntry::cell.
    const std::string& s = grid.textUtf8(col, row);
    if (s.empty() || s.size() > 9)
        return s.empty() ? 0 : RunEntry::cell(grid, col, row);
    qint64 v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return RunEntry::cell(grid, col, row);
        v = v * 10 + (c - '0');
    }
    return v;
}

// value / 10^decimals with that many decimals ("0.00", "0.0").
std::string fixedText(qint64 value, int decimals)
{
    // The sign is written apart from the magnitude, so -5 with two decimals gives 5 / 100 = 0 and
    // 5 % 100 = 5, which prints as "-0.05"; any decimals value other than 2 gives one decimal.
    const qint64 unit = decimals == 2 ? 100 : 10;
    const qint64 a = value < 0 ? -value : value;
    char buf[40];
    std::snprintf(buf, sizeof buf, decimals == 2 ? "%s%lld.%02lld" : "%s%lld.%01lld", value < 0 ? "-" : "",
                  static_cast<long long>(a / unit), static_cast<long long>(a % unit));
    return buf;
}
// Raw 12550 gives 2550, which prints as "25.50"; raw 9950 gives -50, which prints as "-0.50".
std::string temperatureText(qint64 raw) { return fixedText(raw - 10000, 2); }
std::string paddedText(qint64 value, int digits)
{
    char buf[32];
    // The value is zero-padded to at least the given digits and never cut: 7 with 2 gives "07",
    // and 123 with 2 gives "123".
    std::snprintf(buf, sizeof buf, "%0*lld", digits, static_cast<long long>(value));
    return buf;
}
std::string wholeText(qint64 value) { return std::to_string(value); }

// The value cells: item name of the dialog, request code, refused while lit.
struct ValueCell {
    int col;
    const char* item;
    int code;
    // Input to the cell is refused while any listed column is lit: SV and PID while the program
    // button is green, and start PTN and SEG while the fixed or the run button is green.
    std::array<int, 2> refusedBy; // columns; 0 = none
};
constexpr ValueCell kValueCells[] = {
    {frmQZ415_RunMulti::ColTSV, "온도 SV", 325, {frmQZ415_RunMulti::ColProgram, 0}},
    {frmQZ415_RunMulti::ColHSV, "습도 SV", 327, {frmQZ415_RunMulti::ColProgram, 0}},
    {frmQZ415_RunMulti::ColStartPtn, "시작 PTN", 321, {frmQZ415_RunMulti::ColFixed, frmQZ415_RunMulti::ColRun}},
    {frmQZ415_RunMulti::ColStartSeg, "시작 SEG", 322, {frmQZ415_RunMulti::ColFixed, frmQZ415_RunMulti::ColRun}},
    {frmQZ415_RunMulti::ColTPID, "온도 PID", 323, {frmQZ415_RunMulti::ColProgram, 0}},
    {frmQZ415_RunMulti::ColHPID, "습도 PID", 324, {frmQZ415_RunMulti::ColProgram, 0}},
};
} // namespace

frmQZ415_RunMulti::frmQZ415_RunMulti(const RunContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415_RunMulti"));
    setWindowTitle(QStringLiteral("멀티운전"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // Data-save strip.
    auto* strip = new QGroupBox(QStringLiteral("데이터 저장 설정"), this);
    auto* stripLayout = new QHBoxLayout(strip);
    btnMdyCFG = new QPushButton(QStringLiteral("변경"), strip);
    btnMdyCFG->setObjectName(QStringLiteral("btnMdyCFG"));
    sprdSaveCFG = new SpreadWidget(nullptr, strip);
    sprdSaveCFG->setObjectName(QStringLiteral("sprdSaveCFG"));
    sprdSaveCFG->setCaption(QStringLiteral("데이터 저장 설정"));
    sprdSaveCFG->spread().resize(5, 1);
    sprdSaveCFG->setColumnHidden(0, true);
    sprdSaveCFG->setHeaderText(0, 1, QStringLiteral("저장여부"));
    sprdSaveCFG->setHeaderText(0, 2, QStringLiteral("저장주기"));
    sprdSaveCFG->setHeaderText(0, 4, QStringLiteral("저장 폴더"));
    sprdSaveCFG->setHeaderText(0, 5, QStringLiteral("파일명"));
    // The save-period header covers columns 2 and 3.
    sprdSaveCFG->setHeaderSpan(0, 2, 1, 2);
    const int widths[] = {64, 36, 36, 420, 110};
    for (int c = 1; c <= 5; ++c)
        sprdSaveCFG->setColumnWidth(c, widths[c - 1]);
    sprdSaveCFG->setFixedHeight(52);
    sprdSaveCFG->dataView()->setFocusPolicy(Qt::NoFocus);
    // The folder column takes what the strip has room for: no empty area
    // right of the file name, no scroll bar.
    for (QTableView* view : {sprdSaveCFG->headerView(), sprdSaveCFG->dataView()}) {
        view->horizontalHeader()->setSectionResizeMode(sprdSaveCFG->viewColumn(4), QHeaderView::Stretch);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    stripLayout->addWidget(btnMdyCFG);
    stripLayout->addWidget(sprdSaveCFG, 1);

    sprdMulti = new SpreadWidget(nullptr, this);
    sprdMulti->setObjectName(QStringLiteral("sprdMulti"));
    sprdMulti->setCaption(QStringLiteral("멀티운전"));
    buildGrid();

    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(strip);
    layout->addWidget(sprdMulti, 1);
    layout->addLayout(bottom);
    // Opens no larger than the screen's free area; the grid scrolls.
    QSize size(1480, 560);
    if (const QScreen* screen = (parent ? parent->screen() : QGuiApplication::primaryScreen())) {
        const QSize free = screen->availableGeometry().size() - QSize(16, 40); // room for the window frame
        size = size.boundedTo(free);
    }
    resize(size);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnMdyCFG, &QPushButton::clicked, this, [this] {
        // An unset hook makes the button do nothing.
        if (openDataSaveSettings)
            openDataSaveSettings(*this);
    });
    connect(sprdMulti, &SpreadWidget::buttonClicked, this, &frmQZ415_RunMulti::sprdMulti_ButtonClicked);
    connect(sprdMulti, &SpreadWidget::cellClicked, this, &frmQZ415_RunMulti::sprdMulti_Click);

    // All three timers are single-shot: Timer1 restarts itself after each redraw, tmrNextCMD fires
    // once per confirmed value, and tmrRefresh_CFG fills the strip once after construction.
    Timer1.setInterval(50);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &frmQZ415_RunMulti::Timer1_Timer);
    tmrNextCMD.setInterval(50);
    tmrNextCMD.setSingleShot(true);
    connect(&tmrNextCMD, &QTimer::timeout, this, &frmQZ415_RunMulti::tmrNextCMD_Timer);
    tmrRefresh_CFG.setInterval(50);
    tmrRefresh_CFG.setSingleShot(true);
    connect(&tmrRefresh_CFG, &QTimer::timeout, this, &frmQZ415_RunMulti::ShowSaveConfig);

    // Load: rows and notes, then the strip and the redraw.
    fitRows();
    const Spread& g = sprdMulti->spread();
    Spread& grid = sprdMulti->spread();
    for (int r = 1; r <= g.maxRows(); ++r) {
        const bool linked = m_ctx.devices.DeviceOnline.value(r - 1);
        showLink(r, linked);
        // The notes are set only on rows that are online at opening; redrawRows never changes
        // them.
        for (int c : {int(ColTSV), int(ColHSV), int(ColTPID), int(ColHPID)})
            grid.setNote(c, r, linked ? kNoteFixed : QString());
        for (int c : {int(ColStartPtn), int(ColStartSeg)})
            grid.setNote(c, r, linked ? kNoteProgram : QString());
    }
    tmrRefresh_CFG.start();
    Timer1.start();
}

void frmQZ415_RunMulti::buildGrid()
{
    SpreadWidget* w = sprdMulti;
    Spread& g = w->spread();
    // Columns run up to ColHMV, the last one, and the rows come from fitRows.
    g.resize(ColHMV, 0);
    w->setHeaderRowCount(2);
    struct Head {
        int row, col, rowSpan, colSpan;
        const char* text;
    };
    // Each entry holds the header row, column, row span, column span and text; row 0 holds the
    // groups and row 1 their sub-columns.
    const Head heads[] = {
        {0, 0, 2, 1, "기기번호"},       {0, 1, 2, 1, "통신상태"},     {0, 2, 1, 2, "PV"},
        {0, 4, 1, 2, "SV"},             {0, 6, 2, 2, "운전종류"},     {0, 8, 2, 2, "운전상태"},
        {0, 10, 1, 6, "프로그램운전"},  {0, 16, 1, 4, "정치운전"},    {0, 20, 2, 1, "진행시간"},
        {0, 21, 1, 2, "MV"},            {1, 2, 1, 1, "온도"},         {1, 3, 1, 1, "습도"},
        {1, 4, 1, 1, "온도"},           {1, 5, 1, 1, "습도"},         {1, 10, 1, 2, "상태"},
        {1, 12, 1, 1, "시작 PTN"},      {1, 13, 1, 1, "진행 PTN"},    {1, 14, 1, 1, "시작 SEG"},
        {1, 15, 1, 1, "진행 SEG"},      {1, 16, 1, 2, "AT"},          {1, 18, 1, 1, "온도 PID"},
        {1, 19, 1, 1, "습도 PID"},      {1, 21, 1, 1, "온도"},        {1, 22, 1, 1, "습도"},
    };
    for (const Head& h : heads) {
        w->setHeaderText(h.row, h.col, QString::fromUtf8(h.text));
        if (h.rowSpan > 1 || h.colSpan > 1)
            w->setHeaderSpan(h.row, h.col, h.rowSpan, h.colSpan);
    }
    for (int c : {int(ColProgram), int(ColFixed), int(ColRun), int(ColStop), int(ColHold), int(ColStep), int(ColTAT),
                  int(ColHAT)})
        g.setColumnKind(c, Spread::CellKind::Button);
    w->setColumnWidth(0, 60);
    // Run time is 88 wide, the button columns from ColProgram to ColStep plus both AT buttons are
    // 62, and every other column is 66.
    for (int c = 1; c <= ColHMV; ++c)
        w->setColumnWidth(c, c == ColRunTime ? 88 : (c >= ColProgram && c <= ColStep) || c == ColTAT || c == ColHAT ? 62 : 66);
    w->dataView()->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// One row per device of the list as it is now.
void frmQZ415_RunMulti::fitRows()
{
    Spread& g = sprdMulti->spread();
    const int n = m_ctx.devices.count();
    // An unchanged count skips everything, so this is cheap on each redraw. Captions are written
    // only for rows added since the last count, and device numbers are rewritten on every row:
    // growing from 3 to 5 rows captions rows 4 and 5 and renumbers rows 1 to 5.
    if (g.maxRows() == n)
        return;
    const int old = g.maxRows();
    g.setMaxRows(n);
    const char* const captions[] = {"프로그램", "정치", "운전", "중지", "HOLD", "STEP"};
    const int cols[] = {ColProgram, ColFixed, ColRun, ColStop, ColHold, ColStep};
    for (int r = old + 1; r <= n; ++r) {
        for (int k = 0; k < 6; ++k)
            g.setText(cols[k], r, QString::fromUtf8(captions[k]));
        g.setText(ColTAT, r, QStringLiteral("온도 AT"));
        g.setText(ColHAT, r, QStringLiteral("습도 AT"));
    }
    for (int r = 1; r <= n; ++r)
        g.setText(0, r, QString::number(m_ctx.devices.DeviceNumbers[r - 1]));
}

void frmQZ415_RunMulti::closeEvent(QCloseEvent* event)
{
    // Stopping tmrNextCMD drops a confirmed value that is not yet posted, and stopping Timer1 ends
    // the redraw loop.
    Timer1.stop();
    tmrNextCMD.stop();
    QDialog::closeEvent(event);
}

void frmQZ415_RunMulti::put(int col, int row, const std::string& text)
{
    Spread& g = sprdMulti->spread();
    // Comparing first means an unchanged cell is not set again on each 50 ms redraw.
    if (g.textUtf8(col, row) != text)
        g.setTextUtf8(col, row, text);
}

void frmQZ415_RunMulti::light(int col, int row, bool on)
{
    Spread& g = sprdMulti->spread();
    const QColor want = on ? kGreen : QColor();
    if (g.backColor(col, row) != want)
        g.setBackColor(col, row, want);
}

bool frmQZ415_RunMulti::lit(int col, int row) const { return sprdMulti->spread().backColor(col, row) == kGreen; }

void frmQZ415_RunMulti::showLink(int row, bool linked)
{
    // The strings are converted once, on the first call.
    static const std::string good = kGood.toStdString(), bad = kBad.toStdString();
    put(ColLink, row, linked ? good : bad);
    Spread& g = sprdMulti->spread();
    if (g.backColor(ColLink, row) != (linked ? kGreen : kRed))
        g.setBackColor(ColLink, row, linked ? kGreen : kRed);
}

void frmQZ415_RunMulti::Timer1_Timer()
{
    Timer1.stop();
    redrawRows();
    // The timer restarts while the dialog is shown, or while the widget has never been explicitly
    // shown or hidden, so the redraw also runs before the dialog first appears; after an explicit
    // hide it stops.
    if (isVisible() || !testAttribute(Qt::WA_WState_ExplicitShowHide))
        Timer1.start();
}

void frmQZ415_RunMulti::redrawRows()
{
    fitRows();
    const Spread& rrp = m_ctx.store.sprdRRP;
    const Spread& rcv = m_ctx.store.sprdRCV;
    // Rows of devices that are in the list and have a store column.
    const int rows = qMin(m_ctx.devices.count(), qMin(rrp.maxCols(), rcv.maxCols()));
    for (int k = 1; k <= rows; ++k) {
        const bool linked = m_ctx.devices.DeviceOnline.value(k - 1);
        showLink(k, linked);
        // An unlinked row keeps its last values; only its link cell changes.
        if (!linked)
            continue;
        auto rp = [&](int n) { return number(rrp, k, n); };
        auto cv = [&](int n) { return number(rcv, k, n); };
        // Run items 1 to 9.
        const qint64 run = rp(1);
        // Only 0 or 1 move the run and stop lights; any other value leaves both as they were.
        if (run == 1 || run == 0) {
            light(ColRun, k, run == 1);
            light(ColStop, k, run == 0);
        }
        light(ColStep, k, rp(2) >= 1);
        light(ColHold, k, rp(3) >= 1);
        light(ColTAT, k, rp(4) >= 1);
        light(ColHAT, k, rp(5) >= 1);
        put(ColTPID, k, wholeText(rp(6)));
        put(ColHPID, k, wholeText(rp(7)));
        put(ColStartPtn, k, wholeText(rp(8)));
        put(ColStartSeg, k, wholeText(rp(9)));
        // Current values.
        static const std::string noT = "---.--", noH = "---.-";
        // Only the PVs test NoValue and show dashes; SV and MV are formatted whatever they hold.
        const qint64 tpv = cv(2), hpv = cv(5);
        put(ColTPV, k, tpv == NoValue ? noT : temperatureText(tpv));
        put(ColHPV, k, hpv == NoValue ? noH : fixedText(hpv, 1));
        put(ColTSV, k, temperatureText(cv(1)));
        put(ColHSV, k, fixedText(cv(4), 1));
        put(ColTMV, k, fixedText(cv(3), 2));
        put(ColHMV, k, fixedText(cv(6), 2));
        const qint64 method = cv(13);
        // As with run, only 0 or 1 move the mode lights: 0 lights the program button and 1 the
        // fixed button.
        if (method == 0 || method == 1) {
            light(ColProgram, k, method == 0);
            light(ColFixed, k, method == 1);
        }
        // Hours take at least four digits: 12, 5 and 9 give "0012:05:09".
        put(ColRunTime, k, paddedText(cv(14), 4) + ':' + paddedText(cv(15), 2) + ':' + paddedText(cv(16), 2));
        put(ColRunPtn, k, wholeText(cv(21)));
        put(ColRunSeg, k, wholeText(cv(22)));
    }
}

void frmQZ415_RunMulti::ShowSaveConfig()
{
    tmrRefresh_CFG.stop();
    const DataLogger& log = m_ctx.logger;
    RunDialogParts::fillSaveConfig(sprdSaveCFG->spread(), log);
}

void frmQZ415_RunMulti::sprdMulti_ButtonClicked(int col, int row)
{
    // The row must exist in the grid and in the device list, and its link cell must be green.
    if (row < 1 || row > sprdMulti->spread().maxRows() || !m_ctx.devices.validIndex(row - 1))
        return;
    if (sprdMulti->spread().backColor(ColLink, row) != kGreen)
        return; // not linked
    int code = 0, value = 0;
    switch (col) {
    case ColProgram:
    case ColFixed:
        code = 311;
        // The value is the column's offset from ColProgram, so the program button sends 0.
        value = col - ColProgram;
        break;
    case ColRun:
        code = 312;
        value = 1;
        break;
    case ColStop:
        code = 312;
        value = 0;
        break;
    case ColHold:
        code = 314;
        break;
    case ColStep:
        code = 313;
        break;
    case ColTAT:
        code = 315;
        break;
    case ColHAT:
        code = 316;
        break;
    default:
        return;
    }
    // Codes 313 to 316 toggle: a lit button sends 0 and a dark one sends 1.
    if (code >= 313)
        value = lit(col, row) ? 0 : 1;
    LinkRequest r;
    r.code = code;
    // Only the mode and run codes carry index 1. The value goes in the low byte, with a zero high
    // byte.
    if (code == 311 || code == 312)
        r.index = 1;
    r.device = m_ctx.devices.DeviceNumbers[row - 1];
    r.data = {0, quint8(value)};
    m_ctx.engine.post(r, this);
}

void frmQZ415_RunMulti::sprdMulti_Click(int col, int row)
{
    if (row < 1 || row > sprdMulti->spread().maxRows() || !m_ctx.devices.validIndex(row - 1))
        return;
    if (sprdMulti->spread().backColor(ColLink, row) != kGreen)
        return;
    const ValueCell* cell = nullptr;
    for (const ValueCell& v : kValueCells)
        if (v.col == col)
            cell = &v;
    // Only the six columns in kValueCells match, so a click on any other column ends here.
    if (!cell)
        return;
    // A value confirmed a moment ago is posted before this click takes the
    // fields over: it never goes out under another item's code.
    if (tmrNextCMD.isActive())
        tmrNextCMD_Timer();
    // A refused click leaves the pending fields as they were.
    for (int refused : cell->refusedBy)
        if (refused > 0 && lit(refused, row))
            return;
    NextCommand = cell->code;
    NextDeviceIndex = row - 1;
    const QString item = QString::fromUtf8(cell->item);
    const QString device = QString::number(m_ctx.devices.DeviceNumbers[row - 1]);
    const QString old = sprdMulti->spread().text(col, row);
    std::optional<std::array<quint8, 2>> value;
    // When set, the askValue hook replaces the modal dialog and gives the same optional word.
    if (askValue) {
        value = askValue(item, device, old);
    } else {
        frmQZ415_DataInput dialog(item, device, old, this);
        if (dialog.exec() == QDialog::Accepted)
            value = dialog.MultiInputValue();
    }
    if (!value)
        return; // Cancel: the device and code stay, nothing is posted
    MultiInputValue = *value;
    // The word waits 50 ms; a click on another value cell before then posts it at once.
    tmrNextCMD.start();
}

void frmQZ415_RunMulti::tmrNextCMD_Timer()
{
    tmrNextCMD.stop();
    // The device must still be in the list.
    if (!m_ctx.devices.validIndex(NextDeviceIndex) || NextCommand == 0)
        return;
    LinkRequest r;
    r.code = NextCommand;
    r.device = m_ctx.devices.DeviceNumbers[NextDeviceIndex];
    r.data = MultiInputValue;
    // NextCommand and the word stay set after posting; only a new value-cell click replaces them.
    m_ctx.engine.post(r, this);
}
