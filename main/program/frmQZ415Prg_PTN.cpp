/*
 * Shows every pattern of the current device in one grid, the alarm and partial-repeat settings of
 * the selected pattern in two grids beside it, and a graph of that pattern's run list below. An
 * edit follows one path: a textChanged handler encodes the text into its stored word and notes it
 * through noteEdit in m_editedGrid, m_editedCol, m_editedRow and m_editedWord. Leaving the cell
 * then posts that word through postEdit; leaving can be a leaveCell, a focus-out, a click in
 * another grid, the segment button or closing. Button cells post at once. A store change reported
 * by the engine restarts tmrRefresh, which refills every cell except the one being edited, and
 * tmrRegraph redraws the graph; load must run before the dialog shows, and done posts open edits
 * and unloads once.
 */
#include "frmQZ415Prg_PTN.h"
#include "PushButtons.h"

#include "EntryValidator.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "PatternChart.h"
#include "PatternRunList.h"
#include "ProgramContext.h"
#include "ProgramModel.h"
#include "ProgramUi.h"
#include "SpreadWidget.h"
#include "frmQZ415Prg_SEG.h"
#include "frmSys_AlarmCode.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <utility>

namespace PM = ProgramModel;
using ProgramUi::twips;

// Written into the engine's ActiveFormName by load and segmentEditorClosed.
const QString frmQZ415Prg_PTN::Name = QStringLiteral("frmQZ415Prg_PTN");

namespace {
// The pattern list is kListCut and the graph kCut lower than their design,
// so that the window with its title bar fits a 720 pixel high screen (the
// graph no lower: its axis titles show whole).
constexpr int kCut = 225;
constexpr int kListCut = 585;
// The name cell is cut to this many characters before fitName trims it further.
constexpr int kNameChars = 24;
// Column width in pixels for a width in the grid's character units.
int charWidth(double chars) { return int(chars * 7 + 8); }

// Reads pattern p's raw cell for the item and decodes it with the given decimals; used for the
// alarm SV and HYS cells.
QString decoded(const ParameterStore& pd, int p, int item, const PM::Encoding& enc, int decimals)
{
    return PM::decode(PM::patternItem(pd, p, item), enc, decimals);
}
} // namespace

// The item columns of the pattern grid: the item each shows, its encoding and form.
const frmQZ415Prg_PTN::PatternColumn frmQZ415Prg_PTN::kPatternColumns[] = {
    {3, PM::ItemWaitTemp, &PM::Enc::WaitRange, Shown::Decoded},
    {5, PM::ItemWaitHum, &PM::Enc::WaitRange, Shown::Decoded},
    {6, PM::ItemWaitTime, &PM::Enc::WaitHours, Shown::Hours},
    {7, PM::ItemWaitTime, &PM::Enc::Minutes, Shown::Minutes},
    {8, PM::ItemRepeat, &PM::Enc::Repeat, Shown::AsStored},
    {9, PM::ItemLink, &PM::Enc::Link, Shown::AsStored},
    {12, PM::ItemStartTemp, &PM::Enc::StartTemp, Shown::Decoded},
    {13, PM::ItemStartHum, &PM::Enc::StartHum, Shown::Decoded},
};

// Linear lookup in kPatternColumns; columns 0, 1, 2, 4, 10 and 11 give nullptr, so the name,
// number, "±" and button columns take the other branches in patternText and patternLeave.
const frmQZ415Prg_PTN::PatternColumn* frmQZ415Prg_PTN::patternColumn(int col)
{
    for (const PatternColumn& c : kPatternColumns)
        if (c.col == col)
            return &c;
    return nullptr;
}

