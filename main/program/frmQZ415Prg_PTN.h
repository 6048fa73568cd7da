#pragma once
// The pattern editor "프로그램 설정 [패턴 설정]": the 300 patterns of the current
// device in one grid (name, wait action, repeat and link, start condition)
// and, for the pattern chosen there, its four pattern alarms and twenty
// segment-repeat rows, with the pattern graph below. It keeps no copy of the
// data: every change goes into the pattern store as the user types and is
// posted (201 an item, 103 a name) when the cursor leaves the changed cell;
// the engine writes, reads back and fires tmrRefresh, and the window shows
// the value read back.

#include "ProgramModel.h"
#include "Spread.h"

#include <QDialog>
#include <QTimer>

class PatternChart;
class ProgramContext;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class SpreadWidget;

class frmQZ415Prg_PTN : public QDialog {
    Q_OBJECT
public:
    static const QString Name; // "frmQZ415Prg_PTN"

    frmQZ415Prg_PTN(ProgramContext& context, QWidget* parent = nullptr);
    ~frmQZ415Prg_PTN() override;

    // Load sequence (the fetch box may run inside it). False when the fetch
    // was stopped: the window then closes at once (tmrUnload).
    bool load();
    // Load, then show modally.
    int exec() override;
    // Unload sequence, then close.
    void done(int result) override;

    void SelectPattern(int r);
    // The chosen pattern (lblPattern as a number; 0 none).
    int chosenPattern() const;

    // What the segment editor calls when it closes: the refresh timer is this
    // window's again and the graph is redrawn.
    void segmentEditorClosed();

    QLabel* lblMC_No = nullptr;
    SpreadWidget* sprdPattern = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLabel* lblPattern = nullptr;
    SpreadWidget* sprdAlarm = nullptr;
    SpreadWidget* sprdRepeat = nullptr;
    QPushButton* btnGo_Segment = nullptr;
    QPushButton* btnClose = nullptr;
    PatternChart* ChartFX1 = nullptr;
    QCheckBox* btn3D = nullptr;
    Spread sprdRunSeg_List;
    QTimer tmrRegraph;
    QTimer tmrRefresh;
    QTimer tmrUnload;

private:
    enum class Shown { Decoded, AsStored, Hours, Minutes };
    struct PatternColumn {
        int col;
        int item;
        const ProgramModel::Encoding* enc;
        Shown shown;
    };
    static const PatternColumn kPatternColumns[8];
    static const PatternColumn* patternColumn(int col);
    // The cell of column c in row r: as the store shows it, or a given word's text.
    void showColumn(const PatternColumn& c, int r);
    void showColumn(const PatternColumn& c, int r, const QString& cell);

    void buildControls();
    void setUpGrids();
    void FillPatternGrid();
    void fillPatternRow(int r);
    void paintStartMode(int r);
    void PostPatternItem(int p, int k, int word);

    bool noteEdit(SpreadWidget* grid, int col, int row, int item, int pattern, int word);
    void postEdit(int p, int item);
    void patternText(int col, int row);
    void patternLeave(int col, int row);
    void patternButton(int col, int row);
    void alarmText(int col, int row);
    void alarmLeave(int col, int row);
    void alarmButton(int col, int row);
    void alarmClick(int col, int row);
    void repeatText(int col, int row);
    void repeatLeave(int col, int row);
    // A changed cell is posted when the cursor leaves it or its grid.
    void leftGrid(SpreadWidget* grid);

    void tmrRegraph_Timer();
    void tmrRefresh_Timer();
    void btnGo_Segment_Click();

    ProgramContext& m_ctx;
    Spread m_pattern{13, 300};
    Spread m_alarm{5, 4};
    Spread m_repeat{3, 20};
    // The cell changed since the cursor last left one: its grid, column, row.
    SpreadWidget* m_editedGrid = nullptr;
    int m_editedCol = 0;
    int m_editedRow = 0;
    int m_editedWord = 0; // the word the edited cell holds
    bool m_loaded = false;
    bool m_unloaded = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
