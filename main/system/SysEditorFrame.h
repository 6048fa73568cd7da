#pragma once
// The frame of the nine system editors. An editor is a table of rows that
// bind its controls to user parameters of the current device; the frame
// draws the rows from the store, checks and commits entries, posts the
// writes (request 102) and runs the refresh cycle. What an editor does beyond
// its table it writes by hand in drawOwn() and its own handlers.
//
//   loading (first show): ActiveRefreshTimer := tmrRefresh, SettingsFormOpen
//       := true, the editor's setUp(), then the redraw
//   tmrRefresh (50 ms, one shot, started by the engine): the redraw
//   closing: SettingsFormOpen := false
//
// Writes: what the window shows of a parameter is the controller's value with
// the latest entry still waiting over it (ParameterStore::shown); the window
// never writes the store. An entry the user made (a box committed, a click on
// an option) is written whatever the window drew before; a grid cell the
// user changed is written when its word differs from the one shown, so
// "25.50" over "25.5" writes nothing, and leaving a cell the user did not
// touch writes nothing. The engine redraws the window whenever what it shows
// changes (an entry ended, the controller changed a value), and the redraw
// never rewrites the box or cell the user is typing in.

#include "OptionButtons.h"
#include "ValueEncoding.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

class MyText;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class SpreadWidget;
class ParameterStore;
struct LinkState;

// What an editor works on: the request slot and shared state, the store and
// the program folder (pictures).
struct SysEditorContext {
    LinkState& link;
    ParameterStore& store;
    QString programFolder;
};

class SysEditorFrame : public QDialog {
    Q_OBJECT
public:
    using Format = ValueEncoding::Format;
    using Bounds = ValueEncoding::Bounds;
    static constexpr int RequestUserWrite = 102;

    // An option-button group: which button a stored word lights, and which
    // word a click on button i writes.
    struct OptionRow {
        OptionButtons* group;
        int param;
        std::function<int(int stored)> indexOf = nullptr; // -1: none lit; KeepPainting: leave as is
        std::function<int(int index)> valueOf = nullptr;  // empty: the index
        std::function<void(int index)> afterClick = nullptr;
        bool paintAtOnce = true; // false: the buttons keep their colours until the next redraw
    };
    // A numeric box. Several rows may share one box; the first whose
    // `applies` holds is the one the box shows and writes.
    struct BoxRow {
        MyText* box;
        int param;
        Encoding encoding;
        Bounds bounds;
        Format shown;
        std::function<bool()> applies = nullptr; // empty: always
        std::function<bool()> enabled = nullptr; // empty: always
        std::function<Bounds()> boundsNow = nullptr; // bounds that follow other controls
    };
    // An editable grid cell.
    struct CellRow {
        SpreadWidget* grid;
        int col, row;
        int param;
        Encoding encoding;
        Bounds bounds;
        Format shown;
        std::function<bool()> editable = nullptr; // empty: always
    };
    // Button cells firstCol.. of one grid row: one of them lit; a click on
    // column c writes c - firstCol.
    struct ButtonCellRow {
        SpreadWidget* grid;
        int row, firstCol, count;
        int param;
        std::function<int(int stored)> indexOf = nullptr;
        std::function<bool()> clickable = nullptr; // empty: always
    };
    static constexpr int KeepPainting = -2;
    // Stored word to button index: 0..count-2 as they are, any other word the last button.
    static std::function<int(int)> othersLast(int count);
    // Two buttons, button 0 standing for the word 1 and button 1 for 0.
    static std::function<int(int)> onFirst();
    static std::function<int(int)> onFirstValue();

    SysEditorFrame(const SysEditorContext& context, const QString& formName, const QString& caption,
                   QWidget* parent = nullptr);
    ~SysEditorFrame() override;

    QString formName() const { return objectName(); }
    const SysEditorContext& context() const { return m_context; }

    // The redraw from the store: the rows, then the editor's own part.
    void redraw();

    // The word shown for user parameter n (its leading number; empty 0).
    int word(int n) const;
    // Request 102 for n with the word raw (the user's entry). A refused post
    // (too many wait) changes nothing: the window says so and shows the
    // controller's value.
    void PostParamWrite(int n, int raw);
    // PostParamWrite when the word differs from the one shown for n; true when it posted.
    bool writeIfChanged(int n, int raw);
    // Texts (sprdTD): a read of rows first..last (request 4; the refresh that
    // ends it requests one more, for the user parameters), and a write of
    // one row (request 103) of the text cut to 29 bytes at a whole character,
    // when it differs from the one shown. Returns the text as written (the
    // one shown when the post was refused).
    void postTextRead(int first, int last);
    QString writeTextIfChanged(int row, const QString& text);