frmQZ415Prg_PTN::frmQZ415Prg_PTN(ProgramContext& context, QWidget* parent) : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(Name);
    setWindowTitle(QStringLiteral("프로그램 설정 [패턴 설정]"));
    // The height is reduced by kListCut and kCut, the same amounts taken from the list and the
    // graph below.
    resize(ProgramUi::px(15240), ProgramUi::px(11145 - kListCut - kCut));
    setFont(ProgramUi::font());
    buildControls();

    // Restarting a single-shot timer restarts its interval, so several regraph requests within 50
    // ms draw the graph once.
    tmrRegraph.setSingleShot(true);
    tmrRegraph.setInterval(50);
    // One millisecond: the refill and the unload run from the event loop, not inside the signal or
    // the load call that asked for them.
    tmrRefresh.setSingleShot(true);
    tmrRefresh.setInterval(1);
    tmrUnload.setSingleShot(true);
    tmrUnload.setInterval(1);
    connect(&tmrRegraph, &QTimer::timeout, this, &frmQZ415Prg_PTN::tmrRegraph_Timer);
    connect(&tmrRefresh, &QTimer::timeout, this, &frmQZ415Prg_PTN::tmrRefresh_Timer);
    // Whatever the store shows changes (an entry ended, a reply came): redrawn,
    // also under the segment editor.
    connect(&m_ctx.engine, &LinkEngine::shownChanged, &tmrRefresh, qOverload<>(&QTimer::start));
    // Rejects the dialog once load has returned false, after load itself has returned.
    connect(&tmrUnload, &QTimer::timeout, this, [this] { done(QDialog::Rejected); });
}

frmQZ415Prg_PTN::~frmQZ415Prg_PTN() { ProgramUi::dropGrids({sprdPattern, sprdAlarm, sprdRepeat}); }

void frmQZ415Prg_PTN::buildControls()
{
    auto* caption = ProgramUi::captionLabel(QStringLiteral("기기번호"), this);
    caption->setGeometry(twips(120, 120, 1455, 375));
    lblMC_No = ProgramUi::captionLabel(QString(), this);
    lblMC_No->setGeometry(twips(1560, 120, 855, 375));
    lblMC_No->setToolTip(QStringLiteral("기기번호 선택"));
    lblMC_No->setAccessibleName(caption->text());

    sprdPattern = new SpreadWidget(&m_pattern, this);
    // The pattern list is kListCut twips shorter than its design height; the repeat grid and the
    // buttons below move up by the same amount.
    sprdPattern->setGeometry(twips(120, 600, 10455, 6855 - kListCut));
    sprdPattern->setCaption(QStringLiteral("패턴"));

    Frame1 = new QGroupBox(QStringLiteral("패턴경보 및 반복 설정"), this);
    Frame1->setGeometry(twips(10680, 120, 4455, 6855 - kListCut));
    // Stays disabled until SelectPattern has filled the alarm and repeat grids for a pattern.
    Frame1->setEnabled(false);
    auto* chosen = new QLabel(QStringLiteral("선택된 패턴번호"), Frame1);
    chosen->setGeometry(twips(120, 360, 1695, 375));
    chosen->setFont(ProgramUi::font(9, true));
    lblPattern = new QLabel(Frame1);
    lblPattern->setGeometry(twips(1920, 360, 2415, 375));
    lblPattern->setFont(ProgramUi::font(9, true));
    lblPattern->setAlignment(Qt::AlignCenter);
    lblPattern->setStyleSheet(QStringLiteral("background: rgb(0, 255, 0);"));
    lblPattern->setAccessibleName(chosen->text());
    sprdAlarm = new SpreadWidget(&m_alarm, Frame1);
    sprdAlarm->setGeometry(twips(120, 840, 4200, 1740));
    sprdAlarm->setCaption(QStringLiteral("패턴경보"));
    sprdRepeat = new SpreadWidget(&m_repeat, Frame1);
    sprdRepeat->setGeometry(twips(120, 2640, 4215, 4140 - kListCut));
    sprdRepeat->setCaption(QStringLiteral("부분반복"));

    btnGo_Segment = new QPushButton(QStringLiteral("세그먼트 설정"), this);
    btnGo_Segment->setGeometry(twips(10680, 7080 - kListCut, 2175, 375));
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnClose->setGeometry(twips(12960, 7080 - kListCut, 2175, 375));
    ChartFX1 = new PatternChart(this);
    // The graph moves up by kListCut and loses kCut of its height, which together give the window
    // height set in the constructor.
    ChartFX1->setGeometry(twips(120, 7560 - kListCut, 15015, 3495 - kCut));
    btn3D = new QCheckBox(QStringLiteral("3D"), this);
    btn3D->setGeometry(twips(120, 7560 - kListCut, 1215, 375));
    btn3D->setFont(ProgramUi::font(9, true));
    // The check box shares the graph's top-left corner, so raise keeps it drawn above the graph.
    btn3D->raise();

    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(btnGo_Segment, &QPushButton::clicked, this, &frmQZ415Prg_PTN::btnGo_Segment_Click);
    connect(btn3D, &QCheckBox::toggled, ChartFX1, &PatternChart::set3D);

    // A changed cell of another grid is posted before anything else happens here.
    for (SpreadWidget* g : {sprdPattern, sprdAlarm, sprdRepeat})
        connect(g, &SpreadWidget::cellClicked, this, [this, g] {
            // Qt runs slots in the order they were connected, so this lambda posts the other
            // grid's pending edit before the selection and alarm-click handlers connected below
            // run.
            if (m_editedGrid && m_editedGrid != g)
                leftGrid(m_editedGrid);
        });
    connect(sprdPattern, &SpreadWidget::cellClicked, this, [this](int, int row) {
        // Row 0 is not a pattern row; only rows from 1 select a pattern.
        if (row >= 1)
            SelectPattern(row);
    });
    connect(sprdPattern, &SpreadWidget::buttonClicked, this, &frmQZ415Prg_PTN::patternButton);
    connect(sprdPattern, &SpreadWidget::textChanged, this, &frmQZ415Prg_PTN::patternText);
    connect(sprdPattern, &SpreadWidget::leaveCell, this, [this](int c, int r, int, int) { patternLeave(c, r); });
    connect(sprdAlarm, &SpreadWidget::buttonClicked, this, &frmQZ415Prg_PTN::alarmButton);
    connect(sprdAlarm, &SpreadWidget::cellClicked, this, &frmQZ415Prg_PTN::alarmClick);
    connect(sprdAlarm, &SpreadWidget::textChanged, this, &frmQZ415Prg_PTN::alarmText);
    connect(sprdAlarm, &SpreadWidget::leaveCell, this, [this](int c, int r, int, int) { alarmLeave(c, r); });
    connect(sprdRepeat, &SpreadWidget::textChanged, this, &frmQZ415Prg_PTN::repeatText);
    connect(sprdRepeat, &SpreadWidget::leaveCell, this, [this](int c, int r, int, int) { repeatLeave(c, r); });
    for (SpreadWidget* g : {sprdPattern, sprdAlarm, sprdRepeat}) {
        // The filter sees FocusOut of each data view, which eventFilter turns into leftGrid.
        g->dataView()->installEventFilter(this);
        // Also when the focus leaves from an open cell editor.
        connect(g, &SpreadWidget::leaveGrid, this, [this, g] { leftGrid(g); });
    }
    setUpGrids();
}

