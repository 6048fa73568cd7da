#pragma once
// The segment editor "프로그램 설정 [세그먼트 설정]": one pattern of the current
// device chosen from the list, its segments in a grid and as a graph, and the
// eight time signals of one segment. Every change goes into the pattern store
// first and is posted at once (202 segment items, 203 a new segment count
// with its segments); the engine writes, reads back and fires tmrRefresh, and
// the window redraws from the store.

#include "LinkState.h"
#include "Spread.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <map>

class PatternChart;
class ProgramContext;
class QCheckBox;
class QLabel;
class QPushButton;
class SpreadWidget;
class frmQZ415Prg_PTN;

class frmQZ415Prg_SEG : public QDialog {
    Q_OBJECT
public:
    frmQZ415Prg_SEG(ProgramContext& context, QWidget* parent = nullptr);
    ~frmQZ415Prg_SEG() override;

    // Opened from the pattern editor: the store is taken as it stands, and
    // closing hands the refresh back to that editor.
    void setPatternEditor(frmQZ415Prg_PTN* editor) { m_ptn = editor; }

    bool load();
    int exec() override;
    void done(int result) override;

    void FillPatternList();
    void FillSegmentGrid();
    void DrawSegmentGrid();

    SpreadWidget* sprdPattern = nullptr;
    QLabel* lblMC_No = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblPattern = nullptr;
    QLabel* lblSegCount = nullptr;
    SpreadWidget* sprdSegment = nullptr;
    QLabel* lblSegment = nullptr;
    SpreadWidget* sprdTimeSignal = nullptr;
    PatternChart* ChartFX1 = nullptr;
    QCheckBox* btn3D = nullptr;
    QTimer tmrRefresh;
    QTimer tmrUnload;

private:
    void buildControls();
    void setUpGrids();
    int chosenPattern() const;
    int chosenSegment() const;
    int storedCount() const;

    void tmrRefresh_Timer();
    void choosePattern(int row);
    void segmentClick(int col, int s);
    void chooseSegment(int s);
    void deleteSegment(int p, int s, int n);
    void segmentText(int col, int s);
    void segmentLeave(int col, int s);
    // Cell col of segment s as the store holds it.
    void showSegmentCell(int p, int s, int col);
    void appendSegments(int p, int n, int s);
    void segmentButton(int col, int s);
    void timeSignalButton(int col, int t);
    void timeSignalText(int col, int t);
    void timeSignalLeave(int col, int t);
    void postSwitches(int p, int s, int w);

    QString sd(int p, int s, int item) const;
    void setSd(int p, int s, int item, int word);
    // The request with the typed words of cells firstCol..lastCol of pattern p as its entries
    // (they leave the window's keeping).
    LinkRequest withTyped(LinkRequest r, int p, int firstCol, int lastCol);
    // 202: items first..last of segment s with the typed ones as entries.
    void postItems(int p, int s, int first, int last);

    ProgramContext& m_ctx;
    QPointer<frmQZ415Prg_PTN> m_ptn;
    Spread m_list;
    Spread m_segment{18, 100};
    Spread m_ts{6, 8};
    // The cell changed since the cursor last left one (segment grid, time-signal grid).
    int m_editedSegCol = 0, m_editedSegRow = 0;
    int m_editedTsCol = 0, m_editedTsRow = 0;
    // A new segment row the user is typing into (beyond the count, not yet
    // appended): its row and the words of the items committed in it.
    struct NewRow {
        int row = 0;
        std::map<int, int> words; // item -> word
    } m_newRow;
    // Words the user typed or clicked and not yet posted: (pattern, segment column) -> word.
    std::map<std::pair<int, int>, int> m_typed;
    bool m_loaded = false;
    bool m_unloaded = false;
};
