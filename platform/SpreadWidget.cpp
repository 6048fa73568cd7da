#include "SpreadWidget.h"

#include "EntryValidator.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdlib>
#include <vector>

namespace {
const QColor kOddRow(192, 255, 192);
const QColor kEvenRow(Qt::white);
} // namespace

// One model for the header rows and one for the data rows, both reading the
// widget's Spread; model column = grid column.
class SpreadModel : public QAbstractTableModel {
public:
    SpreadModel(SpreadWidget* widget, bool header) : QAbstractTableModel(widget), m_widget(widget), m_isHeader(header) {}

    void reset()
    {
        beginResetModel();
        noteSize();
        endResetModel();
    }
    void noteSize()
    {
        m_shownRows = gridRows();
        m_shownCols = gridCols();
    }
    // After a change of many cells: the cells are redrawn in place while the
    // columns are the ones the view knows, so its current cell and an open
    // editor stay; rows added or removed at the end are told as such (an
    // editor on a remaining row stays). A new column count resets the model.
    // Returns true when the size changed.
    bool refresh()
    {
        if (gridCols() != m_shownCols) {
            reset();
            return true;
        }
        const int rows = gridRows();
        const bool resized = rows != m_shownRows;
        if (rows > m_shownRows) {
            beginInsertRows(QModelIndex(), m_shownRows, rows - 1);
            m_shownRows = rows;
            endInsertRows();
        } else if (rows < m_shownRows) {
            beginRemoveRows(QModelIndex(), rows, m_shownRows - 1);
            m_shownRows = rows;
            endRemoveRows();
        }
        if (m_shownRows > 0 && m_shownCols > 0)
            emit dataChanged(index(0, 0), index(m_shownRows - 1, m_shownCols - 1));
        return resized;
    }
    void cellChanged(int modelRow, int col)
    {
        const QModelIndex i = index(modelRow, col);
        if (i.isValid())
            emit dataChanged(i, i);
    }

    // The size the views were last told.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_shownRows; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : m_shownCols; }
    int gridRows() const { return m_isHeader ? m_widget->m_headerRows : m_widget->spread().maxRows(); }
    int gridCols() const { return m_widget->spread().maxCols() + 1 + m_widget->m_leadCols; }

    // Grid row of a model row; -1 for the header rows above row 0.
    int gridRow(int modelRow) const
    {
        if (!m_isHeader)
            return modelRow + 1;
        return modelRow == m_widget->m_headerRows - 1 ? 0 : -1;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const Spread& s = m_widget->spread();
        const int col = m_widget->gridColumn(index.column()), row = gridRow(index.row());
        const bool headerCell = row <= 0 || col <= 0;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            if (col < 0)
                return row > 0 ? m_widget->rowHeaderText(col, row) : m_widget->headerText(index.row(), col);
            return row >= 0 ? s.text(col, row) : m_widget->headerText(index.row(), col);
        case Qt::ToolTipRole:
            return row >= 0 ? QVariant(s.note(col, row)) : QVariant();
        case Qt::TextAlignmentRole: {
            if (headerCell)
                return QVariant(Qt::AlignCenter);
            const auto a = m_widget->m_alignments.find(col);
            return a == m_widget->m_alignments.end() ? QVariant() : QVariant(int(a->second));
        }
        case Qt::ForegroundRole: {
            const QColor fore = row > 0 ? m_widget->cellForeColor(col, row) : QColor();
            if (fore.isValid())
                return fore;
            // Black text, white on a dark back colour (a black "불량" cell).
            const QColor back = data(index, Qt::BackgroundRole).value<QColor>();
            const int luma = (299 * back.red() + 587 * back.green() + 114 * back.blue()) / 1000;
            return QColor(luma < 128 ? Qt::white : Qt::black);
        }
        case Qt::BackgroundRole: {
            const QColor back = row >= 0 ? s.backColor(col, row) : QColor();
            if (back.isValid())
                return back;
            if (headerCell)
                return QApplication::palette().color(QPalette::Button);
            if (m_widget->m_alternate)
                return row % 2 == 1 ? kOddRow : kEvenRow;
            return kEvenRow;
        }
        default:
            return QVariant();
        }
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (m_isHeader)
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const int col = m_widget->gridColumn(index.column());
        if (col > 0 && m_widget->isColumnEditable(col) && !m_widget->isCellLocked(col, index.row() + 1) &&
            m_widget->spread().columnKind(col) != Spread::CellKind::Button)
            f |= Qt::ItemIsEditable;
        return f;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (m_isHeader || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        const int col = m_widget->gridColumn(index.column()), row = gridRow(index.row());
        QString text = value.toString();
        // A number cell takes a number only, rounded to the cell's decimals
        // (EntryValidator::settled): an emptied, half or other entry changes nothing.
        if (const std::optional<int> decimals = m_widget->numberDecimals(col, row)) {
            const std::optional<QString> number = EntryValidator::settled(text, *decimals);
            if (!number)
                return false;
            text = *number;
        }
        if (m_widget->spread().text(col, row) == text)
            return true;
        m_widget->spread().setText(col, row, text);
        emit m_widget->textChanged(col, row);
        return true;
    }

private:
    SpreadWidget* m_widget;
    bool m_isHeader;
    int m_shownRows = 0, m_shownCols = 0; // the size the views were last told
};