void frmQZ415Prg_PTN::setUpGrids()
{
    for (SpreadWidget* grid : {sprdPattern, sprdAlarm, sprdRepeat})
        ProgramUi::compactRows(*grid);
    SpreadWidget& g = *sprdPattern;
    g.setHeaderRowCount(3);
    g.setHeaderText(0, 0, QStringLiteral("패턴번호"));
    g.setHeaderSpan(0, 0, 3, 1);
    g.setHeaderText(0, 1, QStringLiteral("프로그램 운전명"));
    g.setHeaderSpan(0, 1, 3, 1);
    g.setHeaderText(0, 2, QStringLiteral("대기동작"));
    g.setHeaderSpan(0, 2, 1, 6);
    g.setHeaderText(1, 2, QStringLiteral("온도대기동작범위"));
    g.setHeaderSpan(1, 2, 2, 2);
    g.setHeaderText(1, 4, QStringLiteral("습도대기동작범위"));
    g.setHeaderSpan(1, 4, 2, 2);
    g.setHeaderText(1, 6, QStringLiteral("대기동작시간"));
    g.setHeaderSpan(1, 6, 1, 2);
    g.setHeaderText(2, 6, QStringLiteral("시간"));
    g.setHeaderText(2, 7, QStringLiteral("분"));
    g.setHeaderText(0, 8, QStringLiteral("패턴반복"));
    g.setHeaderSpan(0, 8, 3, 1);
    g.setHeaderText(0, 9, QStringLiteral("연결패턴"));
    g.setHeaderSpan(0, 9, 3, 1);
    g.setHeaderText(0, 10, QStringLiteral("운전시작조건"));
    g.setHeaderSpan(0, 10, 1, 4);
    g.setHeaderText(1, 10, QStringLiteral("운전시작모드"));
    g.setHeaderSpan(1, 10, 2, 2);
    g.setHeaderText(1, 12, QStringLiteral("  온도  S.SV"));
    g.setHeaderSpan(1, 12, 2, 1);
    g.setHeaderText(1, 13, QStringLiteral("  습도  S.SV"));
    g.setHeaderSpan(1, 13, 2, 1);
    // Widths for columns 1 to 13 in character units; column 0 is set on its own.
    const double widths[] = {16, 2, 6, 2, 6, 6, 6, 4, 4, 5.5, 5.5, 8.5, 8};
    // charWidth(5) is 5 * 7 + 8 = 43 pixels.
    g.setColumnWidth(0, charWidth(5));
    for (int c = 1; c <= 13; ++c)
        g.setColumnWidth(c, charWidth(widths[c - 1]));
    // Columns 10 and 11 are the two start-mode buttons; patternButton posts 0 for column 10 and 1
    // for column 11.
    m_pattern.setColumnKind(10, Spread::CellKind::Button);
    m_pattern.setColumnKind(11, Spread::CellKind::Button);
    // Columns 2 and 4 hold a fixed "±" and column 0 the row number, so they stay read-only.
    for (int c : {1, 3, 5, 6, 7, 8, 9, 12, 13})
        g.setColumnEditable(c, true);
    // Number cells: a decimal point only where the item has decimals.
    for (const PatternColumn& c : kPatternColumns)
        g.setColumnDecimals(c.col, c.enc->scale > 0 ? EntryValidator::AnyDecimals : 0);
    // The fixed texts are written once here; fillPatternRow never rewrites these columns.
    for (int r = 1; r <= PM::Patterns; ++r) {
        m_pattern.setText(0, r, QString::number(r));
        m_pattern.setText(2, r, QStringLiteral("±"));
        m_pattern.setText(4, r, QStringLiteral("±"));
        m_pattern.setText(10, r, QStringLiteral("S.SV"));
        m_pattern.setText(11, r, QStringLiteral("S.PV"));
    }

    SpreadWidget& a = *sprdAlarm;
    a.setHeaderRowCount(1);
    a.setHeaderText(0, 1, QStringLiteral("경보선택"));
    a.setHeaderSpan(0, 1, 1, 2);
    a.setHeaderText(0, 3, QStringLiteral("코드"));
    a.setHeaderText(0, 4, QStringLiteral("경보SV"));
    a.setHeaderText(0, 5, QStringLiteral("HYS."));
    m_alarm.setColumnKind(1, Spread::CellKind::Button);
    m_alarm.setColumnKind(2, Spread::CellKind::Button);
    a.setColumnEditable(4, true);
    a.setColumnEditable(5, true);
    a.setColumnDecimals(4, EntryValidator::AnyDecimals);
    a.setColumnDecimals(5, EntryValidator::AnyDecimals);
    a.setColumnWidth(0, charWidth(2));
    // Columns 1 to 3 (the two type buttons and the code) are 4.5 units wide, and the SV and HYS
    // columns are 7.
    for (int c = 1; c <= 5; ++c)
        a.setColumnWidth(c, c <= 3 ? charWidth(4.5) : charWidth(7));
    for (int r = 1; r <= PM::Alarms; ++r) {
        m_alarm.setText(0, r, QString::number(r));
        m_alarm.setText(1, r, QStringLiteral("온도"));
        m_alarm.setText(2, r, QStringLiteral("습도"));
    }

    SpreadWidget& rp = *sprdRepeat;
    rp.setHeaderRowCount(1);
    rp.setHeaderText(0, 1, QStringLiteral("시작SEG"));
    rp.setHeaderText(0, 2, QStringLiteral("끝SEG"));
    rp.setHeaderText(0, 3, QStringLiteral("부분반복"));
    rp.setColumnWidth(0, charWidth(3));
    for (int c = 1; c <= 3; ++c) {
        rp.setColumnEditable(c, true);
        rp.setColumnDecimals(c, 0);
        rp.setColumnWidth(c, charWidth(7.5));
    }
    for (int r = 1; r <= PM::RepeatRows; ++r)
        m_repeat.setText(0, r, QString::number(r));
}