    // Per grid: the user changed the text of its current cell and has not
    // left it yet (leaving the cell, leaving the grid or closing writes it).
    QHash<const SpreadWidget*, bool> CellChanged;
    QTimer tmrRefresh;
    QPushButton* btnClose = nullptr;

protected:
    void bind(const OptionRow& row);
    void bind(const BoxRow& row);
    void bind(const CellRow& row);
    void bind(const ButtonCellRow& row);
    // A grid whose changed cell is posted when the user leaves it after
    // changing it (CellChanged), leaves the grid or closes the window, and
    // its word differs from the one shown.
    void watchGrid(SpreadWidget* grid);

    // The editor's own set-up at loading, before the first redraw.
    virtual void setUp() {}
    // The departures of the redraw, after the rows.
    virtual void drawOwn() {}
    // Own handling of a grid cell being left, after the frame's; changed: the
    // user changed its text.
    virtual void cellLeft(SpreadWidget* grid, int col, int row, bool changed)
    {
        Q_UNUSED(grid) Q_UNUSED(col) Q_UNUSED(row) Q_UNUSED(changed)
    }

    // The text of a value in a format (DecimalPlaces for ByDP).
    QString shownText(int param, const Encoding& encoding, Format format);
    // The text of a word in a format (the store's text for Stored).
    QString wordText(int param, const Encoding& encoding, Format format, int raw);
    int decimalPlaces();
    // True while the user types in the box or the grid cell (its text is the
    // user's, not yet committed).
    static bool typingIn(const MyText* box);
    bool typingIn(const SpreadWidget* grid, int col, int row) const;
    // The number in a grid cell, made whole and brought within 0..high.
    static int wholeInCell(const SpreadWidget* grid, int col, int row, int high);
    void paintButtonCells(SpreadWidget* grid, int row, int firstCol, int count, int lit);
    static void setCellEditable(SpreadWidget* grid, int col, int row, bool editable);

    // Look: a dark blue panel under a title strip, white bold captions, the
    // light blue close button along the bottom.
    QFrame* panel(QWidget* parent = nullptr);
    static QLabel* titleStrip(const QString& text, QWidget* parent);
    static QLabel* caption(const QString& text, QWidget* parent);
    MyText* numberBox(QWidget* parent, const QString& accessibleName, int decimals = 2, int width = 70);
    // A dark blue panel under a title strip; its rows go into *rows.
    QWidget* titledPanel(const QString& title, QGridLayout** rows);
    // One row of a panel: the caption on the left, the controls on the right.
    void addRow(QGridLayout* rows, const QString& caption, std::initializer_list<QWidget*> controls);
    // A heading button at the top of a panel, without action.
    static void addHeading(QGridLayout* rows, const QString& text);
    // A row of a pair of boxes (index 0 low, 1 high) with "-" between them
    // and the unit after them; the unit label is returned.
    QLabel* addRangeRow(QGridLayout* rows, const QString& caption, std::array<MyText*, 2>& pair,
                        const QString& unit, int decimals = 2);
    // A row of one box and its unit.
    QLabel* addBoxRow(QGridLayout* rows, const QString& caption, MyText*& box, const QString& unit,
                      int decimals = 2);
    // Puts the body above the close button and fixes the window's size.
    void setBody(QWidget* body, bool fixedSize = true);

    void showEvent(QShowEvent* event) override;

public:
    void done(int result) override;

private:
    void boxChecked(MyText* box);
    void boxCommitted(MyText* box, const QString& text);
    void optionClicked(const OptionRow& row, int index);
    void cellTextChanged(SpreadWidget* grid, int col, int row);
    void cellLeaving(SpreadWidget* grid, int col, int row);
    void writePendingCells();
    void buttonCellClicked(SpreadWidget* grid, int col, int row);
    const BoxRow* activeRow(const MyText* box) const;
    static Bounds boundsOf(const BoxRow& row);
    const CellRow* cellRow(const SpreadWidget* grid, int col, int row) const;
    void unload();

    SysEditorContext m_context;
    std::vector<OptionRow> m_options;
    std::vector<BoxRow> m_boxes;
    std::vector<CellRow> m_cells;
    std::vector<ButtonCellRow> m_buttonCells;
    std::vector<SpreadWidget*> m_grids;
    const MyText* m_emptied = nullptr; // the box whose emptied entry was just set back
    QSet<const MyText*> m_typed; // boxes the user changed since their last commit
    bool m_loaded = false;
    bool m_refreshAfterTexts = false; // a text read was posted: its refresh asks for another
};
