/*
 * Segment editor for one pattern of the current device. It holds a pattern list to choose from, a
 * grid of up to PM::Segments segments (temperature and humidity set values, hours and minutes,
 * wait switch, four pattern-alarm switches, eight time-signal switches), an eight-row time-signal
 * grid for the chosen segment, and the pattern graph. Words the user enters are kept in m_typed,
 * keyed by pattern and store column; sd() reads them ahead of the store, and withTyped() moves
 * those of a range into the request that writes it, so each typed word is sent once and then
 * dropped. Every redraw runs through tmrRefresh, which the engine's shownChanged also starts: it
 * clears both grids, refills them from lblSegCount and sd(), redraws the graph and re-chooses the
 * chosen segment. Edits are marked on textChanged and posted on leaveCell or leaveGrid, and done()
 * posts a still-marked edit before unloading.
 */
#include "frmQZ415Prg_SEG.h"
#include "PushButtons.h"

#include "EntryValidator.h"
#include "LeadingNumber.h"
#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "ParameterStore.h"
#include "PatternChart.h"
#include "PatternList.h"
#include "ProgramContext.h"
#include "ProgramModel.h"
#include "ProgramUi.h"
#include "SpreadWidget.h"
#include "frmQZ415Prg_PTN.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace PM = ProgramModel;
using ProgramUi::twips;

namespace {
// The segment frame is kCut and the pattern list kListCut lower than their
// design (the time-signal grid keeps its eight rows with lower rows); the
// graph keeps its height (its axis titles show whole) and stands kGap closer
// to the frame and the window's bottom, so that the window with its title
// bar fits a 720 pixel high screen.
constexpr int kCut = 570;
constexpr int kListCut = 120;
constexpr int kGap = 60;
// Segment grid columns: 0 number, 1 temperature, 2 humidity, 3 hours, 4 minutes, 5 wait, 6 hidden
// T/S, 7–10 the four pattern alarms, 11–18 the eight time signals.
constexpr int kWaitCol = 5;
constexpr int kFirstAlarmCol = 7;
constexpr int kFirstTsCol = 11;

// Centered label on a light green background, used for the chosen pattern and segment numbers.
QLabel* greenLabel(QWidget* parent, QRect place)
{
    auto* l = new QLabel(parent);
    l->setGeometry(place);
    l->setFont(ProgramUi::font(12, true));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("background: rgb(192, 255, 192);"));
    return l;
}
} // namespace

frmQZ415Prg_SEG::frmQZ415Prg_SEG(ProgramContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415Prg_SEG"));
    setWindowTitle(QStringLiteral("프로그램 설정 [세그먼트 설정]"));
    // The height drops by all cuts: 11145 − 120 − 570 − 2·60 = 10335 twips.
    resize(ProgramUi::px(13425), ProgramUi::px(11145 - kListCut - kCut - 2 * kGap));
    setFont(ProgramUi::font());
    buildControls();
    // Single-shot with 1 ms: every start restarts the timer, so many starts in one pass of the
    // event loop give one redraw.
    tmrRefresh.setSingleShot(true);
    tmrRefresh.setInterval(1);
    tmrUnload.setSingleShot(true);
    tmrUnload.setInterval(1);
    connect(&tmrRefresh, &QTimer::timeout, this, &frmQZ415Prg_SEG::tmrRefresh_Timer);
    // Whatever the window shows changes (an entry ended, a reply came): redrawn.
    connect(&m_ctx.engine, &LinkEngine::shownChanged, &tmrRefresh, qOverload<>(&QTimer::start));
    // Closing through a timer lets load() ask for it and still return to its caller first.
    connect(&tmrUnload, &QTimer::timeout, this, [this] { done(QDialog::Rejected); });
}

frmQZ415Prg_SEG::~frmQZ415Prg_SEG() { ProgramUi::dropGrids({sprdPattern, sprdSegment, sprdTimeSignal}); }

