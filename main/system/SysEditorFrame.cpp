/*
 * A base dialog for the system parameter editors. A subclass binds option groups, number boxes,
 * grid cells and button cells to parameter numbers, and redraw paints all of them from the store's
 * UP values. User entries are checked against bounds, encoded to a word from 0 to 65535 and posted
 * to the link as user writes. A failed post schedules a redraw that brings the stored value back.
 * shownChanged signals restart a 50 ms single-shot timer, so a burst of changes gives one redraw.
 * setUp runs on the first show and done writes pending cells before unloading.
 */
#include "SysEditorFrame.h"
#include "PushButtons.h"

#include "Cp949.h"
#include "EntryValidator.h"
#include "GradientLabel.h"
#include "LeadingNumber.h"
#include "LinkEngine.h"
#include "MyText.h"
#include "ParameterStore.h"
#include "SpreadWidget.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {
const QColor kPanelBlue(0, 0, 192);
constexpr int kMaxWord = 65535;
} // namespace

std::function<int(int)> SysEditorFrame::othersLast(int count)
{
    // Stored values from 0 to count-2 map to themselves. Any other value maps to the last button.
    // For example, with count 3, 1 gives 1, while 2, 7 and -1 all give 2.
    return [count](int stored) { return stored >= 0 && stored < count - 1 ? stored : count - 1; };
}

std::function<int(int)> SysEditorFrame::onFirst()
{
    // Any positive stored value lights button 0. Zero or a negative value lights button 1.
    return [](int stored) { return stored > 0 ? 0 : 1; };
}

std::function<int(int)> SysEditorFrame::onFirstValue()
{
    // Maps the button index to the value to write: 0 writes 1 and 1 writes 0. This is the reverse
    // of onFirst for the values 0 and 1.
    return [](int index) { return (index + 1) % 2; };
}

SysEditorFrame::SysEditorFrame(const SysEditorContext& context, const QString& formName, const QString& caption,
                               QWidget* parent)
    : QDialog(parent), m_context(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(formName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    tmrRefresh.setSingleShot(true);
    tmrRefresh.setInterval(50);
    // Whatever the window shows changes (an entry ended, the controller
    // changed a value): redrawn, whichever window opened last.
    if (auto* engine = dynamic_cast<LinkEngine*>(&m_context.link))
        connect(engine, &LinkEngine::shownChanged, &tmrRefresh, qOverload<>(&QTimer::start));
    // Each timeout ends in one redraw, however many restarts came before it.
    connect(&tmrRefresh, &QTimer::timeout, this, [this] {
        tmrRefresh.stop();
        // The read of the texts at loading takes the refresh that the menu
        // requested, and may end before the user parameters were read: ask
        // for the refresh again, so that the next full read redraws too.
        if (m_refreshAfterTexts && m_loaded) {
            m_refreshAfterTexts = false;
            m_context.link.RefreshRequested = true;
        }
        redraw();
    });
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(192, 192, 255); padding: 5px; }"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// unload returns at once if done has already run.
SysEditorFrame::~SysEditorFrame()
{
    // Hiding the dialog moves the focus out of a box; the rows are gone by then.
    for (const BoxRow& r : m_boxes)
        disconnect(r.box, nullptr, this, nullptr);
    unload();
}

void SysEditorFrame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show sets the window up. Later shows keep the bindings made by setUp.
    if (m_loaded)
        return;
    m_loaded = true;
    // Points the link at this window's timer, so the window opened last is the one refreshed.
    m_context.link.ActiveRefreshTimer = &tmrRefresh;
    m_context.link.SettingsFormOpen = true;
    setUp();
    redraw();
}

void SysEditorFrame::done(int result)
{
    // Must come before unload, because writePendingCells does nothing once m_loaded is false.
    writePendingCells();
    unload();
    QDialog::done(result);
}

// Closing writes what leaving would: an open cell editor commits, and each
// grid's changed current cell is written.
void SysEditorFrame::writePendingCells()
{
    if (!m_loaded)
        return;
    for (SpreadWidget* grid : m_grids) {
        // Commits an open editor first, so its text reaches the grid before the changed flag is
        // read.
        grid->commitEdit();
        const QModelIndex current = grid->dataView()->currentIndex();
        // The view's column is converted to a grid column, and its 0-based row becomes the 1-based
        // grid row.
        if (CellChanged.value(grid) && current.isValid())
            cellLeaving(grid, grid->gridColumn(current.column()), current.row() + 1);
    }
}

