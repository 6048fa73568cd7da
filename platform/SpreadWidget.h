#pragma once
// A visible grid: shows a Spread with header rows above the data (the last
// header row is the grid's row 0, the rows above it hold texts of their own;
// header cells can be merged), column 0 as the row header, button cells
// (columns of kind Button, drawn as push buttons in the cell's back colour),
// back colours and notes from the Spread, and optionally alternating row
// colours. Columns are 0..maxCols and rows 1..maxRows as in the Spread.
// A grid may have several row-header columns: the last is the grid's column
// 0, the ones left of it are columns -1, -2, ... and hold texts of their own.
//
// Keyboard: no keyboard search; a key on a cell that takes no entry does
// nothing; an editor opens only on the current cell. Enter commits an open
// editor, or moves to the cell below when none is open, and goes no further
// (a window's button never sees it). Tab and Shift+Tab commit an open editor
// and move to the next or previous control of the window; the arrows move
// within the grid. A change of many cells (a clear, a load) redraws the
// cells in place, keeping the current cell and an open editor; rows added or
// removed at the end keep them too (an editor on a removed row goes).
//
// Entries: a number cell (a column of kind Number or Integer, or a column or
// cell given its decimals) settles its entry as every number entry is settled
// (EntryValidator): a number is rounded to the cell's decimals ("2.5" in a
// whole-number cell is 2); an entry that is not a number (an emptied editor,
// a lone "-", "1e2") changes nothing and the cell shows its text again. A text cell drops control
// characters; a spreadsheet block pasted into a number cell keeps its first
// cell.

#include "Spread.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QTableView;
class SpreadModel;

class SpreadWidget : public QWidget {
    Q_OBJECT
public:
    // Shows spread, which must outlive the widget, or a grid of its own when
    // spread is null.
    explicit SpreadWidget(Spread* spread = nullptr, QWidget* parent = nullptr);
    ~SpreadWidget() override;

    Spread& spread() { return *m_spread; }
    const Spread& spread() const { return *m_spread; }

    void setHeaderRowCount(int count); // at least 1
    int headerRowCount() const { return m_headerRows; }
    // headerRow 0 is the top one; the last one is the grid's row 0.
    void setHeaderText(int headerRow, int col, const QString& text);
    QString headerText(int headerRow, int col) const;
    // Merges header cells from (headerRow, col) over rowSpan rows and colSpan columns.
    void setHeaderSpan(int headerRow, int col, int rowSpan, int colSpan);

    void setRowHeaderColumnCount(int count); // at least 1
    int rowHeaderColumnCount() const { return m_leadCols + 1; }
    // Text of a row-header cell of a data row; col 0 is the grid's own column 0.
    void setRowHeaderText(int col, int row, const QString& text);
    QString rowHeaderText(int col, int row) const;
    // Merges data cells from (col, row) over rowSpan rows and colSpan
    // columns; a merge stays within the row-header columns left of column 0
    // or within columns 0..maxCols.
    void setCellSpan(int col, int row, int rowSpan, int colSpan);

    // Name a screen reader says for the grid: the caption beside it.
    void setCaption(const QString& caption);

    // Odd rows light green (192, 255, 192), even rows white; a back colour of
    // the cell wins.
    void setAlternatingRowColors(bool on);
    void setColumnWidth(int col, int pixels);
    int columnWidth(int col) const;
    void setColumnHidden(int col, bool hidden);
    bool isColumnHidden(int col) const;
    // Cells of an editable column (not a button column) take the user's text.
    void setColumnEditable(int col, bool editable);
    bool isColumnEditable(int col) const { return m_editable.count(col) > 0; }
    // Alignment of the data cells of a column (none set: Qt's default, left).
    void setColumnAlignment(int col, Qt::Alignment alignment) { m_alignments[col] = alignment; }
    // Number cells: the cells of column col (or the one cell) take numbers
    // with at most `decimals` decimals (0: whole numbers;
    // EntryValidator::AnyDecimals: any). A column of kind Number takes any
    // decimals and one of kind Integer none, unless set here.
    void setColumnDecimals(int col, int decimals);
    void setCellDecimals(int col, int row, int decimals);
    // The decimals a cell takes, or empty for a text cell.
    std::optional<int> numberDecimals(int col, int row) const;
    // A locked cell of an editable column takes no entry.
    void setCellLocked(int col, int row, bool locked);
    bool isCellLocked(int col, int row) const { return m_locked.count({col, row}) > 0; }
    // Text colour of a data cell (invalid: black, or white on a dark back).
    void setCellForeColor(int col, int row, const QColor& color);
    QColor cellForeColor(int col, int row) const;
    // Picture cells: the picture is drawn centred over the cell's back colour
    // in place of its text; a null picture makes it a text cell again.
    void setCellPicture(int col, int row, const QPixmap& picture);
    QPixmap cellPicture(int col, int row) const;
    // Height of every data row.
    void setRowHeight(int pixels);