// The data view. It has no keyboard search (a typed key would move the
// current cell to another row, and the next key would edit that row), opens
// an editor only on the current cell and only when that cell is editable,
// and takes Enter itself: Enter on a cell without an editor moves to the
// cell below, so it never reaches the window (where it would press a button).
class SpreadTableView : public QTableView {
public:
    using QTableView::QTableView;

    void keyboardSearch(const QString&) override {}

    // Commits the text of an open editor into its cell and closes it.
    void commitOpenEditor()
    {
        if (state() != EditingState)
            return;
        if (QWidget* editor = indexWidget(currentIndex())) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

    // Tab out of the grid: to the next or previous control of the window.
    void leaveByTab(bool next) { QTableView::focusNextPrevChild(next); }

    void moveDown()
    {
        const QModelIndex current = currentIndex();
        if (!current.isValid())
            return;
        const QModelIndex below = model()->index(current.row() + rowSpan(current.row(), current.column()), current.column());
        if (below.isValid())
            setCurrentIndex(below);
    }

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        if (!index.isValid() || index != currentIndex() || !(model()->flags(index) & Qt::ItemIsEditable))
            return false;
        return QTableView::edit(index, trigger, event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (state() != EditingState)
                moveDown();
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
};

namespace {
// Set on a cell editor while the grid writes the cell's text into it.
constexpr char kOwnChange[] = "qz415OwnChange";

// Draws the cells of button columns as push buttons in the cell's colour.
// Enter in a cell editor commits the entry at once and goes no further; a
// redraw of the cell leaves an editor the user has typed into alone.
class ButtonDelegate : public QStyledItemDelegate {
public:
    ButtonDelegate(const SpreadWidget* widget, bool header)
        : QStyledItemDelegate(const_cast<SpreadWidget*>(widget)), m_widget(widget), m_header(header)
    {
    }

    // The cell's editor takes what the cell takes: a number or a text
    // without control characters.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const std::optional<int> decimals =
                m_widget->numberDecimals(m_widget->gridColumn(index.column()), index.row() + 1);
            line->setValidator(decimals ? new EntryValidator(0, *decimals, line) : new EntryValidator(line));
            // Any change but the grid's own redraw is the user's entry (keys,
            // paste, input methods, drag and drop, the accessibility
            // interface, which alone does not mark the editor modified).
            QObject::connect(line, &QLineEdit::textChanged, line, [line] {
                if (!line->property(kOwnChange).toBool())
                    line->setModified(true);
            });
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            if (!line->isModified()) { // the cell's text as it is, also one an entry could not hold
                line->setProperty(kOwnChange, true);
                EntryValidator::setTextUnchecked(line, index.data(Qt::EditRole).toString());
                line->setProperty(kOwnChange, false);
            }
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                return true;
            }
            // Tab leaves the grid, as it does without an editor.
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
                const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                static_cast<SpreadTableView*>(m_widget->dataView())->leaveByTab(next);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int col = m_widget->gridColumn(index.column());
        if (!m_header) {
            const QPixmap picture = m_widget->cellPicture(col, index.row() + 1);
            if (!picture.isNull()) {
                painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
                QRect target(QPoint(0, 0), picture.deviceIndependentSize().toSize());
                target.moveCenter(option.rect.center());
                painter->drawPixmap(target, picture);
                return;
            }
        }
        if (m_header || col <= 0 || m_widget->spread().columnKind(col) != Spread::CellKind::Button) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionButton button;
        button.rect = option.rect.adjusted(1, 1, -1, -1);
        button.text = index.data(Qt::DisplayRole).toString();
        button.state = option.state & QStyle::State_Enabled;
        button.state |= QStyle::State_Raised;
        button.palette = option.palette;
        const QColor color = m_widget->spread().backColor(col, index.row() + 1);
        if (color.isValid())
            button.palette.setColor(QPalette::Button, color);
        const QColor fore = m_widget->cellForeColor(col, index.row() + 1);
        button.palette.setColor(QPalette::ButtonText, fore.isValid() ? fore : QColor(Qt::black));
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        painter->fillRect(option.rect, button.palette.color(QPalette::Window));
        style->drawControl(QStyle::CE_PushButton, &button, painter, w);
    }

protected:
    // A header caption too wide for its cell goes onto two lines.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (m_header)
            option->text = SpreadWidget::wrapHeaderText(option->text, option->fontMetrics,
                                                        option->rect.width() - SpreadWidget::textMargin(option->widget))
                               .replace(u'\n', QChar::LineSeparator);
    }

private:
    const SpreadWidget* m_widget;
    bool m_header;
};