void SysEditorFrame::unload()
{
    if (!m_loaded)
        return;
    m_loaded = false;
    m_context.link.SettingsFormOpen = false;
}

int SysEditorFrame::word(int n) const
{
    return Num::ToInt32(m_context.store.shown(StoreGrid::UP, 1, n));
}

int SysEditorFrame::decimalPlaces()
{
    // A DecimalPlaces above 2 is set back to 2 in passing.
    int& dp = m_context.link.DecimalPlaces;
    if (dp > 2)
        dp = 2;
    return dp;
}

QString SysEditorFrame::shownText(int param, const Encoding& encoding, Format format)
{
    return wordText(param, encoding, format, word(param));
}

void SysEditorFrame::PostParamWrite(int n, int raw)
{
    // Bounds the word to the 0 to 65535 range of kMaxWord.
    if (raw < 0 || raw > kMaxWord)
        return; // no word to send; the checks keep every entry inside
    if (!m_context.link.post(LinkRequest::userWrite(n, raw), this)) {
        // Not sent (the engine says why): the window shows the controller's value again.
        QMetaObject::invokeMethod(this, &SysEditorFrame::redraw, Qt::QueuedConnection);
    }
}

bool SysEditorFrame::writeIfChanged(int n, int raw)
{
    // An empty stored text counts as a change, so a parameter not yet read is always written.
    if (word(n) == raw && !m_context.store.shown(StoreGrid::UP, 1, n).isEmpty())
        return false;
    PostParamWrite(n, raw);
    return true;
}

void SysEditorFrame::postTextRead(int first, int last)
{
    LinkState& link = m_context.link;
    link.post(LinkRequest::textRead(first, last), this);
    // Picked up by the refresh timer's handler once the window is loaded.
    m_refreshAfterTexts = true;
}

QString SysEditorFrame::writeTextIfChanged(int row, const QString& text)
{
    // The text is cut to 29 bytes of CP949. The cut text is both compared and sent.
    const QString cut = Cp949::cutToBytes(text, 29);
    const ParameterStore& store = m_context.store;
    if (store.shown(StoreGrid::TD, 1, row) != cut) {
        if (!m_context.link.post(LinkRequest::nameWrite(row, cut), this))
            return store.shown(StoreGrid::TD, 1, row); // not sent: the controller's text
    }
    // Returns what the cell should show: the cut text once it has been sent or matches the stored
    // text.
    return cut;
}

// --- Binding ---

void SysEditorFrame::bind(const OptionRow& row)
{
    m_options.push_back(row);
    OptionButtons* group = row.group;
    const int param = row.param;
    // Looks the row up at click time instead of holding a pointer into m_options, which push_back
    // may move. Every row bound with the same group and parameter is handled.
    connect(group, &OptionButtons::clicked, this, [this, group, param](int index) {
        for (const OptionRow& r : m_options)
            if (r.group == group && r.param == param)
                optionClicked(r, index);
    });
}

void SysEditorFrame::bind(const BoxRow& row)
{
    // A box may carry several rows, chosen by their applies predicates, but its signals are
    // connected only once.
    const bool first = std::none_of(m_boxes.begin(), m_boxes.end(), [&](const BoxRow& r) { return r.box == row.box; });
    m_boxes.push_back(row);
    if (!first)
        return;
    MyText* box = row.box;
    connect(box, &MyText::changed, this, [this, box] { m_typed.insert(box); });
    connect(box, &MyText::checking, this, [this, box] { boxChecked(box); });
    connect(box, &MyText::committed, this, [this, box](const QString& text) { boxCommitted(box, text); });
}

void SysEditorFrame::bind(const CellRow& row)
{
    m_cells.push_back(row);
    // The cell takes a number, with a decimal point where its value has
    // decimals (its word carries them or its format shows them).
    const bool decimals =
        row.encoding.scale > 0 || row.shown == Format::ByDP || ValueEncoding::decimalsOf(row.shown, 2) > 0;
    row.grid->setCellDecimals(row.col, row.row, decimals ? EntryValidator::AnyDecimals : 0);
}

void SysEditorFrame::bind(const ButtonCellRow& row)
{
    m_buttonCells.push_back(row);
}

