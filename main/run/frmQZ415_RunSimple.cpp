/*
 * The single-run window: a fixed-size dialog with a data-save strip, run-mode and view buttons, a
 * two-tab Control view, and Status and Graph panels laid over the same area, plus a bottom row
 * with date, run time and run/stop. A one-second tmrDisp tick redraws every widget from the
 * parameter store, reading only column DevIndex + 1, and samples the live graph while running
 * whenever tmrDispGraph has raised GraphTickDue. Buttons post run writes through the link engine
 * only for a known device. The six entry boxes post through EntryHold, and a redraw leaves a box
 * alone while it is being entered or its value is not yet read back. restack keeps the fixed
 * stacking order after every view or tab change.
 */
#include "frmQZ415_RunSimple.h"
#include "PushButtons.h"

#include "RunDialogParts.h"

#include "BackColor.h"
#include "ChartView.h"
#include "DataLogger.h"
#include "DeviceList.h"
#include "GradientLabel.h"
#include "IconButton.h"
#include "LeadingNumber.h"
#include "LinkEngine.h"
#include "LiveGraph.h"
#include "MessageBoxes.h"
#include "MyCheck.h"
#include "EntryHold.h"
#include "EntryValidator.h"
#include "MyText.h"
#include "ParameterStore.h"
#include "RunEntry.h"
#include "ShellLauncher.h"
#include "SpreadWidget.h"
#include "mdlQZ415_Common.h"

#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include <algorithm>
#include <climits>

using namespace RunEntry;

namespace {

// The window palette: kNavy is the window background, kGreen and kYellow mark the temperature and
// humidity panels, and kMagenta and kPink mark the selected and unselected view buttons.
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kBlue(0, 0, 255);
const QColor kCyan(0, 255, 255);
const QColor kMagenta(255, 0, 255);
const QColor kPink(255, 192, 255);
const QColor kCloseBack(192, 192, 255);
const QColor kRunTimeBack(224, 224, 224);

// Window geometry in pixels.
constexpr int kWinW = 680;
constexpr int kWinH = 560;
// The Control pages, picStatus and picGraph all fill this rectangle. Status and Graph cover the
// tab pages because they are shown and raised above them; the pages themselves stay visible
// underneath.
constexpr int kAreaX = 8, kAreaY = 184, kAreaW = 664, kAreaH = 364; // the view area
// Tab pages start this far below kAreaY, so a page is kAreaH - kTabBarH = 338 pixels high.
constexpr int kTabBarH = 26;
// The bottom row's y in window coordinates. Tab buttons are placed here through onPage, and the
// graph's height is derived from it: 504 - 184 - 44 = 276.
constexpr int kBottomY = 504; // the bottom row
// The tab-page panels and the window-level set-value captions and boxes share this x, so each box
// sits exactly over its panel.
constexpr int kRightX = 384;  // the set-value panels

// A default font with only its point size and weight changed.
QFont sized(int points, bool bold = false)
{
    QFont f;
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// Creates a child label; both colours go through BackColor::set, and the default back colour is an
// invalid QColor.
QLabel* label(QWidget* parent, const QString& text, const QRect& geometry, const QColor& fore = Qt::white,
              const QColor& back = QColor(), Qt::Alignment align = Qt::AlignCenter)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(geometry);
    l->setAlignment(align);
    BackColor::set(l, back, fore);
    return l;
}

// A value label with a sunken frame.
QLabel* valueLabel(QWidget* parent, const QString& name, const QRect& geometry, const QColor& fore,
                   const QColor& back, int points = 11)
{
    // Fonts above 11 points are bold, so the 30-point present values and the 24-point arrows are
    // bold and the default 11-point values are not.
    QLabel* l = label(parent, QString(), geometry, fore, back);
    l->setObjectName(name);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setFont(sized(points, points > 11));
    return l;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setGeometry(geometry);
    // The accessible name drops the mnemonic marker: "닫기[&C]" becomes "닫기[C]".
    b->setAccessibleName(QString(caption).remove(u'&'));
    return b;
}

QWidget* panel(QWidget* parent, const QString& name, const QRect& geometry, const QColor& back)
{
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    // Without WA_StyledBackground a plain QWidget would not paint the background colour set on it.
    w->setAttribute(Qt::WA_StyledBackground, true);
    BackColor::set(w, back);
    return w;
}

// A one-row grid of cells (the bit grids of the Status view).
SpreadWidget* cellRow(QWidget* parent, const QString& name, int cells, const QRect& geometry, bool numbered)
{
    // Column 0 and the header are hidden, so only cells 1 to cells show. The caption is the name
    // after its first four characters, so "sprdIS" gives "IS".
    auto* g = new SpreadWidget(nullptr, parent);
    g->setObjectName(name);
    g->setCaption(name.mid(4));
    g->spread().setMaxCols(cells);
    g->spread().setMaxRows(1);
    g->setColumnHidden(0, true);
    g->headerView()->hide();
    g->setGeometry(geometry);
    g->setRowHeight(geometry.height() - 2);
    g->dataView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->dataView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->dataView()->horizontalHeader()->setMinimumSectionSize(4);
    // Cell width from the grid width less 2: 158 / 8 = 19 pixels for the 160-pixel grids, 78 / 4 =
    // 19 for A/S, and 58 / 2 = 29 for the two-cell grids.
    const int w = (geometry.width() - 2) / cells;
    for (int k = 1; k <= cells; ++k) {
        g->setColumnWidth(k, w);
        // Numbered cells keep their 1 to cells text; drawBits later changes only their background
        // colour.
        if (numbered)
            g->spread().setText(k, 1, QString::number(k));
    }
    // With no current index, no cell draws as the selected one.
    g->dataView()->setCurrentIndex(QModelIndex()); // the corner cell is the active one
    g->dataView()->setFocusPolicy(Qt::NoFocus);
    return g;
}

// The design's face: a green or red disc, drawn when the picture file is
// missing or unreadable.
QPixmap drawnFace(bool good)
{
    // A 32 by 32 transparent pixmap with a 30-pixel disc, matching the size showLinkPicture scales
    // file pictures to.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(good ? QColor(0, 200, 0) : QColor(230, 0, 0));
    painter.setPen(Qt::black);
    painter.drawEllipse(1, 1, 30, 30);
    return p;
}

} // namespace