void setupView(QTableView* view)
{
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setWordWrap(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}
} // namespace

SpreadWidget::SpreadWidget(Spread* spread, QWidget* parent) : QWidget(parent)
{
    if (!spread) {
        m_own = std::make_unique<Spread>();
        spread = m_own.get();
    }
    m_spread = spread;

    m_header = new QTableView(this);
    m_body = new SpreadTableView(this);
    setupView(m_header);
    setupView(m_body);
    m_header->setFocusPolicy(Qt::NoFocus);
    m_header->setSelectionMode(QAbstractItemView::NoSelection);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_body->setTabKeyNavigation(false);
    m_body->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);

    m_headerModel = new SpreadModel(this, true);
    m_bodyModel = new SpreadModel(this, false);
    m_headerModel->noteSize();
    m_bodyModel->noteSize();
    m_header->setModel(m_headerModel);
    m_body->setModel(m_bodyModel);
    m_header->setItemDelegate(new ButtonDelegate(this, true));
    m_body->setItemDelegate(new ButtonDelegate(this, false));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);

    connect(m_body->horizontalScrollBar(), &QScrollBar::valueChanged, m_header->horizontalScrollBar(),
            &QScrollBar::setValue);
    connect(m_body, &QTableView::clicked, this, [this](const QModelIndex& index) {
        const int col = gridColumn(index.column()), row = index.row() + 1;
        emit cellClicked(col, row);
        if (col > 0 && m_spread->columnKind(col) == Spread::CellKind::Button)
            emit buttonClicked(col, row);
    });
    connect(m_header, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit cellClicked(gridColumn(index.column()), 0); });
    connect(m_body->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (!previous.isValid())
                    return;
                const int newCol = current.isValid() ? gridColumn(current.column()) : -1;
                const int newRow = current.isValid() ? current.row() + 1 : -1;
                emit leaveCell(gridColumn(previous.column()), previous.row() + 1, newCol, newRow);
            });

    // Leaving the grid for another control of its window (the open editor,
    // if any, has committed its text by then).
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        const auto inside = [this](const QWidget* w) { return w && (w == m_body || m_body->isAncestorOf(w)); };
        if (!inside(old) || !now || inside(now) || now->window() != window())
            return;
        const QModelIndex current = m_body->currentIndex();
        if (current.isValid())
            emit leaveGrid(gridColumn(current.column()), current.row() + 1);
    });

    m_spread->setChangeListener([this](int col, int row) { spreadChanged(col, row); });
    applyLayout();
}