void SysEditorFrame::watchGrid(SpreadWidget* grid)
{
    m_grids.push_back(grid);
    // Editing sets the grid's changed flag. Leaving a cell writes it, and leaving the grid writes
    // only when that flag is set.
    connect(grid, &SpreadWidget::textChanged, this, [this, grid](int col, int row) { cellTextChanged(grid, col, row); });
    connect(grid, &SpreadWidget::leaveCell, this,
            [this, grid](int col, int row, int, int) { cellLeaving(grid, col, row); });
    connect(grid, &SpreadWidget::leaveGrid, this, [this, grid](int col, int row) {
        if (CellChanged.value(grid))
            cellLeaving(grid, col, row);
    });
    connect(grid, &SpreadWidget::buttonClicked, this,
            [this, grid](int col, int row) { buttonCellClicked(grid, col, row); });
}

const SysEditorFrame::BoxRow* SysEditorFrame::activeRow(const MyText* box) const
{
    for (const BoxRow& r : m_boxes)
        if (r.box == box && (!r.applies || r.applies()))
            return &r;
    return nullptr;
}

const SysEditorFrame::CellRow* SysEditorFrame::cellRow(const SpreadWidget* grid, int col, int row) const
{
    for (const CellRow& r : m_cells)
        if (r.grid == grid && r.col == col && r.row == row)
            return &r;
    return nullptr;
}

// --- Redraw ---

void SysEditorFrame::redraw()
{
    for (const OptionRow& r : m_options) {
        const int stored = word(r.param);
        // KeepPainting leaves the group's current paint untouched.
        const int index = r.indexOf ? r.indexOf(stored) : othersLast(r.group->count())(stored);
        if (index != KeepPainting)
            r.group->paintChosen(index);
    }
    for (const BoxRow& r : m_boxes) {
        // The enabled state is updated even for rows skipped below.
        if (r.enabled)
            r.box->setEnabled(r.enabled());
        // A box the user is typing in keeps its text, and so does one whose row does not apply
        // now.
        if ((r.applies && !r.applies()) || typingIn(r.box))
            continue;
        r.box->setText(shownText(r.param, r.encoding, r.shown));
    }
    for (const CellRow& r : m_cells) {
        const bool editable = !r.editable || r.editable();
        // The cell being edited keeps its text and its lock state until it is left.
        if (typingIn(r.grid, r.col, r.row))
            continue;
        setCellEditable(r.grid, r.col, r.row, editable);
        r.grid->spread().setText(r.col, r.row, shownText(r.param, r.encoding, r.shown));
    }
    for (const ButtonCellRow& r : m_buttonCells) {
        const int stored = word(r.param);
        paintButtonCells(r.grid, r.row, r.firstCol, r.count,
                         r.indexOf ? r.indexOf(stored) : othersLast(r.count)(stored));
    }
    // The subclass's own drawing comes last, after every bound control shows its stored value.
    drawOwn();
}

bool SysEditorFrame::typingIn(const MyText* box)
{
    return box->hasPendingEntry();
}

bool SysEditorFrame::typingIn(const SpreadWidget* grid, int col, int row) const
{
    const QTableView* view = grid->dataView();
    const QModelIndex current = view->currentIndex();
    // Only the grid's current cell can be in the middle of an entry.
    if (!current.isValid() || current.column() != col || current.row() + 1 != row)
        return false;
    if (CellChanged.value(grid))
        return true;
    // An open cell editor is a child of the view's viewport.
    const QWidget* focus = QApplication::focusWidget();
    return focus && focus != view->viewport() && view->viewport()->isAncestorOf(focus);
}

int SysEditorFrame::wholeInCell(const SpreadWidget* grid, int col, int row, int high)
{
    // Text that is not a number counts as 0. The rounded value is clamped to 0..high, so "7.6"
    // with high 5 gives 8 and then 5.
    const qint64 v = LeadingNumber(grid->spread().text(col, row)).rounded().value_or(0);
    return int(std::clamp<qint64>(v, 0, high));
}

void SysEditorFrame::paintButtonCells(SpreadWidget* grid, int row, int firstCol, int count, int lit)
{
    // A lit index outside 0..count-1 paints every cell in the face colour.
    for (int i = 0; i < count; ++i)
        grid->spread().setBackColor(firstCol + i, row,
                                    i == lit ? OptionButtons::chosenColor() : OptionButtons::faceColor());
}

void SysEditorFrame::setCellEditable(SpreadWidget* grid, int col, int row, bool editable)
{
    grid->setCellLocked(col, row, !editable);
}

// --- Handlers ---

