/*
 * Builds and runs the settings windows' rows. A subclass adds panels and Choice or Entry rows,
 * then calls finish, which adds the close button, registers tmrRefresh with the engine, sets
 * SettingsFormOpen and draws. Each row is kept in m_choices or m_entries, and later signals find
 * their row by index, so rows are only ever appended. Redraws read cell (1, param) of the store's
 * UP grid. A button click or a committed entry posts a one-parameter write; entries go through
 * EntryHold, so the box keeps the sent value until it is read back.
 */
#include "FuncSettingsFrame.h"
#include "PushButtons.h"

#include "BackColor.h"
#include "EntryHold.h"
#include "GradientLabel.h"
#include "LinkEngine.h"
#include "MyText.h"
#include "ParameterStore.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QColor kGreen(0, 255, 0);
const QColor kPanel(0, 0, 192);
} // namespace

RunEntry::Rule FuncSettingsFrame::whole(int low, int high)
{
    // Scale 0 and offset 0: the word is the entered value rounded to a whole number, e.g. whole(0,
    // 99) sends 42 for "42", and the bound texts carry no decimals.
    return RunEntry::Rule{double(low), double(high), QString::number(low), QString::number(high), 0, 0};
}

RunEntry::Rule FuncSettingsFrame::tenths(int low, int high)
{
    // Scale 1: the word is the value times 10, e.g. tenths(0, 50) sends 125 for "12.5", and an
    // out-of-bounds entry shows "0.0" or "50.0".
    return RunEntry::Rule{double(low), double(high), QString::number(low) + QStringLiteral(".0"),
                          QString::number(high) + QStringLiteral(".0"), 1, 0};
}

FuncSettingsFrame::Choice FuncSettingsFrame::onOff(int param, const QString& label, const QString& onCaption)
{
    // A stored 3 lights button 0, while a stored 0 or any negative value lights the 해제 button.
    return Choice{param, label, {onCaption, QStringLiteral("해제")}, {1, 0}, [](qint64 v) { return v > 0 ? 0 : 1; }};
}

FuncSettingsFrame::FuncSettingsFrame(const RunContext& context, const QString& name, const QString& caption,
                                     QWidget* parent)
    : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(name);
    setWindowTitle(caption);
    // Together with SetFixedSize below, the dialog takes exactly the size of its content and
    // cannot be resized.
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    m_panels = new QWidget(this);
    // The layout belongs to m_panels; addPanel casts m_panels->layout() to QHBoxLayout, which
    // holds only because of this line.
    new QHBoxLayout(m_panels);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_panels);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A single-shot timer restarted by each shownChanged fires once, 50 ms after the last change
    // of a burst, so a burst gives one redraw.
    tmrRefresh.setInterval(50);
    tmrRefresh.setSingleShot(true);
    connect(&tmrRefresh, &QTimer::timeout, this, &FuncSettingsFrame::redraw);
    // Whatever the window shows changes (an entry ended, the controller changed a value): redrawn.
    connect(&m_ctx.engine, &LinkEngine::shownChanged, &tmrRefresh, qOverload<>(&QTimer::start));

    // A committed entry read back: the box shows the controller's value.
    m_hold = new EntryHold(m_ctx.engine, this);
    // Only the entry rows bound to the released parameter are redrawn; the loop checks every row,
    // since several rows may share a parameter.
    connect(m_hold, &EntryHold::released, this, [this](int param) {
        for (const BoundEntry& e : m_entries)
            if (e.row.param == param)
                drawEntry(e);
    });
}

// Clears the flag even when the window is destroyed without a close event.
FuncSettingsFrame::~FuncSettingsFrame() { m_ctx.engine.SettingsFormOpen = false; }