SpreadWidget::~SpreadWidget()
{
    // The views go with QWidget's destructor, after this one, and move the focus as they go: the grid
    // must not hear of it by then.
    disconnect(m_focusWatch);
    m_spread->setChangeListener(nullptr);
}

void SpreadWidget::spreadChanged(int col, int row)
{
    if (col < 0) {
        const QModelIndex current = m_body->currentIndex();
        const bool headerReset = m_headerModel->refresh();
        if (m_bodyModel->refresh() || headerReset) {
            applyLayout();
            // The current cell stays where it was when the grid still holds it.
            const QModelIndex again = current.isValid() ? m_bodyModel->index(current.row(), current.column()) : QModelIndex();
            if (again.isValid())
                m_body->selectionModel()->setCurrentIndex(again, QItemSelectionModel::ClearAndSelect);
        }
    } else if (row == 0) {
        m_headerModel->cellChanged(m_headerRows - 1, col);
        fitHeaderHeight();
    } else {
        m_bodyModel->cellChanged(row - 1, col);
    }
}

// Spans, widths and hidden columns again after a change of the whole grid.
void SpreadWidget::applyLayout()
{
    const auto fits = [this](int col) { return col >= -m_leadCols && col <= m_spread->maxCols(); };
    m_header->clearSpans();
    for (const auto& [at, span] : m_spans)
        if (at.first < m_headerRows && fits(at.second))
            m_header->setSpan(at.first, viewColumn(at.second), std::min(span.rowSpan, m_headerRows - at.first),
                              span.colSpan);
    m_body->clearSpans();
    for (const auto& [at, span] : m_cellSpans)
        if (fits(at.first) && at.second >= 1 && at.second <= m_spread->maxRows())
            m_body->setSpan(at.second - 1, viewColumn(at.first), std::min(span.rowSpan, m_spread->maxRows() - at.second + 1),
                            span.colSpan);
    for (QTableView* view : {m_header, m_body}) {
        // The row-header columns left of column 0 go to the front, leftmost first.
        QHeaderView* columns = view->horizontalHeader();
        for (int i = 0; i < m_leadCols; ++i)
            columns->moveSection(columns->visualIndex(viewColumn(i - m_leadCols)), i);
        for (const auto& [col, width] : m_widths)
            if (fits(col))
                view->setColumnWidth(viewColumn(col), width);
        for (int col = -m_leadCols; col <= m_spread->maxCols(); ++col)
            view->setColumnHidden(viewColumn(col), m_hidden.count(col) > 0);
    }
    fitHeaderHeight();
}