void SysEditorFrame::optionClicked(const OptionRow& row, int index)
{
    if (row.paintAtOnce)
        row.group->paintChosen(index);
    // A click is the user's entry: written whatever the window drew.
    PostParamWrite(row.param, row.valueOf ? row.valueOf(index) : index);
    // Runs after the write has been posted.
    if (row.afterClick)
        row.afterClick(index);
}

SysEditorFrame::Bounds SysEditorFrame::boundsOf(const BoxRow& row)
{
    // boundsNow, when set, supplies bounds that depend on the current state. Otherwise the fixed
    // bounds apply.
    return row.boundsNow ? row.boundsNow() : row.bounds;
}

void SysEditorFrame::boxChecked(MyText* box)
{
    const BoxRow* row = activeRow(box);
    if (!row)
        return;
    const QString text = box->text();
    // An emptied box writes nothing and shows the stored value again.
    if (text.trimmed().isEmpty()) {
        box->revertEntry();
        // Remembered so that the commit following this check writes nothing.
        m_emptied = box;
        return;
    }
    // Out-of-range or malformed text is replaced by the checked text, for example a value brought
    // to its bound.
    const QString checked = ValueEncoding::checked(text, boundsOf(*row), row->encoding, decimalPlaces());
    if (checked != text)
        box->setText(checked);
}

void SysEditorFrame::boxCommitted(MyText* box, const QString& text)
{
    // The parameter is chosen at the moment of the commit.
    // Return with nothing entered since the last commit writes nothing: the
    // box may still draw a value the controller has left.
    const bool typed = m_typed.remove(box);
    const BoxRow* row = activeRow(box);
    if (!row || std::exchange(m_emptied, nullptr) == box || !typed)
        return;
    // The word is taken from the checked text. A text that encodes to no word writes nothing.
    const auto w = row->encoding.word(ValueEncoding::checked(text, boundsOf(*row), row->encoding, decimalPlaces()));
    // A committed entry is written, also one equal to the value shown.
    if (w)
        PostParamWrite(row->param, *w);
}

QString SysEditorFrame::wordText(int param, const Encoding& encoding, Format format, int raw)
{
    // The Stored format shows the store's text unchanged and ignores raw.
    if (format == Format::Stored)
        return m_context.store.shown(StoreGrid::UP, 1, param);
    return ValueEncoding::format(encoding.value(raw), format, decimalPlaces());
}

void SysEditorFrame::cellTextChanged(SpreadWidget* grid, int col, int row)
{
    // The grid is flagged even for unbound cells, so typingIn and leaving treat them as edited.
    CellChanged[grid] = true;
    const CellRow* r = cellRow(grid, col, row);
    if (!r)
        return;
    Spread& s = grid->spread();
    // The cell's text is corrected while the user types, not only when the cell is left.
    const QString checked = ValueEncoding::checked(s.text(col, row), r->bounds, r->encoding, decimalPlaces());
    if (checked != s.text(col, row))
        s.setText(col, row, checked);
    const auto w = r->encoding.word(checked);
    if (!w)
        return;
    // An entry that changes nothing ("-5" where the bound 0.0 is shown)
    // shows that value again at once.
    if (word(r->param) == *w) {
        const QString text = wordText(r->param, r->encoding, r->shown, *w);
        if (text != s.text(col, row))
            s.setText(col, row, text);
    }
}

void SysEditorFrame::cellLeaving(SpreadWidget* grid, int col, int row)
{
    // Only a cell whose text the user changed is written: leaving a cell that
    // shows a stale or out-of-range value leaves the controller's value alone.
    const bool changed = CellChanged.take(grid);
    const CellRow* r = cellRow(grid, col, row);
    if (r && changed) {
        const QString text = grid->spread().text(col, row);
        if (const auto w = r->encoding.word(ValueEncoding::checked(text, r->bounds, r->encoding, decimalPlaces())))
            writeIfChanged(r->param, *w);
    }
    // The subclass is told about every leave, together with whether the cell had been edited.
    cellLeft(grid, col, row, changed);
}

void SysEditorFrame::buttonCellClicked(SpreadWidget* grid, int col, int row)
{
    for (const ButtonCellRow& r : m_buttonCells) {
        if (r.grid != grid || r.row != row || col < r.firstCol || col >= r.firstCol + r.count)
            continue;
        if (!r.clickable || r.clickable())
            writeIfChanged(r.param, col - r.firstCol);
        // Only the first row that matches is handled. A non-clickable row swallows the click.
        return;
    }
}