// Building runs before connecting: m_hold needs the engine, and connectCommands binds the boxes
// that buildControlView fills and the EntryHold it uses. The load steps that follow need every
// widget to exist already.
frmQZ415_RunSimple::frmQZ415_RunSimple(const RunContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("frmQZ415_RunSimple"));
    setWindowTitle(QStringLiteral("단독운전"));
    setFixedSize(kWinW, kWinH);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("frmQZ415_RunSimple { background-color: %1; }").arg(kNavy.name()));

    // Creates a named timer owned by the dialog; none is started here.
    auto timer = [this](const char* name, int ms) {
        auto* t = new QTimer(this);
        t->setObjectName(QString::fromLatin1(name));
        t->setInterval(ms);
        return t;
    };
    // tmrDisp drives the one-second redraw, and tmrDispGraph only marks that a graph sample is
    // due.
    tmrDisp = timer("tmrDisp", 1000);
    tmrDispGraph = timer("tmrDispGraph", 1000);
    // tmrPreDate blinks the reservation banner every half second while a reservation waits.
    tmrPreDate = timer("tmrPreDate", 500);
    // tmrRefresh_CFG and tmrRefresh act as 50 ms one-shots: each stops itself at its first
    // timeout.
    tmrRefresh_CFG = timer("tmrRefresh_CFG", 50);
    tmrRefresh = timer("tmrRefresh", 50);

    buildStrip();
    buildTopRows();
    buildControlView();
    buildStatusView();
    buildGraphView();
    buildBottomRow();
    m_hold = new EntryHold(m_ctx.engine, this);
    connectCommands();

    connect(tmrDisp, &QTimer::timeout, this, &frmQZ415_RunSimple::tmrDisp_Timer);
    // The graph tick only raises a flag; the next tmrDisp tick takes the sample. A period shorter
    // than the display tick still gives at most one sample per tick.
    connect(tmrDispGraph, &QTimer::timeout, this, [this] { GraphTickDue = true; });
    connect(tmrPreDate, &QTimer::timeout, this, &frmQZ415_RunSimple::tmrPreDate_Timer);
    // Each start of tmrRefresh_CFG gives exactly one ShowSaveConfig, 50 ms later.
    connect(tmrRefresh_CFG, &QTimer::timeout, this, [this] {
        tmrRefresh_CFG->stop();
        ShowSaveConfig();
    });
    // This timer's own timeout only stops it; it is handed to the engine below.
    connect(tmrRefresh, &QTimer::timeout, tmrRefresh, &QTimer::stop);

    // Load.
    m_ctx.engine.registerRefreshTimer(tmrRefresh);
    // Every store read in this window uses column DevIndex + 1, taken once here from the engine's
    // current device.
    DevIndex = m_ctx.devices.indexOfNumber(m_ctx.engine.CurrentDevice);
    ShowSaveConfig();
    // Starts on the Control view; the same call colours the three view buttons.
    btnSelectView_Click(0);
    Sec_Count = 0;
    m_graph->InitGraph();
    m_graph->SetGraphLegends();
    // The first redraw happens only for a known device, but the link picture is drawn in every
    // case, as broken when unlinked.
    if (deviceKnown())
        RefreshDisplay();
    showLinkPicture(deviceLinked());
    // The sampling period follows the period box from the start.
    tmrDispGraph->setInterval(int(commitWord(txtGrpInterval->text(), GraphPeriod()).value_or(1000)));
    // The period box starts as "5". If its text is refused, the graph period falls back to 1000
    // ms. tmrDisp starts only after this first redraw.
    tmrDisp->start();
    tmrDispGraph->start();
}

frmQZ415_RunSimple::~frmQZ415_RunSimple() = default;

// --- Layout ---

void frmQZ415_RunSimple::buildStrip()
{
    // The data-save strip: the change button and a one-row grid that ShowSaveConfig fills from the
    // data logger.
    auto* frame = new QGroupBox(QStringLiteral("데이터 저장 설정"), this);
    frame->setGeometry(8, 4, kWinW - 16, 64);
    frame->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
    btnMdyCFG = button(frame, QStringLiteral("btnMdyCFG"), QStringLiteral("변경"), QRect(8, 20, 56, 38));
    sprdSaveCFG = new SpreadWidget(nullptr, frame);
    sprdSaveCFG->setObjectName(QStringLiteral("sprdSaveCFG"));
    sprdSaveCFG->setCaption(QStringLiteral("데이터 저장 설정"));
    sprdSaveCFG->spread().setMaxCols(5);
    sprdSaveCFG->spread().setMaxRows(1);
    sprdSaveCFG->setColumnHidden(0, true);
    sprdSaveCFG->setGeometry(70, 16, kWinW - 16 - 78, 44);
    // The design's widths (4, 4, 4, 49.37 and 14.25 characters), widened
    // where a Korean header would not fit.
    const int widths[] = {64, 36, 36, 0, 110};
    // Column 4 takes whatever the fixed widths leave. For the 586-pixel grid: 586 - 4 - (64 + 36 +
    // 36 + 0 + 110) = 336 pixels.
    int rest = sprdSaveCFG->width() - 4;
    for (int w : widths)
        rest -= w;
    // Column 4's zero in widths is only a placeholder; this line gives that column rest instead.
    for (int c = 1; c <= 5; ++c)
        sprdSaveCFG->setColumnWidth(c, c == 4 ? rest : widths[c - 1]);
    sprdSaveCFG->setRowHeight(20);
    sprdSaveCFG->dataView()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sprdSaveCFG->dataView()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sprdSaveCFG->dataView()->setFocusPolicy(Qt::NoFocus);
}

void frmQZ415_RunSimple::buildTopRows()
{
    auto groupBox = [this](const QString& caption, const QRect& r) {
        auto* g = new QGroupBox(caption, this);
        g->setGeometry(r);
        g->setStyleSheet(QStringLiteral("QGroupBox { color: white; }"));
        return g;
    };
    QGroupBox* mode = groupBox(QStringLiteral("운전종류 선택"), QRect(8, 72, 236, 60));
    // Mode button i posts userWrite(1, i), and RefreshDisplay lights it when rcv(13) equals i, so
    // index 0 is program and 1 is fixed run.
    btnRunMode[0] = button(mode, QStringLiteral("btnRunMode_0"), QStringLiteral("프로그램운전"), QRect(8, 20, 106, 34));
    btnRunMode[1] = button(mode, QStringLiteral("btnRunMode_1"), QStringLiteral("정치운전"), QRect(122, 20, 106, 34));
    QGroupBox* views = groupBox(QStringLiteral("화면종류 선택"), QRect(252, 72, 300, 60));
    const char* const viewCaptions[] = {"Control", "Status", "Graph"};
    // Three view buttons, 96 pixels apart at x 8, 104 and 200; their index is the view number used
    // by btnSelectView_Click.
    for (int i = 0; i < 3; ++i)
        btnSelectView[size_t(i)] = button(views, QStringLiteral("btnSelectView_%1").arg(i),
                                          QString::fromLatin1(viewCaptions[i]), QRect(8 + i * 96, 20, 92, 34));
    // Clicking it calls close(), which reaches reject and its confirmation.
    btnClose = button(this, QStringLiteral("btnClose"), QStringLiteral("닫기[&C]"), QRect(560, 80, 112, 50));
    BackColor::set(btnClose, kCloseBack, Qt::black);

    // Link-state picture; showLinkPicture replaces its pixmap and tool tip on every tick.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 140, 36, 36);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setToolTip(QStringLiteral("통신상태"));
    {
        // A small chart drawn on the button: axes and a rising line.
        QPixmap p(28, 24);
        p.fill(Qt::white);
        QPainter painter(&p);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(3, 2, 3, 21);
        painter.drawLine(3, 21, 26, 21);
        painter.setPen(QPen(Qt::red, 2));
        painter.drawPolyline(QPolygon({QPoint(4, 18), QPoint(10, 12), QPoint(16, 14), QPoint(25, 4)}));
        painter.end();
        // The icon is drawn in code, so the button needs no picture file.
        btnGrpView = new IconButton(QIcon(p), QStringLiteral("그래프 Viewer 실행"), this);
        btnGrpView->setObjectName(QStringLiteral("btnGrpView"));
        btnGrpView->setGeometry(56, 140, 40, 36);
        btnGrpView->setIconSize(p.size());
    }

    // Reservation banner: hidden until the engine reports a waiting reservation. tmrPreDate then
    // swaps its red and button-face colours.
    picPreDate = panel(this, QStringLiteral("picPreDate"), QRect(104, 140, 568, 36), BackColor::Red);
    lblPreMsg = label(picPreDate, QStringLiteral("예약대기중"), QRect(8, 4, 180, 28), Qt::white);
    lblPreMsg->setObjectName(QStringLiteral("lblPreMsg"));
    lblPreMsg->setFont(sized(14, true));
    lblPreDay = label(picPreDate, QString(), QRect(220, 4, 150, 28), kBlue, Qt::white);
    lblPreDay->setObjectName(QStringLiteral("lblPreDay"));
    lblPreTime = label(picPreDate, QString(), QRect(380, 4, 100, 28), kBlue, Qt::white);
    lblPreTime->setObjectName(QStringLiteral("lblPreTime"));
    picPreDate->hide();
}

