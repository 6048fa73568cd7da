#pragma once
// Grid data: text cells addressed by column and row from 1, with a header row 0
// and header column 0, back colours, notes and column kinds. Hidden store grids
// are plain Spread objects; visible grids put a SpreadWidget over one.
//
// GridFile: the grid's own text file format. saveGridFile(path, dataOnly)
// writes every cell exactly (any text: Korean, commas, tabs, line breaks);
// dataOnly = false also keeps the grid's sizes and settings. loadGridFile(path)
// either loads the whole file or leaves the grid unchanged and returns false.
// A data-only file keeps the grid's sizes and is refused when a cell of it does
// not fit them. A full file is refused by a grid that has a size (columns or
// rows) unless it holds exactly that size; an empty 0 x 0 grid takes the
// file's size. A load fills the grid's own cells in place (no second grid).

#include <QByteArray>
#include <QColor>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class Spread {
public:
    enum class CellKind { Text, Number, Integer, Button, Picture, Date, Time };

    Spread(int maxCols = 0, int maxRows = 0);

    int maxCols() const { return m_cols; }
    int maxRows() const { return m_rows; }
    // Resize keeping the cells that still fit.
    void setMaxCols(int cols);
    void setMaxRows(int rows);
    void resize(int cols, int rows);

    // Cells: col 0..maxCols, row 0..maxRows (0 = header). Outside: "" / ignored.
    bool inRange(int col, int row) const { return col >= 0 && row >= 0 && col <= m_cols && row <= m_rows; }
    QString text(int col, int row) const;
    void setText(int col, int row, const QString& text);
    // UTF-8 access without conversion, for hot paths (store decoders).
    const std::string& textUtf8(int col, int row) const;
    void setTextUtf8(int col, int row, std::string text);

    // Empties every cell (header cells included); sizes stay.
    void clear();
    // Empties the cells of the range (inclusive, clipped to the grid).
    void clearRange(int col1, int row1, int col2, int row2);

    // Insert before / delete at the given 1-based index; content moves.
    // The grid grows or shrinks by the count (inserting at maxRows() + 1 or
    // maxCols() + 1 appends); a delete is clipped to the grid.
    void insertRows(int row, int count = 1);
    void deleteRows(int row, int count = 1);
    void insertCols(int col, int count = 1);
    void deleteCols(int col, int count = 1);

    // Back colour (invalid = default) and note per cell.
    QColor backColor(int col, int row) const;
    void setBackColor(int col, int row, const QColor& color);
    QString note(int col, int row) const;
    void setNote(int col, int row, const QString& note);

    CellKind columnKind(int col) const;
    void setColumnKind(int col, CellKind kind);

    // Replaces the file whole (WholeFile); on failure the earlier file stays and `reason` holds why.
    bool saveGridFile(const QString& path, bool dataOnly, QString* reason = nullptr) const;
    // The bytes saveGridFile writes, for files written together with others (WholeFile::Set).
    QByteArray gridFileBytes(bool dataOnly) const;
    bool loadGridFile(const QString& path);

    // A grid file read whole and checked against a grid, not yet loaded.
    struct CheckedGridFile {
        QByteArray bytes; // the whole file
        qsizetype records = 0, recordsEnd = 0; // where its records lie in bytes
        bool dataOnly = false;
        int fileCols = 0, fileRows = 0; // the file's size line
        int gridCols = -1, gridRows = -1; // the size of the grid it was checked against
    };
    // loadGridFile in two steps, so that a caller can load several files all
    // or none: checkGridFile reads and checks the whole file against this
    // grid and changes nothing; takeGridFile then loads it, and fails (changing
    // nothing) only when the grid's size changed in between.
    bool checkGridFile(const QString& path, CheckedGridFile& file) const;
    bool takeGridFile(const CheckedGridFile& file);

    // Called after any change (col, row of the changed cell, or -1, -1 for a
    // change of the whole grid). One listener, used by SpreadWidget.
    void setChangeListener(std::function<void(int col, int row)> listener);

private:
    // implementation: dense UTF-8 cells plus sparse colours, notes and kinds
    int m_cols = 0;
    int m_rows = 0;
    std::vector<std::string> m_cells; // (m_cols + 1) * (m_rows + 1), row-major

    using Key = std::pair<int, int>; // (row, col): file order is row by row
    std::map<Key, QColor> m_backColors;
    std::map<Key, std::string> m_notes; // UTF-8
    std::map<int, CellKind> m_kinds;    // columns that are not Text
    std::function<void(int, int)> m_listener;

    std::size_t index(int col, int row) const { return std::size_t(row) * std::size_t(m_cols + 1) + std::size_t(col); }
    void changed(int col, int row) const;
    // Moves the sparse settings when rows or columns are inserted or deleted:
    // map(col, row) gives the new position or false when the entry goes.
    void remapSparse(const std::function<bool(int& col, int& row)>& map);
    void remapKinds(const std::function<bool(int& col)>& map);
    // Walks the records of a checked file: with target null it only checks
    // them, otherwise it writes them into target (emptied beforehand). One
    // walk for both, so a file that passed the check loads whole.
    static bool walkRecords(const CheckedGridFile& file, int cols, int rows, Spread* target);
};