void frmQZ415Prg_SEG::buildControls()
{
    auto* listFrame = new QGroupBox(QStringLiteral("패턴 선택"), this);
    listFrame->setGeometry(twips(120, 120, 11175, 2175 - kListCut));
    sprdPattern = new SpreadWidget(&m_list, listFrame);
    sprdPattern->setGeometry(twips(120, 240, 10935, 1815 - kListCut));
    sprdPattern->setCaption(listFrame->title());
    auto* caption = ProgramUi::captionLabel(QStringLiteral("기기번호"), this);
    caption->setGeometry(twips(11400, 240, 1095, 375));
    lblMC_No = ProgramUi::captionLabel(QString(), this);
    lblMC_No->setGeometry(twips(12480, 240, 855, 375));
    lblMC_No->setToolTip(QStringLiteral("기기번호 선택"));
    lblMC_No->setAccessibleName(caption->text());
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    // The button shrinks with the list frame so both end at the same height.
    btnClose->setGeometry(twips(11400, 720, 1935, 1575 - kListCut));
    btnClose->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));

    auto* segFrame = new QGroupBox(QStringLiteral("세그먼트 설정"), this);
    segFrame->setGeometry(twips(120, 2400 - kListCut, 13215, 5295 - kCut));
    auto* chosen = new QLabel(QStringLiteral("선택된 패턴"), segFrame);
    chosen->setGeometry(twips(120, 240, 2295, 375));
    lblPattern = greenLabel(segFrame, twips(2400, 240, 1455, 375));
    lblPattern->setAccessibleName(chosen->text());
    // Hidden; it holds the stored segment count that each refresh sets and that filling, drawing,
    // clicking and choosing a segment read.
    lblSegCount = new QLabel(segFrame);
    lblSegCount->setGeometry(twips(2400, 840, 1215, 255));
    lblSegCount->hide();
    sprdSegment = new SpreadWidget(&m_segment, segFrame);
    sprdSegment->setGeometry(twips(3960, 240, 9135, 4935 - kCut));
    sprdSegment->setCaption(segFrame->title());
    auto* tsFrame = new QGroupBox(QStringLiteral("타임시그널 설정"), segFrame);
    tsFrame->setGeometry(twips(120, 600, 3735, 5295 - kCut - 660));
    auto* chosenSeg = new QLabel(QStringLiteral("선택된 세그먼트"), tsFrame);
    chosenSeg->setGeometry(twips(120, 240, 2175, 375));
    lblSegment = greenLabel(tsFrame, twips(2280, 240, 1335, 375));
    lblSegment->setAccessibleName(chosenSeg->text());
    sprdTimeSignal = new SpreadWidget(&m_ts, tsFrame);
    sprdTimeSignal->setGeometry(twips(120, 660, 3480, 5295 - kCut - 660 - 720)); // all eight rows
    sprdTimeSignal->setCaption(tsFrame->title());

    ChartFX1 = new PatternChart(this);
    ChartFX1->setGeometry(twips(120, 7800 - kListCut - kCut - kGap, 13215, 3255));
    btn3D = new QCheckBox(QStringLiteral("3D"), this);
    // Same corner as the graph; raise() keeps the check box above it.
    btn3D->setGeometry(twips(120, 7800 - kListCut - kCut - kGap, 1215, 375));
    btn3D->raise();

    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(btn3D, &QCheckBox::toggled, ChartFX1, &PatternChart::set3D);
    connect(sprdPattern, &SpreadWidget::cellClicked, this, [this](int, int row) { choosePattern(row); });
    connect(sprdSegment, &SpreadWidget::cellClicked, this, &frmQZ415Prg_SEG::segmentClick);
    connect(sprdSegment, &SpreadWidget::buttonClicked, this, &frmQZ415Prg_SEG::segmentButton);
    connect(sprdSegment, &SpreadWidget::textChanged, this, &frmQZ415Prg_SEG::segmentText);
    // The cell the cursor moves to is not needed; only the cell left matters.
    connect(sprdSegment, &SpreadWidget::leaveCell, this, [this](int c, int r, int, int) { segmentLeave(c, r); });
    connect(sprdTimeSignal, &SpreadWidget::buttonClicked, this, &frmQZ415Prg_SEG::timeSignalButton);
    connect(sprdTimeSignal, &SpreadWidget::textChanged, this, &frmQZ415Prg_SEG::timeSignalText);
    connect(sprdTimeSignal, &SpreadWidget::leaveCell, this, [this](int c, int r, int, int) { timeSignalLeave(c, r); });
    // Leaving a grid sends its changed cell as leaving the cell does.
    connect(sprdSegment, &SpreadWidget::leaveGrid, this, &frmQZ415Prg_SEG::segmentLeave);
    // timeSignalLeave always refills the segment grid, so leaving the grid calls it only when the
    // cell left holds the marked edit; segmentLeave checks that itself.
    connect(sprdTimeSignal, &SpreadWidget::leaveGrid, this, [this](int c, int r) {
        if (m_editedTsCol == c && m_editedTsRow == r)
            timeSignalLeave(c, r);
    });
}

