#pragma once
// A visible grid: shows a Spread with header rows above the data (the last
// header row is the grid's row 0, the rows above it hold texts of their own;
// header cells can be merged), column 0 as the row header, button cells
// (columns of kind Button, drawn as push buttons in the cell's back colour),
// back colours and notes from the Spread, and optionally alternating row
// colours. Columns are 0..maxCols and rows 1..maxRows as in the Spread.

#include "Spread.h"

#include <QPixmap>
#include <QWidget>
#include <map>
#include <memory>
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

    // The views, for tests and for focus handling.
    QTableView* dataView() const { return m_body; }
    QTableView* headerView() const { return m_header; }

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

private:
    friend class SpreadModel;
    void spreadChanged(int col, int row);
    void applyLayout();
    void fitHeaderHeight();

    std::unique_ptr<Spread> m_own;
    Spread* m_spread;
    SpreadModel* m_headerModel;
    SpreadModel* m_bodyModel;
    QTableView* m_header;
    QTableView* m_body;
    int m_headerRows = 1;
    bool m_alternate = false;
    std::map<std::pair<int, int>, QString> m_headerTexts; // (headerRow, col) above the last row
    struct Span {
        int rowSpan, colSpan;
    };
    std::map<std::pair<int, int>, Span> m_spans;
    std::map<int, int> m_widths;
    std::set<int> m_hidden;
    std::set<int> m_editable;
    std::set<std::pair<int, int>> m_locked;
    std::map<std::pair<int, int>, QColor> m_foreColors;
    std::map<std::pair<int, int>, QPixmap> m_pictures; // (col, row) of data cells
};
