/*
 * Runs the pattern and segment management dialog. The user picks a source and a target pattern,
 * sees their segment counts and the source's graph, and can copy a whole pattern, copy a range of
 * segments, or reset the source pattern. Each operation asks first and then posts one request
 * through the context; the store is read only through const references. Engine changes restart a 1
 * ms single-shot timer that refreshes the counts, run list and chart. load runs once before the
 * first exec, and done runs the unload step once, however the dialog ends.
 */
#include "frmQZ415Prg_Managemen.h"
#include "PushButtons.h"

#include "LinkEngine.h"
#include "MessageBoxes.h"
#include "MyCheck.h"
#include "MyLabel.h"
#include "MyText.h"
#include "ParameterStore.h"
#include "PatternChart.h"
#include "PatternList.h"
#include "PatternRunList.h"
#include "ProgramContext.h"
#include "ProgramModel.h"
#include "ProgramUi.h"
#include "SpreadWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace PM = ProgramModel;
using ProgramUi::twips;

namespace {
// The pattern list is taller than its design so that it shows ten rows
// under its two-line headers; everything below it moves down.
constexpr int kListGrowth = 2700;
// The common last line of both copy questions.
const QString kAskCopy = QStringLiteral("복사를 진행할까요?");

// Reads a box as a whole number; empty or non-numeric text gives 0, which GetSegCount and the
// pattern bounds checks treat as no pattern.
int boxNumber(const MyText* box)
{
    return PM::cellValue(box->text());
}

QString segRange(int first, int last)
{
    // One segment reads "SEG 3" and a range reads "SEG 3~7".
    return first == last ? QStringLiteral("SEG %1").arg(first) : QStringLiteral("SEG %1~%2").arg(first).arg(last);
}
} // namespace