    // Commits the text of an open cell editor into its cell (textChanged) and
    // closes it; a window calls it before it writes its pending entries on
    // closing.
    void commitEdit();

    // A header caption as drawn in a cell width pixels wide (less the text
    // margin): on two lines when one is too narrow, broken at the space
    // nearest the middle or else in the middle.
    static QString wrapHeaderText(const QString& text, const QFontMetrics& metrics, int width);
    static int textMargin(const QWidget* view);

    // The views, for tests and for focus handling.
    QTableView* dataView() const { return m_body; }
    QTableView* headerView() const { return m_header; }
    // View column of grid column col, and back (row-header columns left of
    // column 0 come after the grid's columns in the models and are moved to
    // the front on screen, so that view column = grid column from 0 on).
    int viewColumn(int col) const { return col >= 0 ? col : m_spread->maxCols() - col; }
    int gridColumn(int viewCol) const
    {
        return viewCol <= m_spread->maxCols() ? viewCol : m_spread->maxCols() - viewCol;
    }

signals:
    // A click on any cell (a header cell gives row 0); a button cell also
    // gives buttonClicked afterwards.
    void cellClicked(int col, int row);
    void buttonClicked(int col, int row);
    // The current cell moves from (col, row) to (newCol, newRow); -1, -1 when
    // no cell becomes current.
    void leaveCell(int col, int row, int newCol, int newRow);
    // The user edited the text of a cell.
    void textChanged(int col, int row);
    // The keyboard focus left the grid (an open editor has committed first)
    // for another control of the same window; (col, row) is the current cell,
    // which stays current.
    void leaveGrid(int col, int row);

private:
    friend class SpreadModel;
    void spreadChanged(int col, int row);
    void applyLayout();
    void fitHeaderHeight();
    void fitHeaderRows();

    std::unique_ptr<Spread> m_own;
    Spread* m_spread;
    QMetaObject::Connection m_focusWatch; // the application's focus changes, for leaveGrid
    SpreadModel* m_headerModel;
    SpreadModel* m_bodyModel;
    QTableView* m_header;
    QTableView* m_body;
    int m_headerRows = 1;
    int m_leadCols = 0; // row-header columns left of column 0
    bool m_alternate = false;
    std::map<std::pair<int, int>, QString> m_headerTexts; // (headerRow, col) above the last row, or col < 0
    std::map<std::pair<int, int>, QString> m_leadTexts;   // (col < 0, row) of data rows
    struct Span {
        int rowSpan, colSpan;
    };
    std::map<std::pair<int, int>, Span> m_spans;     // (headerRow, col)
    std::map<std::pair<int, int>, Span> m_cellSpans; // (col, row) of data cells
    std::map<int, int> m_widths;
    std::set<int> m_hidden;
    std::set<int> m_editable;
    std::map<int, Qt::Alignment> m_alignments;
    std::set<std::pair<int, int>> m_locked;
    std::map<int, int> m_columnDecimals;
    std::map<std::pair<int, int>, int> m_cellDecimals;
    std::map<std::pair<int, int>, QColor> m_foreColors;
    std::map<std::pair<int, int>, QPixmap> m_pictures; // (col, row) of data cells
};
