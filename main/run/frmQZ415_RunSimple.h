#pragma once
// The single run screen "단독운전": watches and commands one controller, the
// current device. It never touches the port: it redraws itself from the
// parameter store once a second while the device is linked, and every
// command or committed entry places one request in the engine's request slot.
//
// The window shows one device only, CurrentDevice; when that number is not
// in the device list the window shows the not-linked state and posts
// nothing. A box the user has entered (EditingFlag), or typed into again after
// a commit, is never rewritten by the redraw until its entry is committed;
// a committed entry stays in its box until the controller's value is read
// back (EntryHold). Enter sends only an entry typed since the last commit.

#include "RunContext.h"
#include "RunEntry.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <vector>

class EntryHold;
struct LinkRequest;
class GradientLabel;
class IconButton;
class LiveGraph;
class MyCheck;
class MyText;
class QLabel;
class QPushButton;
class QTabBar;
class SpreadWidget;

class frmQZ415_RunSimple : public QDialog {
    Q_OBJECT
public:
    explicit frmQZ415_RunSimple(const RunContext& context, QWidget* parent = nullptr);
    ~frmQZ415_RunSimple() override;

    // Set by whoever installs the window: the data-save settings dialog
    // (called with this window, which the dialog's OK refreshes through
    // tmrRefresh_CFG) and the date-time window. Unset: the buttons do nothing.
    std::function<void(frmQZ415_RunSimple&)> openDataSaveSettings;
    std::function<void(frmQZ415_RunSimple&)> openDateTime;
    // The clock of the date button and of the graph's time labels.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    // Fields.
    int DevIndex = -1; // index of CurrentDevice in the device list; -1: not in it
    bool IsRunning = false;
    std::array<bool, 6> EditingFlag{}; // txtTSV, txtHSV, txtS_PTN, txtS_SEG, txtPID_T, txtPID_H
    int LastNamePtn = 0;
    bool GraphTickDue = false;
    int Sec_Count = 0;

    // Redraws every element from the store.
    void RefreshDisplay();
    // Fills the data-save strip from the logging settings.
    void ShowSaveConfig();
    // Timer ticks.
    void tmrDisp_Timer();
    void tmrPreDate_Timer();

    // The views: 0 Control, 1 Status, 2 Graph.
    void btnSelectView_Click(int index);
    int shownView() const { return m_view; }
    // The shown tab of the Control view (0 program run, 1 fixed run).
    int shownTab() const { return m_tab; }
    LiveGraph& graph() { return *m_graph; }

    // Timers.
    QTimer* tmrDisp = nullptr;
    QTimer* tmrDispGraph = nullptr;
    QTimer* tmrPreDate = nullptr;
    QTimer* tmrRefresh_CFG = nullptr;
    QTimer* tmrRefresh = nullptr;