// Each call appends one more column to m_panels' horizontal row; the returned grid starts with no
// rows.
QGridLayout* FuncSettingsFrame::addPanel(const QString& title)
{
    auto* column = new QVBoxLayout;
    auto* t = new GradientLabel(title, this);
    t->setGradient(QColor(255, 0, 0), QColor(0, 0, 255));
    t->setForeColor(kGreen);
    t->setBold(true);
    t->setAlignment(Qt::AlignCenter);
    t->setMinimumHeight(26);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setStyleSheet(QStringLiteral("QWidget#panel { background: rgb(0, 0, 192); } QLabel { color: white; }"));
    panel->setAutoFillBackground(true);
    auto* grid = new QGridLayout(panel);
    grid->setHorizontalSpacing(6);
    column->addWidget(t);
    column->addWidget(panel, 1);
    static_cast<QHBoxLayout*>(m_panels->layout())->addLayout(column);
    return grid;
}

void FuncSettingsFrame::addLabel(QGridLayout* panel, const QString& text, int row, int col, int colSpan)
{
    // Labels are parented to the panel widget, so they pick up its white QLabel style.
    auto* l = new QLabel(text, panel->parentWidget());
    panel->addWidget(l, row, col, 1, colSpan);
}

void FuncSettingsFrame::addChoice(QGridLayout* panel, const Choice& choice)
{
    int row = panel->rowCount();
    // With below, the label spans every column and the buttons start at column 0 of the next row;
    // otherwise the label takes column 0 and the buttons span from column 1 to the end.
    addLabel(panel, choice.label, row, 0, choice.below ? -1 : 1);
    if (choice.below)
        ++row;
    BoundChoice bound{choice, {}};
    auto* box = new QHBoxLayout;
    for (int i = 0; i < choice.captions.size(); ++i) {
        auto* b = new QPushButton(choice.captions[i], panel->parentWidget());
        b->setMinimumWidth(64);
        box->addWidget(b);
        bound.buttons << b;
    }
    panel->addLayout(box, row, choice.below ? 0 : 1, 1, -1);
    m_choices.append(bound);
    // The slot captures an index instead of a reference, because later appends may reallocate
    // m_choices; the row is looked up when the click arrives.
    const qsizetype at = m_choices.size() - 1;
    for (int i = 0; i < bound.buttons.size(); ++i)
        connect(bound.buttons[i], &QPushButton::clicked, this, [this, at, i] { choiceClicked(m_choices[at], i); });
}

void FuncSettingsFrame::addEntry(QGridLayout* panel, const Entry& entry)
{
    // A besidePrevious entry gets no label of its own: its box goes into column 3 of the grid's
    // last row and its unit into column 4.
    const int row = entry.besidePrevious ? panel->rowCount() - 1 : panel->rowCount();
    const int col = entry.besidePrevious ? 3 : 1;
    if (!entry.besidePrevious)
        addLabel(panel, entry.label, row, 0);
    auto* t = new MyText(panel->parentWidget());
    t->setNumberFormat(entry.integerDigits, entry.decimals);
    t->setAlignment(Qt::AlignRight);
    // An unlabelled box takes its unit as caption.
    t->setCaption(entry.label.isEmpty() ? entry.unit : entry.label);
    t->setFixedWidth(80);
    panel->addWidget(t, row, col);
    if (!entry.unit.isEmpty())
        addLabel(panel, entry.unit, row, col + 1);
    m_entries.append({entry, t});
    const qsizetype at = m_entries.size() - 1;
    EntryHold::enterEndsTypedEntriesOnly(t);
    // Bounds apply when the entry ends, never while the user types.
    connect(t, &MyText::checking, this, [this, at] { entryChecked(m_entries[at]); });
    connect(t, &MyText::committed, this, [this, at](const QString& text) { entryCommitted(m_entries[at], text); });
    // A box turned off under an entry drops it and shows the store.
    connect(t, &MyText::entryDropped, this, [this, at] { drawEntry(m_entries[at]); });
}

void FuncSettingsFrame::finish()
{
    // The button goes into the dialog's vertical layout under the panels, so finish must run after
    // every panel is added.
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnClose->setStyleSheet(QStringLiteral("QPushButton { background: rgb(192, 192, 255); }"));
    btnClose->setMinimumHeight(30);
    layout()->addWidget(btnClose);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    m_ctx.engine.registerRefreshTimer(&tmrRefresh);
    m_ctx.engine.SettingsFormOpen = true;
    // Draws at once, so the rows show stored values before the engine first fires the timer.
    redraw();
}