bool frmQZ415Prg_PTN::load()
{
    // Set first, so that exec does not call load a second time after a caller has already loaded.
    m_loaded = true;
    m_ctx.loadPatterns(this);
    LinkEngine& e = m_ctx.engine;
    e.ActiveFormName = Name;
    e.registerRefreshTimer(&tmrRefresh);
    lblMC_No->setText(QString::number(e.CurrentDevice));
    ChartFX1->ClearPatternChart();
    ChartFX1->InitPatternChart();
    PatternRunList::setUp(sprdRunSeg_List);
    // The grid is filled even when the fetch has stopped and the window is about to close.
    FillPatternGrid();
    if (m_ctx.PtnFetchStopped) {
        // Closing is left to tmrUnload, so the caller still gets false from this call first.
        tmrUnload.start();
        return false;
    }
    tmrRegraph.start();
    return true;
}

int frmQZ415Prg_PTN::exec()
{
    // When load has already run, exec only shows the dialog; a load that fails here closes the
    // dialog without showing it.
    if (!m_loaded && !load()) {
        done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void frmQZ415Prg_PTN::done(int result)
{
    // The guard keeps unloadPatterns to one call, even when done is called again by the close
    // button or by tmrUnload.
    if (!m_unloaded) {
        // A cell changed and not yet left, or still open, goes to the controller.
        for (SpreadWidget* g : {sprdPattern, sprdAlarm, sprdRepeat})
            g->commitEdit();
        // Comes after commitEdit, so an open editor's text has been taken in before the noted word
        // is posted, and before unloadPatterns runs.
        leftGrid(m_editedGrid);
        m_unloaded = true;
        m_ctx.unloadPatterns(this);
    }
    QDialog::done(result);
}

// Any label value outside 1 to Patterns gives 0, which every caller treats as no pattern chosen.
int frmQZ415Prg_PTN::chosenPattern() const
{
    const int p = PM::cellValue(lblPattern->text());
    return p >= 1 && p <= PM::Patterns ? p : 0;
}

void frmQZ415Prg_PTN::FillPatternGrid()
{
    for (int r = 1; r <= PM::Patterns; ++r)
        fillPatternRow(r);
}

// Only the edited cell itself is skipped; the other cells of the same row are refreshed from the
// store.
void frmQZ415Prg_PTN::fillPatternRow(int r)
{
    // The cell being edited keeps the user's text.
    const bool editing = m_editedGrid == sprdPattern && m_editedRow == r;
    if (!(editing && m_editedCol == 1))
        m_pattern.setText(1, r, m_ctx.store.shown(StoreGrid::TD, 1, PM::nameRow(r)));
    for (const PatternColumn& c : kPatternColumns)
        if (!(editing && m_editedCol == c.col))
            showColumn(c, r);
    // The start-mode colours are repainted on every fill; they are button cells and never edited
    // as text.
    paintStartMode(r);
}

void frmQZ415Prg_PTN::showColumn(const PatternColumn& c, int r)
{
    // Reads the column's item for row r from the store and shows it in that column's form.
    showColumn(c, r, PM::patternItem(m_ctx.store, r, c.item));
}

// Shows a raw stored cell in the column's form: Decoded with one decimal, AsStored unchanged,
// Hours and Minutes as the hi and lo parts of the one wait-time word.
void frmQZ415Prg_PTN::showColumn(const PatternColumn& c, int r, const QString& cell)
{
    switch (c.shown) {
    case Shown::Decoded:
        m_pattern.setText(c.col, r, PM::decode(cell, *c.enc, 1));
        break;
    case Shown::AsStored:
        m_pattern.setText(c.col, r, cell);
        break;
    case Shown::Hours:
        m_pattern.setText(c.col, r, QString::number(PM::hi(PM::cellValue(cell))));
        break;
    case Shown::Minutes:
        m_pattern.setText(c.col, r, QString::number(PM::lo(PM::cellValue(cell))));
        break;
    }
}

void frmQZ415Prg_PTN::paintStartMode(int r)
{
    const QString mode = PM::patternItem(m_ctx.store, r, PM::ItemStartMode);
    const int v = PM::cellValue(mode);
    if (v != 0 && v != 1)
        return; // any other value leaves both buttons
    // Value 0 marks column 10 with the on colour and value 1 marks column 11, matching what
    // patternButton posts.
    m_pattern.setBackColor(10, r, v == 0 ? ProgramUi::onColor() : ProgramUi::offColor());
    m_pattern.setBackColor(11, r, v == 1 ? ProgramUi::onColor() : ProgramUi::offColor());
}

void frmQZ415Prg_PTN::SelectPattern(int r)
{
    if (r < 1 || r > PM::Patterns)
        return;
    lblPattern->setText(QString::number(r));
    const ParameterStore& pd = m_ctx.store;
    // The cell being edited keeps the user's text.
    auto editing = [this](SpreadWidget* g, int col, int row) {
        return m_editedGrid == g && m_editedCol == col && m_editedRow == row;
    };
    for (int a = 1; a <= PM::Alarms; ++a) {
        // The hi part of the alarm-type word selects temperature (0) or humidity (1), and its lo
        // part is the code shown in column 3.
        const int w = PM::cellValue(PM::patternItem(pd, r, PM::alarmTypeItem(a)));
        const int c = PM::hi(w);
        // Any other hi value leaves both button colours as they were.
        if (c == 0 || c == 1) {
            m_alarm.setBackColor(1, a, c == 0 ? ProgramUi::onColor() : ProgramUi::offColor());
            m_alarm.setBackColor(2, a, c == 1 ? ProgramUi::onColor() : ProgramUi::offColor());
        }
        m_alarm.setText(3, a, QString::number(PM::lo(w)));
        if (!editing(sprdAlarm, 4, a))
            m_alarm.setText(4, a, decoded(pd, r, PM::alarmSvItem(a), PM::Enc::AlarmSv, c == 0 ? 2 : 1));
        if (!editing(sprdAlarm, 5, a))
            m_alarm.setText(5, a, decoded(pd, r, PM::alarmHysItem(a), PM::Enc::AlarmHys, 1));
    }
    for (int row = 1; row <= PM::RepeatRows; ++row)
        for (int c = 1; c <= 3; ++c)
            if (!editing(sprdRepeat, c, row))
                m_repeat.setText(c, row, PM::patternItem(pd, r, PM::repeatItem(row, c)));
    // A pattern with no segments gets a disabled repeat grid.
    sprdRepeat->setEnabled(PM::segCount(pd, r) != 0);
    Frame1->setEnabled(true);
    tmrRegraph.start();
}

void frmQZ415Prg_PTN::PostPatternItem(int p, int k, int word)
{
    // Every post from this window goes through the context with this window as sender.
    m_ctx.postPatternItem(p, k, word, this);
}

// --- Pattern grid ---

void frmQZ415Prg_PTN::patternText(int col, int r)
{
    const QString text = m_pattern.text(col, r);
    if (col == 1) {
        // At most 24 characters and 29 CP949 bytes, never half a Hangul character.
        const QString name = PM::fitName(text.left(kNameChars));
        if (name != text)
            m_pattern.setText(1, r, name);
    } else if (const PatternColumn* c = patternColumn(col)) {
        // Every entry is checked into its word's range before it is stored.
        int word = PM::encode(text, *c->enc);
        // Hours and minutes share one item, so an edit in either column packs both: typing in
        // column 7 takes column 6's current text for the hi part.
        if (c->item == PM::ItemWaitTime)
            word = PM::pack(PM::encode(m_pattern.text(6, r), PM::Enc::WaitHours),
                            PM::encode(m_pattern.text(7, r), PM::Enc::Minutes));
        // An entry that changes nothing shows the value shown before, one
        // brought to its bound shows the bound, at once.
        const bool changes = noteEdit(sprdPattern, col, r, c->item, r, word);
        if (!changes)
            showColumn(*c, r);
        else if (!PM::inRange(text, *c->enc))
            showColumn(*c, r, QString::number(word));
        if (!changes)
            return;
        // The repeat count and the linked pattern change the run list, so the graph is redrawn.
        if (c->item == PM::ItemRepeat || c->item == PM::ItemLink)
            tmrRegraph.start();
    } else {
        // Columns 0, 2, 4, 10 and 11 are not noted, so leaving them posts nothing.
        return;
    }
    // A name edit is always noted; patternLeave compares it with the store's name before sending.
    m_editedGrid = sprdPattern;
    m_editedCol = col;
    m_editedRow = r;
}

// Keeps the word of an edited cell for the post when it is left; false when
// it is the word shown and the cell has no change waiting ("25.50" over
// "25.5" is no change), so that leaving it sends nothing.
bool frmQZ415Prg_PTN::noteEdit(SpreadWidget* grid, int col, int row, int item, int pattern, int word)
{
    // A cell with a change already waiting keeps taking new words, even the stored one, so
    // m_editedWord is never stale; postEdit then sends nothing for an unchanged value.
    const bool waiting = m_editedGrid == grid && m_editedCol == col && m_editedRow == row;
    if (PM::cellWord(PM::patternItem(m_ctx.store, pattern, item)) == word && !waiting)
        return false;
    m_editedWord = word;
    return true;
}

// Leaving an edited cell posts the word it holds, when it is not the word shown.
void frmQZ415Prg_PTN::postEdit(int p, int item)
{
    // The comparison is made against the store when the cell is left, so a reply that came in
    // meanwhile can make the post unneeded.
    if (PM::cellWord(PM::patternItem(m_ctx.store, p, item)) != m_editedWord)
        PostPatternItem(p, item, m_editedWord);
}

void frmQZ415Prg_PTN::patternLeave(int col, int r)
{
    // Only the noted cell counts; leaving any other cell does nothing.
    if (m_editedGrid != sprdPattern || m_editedCol != col || m_editedRow != r)
        return;
    // Cleared before posting, so a second leave signal for the same cell, such as a focus-out,
    // posts nothing more.
    m_editedGrid = nullptr;
    if (col == 1) {
        // The name the cell holds; not sent or not written, the engine says
        // why and the row shows the controller's name again.
        const QString name = m_pattern.text(1, r);
        // The name goes to the controller only when it differs from the one the store shows.
        if (name != m_ctx.store.shown(StoreGrid::TD, 1, PM::nameRow(r)))
            m_ctx.postName(PM::nameRow(r), name, this);
    } else if (const PatternColumn* c = patternColumn(col)) {
        postEdit(r, c->item);
    }
}

void frmQZ415Prg_PTN::patternButton(int col, int r)
{
    if (col != 10 && col != 11)
        return;
    // Posted at once, with no note and no leave step.
    PostPatternItem(r, PM::ItemStartMode, col == 10 ? 0 : 1);
}

// --- Alarm grid ---

void frmQZ415Prg_PTN::alarmButton(int col, int a)
{
    // Needs a chosen pattern; column 1 means temperature (0) and column 2 humidity (1).
    const int p = chosenPattern();
    if (p == 0 || (col != 1 && col != 2))
        return;
    const int code = PM::cellValue(m_alarm.text(3, a));
    // The code already shown in column 3 is packed in as the lo part, so changing the type keeps
    // the code.
    PostPatternItem(p, PM::alarmTypeItem(a), PM::pack(col == 1 ? 0 : 1, code));
}

void frmQZ415Prg_PTN::alarmClick(int col, int a)
{
    // Only the code column opens the picker, and only once a pattern has been selected.
    if (col != 3 || a < 1 || lblPattern->text().isEmpty())
        return;
    // The picker writes the code into this grid and the store and posts it
    // for the pattern shown in lblPattern (ActiveFormName names this window).
    frmSys_AlarmCode picker(m_ctx.engine, m_ctx.store, this);
    picker.setCallerGrid(&m_alarm);
    picker.setPatternNo(chosenPattern());
    picker.lblRow->setText(QString::number(a));
    // Modal: the picker closes before this handler returns.
    picker.exec();
}

void frmQZ415Prg_PTN::alarmText(int col, int a)
{
    const int p = chosenPattern();
    if (p == 0)
        return;
    if (col != 4 && col != 5)
        return;
    const QString text = m_alarm.text(col, a);
    const ParameterStore& pd = m_ctx.store;
    const PM::Encoding& enc = col == 4 ? PM::Enc::AlarmSv : PM::Enc::AlarmHys;
    const int item = col == 4 ? PM::alarmSvItem(a) : PM::alarmHysItem(a);
    const int word = PM::encode(text, enc);
    const bool changes = noteEdit(sprdAlarm, col, a, item, p, word);
    // An entry that changes nothing shows the value shown before, one brought
    // to its bound shows the bound, at once.
    if (!changes || !PM::inRange(text, enc)) {
        // Decides the SV decimals (two for a temperature alarm) exactly as SelectPattern does, so
        // a restored cell looks the same as a freshly loaded one.
        const bool temperature = PM::hi(PM::cellValue(PM::patternItem(pd, p, PM::alarmTypeItem(a)))) == 0;
        // With no change the store's cell is shown again; a clamped entry shows its encoded bound.
        const QString cell = changes ? QString::number(word) : PM::patternItem(pd, p, item);
        m_alarm.setText(col, a, PM::decode(cell, enc, col == 4 && temperature ? 2 : 1));
    }
    if (!changes)
        return;
    m_editedGrid = sprdAlarm;
    m_editedCol = col;
    m_editedRow = a;
}

void frmQZ415Prg_PTN::alarmLeave(int col, int a)
{
    if (m_editedGrid != sprdAlarm || m_editedCol != col || m_editedRow != a)
        return;
    // The note is cleared even when no pattern is chosen, so a stale note never survives to a
    // later post.
    m_editedGrid = nullptr;
    const int p = chosenPattern();
    if (p == 0)
        return;
    if (col == 4)
        postEdit(p, PM::alarmSvItem(a));
    else if (col == 5)
        postEdit(p, PM::alarmHysItem(a));
}

// --- Repeat grid ---

void frmQZ415Prg_PTN::repeatText(int col, int r)
{
    const int p = chosenPattern();
    if (p == 0)
        return;
    // Column 3 is the repeat count and columns 1 and 2 the start and end segments, each with its
    // own range.
    const PM::Encoding& enc = col == 3 ? PM::Enc::RepeatCount : PM::Enc::RepeatSeg;
    const QString text = m_repeat.text(col, r);
    const int word = PM::encode(text, enc);
    const bool changes = noteEdit(sprdRepeat, col, r, PM::repeatItem(r, col), p, word);
    // An entry that changes nothing shows the value shown before, one brought
    // to its bound shows the bound, at once.
    if (!changes)
        m_repeat.setText(col, r, PM::patternItem(m_ctx.store, p, PM::repeatItem(r, col)));
    else if (!PM::inRange(text, enc))
        m_repeat.setText(col, r, QString::number(word));
    if (!changes)
        return;
    m_editedGrid = sprdRepeat;
    m_editedCol = col;
    m_editedRow = r;
}

void frmQZ415Prg_PTN::repeatLeave(int col, int r)
{
    if (m_editedGrid != sprdRepeat || m_editedCol != col || m_editedRow != r)
        return;
    m_editedGrid = nullptr;
    // Posts only while a pattern is chosen; the note was already cleared above.
    if (const int p = chosenPattern())
        postEdit(p, PM::repeatItem(r, col));
}

void frmQZ415Prg_PTN::leftGrid(SpreadWidget* grid)
{
    // A null grid or one without the noted edit does nothing, so done and the segment button can
    // always call this.
    if (!grid || grid != m_editedGrid)
        return;
    // Passes the noted column and row, so the leave handler's own check always matches.
    if (grid == sprdPattern)
        patternLeave(m_editedCol, m_editedRow);
    else if (grid == sprdAlarm)
        alarmLeave(m_editedCol, m_editedRow);
    else
        repeatLeave(m_editedCol, m_editedRow);
}

bool frmQZ415Prg_PTN::eventFilter(QObject* watched, QEvent* event)
{
    // A focus-out counts as leaving only when the new focus widget is outside the view, so moving
    // into the view's own cell editor posts nothing.
    if (event->type() == QEvent::FocusOut) {
        for (SpreadWidget* g : {sprdPattern, sprdAlarm, sprdRepeat})
            if (watched == g->dataView() && !g->dataView()->isAncestorOf(QApplication::focusWidget()))
                leftGrid(g);
    }
    // The event is not consumed; QDialog still gets it.
    return QDialog::eventFilter(watched, event);
}

// --- Timers ---

void frmQZ415Prg_PTN::tmrRegraph_Timer()
{
    tmrRegraph.stop();
    // With no pattern chosen, chosenPattern gives 0 and the run list is built for 0.
    PatternRunList::build(sprdRunSeg_List, m_ctx.store, chosenPattern());
    ChartFX1->DrawRunList(sprdRunSeg_List);
}

void frmQZ415Prg_PTN::tmrRefresh_Timer()
{
    tmrRefresh.stop();
    // Every row as the store shows it (an entry that ended leaves its cell,
    // a reply brings the controller's value); the cell being edited keeps
    // the user's text.
    FillPatternGrid();
    if (const int p = chosenPattern())
        SelectPattern(p);
}

// --- Segment editor ---

void frmQZ415Prg_PTN::btnGo_Segment_Click()
{
    // Any pending edit is posted before the segment editor opens.
    leftGrid(m_editedGrid);
    m_ctx.SegFromPtn = true;
    frmQZ415Prg_SEG seg(m_ctx, this);
    seg.setPatternEditor(this);
    seg.lblPattern->setText(lblPattern->text());
    // Modal: this window waits until the segment editor closes.
    seg.exec();
}

void frmQZ415Prg_PTN::segmentEditorClosed()
{
    // Gives the engine back this window's refresh timer and name, as load set them, and redraws
    // the graph.
    m_ctx.engine.registerRefreshTimer(&tmrRefresh);
    tmrRegraph.start();
    m_ctx.engine.ActiveFormName = Name;
}