int SpreadWidget::textMargin(const QWidget* view)
{
    const QStyle* style = view ? view->style() : QApplication::style();
    return 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

QString SpreadWidget::wrapHeaderText(const QString& text, const QFontMetrics& metrics, int width)
{
    // Two pixels to spare: the text engine draws some captions a little wider
    // than their advance, and would cut them.
    if (text.contains(u'\n') || metrics.horizontalAdvance(text) <= width - 2)
        return text;
    const QString t = text.trimmed();
    if (t.size() < 2)
        return text;
    // At the space nearest the middle, or between two characters in the middle.
    const int middle = t.size() / 2;
    int at = -1;
    for (int i = 0; i < t.size(); ++i)
        if (t[i] == u' ' && (at < 0 || std::abs(i - middle) < std::abs(at - middle)))
            at = i;
    if (at >= 0)
        return t.left(at).trimmed() + u'\n' + t.mid(at + 1).trimmed();
    at = (t.size() + 1) / 2;
    if (t[at - 1].isHighSurrogate())
        ++at;
    return t.left(at) + u'\n' + t.mid(at);
}

// Header rows as high as their texts need: a text on two lines makes the
// last row under it higher.
void SpreadWidget::fitHeaderRows()
{
    const int cols = m_headerModel->columnCount();
    const int base = m_header->verticalHeader()->defaultSectionSize();
    std::vector<int> heights(m_headerRows, base);
    std::set<std::pair<int, int>> covered; // (row, view column)
    for (const auto& [at, span] : m_spans)
        for (int r = at.first; r < std::min(m_headerRows, at.first + span.rowSpan); ++r)
            for (int c = 0; c < span.colSpan; ++c)
                if (r != at.first || c != 0)
                    covered.insert({r, viewColumn(at.second) + c});
    const QFontMetrics fm = m_header->fontMetrics();
    const int margin = textMargin(m_header);
    for (int r = 0; r < m_headerRows; ++r)
        for (int c = 0; c < cols; ++c) {
            if (covered.count({r, c}) || m_header->isColumnHidden(c))
                continue;
            const QString text = m_headerModel->index(r, c).data().toString();
            if (text.isEmpty())
                continue;
            const int rowSpan = std::max(1, std::min(m_header->rowSpan(r, c), m_headerRows - r));
            int width = 0;
            for (int k = c; k < std::min(cols, c + m_header->columnSpan(r, c)); ++k)
                if (!m_header->isColumnHidden(k))
                    width += m_header->columnWidth(k);
            // The cell as drawn is one pixel narrower than its columns: the grid line.
            const int lines =
                int(wrapHeaderText(text, fm, width - (m_header->showGrid() ? 1 : 0) - margin).count(u'\n')) + 1;
            const int need = lines * fm.lineSpacing() + 6;
            int have = 0;
            for (int k = r; k < r + rowSpan; ++k)
                have += heights[k];
            if (need > have)
                heights[r + rowSpan - 1] += need - have;
        }
    for (int r = 0; r < m_headerRows; ++r)
        if (m_header->rowHeight(r) != heights[r])
            m_header->setRowHeight(r, heights[r]);
}

void SpreadWidget::fitHeaderHeight()
{
    fitHeaderRows();
    int height = 2 * m_header->frameWidth();
    for (int r = 0; r < m_headerRows; ++r)
        height += m_header->rowHeight(r);
    m_header->setFixedHeight(height);
}

void SpreadWidget::setHeaderRowCount(int count)
{
    m_headerRows = std::max(1, count);
    m_headerModel->reset();
    applyLayout();
}

void SpreadWidget::setHeaderText(int headerRow, int col, const QString& text)
{
    if (headerRow < 0 || headerRow >= m_headerRows)
        return;
    if (headerRow == m_headerRows - 1 && col >= 0) {
        m_spread->setText(col, 0, text);
        return;
    }
    m_headerTexts[{headerRow, col}] = text;
    m_headerModel->cellChanged(headerRow, viewColumn(col));
    fitHeaderHeight();
}

QString SpreadWidget::headerText(int headerRow, int col) const
{
    if (headerRow == m_headerRows - 1 && col >= 0)
        return m_spread->text(col, 0);
    const auto it = m_headerTexts.find({headerRow, col});
    return it == m_headerTexts.end() ? QString() : it->second;
}

void SpreadWidget::setHeaderSpan(int headerRow, int col, int rowSpan, int colSpan)
{
    m_spans[{headerRow, col}] = Span{std::max(1, rowSpan), std::max(1, colSpan)};
    applyLayout();
}

void SpreadWidget::setRowHeaderColumnCount(int count)
{
    m_leadCols = std::max(1, count) - 1;
    m_headerModel->reset();
    m_bodyModel->reset();
    applyLayout();
}

void SpreadWidget::setRowHeaderText(int col, int row, const QString& text)
{
    if (col >= 0) {
        m_spread->setText(col, row, text);
        return;
    }
    m_leadTexts[{col, row}] = text;
    if (row >= 1 && row <= m_spread->maxRows() && col >= -m_leadCols)
        m_bodyModel->cellChanged(row - 1, viewColumn(col));
}

QString SpreadWidget::rowHeaderText(int col, int row) const
{
    if (col >= 0)
        return m_spread->text(col, row);
    const auto it = m_leadTexts.find({col, row});
    return it == m_leadTexts.end() ? QString() : it->second;
}

void SpreadWidget::setCellSpan(int col, int row, int rowSpan, int colSpan)
{
    m_cellSpans[{col, row}] = Span{std::max(1, rowSpan), std::max(1, colSpan)};
    applyLayout();
}

void SpreadWidget::setCaption(const QString& caption)
{
    setAccessibleName(caption);
    m_body->setAccessibleName(caption);
}

void SpreadWidget::setAlternatingRowColors(bool on)
{
    m_alternate = on;
    m_body->viewport()->update();
}

void SpreadWidget::setColumnWidth(int col, int pixels)
{
    m_widths[col] = pixels;
    m_header->setColumnWidth(viewColumn(col), pixels);
    m_body->setColumnWidth(viewColumn(col), pixels);
    fitHeaderHeight();
}

int SpreadWidget::columnWidth(int col) const { return m_body->columnWidth(viewColumn(col)); }

void SpreadWidget::setColumnHidden(int col, bool hidden)
{
    if (hidden)
        m_hidden.insert(col);
    else
        m_hidden.erase(col);
    m_header->setColumnHidden(viewColumn(col), hidden);
    m_body->setColumnHidden(viewColumn(col), hidden);
    fitHeaderHeight();
}

bool SpreadWidget::isColumnHidden(int col) const { return m_hidden.count(col) > 0; }

void SpreadWidget::setCellLocked(int col, int row, bool locked)
{
    if (locked)
        m_locked.insert({col, row});
    else
        m_locked.erase({col, row});
}

void SpreadWidget::setCellForeColor(int col, int row, const QColor& color)
{
    if (color.isValid())
        m_foreColors[{col, row}] = color;
    else
        m_foreColors.erase({col, row});
    if (row >= 1 && row <= m_spread->maxRows())
        m_bodyModel->cellChanged(row - 1, col);
}

QColor SpreadWidget::cellForeColor(int col, int row) const
{
    const auto it = m_foreColors.find({col, row});
    return it == m_foreColors.end() ? QColor() : it->second;
}

void SpreadWidget::setCellPicture(int col, int row, const QPixmap& picture)
{
    if (picture.isNull())
        m_pictures.erase({col, row});
    else
        m_pictures[{col, row}] = picture;
    if (row >= 1 && row <= m_spread->maxRows())
        m_bodyModel->cellChanged(row - 1, col);
}

QPixmap SpreadWidget::cellPicture(int col, int row) const
{
    const auto it = m_pictures.find({col, row});
    return it == m_pictures.end() ? QPixmap() : it->second;
}

void SpreadWidget::setRowHeight(int pixels)
{
    m_body->verticalHeader()->setMinimumSectionSize(std::min(pixels, m_body->verticalHeader()->minimumSectionSize()));
    m_body->verticalHeader()->setDefaultSectionSize(pixels);
}

void SpreadWidget::commitEdit()
{
    static_cast<SpreadTableView*>(m_body)->commitOpenEditor();
}

void SpreadWidget::setColumnDecimals(int col, int decimals) { m_columnDecimals[col] = decimals; }

void SpreadWidget::setCellDecimals(int col, int row, int decimals) { m_cellDecimals[{col, row}] = decimals; }

std::optional<int> SpreadWidget::numberDecimals(int col, int row) const
{
    if (const auto cell = m_cellDecimals.find({col, row}); cell != m_cellDecimals.end())
        return cell->second;
    if (const auto column = m_columnDecimals.find(col); column != m_columnDecimals.end())
        return column->second;
    switch (m_spread->columnKind(col)) {
    case Spread::CellKind::Number:
        return EntryValidator::AnyDecimals;
    case Spread::CellKind::Integer:
        return 0;
    default:
        return std::nullopt;
    }
}

void SpreadWidget::setColumnEditable(int col, bool editable)
{
    if (editable)
        m_editable.insert(col);
    else
        m_editable.erase(col);
}