void FuncSettingsFrame::closeEvent(QCloseEvent* event)
{
    m_ctx.engine.SettingsFormOpen = false;
    QDialog::closeEvent(event);
}

qint64 FuncSettingsFrame::stored(int param) const
{
    // A cell without a leading number reads 0.
    return RunEntry::cellValue(m_ctx.store.shown(StoreGrid::UP, 1, param));
}

QVector<QPushButton*> FuncSettingsFrame::buttons(int param) const
{
    for (const BoundChoice& c : m_choices)
        if (c.row.param == param)
            return c.buttons;
    return {};
}

MyText* FuncSettingsFrame::box(int param) const
{
    for (const BoundEntry& e : m_entries)
        if (e.row.param == param)
            return e.box;
    return nullptr;
}

void FuncSettingsFrame::drawEntry(const BoundEntry& e)
{
    // The user's text stays until it is committed, and the committed entry
    // until the controller's value is read back.
    if (e.box->hasPendingEntry() || m_hold->holds(e.row.param))
        return;
    const QString cell = m_ctx.store.shown(StoreGrid::UP, 1, e.row.param);
    // With decimals 0 the cell text is shown as stored; otherwise the rounded word is scaled, e.g.
    // a stored 125 with decimals 1 shows "12.5".
    if (e.row.decimals == 0)
        e.box->setText(cell);
    else
        e.box->setText(QString::number(double(stored(e.row.param)) / std::pow(10.0, e.row.decimals), 'f',
                                       e.row.decimals));
}

void FuncSettingsFrame::redraw()
{
    // Stops a pending restart, so a direct call is not followed by a second redraw 50 ms later.
    tmrRefresh.stop();
    for (const BoundChoice& c : m_choices) {
        // An index that matches no button leaves every button of the row uncoloured.
        const int shown = c.row.shownIndex(stored(c.row.param));
        for (int i = 0; i < c.buttons.size(); ++i)
            BackColor::set(c.buttons[i], i == shown ? kGreen : QColor());
    }
    for (const BoundEntry& e : m_entries)
        drawEntry(e);
    // Runs after the rows, so a subclass sees them already drawn.
    redrawExtra();
}

void FuncSettingsFrame::post(int param, qint64 word, bool holdBox)
{
    // The request carries the entry: shown while it waits, gone when it ends
    // (the window then redraws the controller's value).
    const LinkRequest r = LinkRequest::userWrite(param, int(word));
    // When the post is refused, a queued redraw replaces the green button or typed value with the
    // store's value once the current handler has returned.
    if (!(holdBox ? m_hold->post(param, r, EntryHold::Read::UserParams, window()) : m_ctx.engine.post(r, window())))
        QMetaObject::invokeMethod(this, &FuncSettingsFrame::redraw, Qt::QueuedConnection);
}

void FuncSettingsFrame::choiceClicked(BoundChoice& c, int index)
{
    // The chosen button turns green at once, before the controller confirms the write.
    for (int i = 0; i < c.buttons.size(); ++i)
        BackColor::set(c.buttons[i], i == index ? kGreen : QColor());
    // QList::value gives 0 for a button with no matching entry in values.
    post(c.row.param, c.row.values.value(index), false);
}

void FuncSettingsFrame::entryChecked(BoundEntry& e)
{
    // The text is only replaced when the clamp changed it.
    const QString clamped = RunEntry::clampOnChange(e.box->text(), e.row.rule);
    if (clamped != e.box->text())
        e.box->setText(clamped);
}

void FuncSettingsFrame::entryCommitted(BoundEntry& e, const QString& text)
{
    const std::optional<qint64> word = RunEntry::commitWord(text, e.row.rule);
    if (!word) {
        drawEntry(e); // nothing sent: the box shows the store again
        return;
    }
    // Holds the box, so the redraw keeps the sent value until the read-back releases it.
    post(e.row.param, *word, true);
}