frmQZ415Prg_Managemen::frmQZ415Prg_Managemen(ProgramContext& context, QWidget* parent)
    : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415Prg_Managemen"));
    setWindowTitle(QStringLiteral("패턴/SEG 관리"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Sizes are in twips at 15 per pixel: 15270 twips make 1018 pixels; the height adds
    // kListGrowth for the taller list.
    setFixedSize(ProgramUi::px(15270), ProgramUi::px(7575 + kListGrowth));
    setFont(ProgramUi::font());
    buildControls();
    // A single-shot 1 ms timer that each change restarts merges a burst of changes into one
    // refresh once the event loop runs.
    tmrRefresh.setSingleShot(true);
    tmrRefresh.setInterval(1);
    connect(&tmrRefresh, &QTimer::timeout, this, &frmQZ415Prg_Managemen::tmrRefresh_Timer);
    connect(&m_ctx.engine, &LinkEngine::shownChanged, &tmrRefresh, qOverload<>(&QTimer::start));
}

frmQZ415Prg_Managemen::~frmQZ415Prg_Managemen() = default;

void frmQZ415Prg_Managemen::buildControls()
{
    auto* listFrame = new QGroupBox(QStringLiteral("패턴 선택"), this);
    listFrame->setGeometry(twips(120, 120, 6735, 2175 + kListGrowth));
    // The list's data lives in m_list, which is handed to the grid.
    sprdPattern = new SpreadWidget(&m_list, listFrame);
    sprdPattern->setGeometry(twips(120, 240, 6495, 1815 + kListGrowth));
    sprdPattern->setCaption(listFrame->title());

    auto label = [](const QString& text, QWidget* parent, QRect place) {
        auto* l = new QLabel(text, parent);
        l->setGeometry(place);
        return l;
    };
    // The boxes hold whole numbers; a typed decimal ("2.5") is rounded, half
    // to even, when the entry ends.
    auto numberBox = [](const QString& caption, const QString& text, QWidget* parent, QRect place) {
        auto* b = new MyText(parent);
        b->setGeometry(place);
        b->setNumberFormat(3, 1);
        b->setAlignment(Qt::AlignCenter);
        b->setText(text);
        b->setCaption(caption);
        return b;
    };
    auto countLabel = [](QWidget* parent, QRect place) {
        auto* l = new MyLabel(QStringLiteral("0"), parent);
        l->setGeometry(place);
        l->setBackColor(ProgramUi::lightGreen());
        l->setAlignment(Qt::AlignCenter);
        l->setBorder(true);
        return l;
    };
    auto bigButton = [this](const QString& text, QWidget* parent, QRect place, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, parent);
        b->setGeometry(place);
        return b;
    };

    auto* source = new QGroupBox(QStringLiteral("원본(SOURCE)"), this);
    source->setGeometry(twips(120, 2520 + kListGrowth, 2535, 4095));
    label(QStringLiteral("원본 패턴번호"), source, twips(240, 480, 2055, 255));
    txtSource_Pattern = numberBox(QStringLiteral("원본 패턴번호"), QStringLiteral("1"), source, twips(240, 720, 855, 375));
    label(QStringLiteral("원본 SEG 갯수"), source, twips(240, 1200, 2055, 255));
    lblSource_SegCnt = countLabel(source, twips(240, 1440, 975, 375));
    btnInit_Pattern = bigButton(QStringLiteral("패턴 내용 초기화[&I]"), source, twips(240, 1920, 2055, 855),
                                QStyle::SP_BrowserReload);
    label(QStringLiteral("원본 SEG 번호"), source, twips(240, 3240, 2055, 255));
    // The range boxes start at 0; rangeFromCount later sets them from the source's count.
    txtSource_Seg1 = numberBox(QStringLiteral("원본 SEG 번호 처음"), QStringLiteral("0"), source, twips(240, 3480, 735, 375));
    label(QStringLiteral("-"), source, twips(1080, 3480, 255, 375))->setAlignment(Qt::AlignCenter);
    txtSource_Seg2 = numberBox(QStringLiteral("원본 SEG 번호 끝"), QStringLiteral("0"), source, twips(1440, 3480, 735, 375));

    // btnCopy[0] copies the whole pattern and btnCopy[1] a segment range; both sit between the
    // source and target groups.
    btnCopy[0] = bigButton(QStringLiteral("패턴 복사 [&P]"), this, twips(2760, 3000 + kListGrowth, 1455, 855), QStyle::SP_ArrowRight);
    btnCopy[1] = bigButton(QStringLiteral("SEG 복사[&S]"), this, twips(2760, 5640 + kListGrowth, 1455, 855), QStyle::SP_ArrowRight);

    auto* target = new QGroupBox(QStringLiteral("사본(TARGET)"), this);
    target->setGeometry(twips(4320, 2520 + kListGrowth, 2535, 4095));
    label(QStringLiteral("사본 패턴번호"), target, twips(240, 480, 2055, 255));
    txtTarget_Pattern = numberBox(QStringLiteral("사본 패턴번호"), QStringLiteral("1"), target, twips(240, 720, 855, 375));
    label(QStringLiteral("사본 SEG 갯수"), target, twips(240, 1200, 2055, 255));
    lblTarget_SegCnt = countLabel(target, twips(240, 1440, 975, 375));
    label(QStringLiteral("사본 SEG 번호"), target, twips(240, 3240, 2055, 255));
    txtTarget_Seg1 = numberBox(QStringLiteral("사본 SEG 번호"), QStringLiteral("0"), target, twips(240, 3480, 735, 375));

    ProgramUi::captionLabel(QStringLiteral("패턴 그래프"), this)->setGeometry(twips(6960, 240, 6975, 375));
    btn3D = new MyCheck(QStringLiteral("3D"), this);
    btn3D->setGeometry(twips(13920, 240, 1215, 375));
    ChartFX1 = new PatternChart(this);
    ChartFX1->setGeometry(twips(6960, 600, 8175, 6855 + kListGrowth));
    auto* caption = ProgramUi::captionLabel(QStringLiteral("기기번호"), this);
    caption->setGeometry(twips(120, 7080 + kListGrowth, 1335, 375));
    lblMC_No = ProgramUi::captionLabel(QString(), this);
    lblMC_No->setGeometry(twips(1560, 7080 + kListGrowth, 855, 375));
    lblMC_No->setToolTip(QStringLiteral("기기번호 선택"));
    lblMC_No->setAccessibleName(caption->text());
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnClose->setGeometry(twips(2760, 7080 + kListGrowth, 4095, 375));


    // Row 0 is the header. Clicking a pattern row makes its number the source, refreshes the
    // counts and the range, and schedules a redraw.
    connect(sprdPattern, &SpreadWidget::cellClicked, this, [this](int, int row) {
        if (row < 1)
            return;
        txtSource_Pattern->setText(QString::number(row));
        ShowSegCounts();
        tmrRefresh.start();
    });
    // The pattern and range boxes are clamped (and the range ordered) when an
    // entry ends, not on every key: "07" is 7, and a range typed digit by
    // digit is not swapped half-way.
    for (MyText* box : {txtSource_Pattern, txtTarget_Pattern})
        connect(box, &MyText::checking, this, [this, box] { clampPatternBox(box); });
    // Committing a source number resets the segment range to the whole of that pattern's count and
    // enables or disables the range boxes.
    connect(txtSource_Pattern, &MyText::committed, this, [this](const QString& text) {
        const int count = GetSegCount(PM::cellValue(text));
        lblSource_SegCnt->setText(QString::number(count));
        rangeFromCount(count);
    });
    connect(txtTarget_Pattern, &MyText::committed, this, [this](const QString& text) {
        lblTarget_SegCnt->setText(QString::number(GetSegCount(PM::cellValue(text))));
    });
    for (MyText* box : {txtSource_Seg1, txtSource_Seg2})
        connect(box, &MyText::checking, this, [this, box] { clampRangeBox(box); });
    // The target start is only rounded here, not clamped; CopySegments ignores a start outside
    // 1..100.
    connect(txtTarget_Seg1, &MyText::checking, this, [this] {
        txtTarget_Seg1->setText(QString::number(boxNumber(txtTarget_Seg1)));
    });
    connect(btnCopy[0], &QPushButton::clicked, this, &frmQZ415Prg_Managemen::btnCopy0_Click);
    connect(btnCopy[1], &QPushButton::clicked, this, &frmQZ415Prg_Managemen::btnCopy1_Click);
    connect(btnInit_Pattern, &QPushButton::clicked, this, &frmQZ415Prg_Managemen::btnInit_Pattern_Click);
    // The 3D switch goes straight to the chart and changes only its view.
    connect(btn3D, &QCheckBox::toggled, ChartFX1, &PatternChart::set3D);
    // Close goes through done, so the unload step runs as it does for any other way out.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

bool frmQZ415Prg_Managemen::load()
{
    // Set first, so exec never runs load a second time, even when load fails.
    m_loaded = true;
    m_ctx.loadPatterns(this);
    m_ctx.engine.registerRefreshTimer(&tmrRefresh);
    lblMC_No->setText(QString::number(m_ctx.engine.CurrentDevice));
    ChartFX1->ClearPatternChart();
    ChartFX1->InitPatternChart();
    PatternRunList::setUp(sprdRunSeg_List);
    // compactRows must come before PatternList::setUp, because it sets the header row heights
    // before those rows are created.
    ProgramUi::compactRows(*sprdPattern);
    // true shortens the start-condition headers of columns 9 and 10 to their two-character form.
    PatternList::setUp(*sprdPattern, true);
    PatternList::fill(*sprdPattern, m_ctx.store);
    ShowSegCounts();
    // A stopped fetch still leaves the controls set up, but load reports failure so exec closes
    // the dialog without showing it.
    if (m_ctx.PtnFetchStopped)
        return false;
    tmrRefresh.start();
    return true;
}

int frmQZ415Prg_Managemen::exec()
{
    // The first exec loads. A stopped fetch ends through done, whose unload step skips the save
    // and clears PtnFetchStopped.
    if (!m_loaded && !load()) {
        done(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

void frmQZ415Prg_Managemen::done(int result)
{
    // m_unloaded makes the unload step run only once, even if done is called again.
    if (!m_unloaded) {
        m_unloaded = true;
        m_ctx.unloadPatterns(this);
    }
    QDialog::done(result);
}

int frmQZ415Prg_Managemen::GetSegCount(int pattern) const
{
    // Patterns outside 1..300 count as 0 segments, so an empty or out-of-range box shows 0.
    return pattern >= 1 && pattern <= PM::Patterns ? PM::segCount(m_ctx.store, pattern) : 0;
}

void frmQZ415Prg_Managemen::ShowSegCounts()
{
    const int source = GetSegCount(boxNumber(txtSource_Pattern));
    lblSource_SegCnt->setText(QString::number(source));
    lblTarget_SegCnt->setText(QString::number(GetSegCount(boxNumber(txtTarget_Pattern))));
    // The range boxes follow the source's count, replacing any range the user typed.
    rangeFromCount(source);
}

void frmQZ415Prg_Managemen::rangeFromCount(int count)
{
    // With count 0, all three boxes read 0 and are disabled. Otherwise the source range becomes
    // 1..count and the target start becomes 1; e.g. count 12 gives 1, 12 and 1.
    const bool any = count != 0;
    txtSource_Seg1->setText(any ? QStringLiteral("1") : QStringLiteral("0"));
    txtSource_Seg2->setText(QString::number(any ? count : 0));
    txtTarget_Seg1->setText(any ? QStringLiteral("1") : QStringLiteral("0"));
    for (MyText* box : {txtSource_Seg1, txtSource_Seg2, txtTarget_Seg1})
        box->setEnabled(any);
}

void frmQZ415Prg_Managemen::clampPatternBox(MyText* box)
{
    // An entry of 0, an empty box or 301 becomes 1, 1 or 300.
    box->setText(QString::number(qBound(1, boxNumber(box), PM::Patterns)));
}

void frmQZ415Prg_Managemen::clampRangeBox(MyText* changed)
{
    // An emptied box takes the lowest value.
    const int count = PM::cellValue(lblSource_SegCnt->text());
    // Bounded to 1..count, with max applied before min, so count 0 gives 0 rather than 1; e.g.
    // with count 8, an entry of 12 becomes 8 and an entry of 0 becomes 1.
    changed->setText(QString::number(std::min(std::max(boxNumber(changed), 1), count)));
    // A first segment above the last swaps the two texts, so editing either box keeps the range
    // ordered: 9 and 4 become 4 and 9.
    if (boxNumber(txtSource_Seg1) > boxNumber(txtSource_Seg2)) {
        const QString first = txtSource_Seg1->text();
        txtSource_Seg1->setText(txtSource_Seg2->text());
        txtSource_Seg2->setText(first);
    }
}

void frmQZ415Prg_Managemen::endEntries(QWidget* command)
{
    // A command given by its access key leaves the focus in the box: the
    // command takes the focus, which ends the entry as a click on it would.
    for (MyText* box : {txtSource_Pattern, txtTarget_Pattern, txtSource_Seg1, txtSource_Seg2, txtTarget_Seg1})
        if (box->hasPendingEntry()) {
            // Moving the focus to the command ends the box's pending entry, so its checking and
            // commit handlers run before the command reads any box.
            command->setFocus(Qt::OtherFocusReason);
            return;
        }
}

// --- Operations ---

void frmQZ415Prg_Managemen::btnCopy0_Click()
{
    // The entries end first, so p and q are the clamped numbers.
    endEntries(btnCopy[0]);
    const int p = boxNumber(txtSource_Pattern), q = boxNumber(txtTarget_Pattern);
    // Copying a pattern onto itself is refused with a message.
    if (p == q) {
        MessageBoxes::message(this, QString(), QStringLiteral("동일한 패턴번호로는 복사할 수 없습니다."));
        return;
    }
    CopyPattern(p, q);
}

void frmQZ415Prg_Managemen::CopyPattern(int source, int target)
{
    // The bounds are checked again because CopyPattern accepts any numbers.
    if (source < 1 || source > PM::Patterns || target < 1 || target > PM::Patterns)
        return;
    // The question shows the target's count changing to the source's; e.g. a source with 12
    // segments and a target with 3 shows 3 → 12 for the target.
    const QString ask = QStringLiteral("원본: 패턴 %1 (SEG %2개)\n사본: 패턴 %3 (SEG %4개 → %2개)\n")
                            .arg(source)
                            .arg(GetSegCount(source))
                            .arg(target)
                            .arg(GetSegCount(target));
    if (!MessageBoxes::question(this, QString(), ask + kAskCopy))
        return;
    const ParameterStore& store = m_ctx.store;
    // The source as the window shows it is the copy's entries: its record,
    // and the segments of its count, 1..100.
    const int count = qBound(0, PM::segCount(store, source), PM::Segments);
    LinkRequest r = LinkRequest::patternCopyWrite(target, count);
    // Each row passes through sprdCopyBuf: cells 1..cells of store row `from` are read as shown,
    // then given as entries to row `to` of the request.
    auto copyRow = [this, &store, &r](StoreGrid g, int from, int to, int cells) {
        sprdCopyBuf.resize(0, 0);
        sprdCopyBuf.resize(cells, 1);
        for (int c = 1; c <= cells; ++c)
            sprdCopyBuf.setText(c, 1, store.shown(g, c, from));
        for (int c = 1; c <= cells; ++c)
            r.give(g, c, to, sprdCopyBuf.text(c, 1));
    };
    copyRow(StoreGrid::PD, source, target, PM::PatternItems);
    // Only count*29 segment cells are given; e.g. 12 segments give 348 cells, and target segments
    // beyond that are not written.
    copyRow(StoreGrid::SD, source, target, count * PM::SegmentItems);
    m_ctx.post(r, this);
}

void frmQZ415Prg_Managemen::btnCopy1_Click()
{
    endEntries(btnCopy[1]);
    CopySegments(boxNumber(txtSource_Seg1), boxNumber(txtSource_Seg2), boxNumber(txtTarget_Seg1));
}

void frmQZ415Prg_Managemen::CopySegments(int first, int last, int targetStart)
{
    // The pattern numbers are read from the boxes here, not passed in by the caller.
    const int p = boxNumber(txtSource_Pattern), q = boxNumber(txtTarget_Pattern);
    // Only segments 1..100 of the source's own count are copied, to a start
    // within 1..100; anything else changes nothing.
    const int count = qBound(0, GetSegCount(p), PM::Segments);
    if (p < 1 || p > PM::Patterns || q < 1 || q > PM::Patterns || first < 1 || last < first || last > count
        || targetStart < 1 || targetStart > PM::Segments)
        return;
    // The segments the copy writes (cut at segment 100) and, where it appends
    // segments, the target's new count.
    const int targetEnd = std::min(targetStart + (last - first), int(PM::Segments));
    const int before = GetSegCount(q);
    QString ask = QStringLiteral("원본: 패턴 %1 %2\n사본: 패턴 %3 %4")
                      .arg(p)
                      .arg(segRange(first, last))
                      .arg(q)
                      .arg(segRange(targetStart, targetEnd));
    // The count change is shown only when the copy reaches past the target's current count.
    if (targetEnd > before)
        ask += QStringLiteral(" (SEG 갯수 %1 → %2)").arg(before).arg(targetEnd);
    if (!MessageBoxes::question(this, QString(), ask + QLatin1Char('\n') + kAskCopy))
        return;
    const ParameterStore& store = m_ctx.store;
    // 29 cells per segment, starting at segment `first`; e.g. segments 3..7 read columns 59..203.
    const int n = (last - first + 1) * PM::SegmentItems;
    sprdCopyBuf.resize(0, 0);
    sprdCopyBuf.resize(n, 1);
    int read = 0;
    for (int i = 1; i <= n; ++i) {
        const int c = (first - 1) * PM::SegmentItems + i;
        // Reading stops at column 2900; read keeps the number of cells taken.
        if (c > PM::SegmentColumns)
            break;
        sprdCopyBuf.setText(i, 1, store.shown(StoreGrid::SD, c, p));
        read = i;
    }
    int lastWritten = 0, k = 0;
    QList<StoreCell> copied;
    for (int i = 1; i <= read; ++i) {
        // Target column for buffer cell i. Cells past segment 100 are dropped, so five segments
        // copied to start 98 write only segments 98..100.
        const int c = (targetStart - 1) * PM::SegmentItems + i;
        if (c > PM::SegmentColumns)
            break;
        copied.append(StoreCell{StoreGrid::SD, c, q, sprdCopyBuf.text(i, 1)});
        // The last value is the last segment written: five segments to start 98, cut at i=87, give
        // 87/29+97 = 100.
        lastWritten = i / PM::SegmentItems + targetStart - 1;
        k = i;
    }
    // The new count is the larger of the last segment written and the target's count, bounded to
    // 0..100, so a copy inside the existing segments keeps the count.
    const int m = qBound(0, std::max(lastWritten, GetSegCount(q)), PM::Segments);
    // Segments the controller then counts and the program never read are read back with the count.
    LinkRequest r = LinkRequest::segmentCountWrite(q, m, targetStart, targetStart + k / PM::SegmentItems - 1);
    for (const StoreCell& c : std::as_const(copied))
        r.give(c.grid, c.col, c.row, c.entry);
    m_ctx.post(r, this);
}

void frmQZ415Prg_Managemen::btnInit_Pattern_Click()
{
    endEntries(btnInit_Pattern);
    // The reset applies to the source pattern.
    const int p = boxNumber(txtSource_Pattern);
    if (p < 1 || p > PM::Patterns)
        return;
    if (!MessageBoxes::question(this, QString(),
                                QStringLiteral("패턴 %1 (SEG %2개)\n패턴 내용 초기화를 진행할까요?")
                                    .arg(p)
                                    .arg(GetSegCount(p))))
        return;
    // The reset record also sets item 1, the segment count, to 0 along with the other defaults.
    m_ctx.post(PM::resetPattern(p), this);
}

void frmQZ415Prg_Managemen::tmrRefresh_Timer()
{
    tmrRefresh.stop();
    // Counts refresh first, which also resets the segment range boxes to the source's count.
    ShowSegCounts();
    // The run list follows the source box; an out-of-range number gives an empty list and a curve
    // made of the origin alone.
    PatternRunList::build(sprdRunSeg_List, m_ctx.store, boxNumber(txtSource_Pattern));
    ChartFX1->DrawRunList(sprdRunSeg_List);
}