    // Data-save strip.
    QPushButton* btnMdyCFG = nullptr;
    SpreadWidget* sprdSaveCFG = nullptr;
    // Run mode, views, close.
    std::array<QPushButton*, 2> btnRunMode{};
    std::array<QPushButton*, 3> btnSelectView{};
    QPushButton* btnClose = nullptr;
    // Link picture, graph viewer, reservation banner.
    QLabel* Image1 = nullptr;
    IconButton* btnGrpView = nullptr;
    QWidget* picPreDate = nullptr;
    QLabel* lblPreMsg = nullptr;
    QLabel* lblPreDay = nullptr;
    QLabel* lblPreTime = nullptr;
    // Control view.
    QTabBar* SSTab1 = nullptr;
    std::array<QWidget*, 2> tabPage{};
    QLabel* lblTPV = nullptr;
    QLabel* lblUPDN_T = nullptr;
    GradientLabel* lblTSV_T = nullptr;
    MyText* txtTSV = nullptr;
    QLabel* lblHPV = nullptr;
    QLabel* lblUPDN_H = nullptr;
    GradientLabel* lblHSV_T = nullptr;
    MyText* txtHSV = nullptr;
    MyText* txtS_PTN = nullptr;
    MyText* txtS_SEG = nullptr;
    QLabel* lblPTN_Name = nullptr;
    QLabel* lblRunPTN_LBL = nullptr;
    QLabel* lblRunPTN = nullptr;
    QLabel* lblRunSEG_LBL = nullptr;
    QLabel* lblRunSEG = nullptr;
    QPushButton* btnStep = nullptr;
    QPushButton* btnHold = nullptr;
    MyText* txtPID_T = nullptr;
    MyText* txtPID_H = nullptr;
    QPushButton* btnTAT = nullptr;
    QPushButton* btnHAT = nullptr;
    // Status view.
    QWidget* picStatus = nullptr;
    QLabel* lblPID_T = nullptr;
    QLabel* lblPV_T = nullptr;
    QLabel* lblSV_T = nullptr;
    QLabel* lblMV_T = nullptr;
    QLabel* lblPID_H = nullptr;
    QLabel* lblPV_H = nullptr;
    QLabel* lblSV_H = nullptr;
    QLabel* lblMV_H = nullptr;
    SpreadWidget* sprdIS = nullptr;
    SpreadWidget* sprdTS = nullptr;
    SpreadWidget* sprdDI = nullptr;
    SpreadWidget* sprdAS = nullptr;
    SpreadWidget* sprdUPDN = nullptr;
    SpreadWidget* sprdSOAK = nullptr;
    SpreadWidget* sprdWAIT = nullptr;
    QLabel* lblSeg_Time = nullptr;
    QLabel* lblPTN_SEG = nullptr;
    QLabel* lblPTN_RPT = nullptr;
    QLabel* lblSEG_RPT = nullptr;
    QLabel* lblRunTime_STS = nullptr;
    // Graph view.
    QWidget* picGraph = nullptr;
    MyCheck* chbScroll = nullptr;
    MyCheck* chb3D = nullptr;
    MyText* txtGrpInterval = nullptr;
    GradientLabel* lblG_SV_T = nullptr;
    GradientLabel* lblG_PV_T = nullptr;
    GradientLabel* lblG_SV_H = nullptr;
    GradientLabel* lblG_PV_H = nullptr;
    // Bottom row.
    QPushButton* btnDate = nullptr;
    QLabel* lblRunTime = nullptr;
    QPushButton* btnRun = nullptr;
    QPushButton* btnStop = nullptr;

protected:
    void reject() override;

private:
    enum Box { TSV, HSV, S_PTN, S_SEG, PID_T, PID_H, BoxCount };
    struct BoxBinding;

    void buildStrip();
    void buildTopRows();
    void buildControlView();
    void buildStatusView();
    void buildGraphView();
    void buildBottomRow();
    void connectCommands();
    void bindBox(Box box);
    // The redraw leaves the box alone: entered (EditingFlag), holding an
    // uncommitted entry, or a committed one not read back yet.
    bool entering(Box box) const;
    void showTab(int index);
    void restack();

    bool deviceKnown() const { return DevIndex >= 0; }
    bool deviceLinked() const;
    qint64 rcv(int row) const;
    qint64 rrp(int row) const;
    // The text a box shows for the stored value.
    QString storedText(Box box) const;
    void showStored(Box box);
    static const RunEntry::Rule& ruleOf(Box box);
    void drawBits(SpreadWidget* grid, qint64 raw, int cells, bool alsoHighNibble);
    void drawSegmentState(qint64 raw);
    void applyVisibility(qint64 mode);
    void requestPatternName();
    void showLinkPicture(bool linked);

    // Posts a request of the window for the current controller.
    void post(const LinkRequest& request);
    void toggle(QPushButton* button, int item);
    bool mayClose();

    RunContext m_ctx;
    std::array<MyText*, BoxCount> m_boxes{};
    // Enter in a box sends only a typed entry; a sent entry stays until read back.
    EntryHold* m_hold = nullptr;
    LiveGraph* m_graph = nullptr;
    int m_view = 0;
    int m_tab = 0;
    std::vector<QWidget*> m_bottomRow;
};