void frmQZ415Prg_SEG::setUpGrids()
{
    for (SpreadWidget* grid : {sprdPattern, sprdSegment})
        ProgramUi::compactRows(*grid);
    ProgramUi::compactRows(*sprdTimeSignal, 18);
    PatternList::setUp(*sprdPattern);

    SpreadWidget& g = *sprdSegment;
    g.setHeaderRowCount(1);
    g.setHeaderText(0, 0, QStringLiteral("SEG"));
    const char* headers[] = {"온도SV", "습도SV", "시간", "분", "대기", "T/S"};
    for (int c = 1; c <= 6; ++c)
        g.setHeaderText(0, c, QString::fromUtf8(headers[c - 1]));
    g.setHeaderText(0, kFirstAlarmCol, QStringLiteral("패턴경보"));
    g.setHeaderSpan(0, kFirstAlarmCol, 1, 4);
    g.setHeaderText(0, kFirstTsCol, QStringLiteral("T/S"));
    g.setHeaderSpan(0, kFirstTsCol, 1, 8);
    // The plain T/S column stays hidden; columns 11–18 show each signal.
    g.setColumnHidden(6, true);
    g.setColumnWidth(0, 36);
    const int widths[] = {64, 56, 40, 36, 44};
    for (int c = 1; c <= 5; ++c)
        g.setColumnWidth(c, widths[c - 1]);
    for (int c = kFirstAlarmCol; c <= 18; ++c)
        g.setColumnWidth(c, 24);
    for (int c = 1; c <= 4; ++c)
        g.setColumnEditable(c, true);
    // Set values take any number of decimals, hours and minutes whole numbers only.
    g.setColumnDecimals(1, EntryValidator::AnyDecimals);
    g.setColumnDecimals(2, EntryValidator::AnyDecimals);
    g.setColumnDecimals(3, 0);
    g.setColumnDecimals(4, 0);
    // Wait and switch columns are buttons: segmentButton toggles them by their current colour.
    m_segment.setColumnKind(kWaitCol, Spread::CellKind::Button);
    for (int c = kFirstAlarmCol; c <= 18; ++c)
        m_segment.setColumnKind(c, Spread::CellKind::Button);
    // Row numbers in column 0; clicking one of a stored segment offers to delete it.
    for (int r = 1; r <= PM::Segments; ++r)
        m_segment.setText(0, r, QString::number(r));

    SpreadWidget& t = *sprdTimeSignal;
    t.setHeaderRowCount(3);
    t.setHeaderText(0, 0, QStringLiteral("No"));
    t.setHeaderSpan(0, 0, 3, 1);
    t.setHeaderText(0, 1, QStringLiteral("ON/OFF"));
    t.setHeaderSpan(0, 1, 3, 2);
    t.setHeaderText(0, 3, QStringLiteral("TIME"));
    t.setHeaderSpan(0, 3, 1, 4);
    t.setHeaderText(1, 3, QStringLiteral("ON Delay"));
    t.setHeaderSpan(1, 3, 1, 2);
    t.setHeaderText(1, 5, QStringLiteral("ON Time"));
    t.setHeaderSpan(1, 5, 1, 2);
    for (int c : {3, 5})
        t.setHeaderText(2, c, QStringLiteral("시간"));
    for (int c : {4, 6})
        t.setHeaderText(2, c, QStringLiteral("분"));
    t.setColumnWidth(0, 26);
    for (int c = 1; c <= 6; ++c)
        t.setColumnWidth(c, c <= 2 ? 34 : 32); // "시간" whole
    m_ts.setColumnKind(1, Spread::CellKind::Button);
    m_ts.setColumnKind(2, Spread::CellKind::Button);
    for (int c = 3; c <= 6; ++c) {
        t.setColumnEditable(c, true);
        t.setColumnDecimals(c, 0);
    }
    // Rows are numbered as time signals 1 to PM::TimeSignals.
    for (int r = 1; r <= PM::TimeSignals; ++r)
        m_ts.setText(0, r, QString::number(r));
}

bool frmQZ415Prg_SEG::load()
{
    // Set first, so exec() does not run load() again when the caller already did.
    m_loaded = true;
    // Opened from the pattern editor, the store already holds that editor's
    // patterns and edits: it is not loaded or fetched again.
    if (!m_ctx.SegFromPtn)
        m_ctx.loadPatterns(this);
    // From here the engine starts this window's refresh timer; segmentEditorClosed hands it back
    // to the pattern editor.
    m_ctx.engine.registerRefreshTimer(&tmrRefresh);
    lblMC_No->setText(QString::number(m_ctx.engine.CurrentDevice));
    ChartFX1->ClearPatternChart();
    ChartFX1->InitPatternChart();
    setUpGrids();
    FillPatternList();
    // The fetch was stopped: the window closes from the event loop and the caller gets false.
    if (m_ctx.PtnFetchStopped) {
        tmrUnload.start();
        return false;
    }
    tmrRefresh.start();
    return true;
}