// --- Look ---

QFrame* SysEditorFrame::panel(QWidget* parent)
{
    // Without a parent, the panel belongs to the dialog itself.
    auto* f = new QFrame(parent ? parent : this);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    pal.setColor(QPalette::Window, kPanelBlue);
    f->setPalette(pal);
    f->setFrameShape(QFrame::Panel);
    f->setFrameShadow(QFrame::Raised);
    return f;
}

QLabel* SysEditorFrame::titleStrip(const QString& text, QWidget* parent)
{
    auto* label = new GradientLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setGradient(QColor(255, 0, 0), QColor(0, 0, 255));
    label->setForeColor(QColor(0, 255, 0));
    label->setBold(true);
    label->setMinimumHeight(22);
    return label;
}

QLabel* SysEditorFrame::caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: white; font-family: '굴림'; font-weight: bold; }"));
    return label;
}

MyText* SysEditorFrame::numberBox(QWidget* parent, const QString& accessibleName, int decimals, int width)
{
    auto* box = new MyText(parent);
    box->setCaption(accessibleName);
    // Any number of integer digits: the check brings a long entry to its bound.
    box->setNumberFormat(0, decimals);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setFixedWidth(width);
    return box;
}

QWidget* SysEditorFrame::titledPanel(const QString& title, QGridLayout** rows)
{
    auto* w = new QWidget(this);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleStrip(title, w));
    QFrame* p = panel(w);
    layout->addWidget(p, 1);
    *rows = new QGridLayout(p);
    (*rows)->setColumnStretch(1, 1);
    return w;
}

void SysEditorFrame::addRow(QGridLayout* rows, const QString& text, std::initializer_list<QWidget*> controls)
{
    // Each call appends a new row below the ones already there.
    const int r = rows->rowCount();
    QLabel* label = caption(text, rows->parentWidget());
    rows->addWidget(label, r, 0);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    for (QWidget* w : controls) {
        line->addWidget(w);
        // A button is named by its own caption; the row's caption tells what
        // it belongs to. Boxes and groups are named by the row.
        auto* button = qobject_cast<QAbstractButton*>(w);
        if (button && !button->text().isEmpty()) {
            if (w->accessibleDescription().isEmpty())
                w->setAccessibleDescription(text);
        } else if (w->accessibleName().isEmpty() && !qobject_cast<QLabel*>(w)) {
            w->setAccessibleName(text);
        }
    }
    // The caption's mnemonic focuses the row's first control.
    if (controls.size() > 0)
        label->setBuddy(*controls.begin());
    line->addStretch(1);
    rows->addLayout(line, r, 1);
}

void SysEditorFrame::addHeading(QGridLayout* rows, const QString& text)
{
    auto* b = new QPushButton(text, rows->parentWidget());
    b->setFocusPolicy(Qt::NoFocus);
    // Spans both columns. NoFocus keeps this heading button out of the tab order.
    rows->addWidget(b, rows->rowCount(), 0, 1, 2, Qt::AlignLeft);
}

QLabel* SysEditorFrame::addRangeRow(QGridLayout* rows, const QString& text, std::array<MyText*, 2>& pair,
                                    const QString& unit, int decimals)
{
    QWidget* host = rows->parentWidget();
    pair = {numberBox(host, text + QStringLiteral(" (하한)"), decimals),
            numberBox(host, text + QStringLiteral(" (상한)"), decimals)};
    QLabel* unitLabel = caption(unit, host);
    addRow(rows, text, {pair[0], caption(QStringLiteral("-"), host), pair[1], unitLabel});
    // The unit label is returned so the caller can change its text later.
    return unitLabel;
}

QLabel* SysEditorFrame::addBoxRow(QGridLayout* rows, const QString& text, MyText*& box, const QString& unit,
                                  int decimals)
{
    QWidget* host = rows->parentWidget();
    box = numberBox(host, text, decimals);
    QLabel* unitLabel = caption(unit, host);
    addRow(rows, text, {box, unitLabel});
    return unitLabel;
}

void SysEditorFrame::setBody(QWidget* body, bool fixedSize)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(body, 1);
    layout->addWidget(btnClose);
    // The dialog is fixed to its layout's size hint, so the user cannot resize it.
    if (fixedSize)
        layout->setSizeConstraint(QLayout::SetFixedSize);
}