// Builds the tab bar, two pages with their own widgets, and the window-level value labels and
// set-value boxes that lie over both pages.
void frmQZ415_RunSimple::buildControlView()
{
    SSTab1 = new QTabBar(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->addTab(QStringLiteral("프로그램 운전"));
    SSTab1->addTab(QStringLiteral("정치운전"));
    SSTab1->setGeometry(kAreaX, kAreaY, kAreaW, kTabBarH);
    SSTab1->setExpanding(true);
    SSTab1->setDrawBase(false);
    // User tab clicks come here. RefreshDisplay blocks this signal and enables only the tab of the
    // current run mode. A negative index is ignored.
    connect(SSTab1, &QTabBar::currentChanged, this, [this](int i) {
        if (i >= 0)
            showTab(i);
    });
    // Both pages share one rectangle below the tab bar; showTab shows only one of them.
    const QRect pageRect(kAreaX, kAreaY + kTabBarH, kAreaW, kAreaH - kTabBarH);
    for (int i = 0; i < 2; ++i) {
        auto* page = new QFrame(this);
        page->setObjectName(QStringLiteral("tabPage_%1").arg(i));
        page->setGeometry(pageRect);
        page->setFrameShape(QFrame::StyledPanel);
        page->setAutoFillBackground(true);
        tabPage[size_t(i)] = page;
    }
    // Page coordinates of a place given in window coordinates.
    auto onPage = [&](int x, int y, int w, int h) { return QRect(x - pageRect.x(), y - pageRect.y(), w, h); };

    // Temperature row at y 220 and humidity row at y 300, each 72 high. The big present values and
    // the set-value boxes use the same rows.
    const int tRowY = 220, hRowY = 300, rowH = 72;
    // Tab 0: the start pattern and start segment behind the set-value boxes,
    // the running pattern, STEP and HOLD.
    QWidget* p0 = tabPage[0];
    // A panel at kRightX on page 0 with two caption lines, an entry box and a unit. In program
    // mode, applyVisibility hides the set values over it unless running.
    auto startPanel = [&](const char* name, int y, const QColor& back, const char* line1, const char* line2,
                          const char* unit) {
        QWidget* box = panel(p0, QString::fromLatin1(name), onPage(kRightX, y, 280, rowH), back);
        label(box, QString::fromUtf8(line1), QRect(6, 8, 110, 26), Qt::black);
        label(box, QString::fromUtf8(line2), QRect(6, 38, 110, 26), Qt::black);
        auto* t = new MyText(box);
        t->setGeometry(122, 16, 104, 40);
        label(box, QString::fromUtf8(unit), QRect(230, 16, 46, 40), Qt::black);
        return t;
    };
    txtS_PTN = startPanel("fraS_PTN", tRowY, kGreen, "프로그램", "시작패턴", "℃");
    txtS_SEG = startPanel("fraS_SEG", hRowY, kYellow, "패턴내", "시작SEG", "%RH");

    // The y of the name row on both pages: the pattern name on page 0 and the PID boxes on page 1.
    const int nameY = 384;
    label(p0, QStringLiteral("PTN"), onPage(20, nameY, 50, 30), Qt::black);
    lblPTN_Name = valueLabel(p0, QStringLiteral("lblPTN_Name"), onPage(72, nameY, 300, 30), Qt::black, Qt::white);
    lblPTN_Name->setAccessibleName(QStringLiteral("PTN"));
    // Run pattern and segment labels, shown only while a program run is running (applyVisibility,
    // mode 0).
    lblRunPTN_LBL = label(p0, QStringLiteral("P:"), onPage(kRightX, nameY, 30, 30), Qt::black);
    lblRunPTN_LBL->setObjectName(QStringLiteral("lblRunPTN_LBL"));
    lblRunPTN = valueLabel(p0, QStringLiteral("lblRunPTN"), onPage(kRightX + 32, nameY, 100, 30), Qt::black, Qt::white);
    lblRunSEG_LBL = label(p0, QStringLiteral("S:"), onPage(kRightX + 140, nameY, 30, 30), Qt::black);
    lblRunSEG_LBL->setObjectName(QStringLiteral("lblRunSEG_LBL"));
    lblRunSEG = valueLabel(p0, QStringLiteral("lblRunSEG"), onPage(kRightX + 172, nameY, 100, 30), Qt::black, Qt::white);
    // STEP and HOLD post toggles of items 2 and 3, and are lit from run items 2 and 3.
    btnStep = button(p0, QStringLiteral("btnStep"), QStringLiteral("STEP"), onPage(350, kBottomY, 72, 38));
    btnHold = button(p0, QStringLiteral("btnHold"), QStringLiteral("HOLD"), onPage(426, kBottomY, 72, 38));

    // Tab 1: the panels behind the set-value boxes, the PID groups, T.AT and H.AT.
    QWidget* p1 = tabPage[1];
    // Page 1 panels give the fixed-run set-value boxes their coloured backgrounds.
    QWidget* tPanel = panel(p1, QStringLiteral("fraTSV"), onPage(kRightX, tRowY, 280, rowH), kGreen);
    label(tPanel, QStringLiteral("℃"), QRect(230, 16, 46, 40), Qt::black);
    QWidget* hPanel = panel(p1, QStringLiteral("fraHSV"), onPage(kRightX, hRowY, 280, rowH), kYellow);
    label(hPanel, QStringLiteral("%RH"), QRect(230, 16, 46, 40), Qt::black);
    QLabel* pidT = label(p1, QStringLiteral("T.PID"), onPage(20, nameY, 70, 30), Qt::black);
    txtPID_T = new MyText(p1);
    txtPID_T->setGeometry(onPage(92, nameY, 70, 30));
    QLabel* pidH = label(p1, QStringLiteral("H.PID"), onPage(190, nameY, 70, 30), Qt::black);
    txtPID_H = new MyText(p1);
    txtPID_H->setGeometry(onPage(262, nameY, 70, 30));
    // T.AT and H.AT show only in fixed mode while running and while sprdUP row 82 is at least 1.
    btnTAT = button(p1, QStringLiteral("btnTAT"), QStringLiteral("T.AT"), onPage(350, kBottomY, 72, 38));
    btnHAT = button(p1, QStringLiteral("btnHAT"), QStringLiteral("H.AT"), onPage(426, kBottomY, 72, 38));

    // Over the pages: the big present values and the set-value entries.
    lblTPV = valueLabel(this, QStringLiteral("lblTPV"), QRect(20, tRowY, 300, rowH), BackColor::Red, kGreen, 30);
    // The big present values are window-level, so they show over both pages until the Status or
    // Graph panel is raised over them.
    lblTPV->setAccessibleName(QStringLiteral("온도PV"));
    lblUPDN_T = valueLabel(this, QStringLiteral("lblUPDN_T"), QRect(324, tRowY, 48, rowH), BackColor::Red, kGreen, 24);
    // Set-value caption over the panels; its colours are set in the loop below.
    lblTSV_T = new GradientLabel(QString(), this);
    lblTSV_T->setGeometry(kRightX, tRowY, 120, rowH);
    txtTSV = new MyText(this);
    txtTSV->setGeometry(kRightX + 122, tRowY + 16, 104, 40);
    lblHPV = valueLabel(this, QStringLiteral("lblHPV"), QRect(20, hRowY, 300, rowH), kBlue, kYellow, 30);
    lblHPV->setAccessibleName(QStringLiteral("습도PV"));
    lblUPDN_H = valueLabel(this, QStringLiteral("lblUPDN_H"), QRect(324, hRowY, 48, rowH), kBlue, kYellow, 24);
    lblHSV_T = new GradientLabel(QString(), this);
    lblHSV_T->setGeometry(kRightX, hRowY, 120, rowH);
    txtHSV = new MyText(this);
    txtHSV->setGeometry(kRightX + 122, hRowY + 16, 104, 40);

    // Shared settings for the two set-value captions; each uses a single colour at both gradient
    // ends.
    struct Caption {
        GradientLabel* l;
        const char* name;
        const char* text;
        QColor color;
    };
    for (const Caption& c : {Caption{lblTSV_T, "lblTSV_T", "온도SV", kGreen}, Caption{lblHSV_T, "lblHSV_T", "습도SV", kYellow}}) {
        c.l->setObjectName(QString::fromLatin1(c.name));
        c.l->setText(QString::fromUtf8(c.text));
        c.l->setGradient(c.color, c.color);
        c.l->setAlignment(Qt::AlignCenter);
        c.l->setBold(true);
    }

    // The order must match the Box enumeration: bindBox, ruleOf, items and storedText all index by
    // Box, in the order TSV, HSV, S_PTN, S_SEG, PID_T, PID_H.
    m_boxes = {txtTSV, txtHSV, txtS_PTN, txtS_SEG, txtPID_T, txtPID_H};
    const char* const boxNames[] = {"txtTSV", "txtHSV", "txtS_PTN", "txtS_SEG", "txtPID_T", "txtPID_H"};
    const char* const boxCaptions[] = {"온도SV", "습도SV", "시작패턴", "시작SEG", "T.PID", "H.PID"};
    for (int b = 0; b < BoxCount; ++b) {
        m_boxes[size_t(b)]->setObjectName(QString::fromLatin1(boxNames[b]));
        m_boxes[size_t(b)]->setCaption(QString::fromUtf8(boxCaptions[b]));
        m_boxes[size_t(b)]->setFont(sized(14, true));
    }
    txtTSV->setNumberFormat(3, 2);
    txtHSV->setNumberFormat(3, 1);
    // Whole numbers; a decimal entry is rounded when it is committed.
    for (MyText* whole : {txtS_PTN, txtS_SEG, txtPID_T, txtPID_H})
        whole->setNumberFormat(0, EntryValidator::AnyDecimals);
    Q_UNUSED(pidT);
    Q_UNUSED(pidH);
    // Page 0 starts visible and page 1 hidden, before the first RefreshDisplay chooses the tab
    // from the run mode.
    showTab(0);
}

// Builds the Status view: two controller blocks, then three columns of bit grids and counters, all
// filled by RefreshDisplay.
void frmQZ415_RunSimple::buildStatusView()
{
    picStatus = panel(this, QStringLiteral("picStatus"), QRect(kAreaX, kAreaY, kAreaW, kAreaH), kBlue);
    // Each block writes its created labels back through the member pointers, so both blocks share
    // one layout, at x 8 and x 336.
    struct Block {
        const char* caption;
        QColor back;
        int x;
        QLabel** pid;
        QLabel** pv;
        QLabel** sv;
        QLabel** mv;
        const char* unit;
        const char* names[4];
    };
    const Block blocks[] = {
        {"온도[℃]", kGreen, 8, &lblPID_T, &lblPV_T, &lblSV_T, &lblMV_T, "℃", {"lblPID_T", "lblPV_T", "lblSV_T", "lblMV_T"}},
        {"습도[%RH]", kYellow, 336, &lblPID_H, &lblPV_H, &lblSV_H, &lblMV_H, "%", {"lblPID_H", "lblPV_H", "lblSV_H", "lblMV_H"}},
    };
    for (const Block& b : blocks) {
        QWidget* box = panel(picStatus, QString(), QRect(b.x, 8, 320, 150), b.back);
        label(box, QString::fromUtf8(b.caption), QRect(8, 4, 120, 24), Qt::black, QColor(), Qt::AlignLeft | Qt::AlignVCenter);
        label(box, QStringLiteral("PID #"), QRect(200, 4, 56, 24), Qt::black);
        *b.pid = valueLabel(box, QString::fromLatin1(b.names[0]), QRect(258, 4, 54, 24), Qt::black, Qt::white);
        *b.pv = valueLabel(box, QString::fromLatin1(b.names[1]), QRect(8, 32, 304, 64), Qt::black, Qt::white, 30);
        label(box, QStringLiteral("설정치"), QRect(4, 104, 56, 36), Qt::black);
        *b.sv = valueLabel(box, QString::fromLatin1(b.names[2]), QRect(60, 104, 74, 36), Qt::black, Qt::white);
        label(box, QString::fromUtf8(b.unit), QRect(134, 104, 24, 36), Qt::black);
        label(box, QStringLiteral("출력치"), QRect(160, 104, 56, 36), Qt::black);
        *b.mv = valueLabel(box, QString::fromLatin1(b.names[3]), QRect(216, 104, 74, 36), Qt::black, Qt::white);
        label(box, QStringLiteral("%"), QRect(290, 104, 24, 36), Qt::black);
    }
    (*blocks[0].pv)->setAccessibleName(QStringLiteral("온도 PV"));
    (*blocks[1].pv)->setAccessibleName(QStringLiteral("습도 PV"));

    // Three columns under the blocks, separated by white lines.
    const int y0 = 170, rowH = 30, capW = 84;
    // Two white separators at x 220 and 440, 154 pixels high (five rows plus 4).
    for (int x : {220, 440}) {
        auto* line = new QFrame(picStatus);
        line->setGeometry(x, y0 - 4, 2, 5 * rowH + 4);
        line->setAttribute(Qt::WA_StyledBackground, true);
        BackColor::set(line, Qt::white);
    }
    // Cyan captions on the left of each row, capW wide.
    auto caption = [this](const char* text, int x, int y) {
        label(picStatus, QString::fromUtf8(text), QRect(x, y, capW, rowH - 4), kCyan, QColor(),
              Qt::AlignLeft | Qt::AlignVCenter);
    };
    // White value labels, later filled by RefreshDisplay.
    auto value = [this](const char* name, int x, int y, int w) {
        QLabel* l = label(picStatus, QString(), QRect(x, y, w, rowH - 4), Qt::white, QColor(),
                          Qt::AlignLeft | Qt::AlignVCenter);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    int x = 8;
    caption("I/S", x, y0);
    // The I/S, T/S and D/I grids light cell k from bit k - 1 of rcv rows 7, 8 and 12.
    sprdIS = cellRow(picStatus, QStringLiteral("sprdIS"), 8, QRect(x + 44, y0, 160, rowH - 4), true);
    caption("T/S", x, y0 + rowH);
    sprdTS = cellRow(picStatus, QStringLiteral("sprdTS"), 8, QRect(x + 44, y0 + rowH, 160, rowH - 4), true);
    caption("D/I", x, y0 + 2 * rowH);
    sprdDI = cellRow(picStatus, QStringLiteral("sprdDI"), 8, QRect(x + 44, y0 + 2 * rowH, 160, rowH - 4), true);
    caption("A/S", x, y0 + 3 * rowH);
    // A/S has four cells and also reads the high nibble; see drawBits.
    sprdAS = cellRow(picStatus, QStringLiteral("sprdAS"), 4, QRect(x + 44, y0 + 3 * rowH, 80, rowH - 4), true);
    caption("SEG Time:", x, y0 + 4 * rowH);
    lblSeg_Time = value("lblSeg_Time", x + capW, y0 + 4 * rowH, 124);

    x = 230;
    caption("PTN : SEG", x, y0);
    lblPTN_SEG = value("lblPTN_SEG", x + capW + 16, y0, 100);
    caption("PTN RPT", x, y0 + rowH);
    lblPTN_RPT = value("lblPTN_RPT", x + capW + 16, y0 + rowH, 100);
    caption("SEG RPT", x, y0 + 2 * rowH);
    lblSEG_RPT = value("lblSEG_RPT", x + capW + 16, y0 + 2 * rowH, 100);

    x = 450;
    caption("UP/DN", x, y0);
    // Two-cell grids: cell 1 for temperature, cell 2 for humidity, written by drawSegmentState.
    sprdUPDN = cellRow(picStatus, QStringLiteral("sprdUPDN"), 2, QRect(x + capW, y0, 60, rowH - 4), false);
    caption("SOAK", x, y0 + rowH);
    sprdSOAK = cellRow(picStatus, QStringLiteral("sprdSOAK"), 2, QRect(x + capW, y0 + rowH, 60, rowH - 4), false);
    caption("WAIT", x, y0 + 2 * rowH);
    sprdWAIT = cellRow(picStatus, QStringLiteral("sprdWAIT"), 2, QRect(x + capW, y0 + 2 * rowH, 60, rowH - 4), false);
    caption("Run Time", x, y0 + 3 * rowH);
    lblRunTime_STS = value("lblRunTime_STS", x + capW, y0 + 3 * rowH, 120);
}

// Builds the Graph view: the scroll and 3D checks, the sampling period box, four legend labels and
// the live chart.
void frmQZ415_RunSimple::buildGraphView()
{
    picGraph = panel(this, QStringLiteral("picGraph"), QRect(kAreaX, kAreaY, kAreaW, kAreaH), QColor(224, 224, 224));
    chbScroll = new MyCheck(QStringLiteral("Scroll Bar"), picGraph);
    chbScroll->setObjectName(QStringLiteral("chbScroll"));
    chbScroll->setGeometry(6, 6, 90, 26);
    chb3D = new MyCheck(QStringLiteral("3D"), picGraph);
    chb3D->setObjectName(QStringLiteral("chb3D"));
    chb3D->setGeometry(100, 6, 46, 26);
    QLabel* period = label(picGraph, QStringLiteral("표시 주기"), QRect(150, 6, 64, 26), Qt::black);
    txtGrpInterval = new MyText(picGraph);
    txtGrpInterval->setObjectName(QStringLiteral("txtGrpInterval"));
    txtGrpInterval->setCaption(period->text());
    txtGrpInterval->setGeometry(216, 6, 40, 26);
    // This default is read in the constructor to set the first sampling period.
    txtGrpInterval->setText(QStringLiteral("5"));
    txtGrpInterval->setNumberFormat(2, 3);
    label(picGraph, QStringLiteral("초"), QRect(258, 6, 20, 26), Qt::black);

    struct Legend {
        GradientLabel** l;
        const char* name;
        const char* tip;
        QColor color;
    };
    // The colour index equals each series' position in sources below: 0 temperature SV, 1 humidity
    // SV, 2 temperature PV, 3 humidity PV.
    const Legend legends[] = {
        {&lblG_SV_T, "lblG_SV_T", "온도 SV", LiveGraph::seriesColor(0)},
        {&lblG_PV_T, "lblG_PV_T", "온도 PV", LiveGraph::seriesColor(2)},
        {&lblG_SV_H, "lblG_SV_H", "습도 SV", LiveGraph::seriesColor(1)},
        {&lblG_PV_H, "lblG_PV_H", "습도 PV", LiveGraph::seriesColor(3)},
    };
    int x = 286;
    for (const Legend& lg : legends) {
        auto* l = new GradientLabel(QString(), picGraph);
        l->setObjectName(QString::fromLatin1(lg.name));
        l->setToolTip(QString::fromUtf8(lg.tip));
        l->setAccessibleName(l->toolTip());
        l->setGradient(Qt::white, lg.color);
        l->setAlignment(Qt::AlignCenter);
        l->setGeometry(x, 6, 90, 26);
        *lg.l = l;
        x += 94;
    }

    // The chart starts 38 pixels down and is 276 pixels high, below the controls row.
    m_graph = new LiveGraph(picGraph);
    m_graph->chart()->setGeometry(4, 38, kAreaW - 8, kBottomY - kAreaY - 44);
    // The graph samples the Status labels' texts, so it plots exactly what the last RefreshDisplay
    // wrote.
    m_graph->sources = [this] {
        return std::array<QString, 4>{lblSV_T->text(), lblSV_H->text(), lblPV_T->text(), lblPV_H->text()};
    };
    // The graph uses the window's clock, the same clock the date button shows.
    m_graph->clock = [this] { return clock(); };
    // Graph errors go to the common error log with their number, description and routine.
    m_graph->errorLog = [this](int number, const QString& description, const QString& routine) {
        m_ctx.common.WriteErrLog(number, description, routine);
    };
}

// Bottom row: date button, run time, run and stop buttons. restack raises this row above every
// view.
void frmQZ415_RunSimple::buildBottomRow()
{
    btnDate = button(this, QStringLiteral("btnDate"), QString(), QRect(16, kBottomY, 170, 38));
    // Named by the date and time it shows; pressing it sets the controller's clock.
    btnDate->setAccessibleDescription(QStringLiteral("현재/예약 일시 설정"));
    QLabel* caption = label(this, QStringLiteral("Run Time"), QRect(190, kBottomY + 4, 62, 30), Qt::white, kNavy);
    lblRunTime = valueLabel(this, QStringLiteral("lblRunTime"), QRect(254, kBottomY + 4, 90, 30), Qt::black, kRunTimeBack);
    lblRunTime->setAccessibleName(caption->text());
    btnRun = button(this, QStringLiteral("btnRun"), QStringLiteral("운전"), QRect(508, kBottomY, 78, 38));
    btnStop = button(this, QStringLiteral("btnStop"), QStringLiteral("중지"), QRect(590, kBottomY, 78, 38));
    // Raised last by restack, so no view covers the bottom row.
    m_bottomRow = {btnDate, caption, lblRunTime, btnRun, btnStop};
    restack();
    // The first date text; tmrDisp rewrites it each second.
    btnDate->setText(clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// --- Commands ---

void frmQZ415_RunSimple::connectCommands()
{
    // Run and stop write item 1 as 1 or 0. Run item 1 read back (rrp(1)) lights one of the two
    // buttons.
    connect(btnRun, &QPushButton::clicked, this, [this] { post(LinkRequest::runWrite(1, 1)); });
    connect(btnStop, &QPushButton::clicked, this, [this] { post(LinkRequest::runWrite(1, 0)); });
    // Toggle items 2 to 5 match the run items rrp(2) to rrp(5) that RefreshDisplay turns into each
    // button's red state; toggle reads that state.
    connect(btnStep, &QPushButton::clicked, this, [this] { toggle(btnStep, 2); });
    connect(btnHold, &QPushButton::clicked, this, [this] { toggle(btnHold, 3); });
    connect(btnTAT, &QPushButton::clicked, this, [this] { toggle(btnTAT, 4); });
    connect(btnHAT, &QPushButton::clicked, this, [this] { toggle(btnHAT, 5); });
    // Run mode i is written as user item 1.
    for (int i = 0; i < 2; ++i)
        connect(btnRunMode[size_t(i)], &QPushButton::clicked, this, [this, i] { post(LinkRequest::userWrite(1, i)); });
    for (int i = 0; i < 3; ++i)
        connect(btnSelectView[size_t(i)], &QPushButton::clicked, this, [this, i] { btnSelectView_Click(i); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // Starts the graph viewer from the program folder, with that folder as the working folder.
    connect(btnGrpView, &IconButton::clicked, this, [this] {
        ShellStartProgram(QDir(m_ctx.programFolder).filePath(QStringLiteral("Plotwise")), QString(),
                          m_ctx.programFolder);
    });
    // If no settings dialog is installed, the button does nothing.
    connect(btnMdyCFG, &QPushButton::clicked, this, [this] {
        if (openDataSaveSettings)
            openDataSaveSettings(*this);
    });
    // If openDateTime is not set, clicking the date button does nothing.
    connect(btnDate, &QPushButton::clicked, this, [this] {
        if (openDateTime)
            openDateTime(*this);
    });
    // Each of the six boxes gets its focus, check, commit and drop handling.
    for (int b = 0; b < BoxCount; ++b)
        bindBox(Box(b));
    // A committed entry read back: the box shows the controller's value.
    connect(m_hold, &EntryHold::released, this, [this](int key) {
        if (deviceLinked() && !entering(Box(key)))
            showStored(Box(key));
    });

    // The graph's controls.
    EntryHold::enterEndsTypedEntriesOnly(txtGrpInterval);
    // Bounds apply when the entry ends, never while the user types.
    connect(txtGrpInterval, &MyText::checking, this, [this] {
        const QString clamped = clampOnChange(txtGrpInterval->text(), GraphPeriod());
        if (clamped != txtGrpInterval->text())
            txtGrpInterval->setText(clamped);
    });
    // A valid period becomes the sampling interval. Otherwise the box shows the current interval
    // in seconds again, so 5000 ms shows as "5".
    connect(txtGrpInterval, &MyText::committed, this, [this](const QString& text) {
        if (const std::optional<qint64> ms = commitWord(text, GraphPeriod()))
            tmrDispGraph->setInterval(int(*ms));
        else
            txtGrpInterval->setText(QString::number(tmrDispGraph->interval() / 1000.0));
    });
    // 3D is on only when the check's value is 1.
    connect(chb3D, &MyCheck::changed, this, [this] { m_graph->set3D(chb3D->value() == 1); });
    // Every change of the check flips the scroll bar; the check's value is not read.
    connect(chbScroll, &MyCheck::changed, this, [this] { m_graph->toggleScrollBar(); });
}

// Built once on the first call and indexed by Box; PID_T and PID_H share the PID group rule.
const Rule& frmQZ415_RunSimple::ruleOf(Box box)
{
    static const Rule* const rules[BoxCount] = {&TemperatureSV(), &HumiditySV(), &StartPattern(),
                                                &StartSegment(),  &PidGroup(),   &PidGroup()};
    return *rules[box];
}

// Wires one entry box: focus marks it as being entered, typing is clamped, a commit posts the
// value, and a dropped entry puts the stored value back.
void frmQZ415_RunSimple::bindBox(Box box)
{
    // The item each box writes. S_PTN, S_SEG, PID_T and PID_H write 8, 9, 6 and 7, the same
    // run-item rows storedText reads them back from. TSV and HSV write 12 and 13 but show rcv rows
    // 1 and 4.
    static const int items[BoxCount] = {12, 13, 8, 9, 6, 7};
    MyText* t = m_boxes[size_t(box)];
    const Rule& rule = ruleOf(box);
    EntryHold::enterEndsTypedEntriesOnly(t);
    // Set on focus, cleared on commit or drop; while set, redraws leave the box's text alone.
    connect(t, &MyText::gotFocus, this, [this, box] { EditingFlag[size_t(box)] = true; });
    // A box turned off under an entry drops it: the entry is over, and the
    // box shows the controller's value.
    connect(t, &MyText::entryDropped, this, [this, box] {
        EditingFlag[size_t(box)] = false;
        if (!m_hold->holds(box))
            showStored(box);
    });
    // Clamping rewrites the text only when it changed, so an in-range entry keeps its exact text.
    connect(t, &MyText::checking, this, [t, &rule] {
        const QString clamped = clampOnChange(t->text(), rule);
        if (clamped != t->text())
            t->setText(clamped);
    });
    // A refused word shows the stored value at once. An accepted one is clamped in the box and
    // posted, and the box holds it until read back.
    connect(t, &MyText::committed, this, [this, t, box, &rule](const QString& text) {
        EditingFlag[size_t(box)] = false;
        const std::optional<qint64> word = commitWord(text, rule);
        if (!word) {
            showStored(box);
            return;
        }
        const QString clamped = clampOnChange(text, rule);
        if (clamped != t->text())
            t->setText(clamped);
        // Every entry typed is sent, also one equal to the value shown (the
        // set values show the current set value and write the fixed run's);
        // the box shows it until the controller's value is read back.
        if (!deviceKnown())
            return;
        // Set values are confirmed by reading current values, and the other boxes by reading run
        // items.
        const EntryHold::Read read = box == TSV || box == HSV ? EntryHold::Read::CurrentValues : EntryHold::Read::RunItems;
        // Refused (the port closed or lost, a full queue; the engine says
        // why): the box shows the controller's value again at once.
        if (!m_hold->post(box, LinkRequest::runWrite(items[box], int(*word)), read, this))
            showStored(box);
    });
}

// A box counts as being entered when any of three things holds; the next line lists them.
bool frmQZ415_RunSimple::entering(Box box) const
{
    // The flag of the box's first focus, any entry typed after a commit, and
    // a committed entry whose value is not read back yet.
    return EditingFlag[size_t(box)] || m_boxes[size_t(box)]->hasPendingEntry() || m_hold->holds(box);
}

// All button commands go through here, so with an unknown device every click does nothing.
void frmQZ415_RunSimple::post(const LinkRequest& request)
{
    if (deviceKnown())
        m_ctx.engine.post(request, this);
}

// A red, lit button sends 0 and an unlit one sends 1. The colour comes from the last redraw of run
// items 2 to 5.
void frmQZ415_RunSimple::toggle(QPushButton* button, int item)
{
    post(LinkRequest::runWrite(item, BackColor::isRed(button) ? 0 : 1));
}

// Only the Control view shows the temperature and humidity arrow labels. Status and Graph are
// shown and raised over the Control area.
void frmQZ415_RunSimple::btnSelectView_Click(int index)
{
    for (int i = 0; i < 3; ++i)
        BackColor::set(btnSelectView[size_t(i)], i == index ? kMagenta : kPink, Qt::black);
    m_view = index;
    picStatus->setVisible(index == 1);
    picGraph->setVisible(index == 2);
    lblUPDN_T->setVisible(index == 0);
    lblUPDN_H->setVisible(index == 0);
    restack();
}

// Blocking the tab bar stops setCurrentIndex from firing currentChanged, which would call showTab
// again.
void frmQZ415_RunSimple::showTab(int index)
{
    m_tab = index;
    const QSignalBlocker block(SSTab1);
    SSTab1->setCurrentIndex(index);
    for (int i = 0; i < 2; ++i)
        tabPage[size_t(i)]->setVisible(i == index);
    restack();
}

// Raises widgets in a fixed order, so anything shown later still ends up beneath the views and the
// bottom row.
void frmQZ415_RunSimple::restack()
{
    // Bottom to top: the tab pages, the values and set-value controls placed
    // over them, the Status and Graph views, the bottom row.
    for (QWidget* w : {static_cast<QWidget*>(lblTPV), static_cast<QWidget*>(lblUPDN_T),
                       static_cast<QWidget*>(lblTSV_T), static_cast<QWidget*>(txtTSV), static_cast<QWidget*>(lblHPV),
                       static_cast<QWidget*>(lblUPDN_H), static_cast<QWidget*>(lblHSV_T),
                       static_cast<QWidget*>(txtHSV), picStatus, picGraph})
        if (w)
            w->raise();
    // The bottom row goes on top of everything, including the Status and Graph panels.
    for (QWidget* w : m_bottomRow)
        w->raise();
}

// --- Closing ---

bool frmQZ415_RunSimple::mayClose()
{
    // Only a running window asks; a "no" answer keeps the window open.
    if (!IsRunning)
        return true;
    return MessageBoxes::question(this, QStringLiteral("확인"),
                                  QStringLiteral("이 화면을 닫으면 현재 표시되던 그래프 데이터는 소실됩니다.\n"
                                                 "그래도 화면을 닫겠습니까?"));
}

// The display timers stop only after the close is confirmed, so a refused close keeps the redraw
// going.
void frmQZ415_RunSimple::reject()
{
    // The close button, the close box and Escape all end here.
    if (!mayClose())
        return;
    tmrDisp->stop();
    tmrDispGraph->stop();
    tmrPreDate->stop();
    QDialog::reject();
}

// --- Display ---

bool frmQZ415_RunSimple::deviceLinked() const
{
    // Linked needs a known device, an index inside DeviceOnline, and that device's online flag
    // set.
    return deviceKnown() && DevIndex < m_ctx.devices.DeviceOnline.size() && m_ctx.devices.DeviceOnline[DevIndex];
}

// rcv and rrp read row row of the device's column in sprdRCV and sprdRRP.
qint64 frmQZ415_RunSimple::rcv(int row) const { return cell(m_ctx.store.sprdRCV, DevIndex + 1, row); }
qint64 frmQZ415_RunSimple::rrp(int row) const { return cell(m_ctx.store.sprdRRP, DevIndex + 1, row); }

// Text of a box's value as stored: temperature through FormatByDP, humidity through humidityText,
// and the other four as plain integers.
QString frmQZ415_RunSimple::storedText(Box box) const
{
    switch (box) {
    case TSV:
        return m_ctx.common.FormatByDP(temperature(rcv(1)));
    case HSV:
        return humidityText(rcv(4));
    case S_PTN:
        return QString::number(rrp(8));
    case S_SEG:
        return QString::number(rrp(9));
    case PID_T:
        return QString::number(rrp(6));
    case PID_H:
        return QString::number(rrp(7));
    case BoxCount:
        break;
    }
    return QString();
}

void frmQZ415_RunSimple::showStored(Box box)
{
    // With an unknown device the box keeps its current text.
    if (deviceKnown())
        m_boxes[size_t(box)]->setText(storedText(box));
}

void frmQZ415_RunSimple::tmrDisp_Timer()
{
    // The timer is stopped while it works and restarted afterwards, so the next tick comes a
    // second after this one ends and ticks never pile up.
    tmrDisp->stop();
    btnDate->setText(clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    const bool linked = deviceLinked();
    showLinkPicture(linked);
    if (linked) {
        RefreshDisplay();
        // While running: the first tick with Sec_Count at 0 resets the graph, and each due sample
        // counts up. Trace: 0, InitGraph, then a due tick gives Disp_Graph(1).
        if (IsRunning) {
            if (Sec_Count == 0)
                m_graph->InitGraph();
            if (GraphTickDue) {
                GraphTickDue = false;
                ++Sec_Count;
                m_graph->Disp_Graph(Sec_Count);
            }
        } else {
            // Any tick with the device linked but not running resets the count, so the next run
            // starts a fresh graph. Unlinked ticks leave it as it is.
            Sec_Count = 0;
        }
    }
    tmrDisp->start();
}

void frmQZ415_RunSimple::showLinkPicture(bool linked)
{
    // Uses the picture file from the program folder when it loads, and a drawn disc otherwise.
    const QString file = linked ? QStringLiteral("Smile_OK.ico") : QStringLiteral("Smile_NG.ico");
    QPixmap picture(QDir(m_ctx.programFolder).filePath(file));
    if (picture.isNull())
        picture = drawnFace(linked);
    Image1->setPixmap(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image1->setToolTip(linked ? QStringLiteral("통신상태 : 양호") : QStringLiteral("통신상태 : 불량"));
    Image1->setAccessibleName(Image1->toolTip());
}

void frmQZ415_RunSimple::tmrPreDate_Timer()
{
    // The banner and its message swap colours each tick: red with white text, then button face
    // with blue text.
    if (BackColor::isRed(picPreDate)) {
        BackColor::set(picPreDate, BackColor::buttonFace());
        BackColor::set(lblPreMsg, QColor(), kBlue);
    } else {
        BackColor::set(picPreDate, BackColor::Red);
        BackColor::set(lblPreMsg, QColor(), Qt::white);
    }
}

// Header texts for columns 1, 2, 4 and 5; column 3 gets none and is taken into the span set at
// column 2. The cells come from the data logger.
void frmQZ415_RunSimple::ShowSaveConfig()
{
    const DataLogger& log = m_ctx.logger;
    sprdSaveCFG->setHeaderText(0, 1, QStringLiteral("저장여부"));
    sprdSaveCFG->setHeaderText(0, 2, QStringLiteral("저장주기"));
    sprdSaveCFG->setHeaderText(0, 4, QStringLiteral("저장 폴더"));
    sprdSaveCFG->setHeaderText(0, 5, QStringLiteral("파일명"));
    sprdSaveCFG->setHeaderSpan(0, 2, 1, 2);
    RunDialogParts::fillSaveConfig(sprdSaveCFG->spread(), log);
}

void frmQZ415_RunSimple::drawBits(SpreadWidget* grid, qint64 raw, int cells, bool alsoHighNibble)
{
    // Cell k is lit from bit k - 1. With alsoHighNibble also from bit k + 3: raw 0x12 (bits 1 and
    // 4) lights A/S cells 1 and 2.
    for (int k = 1; k <= cells; ++k) {
        const bool set = bitSet(raw, k - 1) || (alsoHighNibble && bitSet(raw, k + 3));
        grid->spread().setBackColor(k, 1, set ? BackColor::Red : QColor());
    }
}

void frmQZ415_RunSimple::drawSegmentState(qint64 raw)
{
    // Bits 7 to 4 belong to temperature and bits 3 to 0 to humidity, each in the order UP, SOAK,
    // DOWN, WAIT. For example, raw 0x20 (bit 5) is temperature DOWN.
    for (int i = 0; i < 8; ++i) {
        const bool b = bitSet(raw, 7 - i);
        const int col = i < 4 ? 1 : 2;
        QLabel* arrow = i < 4 ? lblUPDN_T : lblUPDN_H;
        switch (i % 4) {
        case 0: // UP
            sprdUPDN->spread().setText(col, 1, b ? QStringLiteral("↑") : QString());
            arrow->setText(b ? QStringLiteral("↑") : QString());
            break;
        case 1: // SOAK
            sprdSOAK->spread().setText(col, 1, b ? (col == 1 ? QStringLiteral("T") : QStringLiteral("H")) : QString());
            break;
        // DOWN runs after UP within the same nibble: a set UP shows ↑, and a set DOWN then
        // replaces it with ↓.
        case 2: // DOWN: only a set bit writes
            if (b) {
                sprdUPDN->spread().setText(col, 1, QStringLiteral("↓"));
                arrow->setText(QStringLiteral("↓"));
            }
            break;
        case 3: // WAIT
            sprdWAIT->spread().setText(col, 1, b ? (col == 1 ? QStringLiteral("T") : QStringLiteral("H")) : QString());
            break;
        }
    }
}

// Redraws everything from the store for the current device, in numbered groups. Boxes being
// entered keep their text.
void frmQZ415_RunSimple::RefreshDisplay()
{
    if (!deviceKnown())
        return;
    const ParameterStore& st = m_ctx.store;
    const int c = DevIndex + 1;

    // 1. Run mode and its tab.
    const qint64 m = rcv(13);
    // Both set-value boxes are disabled in program mode (0) and enabled for any other mode value.
    txtTSV->setEnabled(m != 0);
    txtHSV->setEnabled(m != 0);
    {
        // Signals are blocked so enabling tabs or changing the index here does not call showTab
        // through currentChanged.
        const QSignalBlocker block(SSTab1);
        for (int i = 0; i < 2; ++i) {
            BackColor::set(btnRunMode[size_t(i)], i == m ? BackColor::Red : QColor());
            SSTab1->setTabEnabled(i, i == m);
        }
        // Modes 0 and 1 select their own tab. Any other value disables both tabs and keeps the
        // last tab shown.
        if (m == 0 || m == 1)
            showTab(int(m));
        else
            SSTab1->setCurrentIndex(m_tab);
    }

    // 2-7. Set values, present values and outputs.
    const QString tsv = storedText(TSV);
    // A box being entered keeps the user's text; the Status and Graph labels always get the stored
    // value.
    if (!entering(TSV))
        txtTSV->setText(tsv);
    lblSV_T->setText(tsv);
    lblG_SV_T->setText(lblSV_T->text());
    const qint64 tpv = rcv(2);
    // A missing reading shows NoValueText in both present-value labels and in the graph legend.
    const QString tpvText = tpv == NoValue ? NoValueText : m_ctx.common.FormatByDP(temperature(tpv));
    lblTPV->setText(tpvText);
    lblPV_T->setText(tpvText);
    lblG_PV_T->setText(lblPV_T->text());
    lblMV_T->setText(outputText(rcv(3)));
    const QString hsv = storedText(HSV);
    if (!entering(HSV))
        txtHSV->setText(hsv);
    lblSV_H->setText(hsv);
    lblG_SV_H->setText(lblSV_H->text());
    const qint64 hpv = rcv(5);
    const QString hpvText = hpv == NoValue ? NoValueText : humidityText(hpv);
    lblHPV->setText(hpvText);
    lblPV_H->setText(hpvText);
    lblG_PV_H->setText(lblPV_H->text());
    lblMV_H->setText(outputText(rcv(6)));

    // 8. Bit grids.
    drawBits(sprdIS, rcv(7), 8, false);
    drawBits(sprdTS, rcv(8), 8, false);
    drawBits(sprdAS, rcv(9), 4, true);
    drawBits(sprdDI, rcv(12), 8, false);

    // 9-12. Times, pattern and segment, repeats.
    const QString runTime = padded(rcv(14), 4) + u':' + padded(rcv(15), 2) + u':' + padded(rcv(16), 2);
    // Run time from rows 14, 15 and 16, padded to 4, 2 and 2 and joined with colons, shown on the
    // bottom row and in the Status view.
    lblRunTime->setText(runTime);
    lblRunTime_STS->setText(runTime);
    // Segment time: rows 17 and 18, then a slash, then rows 19 and 20.
    lblSeg_Time->setText(padded(rcv(17), 4) + u':' + padded(rcv(18), 2) + u'/' + padded(rcv(19), 4) + u':' +
                         padded(rcv(20), 2));
    // Raw store text, not formatted; requestPatternName reads the pattern number back from it.
    lblRunPTN->setText(st.sprdRCV.text(c, 21));
    lblRunSEG->setText(st.sprdRCV.text(c, 22));
    lblPTN_SEG->setText(padded(rcv(21), 3) + u':' + padded(rcv(22), 3));
    lblPTN_RPT->setText(padded(rcv(23), 3) + u'/' + padded(rcv(24), 3));
    lblSEG_RPT->setText(padded(rcv(25), 3) + u'/' + padded(rcv(26), 3));

    // 13. Segment state.
    drawSegmentState(rcv(27));

    // 14. Run items.
    const qint64 run = rrp(1);
    // Only 0 or 1 changes IsRunning and the run and stop colours; any other value keeps the last
    // state.
    if (run == 0 || run == 1) {
        IsRunning = run == 1;
        BackColor::set(btnRun, IsRunning ? BackColor::Red : QColor());
        BackColor::set(btnStop, IsRunning ? QColor() : BackColor::Red);
    }
    const std::array<QPushButton*, 4> toggles{btnStep, btnHold, btnTAT, btnHAT};
    // Each toggle is lit while its run item is 1 or more.
    for (int k = 0; k < 4; ++k)
        BackColor::set(toggles[size_t(k)], rrp(k + 2) >= 1 ? BackColor::Red : QColor());
    if (!entering(PID_T))
        txtPID_T->setText(storedText(PID_T));
    lblPID_T->setText(padded(rrp(6), 2));
    if (!entering(PID_H))
        txtPID_H->setText(storedText(PID_H));
    lblPID_H->setText(padded(rrp(7), 2));
    if (!entering(S_PTN))
        txtS_PTN->setText(storedText(S_PTN));
    if (!entering(S_SEG))
        txtS_SEG->setText(storedText(S_SEG));

    // 15-17.
    applyVisibility(m);
    // The pattern name is looked up after the run-pattern label is updated, since the lookup reads
    // that label.
    requestPatternName();
    // The reservation banner follows the engine's flag on every redraw.
    const bool waiting = m_ctx.engine.ReservationWaiting;
    picPreDate->setVisible(waiting);
    if (waiting) {
        const ParameterStore& s = m_ctx.store;
        // Reservation date and time come from column 1 of sprdUP (rows 18 to 22), not from the
        // device column.
        lblPreDay->setText(s.sprdUP.text(1, 18) + u'-' + padded(cell(s.sprdUP, 1, 19), 2) + u'-' +
                           padded(cell(s.sprdUP, 1, 20), 2));
        lblPreTime->setText(padded(cell(s.sprdUP, 1, 21), 2) + u':' + padded(cell(s.sprdUP, 1, 22), 2));
        // Starting only when idle keeps the blink steady instead of resetting it every second.
        if (!tmrPreDate->isActive())
            tmrPreDate->start();
    } else {
        tmrPreDate->stop();
    }
}

// Mode 0: the set values, run labels, STEP and HOLD show only while running. Mode 1: the set
// values always show, and T.AT and H.AT need a run plus sprdUP row 82 of 1 or more. Other modes
// change nothing.
void frmQZ415_RunSimple::applyVisibility(qint64 mode)
{
    const std::array<QWidget*, 4> setValues{lblTSV_T, txtTSV, lblHSV_T, txtHSV};
    const std::array<QWidget*, 6> runLabels{lblRunPTN_LBL, lblRunSEG_LBL, lblRunPTN, lblRunSEG, btnStep, btnHold};
    if (mode == 0) {
        for (QWidget* w : setValues)
            w->setVisible(IsRunning);
        for (QWidget* w : runLabels)
            w->setVisible(IsRunning);
    } else if (mode == 1) {
        for (QWidget* w : setValues)
            w->setVisible(true);
        const bool at = IsRunning && cell(m_ctx.store.sprdUP, 1, 82) >= 1;
        btnTAT->setVisible(at);
        btnHAT->setVisible(at);
    }
}

void frmQZ415_RunSimple::requestPatternName()
{
    // The running pattern is used first; when it reads as 0 or not a number, the start pattern box
    // is used instead.
    qint64 p = LeadingNumber(lblRunPTN->text()).rounded().value_or(0);
    if (p == 0)
        p = LeadingNumber(txtS_PTN->text()).rounded().value_or(0);
    // Only patterns 1 to 300 have a name (rows 12 to 311).
    const bool named = p >= 1 && p <= ParameterStore::Patterns;
    // Pattern p's name is in sprdTD row p + 11, so pattern 5 reads row 16. Out of range gives an
    // empty name.
    lblPTN_Name->setText(named ? m_ctx.store.sprdTD.text(1, int(p) + 11) : QString());
    // A read is posted only when the pattern changes. An out-of-range value is still remembered,
    // so it does not retry each second.
    if (p == LastNamePtn)
        return;
    LastNamePtn = int(std::clamp<qint64>(p, INT_MIN, INT_MAX));
    if (!named)
        return;
    // Reads the single text row that holds the name.
    LinkRequest r = LinkRequest::textRead(int(p) + 11, int(p) + 11);
    r.background = true; // the redraw asks again; one waiting read is enough
    m_ctx.engine.post(r);
}