int frmQZ415Prg_SEG::exec()
{
    // A failed load closes at once; done() unloads only once even if tmrUnload fires later.
    if (!m_loaded && !load()) {
        done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void frmQZ415Prg_SEG::done(int result)
{
    // m_unloaded guards the unload so a second done() only closes the dialog.
    if (!m_unloaded) {
        // An entry still open or changed and not yet left goes to the
        // controller, as leaving its cell would send it.
        sprdSegment->commitEdit();
        sprdTimeSignal->commitEdit();
        if (m_editedSegCol != 0)
            segmentLeave(m_editedSegCol, m_editedSegRow);
        if (m_editedTsCol != 0)
            timeSignalLeave(m_editedTsCol, m_editedTsRow);
        m_unloaded = true;
        m_ctx.unloadPatterns(this);
        // Only a window opened from the pattern editor tells that editor it closed, when m_ptn is
        // set; the flag is then cleared for the next opening.
        if (m_ctx.SegFromPtn) {
            if (m_ptn)
                m_ptn->segmentEditorClosed();
            m_ctx.SegFromPtn = false;
        }
    }
    QDialog::done(result);
}

void frmQZ415Prg_SEG::FillPatternList()
{
    PatternList::fill(*sprdPattern, m_ctx.store);
}

int frmQZ415Prg_SEG::chosenPattern() const
{
    const int p = PM::cellValue(lblPattern->text());
    // Any number outside 1..Patterns yields 0, meaning no pattern chosen.
    return p >= 1 && p <= PM::Patterns ? p : 0;
}

int frmQZ415Prg_SEG::chosenSegment() const
{
    const int s = PM::cellValue(lblSegment->text());
    return s >= 1 && s <= PM::Segments ? s : 0;
}

int frmQZ415Prg_SEG::storedCount() const
{
    const int p = chosenPattern();
    // The store's count is kept within 0..Segments so loops over rows never leave the grid.
    return p ? qBound(0, PM::segCount(m_ctx.store, p), PM::Segments) : 0;
}

QString frmQZ415Prg_SEG::sd(int p, int s, int item) const
{
    // A typed word wins over the store and comes back as decimal text, so it compares directly
    // with the store's text.
    const auto it = m_typed.find({p, PM::sdColumn(s, item)});
    return it != m_typed.end() ? QString::number(it->second) : PM::segmentItem(m_ctx.store, p, s, item);
}

void frmQZ415Prg_SEG::setSd(int p, int s, int item, int word)
{
    // Kept for the request that writes it; the store is the controller's.
    m_typed[{p, PM::sdColumn(s, item)}] = word;
}

LinkRequest frmQZ415Prg_SEG::withTyped(LinkRequest r, int p, int firstCol, int lastCol)
{
    // m_typed is ordered by (pattern, column): lower_bound starts at the first column of p not
    // below firstCol, and the loop stops at another pattern or past lastCol. Example: typed
    // (3,12), (3,15), (4,1) with p 3 and range 10..14 give only (3,12), which is then erased.
    for (auto it = m_typed.lower_bound({p, firstCol}); it != m_typed.end() && it->first.first == p
                                                         && it->first.second <= lastCol;)
    {
        r.give(StoreGrid::SD, it->first.second, p, QString::number(it->second));
        it = m_typed.erase(it);
    }
    return r;
}

void frmQZ415Prg_SEG::postItems(int p, int s, int first, int last)
{
    // The typed words of the range leave m_typed here whether or not the request is posted.
    const LinkRequest r =
        withTyped(LinkRequest::segmentItemsWrite(p, s, first, last), p, PM::sdColumn(s, first), PM::sdColumn(s, last));
    // Nothing the user gave in the range: nothing to write.
    if (!r.entries.isEmpty())
        m_ctx.post(r, this);
}

void frmQZ415Prg_SEG::choosePattern(int row)
{
    // Row 0 is the header.
    if (row < 1)
        return;
    lblSegment->clear();
    lblPattern->setText(QString::number(row));
    // A new row being typed belongs to the old pattern and is dropped.
    m_newRow = {};
    tmrRefresh.start();
}

// --- Refresh ---

void frmQZ415Prg_SEG::tmrRefresh_Timer()
{
    tmrRefresh.stop();
    const int p = chosenPattern();
    // With no pattern the segment grid is only disabled; its cells are left as they are.
    if (p == 0) {
        sprdSegment->setEnabled(false);
        return;
    }
    sprdSegment->setEnabled(true);
    // A new row the user is typing keeps its cells through the redraw.
    QString typed[4];
    // Only a row beyond the stored count is still unwritten; once the count includes it, the
    // store's values are shown instead.
    const int newRow = m_newRow.row > storedCount() ? m_newRow.row : 0;
    for (int c = 1; c <= 4 && newRow; ++c)
        typed[c - 1] = m_segment.text(c, newRow);
    for (Spread* grid : {&m_segment, &m_ts}) {
        // Colours go back to the default, since filling colours only the cells whose words it can
        // read.
        grid->clearRange(1, 1, grid->maxCols(), grid->maxRows());
        for (int r = 1; r <= grid->maxRows(); ++r)
            for (int c = 1; c <= grid->maxCols(); ++c)
                grid->setBackColor(c, r, QColor());
    }
    lblSegCount->setText(PM::patternItem(m_ctx.store, p, PM::ItemSegCount));
    FillSegmentGrid();
    for (int c = 1; c <= 4 && newRow; ++c)
        m_segment.setText(c, newRow, typed[c - 1]);
    DrawSegmentGrid();
    // Choosing the segment again refills the time-signal grid from the new data.
    if (const int s = chosenSegment()) {
        chooseSegment(s);
        return;
    }
    sprdTimeSignal->setEnabled(false);
}

void frmQZ415Prg_SEG::FillSegmentGrid()
{
    const int p = chosenPattern();
    if (p == 0)
        return;
    // A count outside 0..Segments is clamped.
    const int n = qBound(0, PM::cellValue(lblSegCount->text()), PM::Segments);
    for (int s = 1; s <= n; ++s) {
        if (sd(p, s, PM::SegTemp).isEmpty())
            continue; // rows with an empty temperature stay blank
        m_segment.setText(1, s, PM::decode(sd(p, s, PM::SegTemp), PM::Enc::SegTemp, 2));
        m_segment.setText(2, s, PM::decode(sd(p, s, PM::SegHum), PM::Enc::SegHum, 1));
        const int sw = PM::cellValue(sd(p, s, PM::SegSwitches));
        // The switch word's high part is the wait flag: 0 shows "-" off, 1 "대기" on; any other
        // value leaves the cell blank and uncoloured.
        const int wait = PM::hi(sw);
        if (wait == 0 || wait == 1) {
            m_segment.setText(kWaitCol, s, wait == 0 ? QStringLiteral("-") : QStringLiteral("대기"));
            m_segment.setBackColor(kWaitCol, s, wait == 0 ? ProgramUi::offColor() : ProgramUi::onColor());
        }
        // The low part holds one bit per alarm, read from the top bit down. Example: 5 gives q 0,
        // 1, 0, 1 for alarms 4, 3, 2, 1, so alarms 1 and 3 are on. A low part of 16 or more leaves
        // alarm 4 uncoloured.
        int m = PM::lo(sw);
        for (int b = 3; b >= 0; --b) {
            const int q = m / (1 << b);
            const int col = kFirstAlarmCol + b;
            m_segment.setText(col, s, QString::number(b + 1));
            if (q <= 1)
                m_segment.setBackColor(col, s, q == 1 ? ProgramUi::onColor() : ProgramUi::offColor());
            m -= q * (1 << b);
        }
        for (int t = 1; t <= PM::TimeSignals; ++t) {
            // A signal is on when its mode word's low part is above zero.
            const bool on = PM::lo(PM::cellValue(sd(p, s, PM::tsModeItem(t)))) > 0;
            m_segment.setText(kFirstTsCol - 1 + t, s, QString::number(t));
            m_segment.setBackColor(kFirstTsCol - 1 + t, s, on ? ProgramUi::onColor() : ProgramUi::offColor());
        }
        const int time = PM::cellValue(sd(p, s, PM::SegTime));
        // The time word packs hours (high part) and minutes (low part).
        m_segment.setText(3, s, QString::number(PM::hi(time)));
        m_segment.setText(4, s, QString::number(PM::lo(time)));
    }
}

void frmQZ415Prg_SEG::DrawSegmentGrid()
{
    setCursor(Qt::WaitCursor);
    const int n = qBound(0, PM::cellValue(lblSegCount->text()), PM::Segments);
    // Points lie at each segment's end in cumulative minutes from (0,0). Example: 1 h 30 at 25
    // then 0 h 45 at 30 give (90, 25) and (135, 30). Only the first lblSegCount rows are drawn.
    PatternRunList::Curve c;
    c.temperature.append(QPointF(0, 0));
    c.humidity.append(QPointF(0, 0));
    qint64 x = 0;
    for (int s = 1; s <= n; ++s) {
        x += PM::encode(m_segment.text(3, s), PM::Encoding{0, 0, 0, 1 << 30}) * 60;
        x += PM::cellValue(m_segment.text(4, s));
        c.temperature.append(QPointF(double(x), Num::Val(m_segment.text(1, s))));
        c.humidity.append(QPointF(double(x), Num::Val(m_segment.text(2, s))));
    }
    ChartFX1->draw(c);
    unsetCursor();
}

// --- Segment grid ---

void frmQZ415Prg_SEG::segmentClick(int col, int s)
{
    const int p = chosenPattern();
    if (s < 1 || p == 0)
        return;
    const int n = PM::cellValue(lblSegCount->text());
    // Column 0 of a stored segment offers deletion; declining it, or any other cell, just chooses
    // the segment.
    if (col == 0 && s <= n) {
        if (MessageBoxes::question(this, QStringLiteral("QZ415"), QStringLiteral("SEG %1를 삭제할까요?").arg(s))) {
            deleteSegment(p, s, n);
            return;
        }
    }
    chooseSegment(s);
}

void frmQZ415Prg_SEG::chooseSegment(int s)
{
    const int p = chosenPattern();
    const int n = PM::cellValue(lblSegCount->text());
    lblSegment->setText(QString::number(s));
    // Time signals can be edited only for a stored segment.
    sprdTimeSignal->setEnabled(n >= 1 && s <= n);
    for (int t = 1; t <= PM::TimeSignals; ++t) {
        const int mode = PM::lo(PM::cellValue(sd(p, s, PM::tsModeItem(t))));
        m_ts.setText(1, t, QStringLiteral("ON"));
        m_ts.setText(2, t, QStringLiteral("OFF"));
        // Any mode other than TsOn or TsOff leaves both buttons off.
        m_ts.setBackColor(1, t, mode == PM::TsOn ? ProgramUi::onColor() : ProgramUi::offColor());
        m_ts.setBackColor(2, t, mode == PM::TsOff ? ProgramUi::onColor() : ProgramUi::offColor());
        const int delay = PM::cellValue(sd(p, s, PM::tsDelayItem(t)));
        const int on = PM::cellValue(sd(p, s, PM::tsTimeItem(t)));
        m_ts.setText(3, t, QString::number(PM::hi(delay)));
        m_ts.setText(4, t, QString::number(PM::lo(delay)));
        m_ts.setText(5, t, QString::number(PM::hi(on)));
        m_ts.setText(6, t, QString::number(PM::lo(on)));
    }
}

void frmQZ415Prg_SEG::deleteSegment(int p, int s, int n)
{
    // Every segment after s moves down by one, as the window shows them; the
    // count goes down by one and the moved segments are written.
    const int count = qBound(0, n - 1, PM::Segments);
    // Example: n 5 and s 2 give count 4, and segments 2, 3, 4 take the items of 3, 4, 5, read
    // through sd() so typed words move with them. Deleting the last segment writes only the count.
    LinkRequest r = LinkRequest::segmentCountWrite(p, count, s, count);
    for (int k = s; k <= count; ++k)
        for (int i = 1; i <= PM::SegmentItems; ++i)
            r.give(StoreGrid::SD, PM::sdColumn(k, i), p, sd(p, k + 1, i));
    m_ctx.post(r, this);
}

void frmQZ415Prg_SEG::segmentText(int col, int s)
{
    const int p = chosenPattern();
    if (p == 0) {
        // Without a pattern nothing can be entered: the cell is emptied.
        m_segment.setText(col, s, QString());
        return;
    }
    // Set values outside their ranges are set to the nearest bound in the cell itself.
    auto clamped = [&](const PM::Encoding& enc) {
        const QString text = PM::clampEntryText(m_segment.text(col, s), enc);
        // The cell is rewritten only when clamping changed its text.
        if (text != m_segment.text(col, s))
            m_segment.setText(col, s, text);
        return PM::encode(text, enc);
    };
    int item = 0, word = 0;
    switch (col) {
    case 1:
        item = PM::SegTemp;
        word = clamped(PM::Enc::SegTemp);
        break;
    case 2:
        item = PM::SegHum;
        word = clamped(PM::Enc::SegHum);
        break;
    case 3:
    case 4:
        item = PM::SegTime;
        // Either cell sets the whole time word, packed from both cells.
        word = PM::pack(PM::encode(m_segment.text(3, s), PM::Enc::SegHours),
                        PM::encode(m_segment.text(4, s), PM::Enc::Minutes));
        break;
    // Other columns set no item but still mark the cell edited.
    default:
        break;
    }
    if (item != 0) {
        // The word a segment already holds is no change ("25.50" over "25.5"),
        // unless the cell has a change waiting; a new segment always is one.
        const bool waiting = m_editedSegCol == col && m_editedSegRow == s;
        if (!waiting && s <= storedCount() && sd(p, s, item) == QString::number(word)) {
            showSegmentCell(p, s, col); // an entry that changes nothing shows the stored value
            return;
        }
        setSd(p, s, item, word);
        // Words of a row beyond the stored count are kept in m_newRow for appendSegments; a
        // different row starts over.
        if (s > storedCount()) {
            if (m_newRow.row != s)
                m_newRow = {s, {}};
            m_newRow.words[item] = word;
        }
    }
    m_editedSegCol = col;
    m_editedSegRow = s;
}

void frmQZ415Prg_SEG::segmentLeave(int col, int s)
{
    if (m_editedSegCol != col || m_editedSegRow != s)
        return;
    // The mark is cleared first, so a later leave of the same cell sends nothing again.
    m_editedSegCol = m_editedSegRow = 0;
    const int p = chosenPattern();
    if (p == 0 || s < 1 || s > PM::Segments)
        return;
    const int n = storedCount();
    // A row beyond the stored count creates segments up to it.
    if (s > n) {
        appendSegments(p, n, s);
        return;
    }
    if (col < 1 || col > 4)
        return;
    const int item = col == 1 ? PM::SegTemp : col == 2 ? PM::SegHum : PM::SegTime;
    // What the cell holds, when it is not what the store shows.
    if (sd(p, s, item) == PM::segmentItem(m_ctx.store, p, s, item))
        m_typed.erase({p, PM::sdColumn(s, item)});
    else
        postItems(p, s, item, item);
}

void frmQZ415Prg_SEG::showSegmentCell(int p, int s, int col)
{
    QString text;
    // Set values are shown as filling shows them: temperature with 2 decimals, humidity with 1.
    if (col == 1)
        text = PM::decode(sd(p, s, PM::SegTemp), PM::Enc::SegTemp, 2);
    else if (col == 2)
        text = PM::decode(sd(p, s, PM::SegHum), PM::Enc::SegHum, 1);
    else if (col == 3 || col == 4) {
        const int time = PM::cellValue(sd(p, s, PM::SegTime));
        text = QString::number(col == 3 ? PM::hi(time) : PM::lo(time));
    } else
        return;
    // Written only when different, so a cell already showing the value is left alone.
    if (m_segment.text(col, s) != text)
        m_segment.setText(col, s, text);
}

void frmQZ415Prg_SEG::appendSegments(int p, int n, int s)
{
    // The new row's values are the words the user committed in it; an item
    // not typed takes what its cell shows (blank: the item's default).
    const QString texts[4] = {m_segment.text(1, s), m_segment.text(2, s), m_segment.text(3, s), m_segment.text(4, s)};
    // Committed words count only if they were typed in this row.
    const std::map<int, int> committed = m_newRow.row == s ? m_newRow.words : std::map<int, int>{};
    m_newRow = {};
    const auto typed = [&](int item, int fallback) {
        const auto it = committed.find(item);
        return it != committed.end() ? it->second : fallback;
    };
    const int t = typed(PM::SegTemp, PM::encode(texts[0], PM::Enc::SegTemp));
    const int h = typed(PM::SegHum, PM::encode(texts[1], PM::Enc::SegHum));
    const int time = typed(PM::SegTime, PM::pack(PM::encode(texts[2], PM::Enc::SegHours),
                                                 PM::encode(texts[3], PM::Enc::Minutes)));
    // Example: n 3 and a value typed in row 6: segments 4, 5 and 6 are zeroed and each given row
    // 6's temperature, humidity and time, and the count 6 is posted with those segments' typed
    // words.
    for (int k = n + 1; k <= s; ++k) {
        // A new segment starts from the defaults, whatever the store held
        // beyond the count.
        for (int i = 1; i <= PM::SegmentItems; ++i)
            setSd(p, k, i, 0);
        setSd(p, k, PM::SegTemp, t);
        setSd(p, k, PM::SegHum, h);
        setSd(p, k, PM::SegTime, time);
    }
    // Gap rows show row 6's texts until the refresh reads them back.
    for (int k = n + 1; k < s; ++k)
        for (int c = 1; c <= 4; ++c)
            m_segment.setText(c, k, texts[c - 1]);
    m_ctx.post(withTyped(LinkRequest::segmentCountWrite(p, s, n + 1, s), p, PM::sdColumn(n + 1, 1),
                         PM::sdColumn(s, PM::SegmentItems)),
               this);
}

void frmQZ415Prg_SEG::segmentButton(int col, int s)
{
    const int p = chosenPattern();
    if (p == 0 || s < 1)
        return;
    const ParameterStore& pd = m_ctx.store;
    const int sw = PM::cellValue(sd(p, s, PM::SegSwitches));
    if (col == kWaitCol) {
        // The wait switch toggles only when the pattern has a wait temperature or humidity.
        if (PM::cellValue(PM::patternItem(pd, p, PM::ItemWaitTemp)) == 0
            && PM::cellValue(PM::patternItem(pd, p, PM::ItemWaitHum)) == 0)
            return;
        // The cell's colour is the current state: on clears the high part, off sets it to 1 (256);
        // the alarm bits are kept.
        const bool on = ProgramUi::isOn(m_segment.backColor(kWaitCol, s));
        postSwitches(p, s, PM::lo(sw) + (on ? 0 : 256));
    } else if (col >= kFirstAlarmCol && col < kFirstAlarmCol + PM::Alarms) {
        // Alarm switches toggle only when at least one pattern alarm has a type code.
        bool anyCode = false;
        for (int a = 1; a <= PM::Alarms; ++a)
            anyCode = anyCode || PM::lo(PM::cellValue(PM::patternItem(pd, p, PM::alarmTypeItem(a)))) != 0;
        if (!anyCode)
            return;
        int bits = 0;
        // The bits are rebuilt from the colours with the clicked one flipped. Example: alarms 1
        // and 3 green, clicking column 8 (alarm 2) gives 1 | 2 | 4 = 7.
        for (int j = kFirstAlarmCol; j < kFirstAlarmCol + PM::Alarms; ++j) {
            const bool green = ProgramUi::isOn(m_segment.backColor(j, s));
            if (j == col ? !green : green)
                bits |= 1 << (j - kFirstAlarmCol);
        }
        // The wait flag in the high part is kept.
        postSwitches(p, s, bits + PM::hi(sw) * 256);
    }
}

void frmQZ415Prg_SEG::postSwitches(int p, int s, int w)
{
    setSd(p, s, PM::SegSwitches, w);
    postItems(p, s, PM::SegSwitches, PM::SegSwitches);
}

// --- Time signals ---

void frmQZ415Prg_SEG::timeSignalButton(int col, int t)
{
    const int p = chosenPattern(), s = chosenSegment();
    if (p == 0 || s == 0 || (col != 1 && col != 2))
        return;
    const int mode = col == 1 ? PM::TsOn : PM::TsOff;
    setSd(p, s, PM::tsModeItem(t), mode);
    postItems(p, s, PM::tsModeItem(t), PM::tsModeItem(t));
    // Disabled until the next refresh, whose chooseSegment enables it again.
    sprdTimeSignal->setEnabled(false);
}

void frmQZ415Prg_SEG::timeSignalText(int col, int t)
{
    const int p = chosenPattern(), s = chosenSegment();
    if (p == 0 || s == 0 || col < 3)
        return;
    // Columns 3–4 are the on delay, 5–6 the on time; both cells of the pair form one packed word.
    const int first = col <= 4 ? 3 : 5;
    const int w = PM::pack(PM::encode(m_ts.text(first, t), PM::Enc::TsHours),
                           PM::encode(m_ts.text(first + 1, t), PM::Enc::Minutes));
    const int item = col <= 4 ? PM::tsDelayItem(t) : PM::tsTimeItem(t);
    // The word the signal already holds is no change, unless one is waiting.
    if (!(m_editedTsCol == col && m_editedTsRow == t) && sd(p, s, item) == QString::number(w))
        return;
    setSd(p, s, item, w);
    // A time above zero switches the signal to timed mode and shows ON and OFF both off; a zero
    // time leaves the mode as it was.
    if (w > 0) {
        setSd(p, s, PM::tsModeItem(t), PM::TsTime);
        m_ts.setBackColor(1, t, ProgramUi::offColor());
        m_ts.setBackColor(2, t, ProgramUi::offColor());
    }
    m_editedTsCol = col;
    m_editedTsRow = t;
}

void frmQZ415Prg_SEG::timeSignalLeave(int col, int t)
{
    // Refilled so the T/S colours follow the typed mode word through sd(), even when nothing
    // changed.
    FillSegmentGrid();
    const bool changed = m_editedTsCol == col && m_editedTsRow == t;
    m_editedTsCol = m_editedTsRow = 0;
    const int p = chosenPattern(), s = chosenSegment();
    // The signal's three items go out only when one of them was changed.
    if (!changed || p == 0 || s == 0 || col < 3 || col > 6)
        return;
    // The items the user changed go with it; the others of the range as the
    // controller holds them when they are sent.
    postItems(p, s, PM::tsModeItem(t), PM::tsTimeItem(t));
}
