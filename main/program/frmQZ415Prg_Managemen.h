#pragma once
// "패턴/SEG 관리": copies a whole pattern of the current device to another
// pattern number, copies a range of segments into a pattern from a chosen
// segment on, and resets a pattern to its defaults. Each operation changes
// the pattern store first and then posts one request (211, 203, 205); the
// list of patterns, the segment counts and the graph of the source pattern
// are shown beside.

#include "Spread.h"

#include <QDialog>
#include <QTimer>
#include <array>

class MyCheck;
class MyLabel;
class MyText;
class PatternChart;
class ProgramContext;
class QLabel;
class QPushButton;
class SpreadWidget;

class frmQZ415Prg_Managemen : public QDialog {
    Q_OBJECT
public:
    frmQZ415Prg_Managemen(ProgramContext& context, QWidget* parent = nullptr);
    ~frmQZ415Prg_Managemen() override;

    bool load();
    int exec() override;
    void done(int result) override;

    // The segment count of pattern p in the store (empty: 0).
    int GetSegCount(int pattern) const;
    void ShowSegCounts();
    void CopyPattern(int source, int target);
    void CopySegments(int first, int last, int targetStart);

    SpreadWidget* sprdPattern = nullptr;
    MyText* txtSource_Pattern = nullptr;
    MyLabel* lblSource_SegCnt = nullptr;
    QPushButton* btnInit_Pattern = nullptr;
    MyText* txtSource_Seg1 = nullptr;
    MyText* txtSource_Seg2 = nullptr;
    std::array<QPushButton*, 2> btnCopy{};
    MyText* txtTarget_Pattern = nullptr;
    MyLabel* lblTarget_SegCnt = nullptr;
    MyText* txtTarget_Seg1 = nullptr;
    MyCheck* btn3D = nullptr;
    PatternChart* ChartFX1 = nullptr;
    QLabel* lblMC_No = nullptr;
    QPushButton* btnClose = nullptr;
    Spread sprdCopyBuf;
    Spread sprdRunSeg_List;
    QTimer tmrRefresh;

private:
    void buildControls();
    void rangeFromCount(int count);
    void clampPatternBox(MyText* box);
    void clampRangeBox(MyText* changed);
    void endEntries(QWidget* command);
    void btnCopy0_Click();
    void btnCopy1_Click();
    void btnInit_Pattern_Click();
    void tmrRefresh_Timer();

    ProgramContext& m_ctx;
    Spread m_list;
    bool m_loaded = false;
    bool m_unloaded = false;
};
