/*
 * The main window lists the data files of a folder, charts the six series of the chosen file on
 * two value axes, and holds the chart's settings. A chosen name goes through LoadDataFile to
 * m_loader, which reads off this thread. dataFileRead then hands the arrays to the chart through
 * showData, and FitValueAxes refits every axis whose limits were not typed. startUp loads the
 * settings through GraphSettings, and each later change of colour, visibility, margins or folder
 * is saved at once. showCentred, placeOnArea and event place the window on a screen area.
 */
#include "frmQZ415_GraphView.h"

#include "AxisRange.h"

#include "ChartView.h"
#include "ExcelExport.h"
#include "GradientLabel.h"
#include "GraphSettings.h"
#include "LeadingNumber.h"
#include "MessageBoxes.h"
#include "MyCheck.h"
#include "MyText.h"
#include "PushButtons.h"
#include "ShellLauncher.h"
#include "WholeFile.h"
#include "SpreadWidget.h"
#include "frmSelect_Folder.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QCloseEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QBuffer>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <limits>

namespace {

const QString Caption = QStringLiteral("QZ415 - Graph Viwer V1.0.3");
const char* const Legends[DataFile::SeriesCount] = {"온도 SP", "온도 PV", "온도 MV", "습도 SP", "습도 PV", "습도 MV"};
const QColor DefaultColors[DataFile::SeriesCount] = {QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 255),
                                                     QColor(255, 128, 0), QColor(128, 0, 128), QColor(0, 160, 160)};
// A cleared chart shows this many zero points with empty labels.
constexpr int ClearedPoints = 300;
const char* const MarginHeaders[4] = {"Top", "Bottom", "Left", "Right"};

QGroupBox* frame(const QString& title, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    box->setFlat(false);
    return box;
}

// A one-row grid without its row header, sized to its cells.
void oneRowGrid(SpreadWidget* grid, int columnWidth)
{
    // Column 0 is the row header.
    grid->setColumnHidden(0, true);
    for (int c = 1; c <= grid->spread().maxCols(); ++c)
        grid->setColumnWidth(c, columnWidth);
    // The width is every column plus the view's frame on both sides: six 26-pixel columns with a
    // 1-pixel frame give 158.
    grid->setFixedWidth(columnWidth * grid->spread().maxCols() + 2 * grid->dataView()->frameWidth());
    for (QTableView* view : {grid->dataView(), grid->headerView()}) {
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

// True for the ancestor itself or any widget inside it; false when either is null, as focusChanged
// passes when the focus comes from or goes to no widget.
bool within(const QWidget* widget, const QWidget* ancestor)
{
    return widget && ancestor && (widget == ancestor || ancestor->isAncestorOf(widget));
}

} // namespace

frmQZ415_GraphView::frmQZ415_GraphView(const QString& programFolder, const QString& defaultDataFolder, QWidget* parent)
    : QMainWindow(parent)
    , m_programFolder(programFolder)
    , m_defaultDataFolder(defaultDataFolder)
    , m_dataFolder(defaultDataFolder)
{
    PushButtons::noAutoDefault(this);
    // The colour and print dialogs are reached through these members, which the handlers call
    // instead of the dialogs themselves.
    m_chooseColor = [](QWidget* parent, const QColor& initial) { return QColorDialog::getColor(initial, parent); };
    m_printDialog = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    // The controls must exist before startUp fills them from the settings files.
    buildControls();
    startUp();
}

frmQZ415_GraphView::~frmQZ415_GraphView()
{
    endReading(); // a read under way ends; the loader waits for its thread
    // Focus leaves the boxes and grids while the window is still whole, as on
    // a close (a margin being typed is saved): their focus-out handlers run
    // here, not in QWidget's destructor.
    hide();
    // Without this the focusChanged handler could still run while the window's members are being
    // destroyed.
    disconnect(qApp, nullptr, this, nullptr);
}

void frmQZ415_GraphView::showCentred(const QRect& available)
{
    // The controls need more room than the design's width: the layout decides the window's own size. The
    // frame is known once the window is shown, under some window managers only a little later: until then
    // the window is placed as if it had none, and placed again once, when its frame comes.
    m_placeArea = available;
    // Activated first, so that the content's minimum size hint, which ownSize uses, counts every
    // control before the window is shown.
    layout()->activate();
    show();
    placeOnArea();
    m_awaitingFrame = windowHandle()->frameMargins().isNull();
}

QSize frmQZ415_GraphView::ownSize() const
{
    // The design's size, or larger in either direction where the controls need more room.
    return QSize(1016, 690).expandedTo(m_content->minimumSizeHint());
}

// Sizes the window and centres it in m_placeArea, counting the frame the window manager adds
// around it.
void frmQZ415_GraphView::placeOnArea()
{
    // The frame as the system knows it now (the widget's own note of it may be older).
    const QMargins frame = windowHandle()->frameMargins();
    const QSize frameExtra(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize room = m_placeArea.size() - frameExtra;
    const QSize own = ownSize();
    // Too large for the area: the window takes the area's size, and its content scrolls.
    const QSize size = own.width() <= room.width() && own.height() <= room.height() ? own : room;
    const QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size + frameExtra, m_placeArea);
    // Centring a frame larger than the area would push its corner outside, so the corner is kept
    // at or inside the area's top left and the title bar stays reachable. In the example the frame
    // fills the whole area and the client starts at (1,30).
    const QPoint corner(qMax(placed.left(), m_placeArea.left()), qMax(placed.top(), m_placeArea.top()));
    setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), size));
}

bool frmQZ415_GraphView::event(QEvent* event)
{
    // The first event after the window manager's frame came (a move, a resize, the window drawn again): the
    // window is placed again, with its frame, once. Whatever the user does with it afterwards stays.
    const bool handled = QMainWindow::event(event);
    // Checked after the base class has handled the event, whatever kind of event it was.
    if (m_awaitingFrame && windowHandle() && !windowHandle()->frameMargins().isNull()) {
        m_awaitingFrame = false;
        // Deferred to the event loop, so the geometry changes after this event is done rather than
        // inside it.
        QTimer::singleShot(0, this, [this] { placeOnArea(); });
    }
    return handled;
}

void frmQZ415_GraphView::buildControls()
{
    setWindowTitle(Caption);
    // On a screen smaller than the window the content scrolls; where the window has its own size, nothing does.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from control to control, and the view follows the focus
    auto* central = new QWidget(scroll);
    m_content = central;

    // Left: the file list, the folder and the buttons.
    fraFiles = frame(QStringLiteral("파일 목록"), central);
    File1 = new QListWidget(fraFiles);
    File1->setAccessibleName(fraFiles->title());
    File1->setSortingEnabled(true);
    File1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored); // the setup frame sets the height
    (new QVBoxLayout(fraFiles))->addWidget(File1);

    Label5 = new QLabel(QStringLiteral("데이터 저장 위치 "), central);
    lblFolder = new QLabel(central);
    lblFolder->setAutoFillBackground(true);
    lblFolder->setStyleSheet(QStringLiteral("QLabel { color: yellow; background: blue; }"));
    lblFolder->setFrameShape(QFrame::Box);
    lblFolder->setMinimumWidth(160);
    lblFolder->setAccessibleName(Label5->text().trimmed());
    Label5->setBuddy(lblFolder);
    // A label has no click signal: eventFilter turns a mouse release on it into lblFolder_Click.
    lblFolder->installEventFilter(this);

    Command2 = new QPushButton(QStringLiteral("?"), central);
    Command2->setAccessibleName(QStringLiteral("도움말"));
    Command2->setToolTip(Command2->accessibleName());
    Command2->setFixedWidth(32);
    Command1 = new QPushButton(QStringLiteral("현재 그래프 저장"), central);
    btnToExcel = new QPushButton(QStringLiteral("Excel"), central);
    btnExit = new QPushButton(QStringLiteral("&Close"), central);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(Label5);
    folderRow->addWidget(lblFolder, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(Command2);
    buttonRow->addWidget(Command1);
    buttonRow->addWidget(btnToExcel);
    buttonRow->addWidget(btnExit);
    auto* left = new QVBoxLayout;
    left->addWidget(fraFiles, 1);
    left->addLayout(folderRow);
    left->addLayout(buttonRow);

    // Right: "Graph Setup".
    auto* setup = frame(QStringLiteral("Graph Setup"), central);

    auto* fraGraph = frame(QStringLiteral("Graph"), setup);
    chb3D = new MyCheck(QStringLiteral("3D"), fraGraph);
    chbScroll = new MyCheck(QStringLiteral("Scroll Bar"), fraGraph);
    chbZoom = new MyCheck(QStringLiteral("Zoom"), fraGraph);
    // Zoom starts on, matching the chart, which startUp sets to zoom as well.
    chbZoom->setValue(1);
    sprdColor_Graph = new SpreadWidget(&m_colors, fraGraph);
    sprdColor_Graph->setCaption(QStringLiteral("그래프 색상"));
    sprdColor_Graph->setHeaderRowCount(1);
    sprdColor_Graph->headerView()->hide();
    for (int c = 1; c <= DataFile::SeriesCount; ++c) {
        m_colors.setText(c, 1, QString::number(c));
        // The cells show the series colours; these defaults hold until ChartColor.CFG is applied.
        m_colors.setBackColor(c, 1, DefaultColors[c - 1]);
    }
    oneRowGrid(sprdColor_Graph, 26);
    sprdColor_Graph->setRowHeight(26 - 2 * sprdColor_Graph->dataView()->frameWidth()); // the row whole
    sprdColor_Graph->setFixedHeight(26);
    sprdColor_Graph->dataView()->setSelectionMode(QAbstractItemView::NoSelection);
    {
        auto* g = new QGridLayout(fraGraph);
        g->addWidget(chb3D, 0, 0);
        g->addWidget(chbScroll, 0, 1);
        g->addWidget(chbZoom, 0, 2);
        g->addWidget(sprdColor_Graph, 1, 0, 1, 3);
    }

    auto* fraBorder = frame(QStringLiteral("Border"), setup);
    chbBorder = new MyCheck(QStringLiteral("사용"), fraBorder);
    lblColor_Border = new QLabel(fraBorder);
    lblColor_Border->setFixedSize(40, 20);
    lblColor_Border->setFrameShape(QFrame::Box);
    lblColor_Border->setAutoFillBackground(true);
    lblColor_Border->setAccessibleName(QStringLiteral("테두리 색상"));
    lblColor_Border->installEventFilter(this);
    {
        auto* v = new QVBoxLayout(fraBorder);
        v->addWidget(chbBorder);
        v->addWidget(lblColor_Border);
    }

    auto* fraY = frame(QStringLiteral("Y축"), setup);
    chbYaxis = new MyCheck(QStringLiteral("수정"), fraY);
    (new QVBoxLayout(fraY))->addWidget(chbYaxis);

    auto* fraPrint = frame(QStringLiteral("Print && Margin (mm)"), setup);
    sprdMargin = new SpreadWidget(&m_margins, fraPrint);
    sprdMargin->setCaption(QStringLiteral("인쇄 여백 (mm)"));
    for (int c = 1; c <= 4; ++c) {
        m_margins.setColumnKind(c, Spread::CellKind::Number);
        sprdMargin->setHeaderText(0, c, QString::fromLatin1(MarginHeaders[c - 1]));
        sprdMargin->setColumnEditable(c, true);
    }
    oneRowGrid(sprdMargin, 54);
    sprdMargin->setRowHeight(24);
    // The header as laid out and the row whole.
    sprdMargin->setFixedHeight(sprdMargin->headerView()->height() + 24 + 2 * sprdMargin->dataView()->frameWidth());
    btnPrint = new QPushButton(QStringLiteral("&Print"), fraPrint);
    btnPrint->setMaximumWidth(64); // the window fits a 1280 pixel screen
    {
        auto* h = new QHBoxLayout(fraPrint);
        h->addWidget(sprdMargin);
        h->addWidget(btnPrint);
    }

    auto* fraUse = new QWidget(setup);
    fraUse->setAccessibleName(QStringLiteral("표시할 항목"));
    auto* useRow = new QHBoxLayout(fraUse);
    useRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < DataFile::SeriesCount; ++i) {
        sprdUseItem[std::size_t(i)] = new MyCheck(QString::fromUtf8(Legends[i]), fraUse);
        useRow->addWidget(sprdUseItem[std::size_t(i)]);
    }

    auto* fraThick = frame(QStringLiteral("Thick"), setup);
    cmbThick = new QComboBox(fraThick);
    cmbThick->addItems({QStringLiteral("1"), QStringLiteral("2")});
    cmbThick->setAccessibleName(fraThick->title());
    (new QVBoxLayout(fraThick))->addWidget(cmbThick);

    auto* fraTitle = frame(QStringLiteral("Title"), setup);
    txtG_Title = new MyText(fraTitle);
    txtG_Title->setAlignment(Qt::AlignCenter);
    txtG_Title->setCaption(fraTitle->title());
    (new QVBoxLayout(fraTitle))->addWidget(txtG_Title);

    sprdGRP_Data = new SpreadWidget(&m_grpData, setup);
    sprdGRP_Data->setCaption(QStringLiteral("데이터"));
    sprdGRP_Data->setHeaderRowCount(3);
    sprdGRP_Data->setFixedWidth(72);
    // Ignored vertically: the grid takes the setup frame's height instead of asking for its own.
    sprdGRP_Data->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);

    {
        auto* g = new QGridLayout(setup);
        g->addWidget(fraGraph, 0, 0);
        g->addWidget(fraBorder, 0, 1);
        g->addWidget(fraY, 0, 2);
        g->addWidget(fraPrint, 0, 3, 1, 2);
        g->addWidget(fraUse, 1, 0, 1, 2);
        g->addWidget(fraThick, 1, 2);
        g->addWidget(fraTitle, 1, 3, 1, 2);
        g->addWidget(sprdGRP_Data, 0, 5, 2, 1);
    }

    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(setup, 3);

    // The chart, the limit boxes beside it (left and right, at its top and
    // bottom edge) and the export message over it.
    m_chartArea = new QWidget(central);
    ChartFX1 = new ChartView(m_chartArea);
    ChartFX1->setCaption(QStringLiteral("그래프"));
    for (int i = 0; i < DataFile::SeriesCount; ++i)
        ChartFX1->addSeries(QString::fromUtf8(Legends[i]), DefaultColors[i]);
    auto limitBox = [&](const QString& text, const QString& name) {
        auto* box = new MyText(m_chartArea);
        box->setText(text);
        box->setCaption(name);
        box->setFixedSize(56, box->sizeHint().height());
        // Each limit box stays hidden until the Y-axis check is set.
        box->hide();
        return box;
    };
    txtYMax = limitBox(QStringLiteral("100"), QStringLiteral("온도 최대"));
    txtYMin = limitBox(QStringLiteral("0"), QStringLiteral("온도 최소"));
    txtY2Max = limitBox(QStringLiteral("1.0"), QStringLiteral("습도 최대"));
    txtY2Min = limitBox(QStringLiteral("0"), QStringLiteral("습도 최소"));
    {
        // A hidden box takes no room: without them the chart has the full width.
        auto* row = new QHBoxLayout(m_chartArea);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto column = [row](MyText* top, MyText* bottom) {
            auto* c = new QVBoxLayout;
            c->addWidget(top);
            c->addStretch(1);
            c->addWidget(bottom);
            row->addLayout(c);
        };
        column(txtYMax, txtYMin);
        row->addWidget(ChartFX1, 1);
        column(txtY2Max, txtY2Min);
    }
    lblMsg = new GradientLabel(QStringLiteral("Excel로 데이터 전송 중... 이메시지가 사라질 때까지 잠시 기다리세요."),
                               m_chartArea);
    lblMsg->setGradient(QColor(0, 0, 128), QColor(80, 160, 255));
    lblMsg->setForeColor(Qt::white);
    lblMsg->setBold(true);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->hide();
    m_chartArea->installEventFilter(this);

    auto* page = new QVBoxLayout(central);
    page->addLayout(top);
    page->addWidget(m_chartArea, 1);
    scroll->setWidget(central);
    setCentralWidget(scroll);
    resize(ownSize()); // 690 high: with a title bar, within a 720 pixel high screen

    for (QWidget* w : std::initializer_list<QWidget*>{File1, lblFolder, Command2, Command1, btnToExcel, btnExit, chb3D,
                                                      chbScroll, chbZoom, chbBorder, chbYaxis, btnPrint})
        w->setCursor(Qt::PointingHandCursor);
    for (MyCheck* c : sprdUseItem)
        c->setCursor(Qt::PointingHandCursor);

    // A single refresh runs from the event loop 50 ms after lblFolder_Click starts the timer.
    tmrRefresh_List.setSingleShot(true);
    tmrRefresh_List.setInterval(50);

    // A name chosen (clicked, or moved to with the keys) charts its file; the
    // list taking the focus chooses nothing. A click on the name already
    // chosen reads its file again (a log being written comes up to date); a
    // click that changed the choice has read it already.
    connect(File1, &QListWidget::itemSelectionChanged, this, [this] {
        // A selection change reads the file and notes that it did, so the itemClicked of the same
        // press reads nothing. A press in the viewport clears the note in eventFilter. A click on
        // the name already selected changes no selection, so it reads that file again.
        m_readSincePress = true;
        if (!File1->selectedItems().isEmpty())
            File1_Click();
    });
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (!m_readSincePress && item->isSelected())
            File1_Click();
    });
    m_fileListViewport = File1->viewport();
    m_fileListViewport->installEventFilter(this);
    connect(Command2, &QPushButton::clicked, this, &frmQZ415_GraphView::Command2_Click);
    connect(Command1, &QPushButton::clicked, this, &frmQZ415_GraphView::Command1_Click);
    connect(btnToExcel, &QPushButton::clicked, this, &frmQZ415_GraphView::btnToExcel_Click);
    connect(btnExit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnPrint, &QPushButton::clicked, this, &frmQZ415_GraphView::btnPrint_Click);
    connect(chb3D, &MyCheck::changed, this, [this](int v) { ChartFX1->setThreeD(v == 1); });
    connect(chbScroll, &MyCheck::changed, this,
            [this](int) { ChartFX1->setScrollBarVisible(!ChartFX1->isScrollBarVisible()); });
    connect(chbZoom, &MyCheck::changed, this, [this](int v) { ChartFX1->setZoomEnabled(v == 1); });
    connect(chbBorder, &MyCheck::changed, this, [this](int v) {
        ChartFX1->setBorderVisible(v == 1);
        lblColor_Border->setCursor(v == 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    });
    connect(chbYaxis, &MyCheck::changed, this, &frmQZ415_GraphView::chbYaxis_Click);
    connect(cmbThick, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { ChartFX1->setLineWidth(Num::ToInt32(t)); });
    connect(sprdColor_Graph, &SpreadWidget::cellClicked, this, &frmQZ415_GraphView::sprdColor_Graph_Click);
    for (int i = 0; i < DataFile::SeriesCount; ++i)
        connect(sprdUseItem[std::size_t(i)], &MyCheck::changed, this, [this, i](int) { sprdUseItem_Click(i + 1); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Leaving the margin grid, from one of its cells or from the grid itself, saves the
        // margins.
        if (within(old, sprdMargin) && !within(now, sprdMargin))
            sprdMargin_LostFocus();
        // Where the content scrolls, the control that takes the focus (by Tab, also inside a grid) comes into
        // view whole, where it fits, not only its text cursor.
        if (now && m_content->isAncestorOf(now))
            if (auto* scroll = qobject_cast<QScrollArea*>(centralWidget())) {
                // The focused control's rectangle in content coordinates goes to ensureVisible as
                // a centre with half its size plus 4 pixels as margins, so the whole control shows
                // where it fits.
                const QRect r(now->mapTo(m_content, QPoint(0, 0)), now->size());
                scroll->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 4, r.height() / 2 + 4);
            }
    });
    // A typed limit holds from then on; the axis is no longer fitted to the data.
    const struct {
        MyText* box;
        ChartView::Axis axis;
        bool max;
    } limits[] = {{txtYMax, ChartView::Left, true},
                  {txtYMin, ChartView::Left, false},
                  {txtY2Max, ChartView::Right, true},
                  {txtY2Min, ChartView::Right, false}};
    for (const auto& l : limits) {
        connect(l.box, &MyText::committed, this, [this, l](const QString& t) {
            // Index 0 is the left axis and 1 the right. Typing either limit of an axis stops
            // FitValueAxes from refitting both of its ends.
            m_typedLimits[l.axis == ChartView::Left ? 0 : 1] = true;
            if (l.max)
                ChartFX1->setAxisMax(l.axis, Num::Val(t));
            else
                ChartFX1->setAxisMin(l.axis, Num::Val(t));
        });
    }
    connect(txtG_Title, &MyText::committed, this, [this](const QString& t) { ChartFX1->setTitle(t); });
    connect(&tmrRefresh_List, &QTimer::timeout, this, &frmQZ415_GraphView::tmrRefresh_List_Timer);
}

void frmQZ415_GraphView::startUp()
{
    // 1. The data folder: the stored one while it exists, else the default.
    if (!LoadFolderCfg()) {
        // The default folder is made when missing; when that fails, the failure is told but the
        // folder is still used.
        m_dataFolder = m_defaultDataFolder;
        if (!QDir().mkpath(m_dataFolder))
            tell(QStringLiteral("데이터 폴더를 만들 수 없습니다."), m_dataFolder);
    }
    lblFolder->setText(QDir::toNativeSeparators(m_dataFolder));
    lblFolder->setToolTip(lblFolder->text()); // whole, where a long path is cut
    // refreshFileList leaves nothing selected, so no file is read at start-up.
    refreshFileList();

    // 2. The data grid shows only its captions.
    sprdGRP_Data->setHeaderText(0, 0, QStringLiteral("No"));
    sprdGRP_Data->setHeaderText(1, 0, QStringLiteral("Date"));
    sprdGRP_Data->setHeaderText(2, 0, QStringLiteral("Time"));

    // Titles come first: they put series 4 to 6 on the right axis, which FitValueAxes, run from
    // ClearChart, reads.
    SetChartTitles();
    ClearChart();

    // 5. Colours; 6. the border colour.
    if (!LoadChartColors())
        ShowSeriesColors();
    QPalette pal = lblColor_Border->palette();
    pal.setColor(QPalette::Window, ChartFX1->borderColor());
    lblColor_Border->setPalette(pal);

    // 7. Margins and visibility.
    GraphSettings::loadGrid(GraphSettings::marginFile(m_programFolder), m_margins);
    // Without a usable visibility file every series is shown.
    if (!GraphSettings::loadGrid(GraphSettings::useItemFile(m_programFolder), m_useItem))
        for (int c = 1; c <= DataFile::SeriesCount; ++c)
            m_useItem.setText(c, 1, QStringLiteral("1"));
    // Sets the checks and the chart from the grid, then refits the axes to the series now shown.
    applyVisibility();

    // 8. Zoom.
    ChartFX1->setZoomEnabled(true);
}

bool frmQZ415_GraphView::LoadFolderCfg()
{
    const auto folder = GraphSettings::loadFolder(m_programFolder);
    // A stored folder that is no longer a directory counts as none.
    if (!folder || !QFileInfo(*folder).isDir())
        return false;
    m_dataFolder = *folder;
    return true;
}

void frmQZ415_GraphView::refreshFileList()
{
    // Signals are blocked so that clearing and resetting the row report no selection change that
    // would read a file.
    File1->blockSignals(true);
    File1->clear();
    const QStringList names =
        QDir(m_dataFolder).entryList({QStringLiteral("*.DAT")}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    File1->addItems(names);
    // Nothing is chosen after a refresh, so the next choice reads its file.
    File1->setCurrentRow(-1);
    File1->blockSignals(false);
}

void frmQZ415_GraphView::SetChartTitles()
{
    for (int i = 0; i < DataFile::SeriesCount; ++i) {
        ChartFX1->setSeriesName(i, QString::fromUtf8(Legends[i]));
        // Series 1 to 3 use the left axis, 4 to 6 the right.
        ChartFX1->setSeriesAxis(i, i >= 3 ? ChartView::Right : ChartView::Left);
    }
    ChartFX1->setAxisTitle(ChartView::Left, QStringLiteral("온도(℃)"));
    ChartFX1->setAxisTitle(ChartView::Right, QStringLiteral("습도"));
    ChartFX1->setAxisTitle(ChartView::Bottom, QStringLiteral("시간"));
}

void frmQZ415_GraphView::ClearChart()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ChartFX1->setBackgroundColor(palette().color(QPalette::Button));
    // One zero array is shared by all six series.
    auto zeros = std::make_shared<const std::vector<double>>(std::size_t(ClearedPoints), 0.0);
    for (int i = 0; i < DataFile::SeriesCount; ++i)
        ChartFX1->setSharedValues(i, zeros);
    ChartFX1->setXLabelSource(ClearedPoints, [](int) { return QString(); });
    // Extremes of 0 and 0 make FitValueAxes fit flat data on every axis with a series shown.
    m_seriesExtremes.fill({0.0, 0.0});
    FitValueAxes();
    QApplication::restoreOverrideCursor();
}

void frmQZ415_GraphView::LoadDataFile(const QString& path)
{
    // The controls go off before the read starts, and they come back when the read reports or
    // endReading runs.
    setReading(true);
    m_loader.start(path);
}

void frmQZ415_GraphView::dataFileRead(const QString& path, std::shared_ptr<DataFile> data, DataFile::Error)
{
    setReading(false);
    // Null data means the read failed; the error value is not used here.
    const bool ok = data != nullptr;
    if (ok)
        showData(std::move(data));
    else
        tell(QStringLiteral("데이터 파일을 읽을 수 없습니다."), path);
    // Emitted for success and failure alike, after the chart is updated or the message is shown.
    emit dataFileLoaded(path, ok);
}

void frmQZ415_GraphView::showData(std::shared_ptr<const DataFile> data)
{
    m_data = data;
    // The chart draws the arrays in place; each series' extremes were found
    // while the file was read.
    for (int k = 0; k < DataFile::SeriesCount; ++k) {
        const auto [low, high] = data->extremes(k);
        // The aliasing shared_ptr points at the series array but owns the whole DataFile, so the
        // file stays alive while the chart draws from it.
        ChartFX1->setSharedValues(k, std::shared_ptr<const float>(data, data->series(k)), data->count(), low, high);
        m_seriesExtremes[std::size_t(k)] = {low, high};
    }
    // The label source captures data too, keeping the file alive as long as the chart keeps the
    // source.
    ChartFX1->setXLabelSource(data->count(), [data](int i) { return data->label(i); });
    SetChartTitles();
    FitValueAxes();
}

void frmQZ415_GraphView::setReading(bool reading)
{
    // Repeated calls change nothing, so the override cursor is always set and restored in pairs.
    if (reading == m_reading)
        return;
    m_reading = reading;
    if (reading) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        for (QObject* child : m_content->children()) {
            auto* control = qobject_cast<QWidget*>(child);
            // Only direct children of the content are switched off, and the file frame and Close
            // stay usable. Controls that are already off are not recorded, so they stay off
            // afterwards.
            if (control && control != fraFiles && control != btnExit && control->isEnabled()) {
                control->setEnabled(false);
                m_offWhileReading.push_back(control);
            }
        }
    } else {
        for (QWidget* control : m_offWhileReading)
            control->setEnabled(true);
        m_offWhileReading.clear();
        QApplication::restoreOverrideCursor();
    }
}

void frmQZ415_GraphView::endReading()
{
    // The loader forgets the read before the controls come back on.
    m_loader.stop();
    setReading(false);
}

void frmQZ415_GraphView::closeEvent(QCloseEvent* event)
{
    // A read under way ends when the window closes, not only when it is destroyed.
    endReading();
    QMainWindow::closeEvent(event);
}

void frmQZ415_GraphView::File1_Click()
{
    const QList<QListWidgetItem*> chosen = File1->selectedItems();
    // Only the first selected name is read.
    if (!chosen.isEmpty())
        LoadDataFile(QDir(m_dataFolder).filePath(chosen.first()->text()));
}


bool frmQZ415_GraphView::LoadChartColors()
{
    return GraphSettings::loadChartColors(m_programFolder, [this](int series, const QColor& color) {
        // Series numbers from the file run from 1, the chart's series from 0.
        m_colors.setBackColor(series, 1, color);
        ChartFX1->setSeriesColor(series - 1, color);
    });
}

void frmQZ415_GraphView::ShowSeriesColors()
{
    for (int c = 1; c <= DataFile::SeriesCount; ++c)
        m_colors.setBackColor(c, 1, ChartFX1->seriesColor(c - 1));
}

void frmQZ415_GraphView::SaveChartColors()
{
    std::array<QColor, DataFile::SeriesCount> colors;
    for (int c = 1; c <= DataFile::SeriesCount; ++c)
        colors[std::size_t(c - 1)] = m_colors.backColor(c, 1);
    QString reason;
    if (!GraphSettings::saveChartColors(m_programFolder, colors, &reason))
        tellSettingsFailure(GraphSettings::colorFile(m_programFolder), reason);
}

void frmQZ415_GraphView::sprdColor_Graph_Click(int col, int row)
{
    // Only the six cells of the one data row choose a colour.
    if (col < 1 || col > DataFile::SeriesCount || row != 1)
        return;
    const QColor chosen = m_chooseColor(this, m_colors.backColor(col, 1));
    if (!chosen.isValid())
        return;
    // Passing through the colour value keeps only red, green and blue, as the file stores them.
    // (255,128,0) gives 255 + 256 x 128 = 33023 and comes back as (255,128,0), opaque.
    const QColor color = GraphSettings::colorOf(GraphSettings::colorValue(chosen));
    m_colors.setBackColor(col, 1, color);
    ChartFX1->setSeriesColor(col - 1, color);
    // Every colour change is saved at once; when the save fails, the failure is told but the new
    // colour stays on the chart.
    SaveChartColors();
}

void frmQZ415_GraphView::applyVisibility()
{
    for (int c = 1; c <= DataFile::SeriesCount; ++c) {
        // Only a cell reading 1 shows its series; 0, an empty cell or any other value hides it.
        const bool shown = Num::Val(m_useItem.text(c, 1)) == 1;
        sprdUseItem[std::size_t(c - 1)]->setValue(shown ? 1 : 0);
        ChartFX1->setSeriesVisible(c - 1, shown);
    }
    FitValueAxes();
}

// Each value axis without typed limits is fitted to the extremes of the series shown on it, as
// showData or ClearChart recorded them in m_seriesExtremes.
void frmQZ415_GraphView::FitValueAxes()
{
    for (const ChartView::Axis axis : {ChartView::Left, ChartView::Right}) {
        if (m_typedLimits[axis == ChartView::Left ? 0 : 1])
            continue;
        // NaN marks that no value is taken yet: !(min >= low) and !(max <= high) are true against
        // NaN, so the first shown series sets both ends. Left series spanning 20 to 80 and 15 to
        // 60 give low 15 and high 80.
        double low = std::numeric_limits<double>::quiet_NaN(), high = low;
        for (int k = 0; k < DataFile::SeriesCount; ++k) {
            const auto [min, max] = m_seriesExtremes[std::size_t(k)];
            // Series on the other axis, hidden series and series with a NaN minimum add nothing.
            if (ChartFX1->seriesAxis(k) != axis || !ChartFX1->isSeriesVisible(k) || std::isnan(min))
                continue;
            if (!(min >= low))
                low = min;
            if (!(max <= high))
                high = max;
        }
        if (std::isnan(low)) {
            ChartFX1->setAxisRange(axis, 0, 1); // nothing shown on it
            continue;
        }
        const AxisRange::Range range = AxisRange::fit(low, high);
        ChartFX1->setAxisRange(axis, range.min, range.max);
    }
}

void frmQZ415_GraphView::sprdUseItem_Click(int col)
{
    // The box has changed already: the file and the chart take the new state.
    m_useItem.setText(col, 1, QString::number(sprdUseItem[std::size_t(col - 1)]->value()));
    QString reason;
    // A failed save is told, yet the chart still follows the check.
    if (!GraphSettings::saveGrid(GraphSettings::useItemFile(m_programFolder), m_useItem, &reason))
        tellSettingsFailure(GraphSettings::useItemFile(m_programFolder), reason);
    ChartFX1->setSeriesVisible(col - 1, Num::Val(m_useItem.text(col, 1)) == 1);
    FitValueAxes();
}

// Called from focusChanged when the focus leaves the margin grid, also while the window is being
// destroyed.
void frmQZ415_GraphView::sprdMargin_LostFocus()
{
    QString reason;
    if (!GraphSettings::saveGrid(GraphSettings::marginFile(m_programFolder), m_margins, &reason))
        tellSettingsFailure(GraphSettings::marginFile(m_programFolder), reason);
}

void frmQZ415_GraphView::lblColor_Border_Click()
{
    // Without the border check the swatch ignores clicks.
    if (chbBorder->value() != 1)
        return;
    const QColor chosen = m_chooseColor(this, lblColor_Border->palette().color(QPalette::Window));
    if (!chosen.isValid())
        return;
    QPalette pal = lblColor_Border->palette();
    pal.setColor(QPalette::Window, chosen);
    lblColor_Border->setPalette(pal);
    // The border colour goes to the chart only; no settings file is written here.
    ChartFX1->setBorderColor(chosen);
}

void frmQZ415_GraphView::chbYaxis_Click()
{
    const bool shown = chbYaxis->value() == 1;
    // The boxes only show or hide; limits already typed still hold while the boxes are hidden.
    for (MyText* box : {txtYMax, txtYMin, txtY2Max, txtY2Min})
        box->setVisible(shown);
}

void frmQZ415_GraphView::lblFolder_Click()
{
    frmSelect_Folder chooser(m_programFolder, this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    const QString folder = chooser.folder();
    QString reason;
    // The folder changes even when saving it fails; the failure is only told.
    if (!GraphSettings::saveFolder(m_programFolder, folder, &reason))
        tellSettingsFailure(GraphSettings::folderFile(m_programFolder), reason);
    m_dataFolder = folder;
    lblFolder->setText(QDir::toNativeSeparators(folder));
    lblFolder->setToolTip(lblFolder->text());
    // The list is refreshed from the event loop, after the dialog is gone.
    tmrRefresh_List.start();
}

void frmQZ415_GraphView::tmrRefresh_List_Timer()
{
    tmrRefresh_List.stop();
    refreshFileList();
}

void frmQZ415_GraphView::btnToExcel_Click()
{
    // The export runs on this thread without the event loop, so the message is raised and painted
    // at once to show during the wait.
    lblMsg->show();
    lblMsg->raise();
    lblMsg->repaint();
    const QList<QListWidgetItem*> chosen = File1->selectedItems();
    // With no name selected the message only flashes.
    if (!chosen.isEmpty()) {
        const QString data = QDir(m_dataFolder).filePath(chosen.first()->text());
        QString reason;
        const QString book = ExcelExport::newWorkbookPath(data, &reason);
        if (book.isEmpty()) {
            MessageBoxes::warning(this, Caption,
                                  WholeFile::failureText(QStringLiteral("엑셀 파일을 만들 수 없습니다."), QDir::tempPath(),
                                                         reason));
        } else {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            const ExcelExport::Status status = ExcelExport::ExportToExcel(data, book, &reason);
            QApplication::restoreOverrideCursor();
            switch (status) {
            case ExcelExport::Status::Written:
            case ExcelExport::Status::Cut:
                // A cut export is still opened, after the user is told what was left out.
                if (status == ExcelExport::Status::Cut)
                    tell(QStringLiteral("시트에 다 들어가지 않는 줄이나 칸은 빠졌습니다."), book);
                // The workbook and its folder stay in place for the program that opens the
                // workbook.
                ShellOpenFile(QStringLiteral("OPEN"), book, QString(), QFileInfo(book).absolutePath(), 10);
                break;
            case ExcelExport::Status::ReadFailed:
                // The new folder goes, together with whatever the failed export left in it.
                QDir(QFileInfo(book).absolutePath()).removeRecursively();
                tell(QStringLiteral("데이터 파일을 읽을 수 없습니다."), data);
                break;
            case ExcelExport::Status::WriteFailed:
                QDir(QFileInfo(book).absolutePath()).removeRecursively();
                MessageBoxes::warning(this, Caption,
                                      WholeFile::failureText(QStringLiteral("엑셀 파일을 만들 수 없습니다."), book, reason));
                break;
            }
        }
    }
    lblMsg->hide();
}

// False when painting cannot begin on the device or cannot end on it.
bool frmQZ415_GraphView::printChart(QPagedPaintDevice& device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // The painter starts at the printable area inside the margins; the chart
    // fills all of it.
    const QRectF area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // Painted from (0,0) with the printable area's size in device pixels.
    ChartFX1->paint(&painter, QRectF(QPointF(0, 0), area.size()));
    return painter.end();
}

void frmQZ415_GraphView::btnPrint_Click()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // Margins are typed in millimetres, with columns 1 to 4 as top, bottom, left and right.
    // QMarginsF takes left, top, right, bottom, hence 3, 1, 4, 2.
    auto mm = [this](int col) { return MmToInch(Num::Val(m_margins.text(col, 1))); };
    printer.setPageMargins(QMarginsF(mm(3), mm(1), mm(4), mm(2)), QPageLayout::Inch);
    if (!m_printDialog(this, printer))
        return;
    // A real printer, or PDF output without a file name, is painted straight to the printer.
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        if (!printChart(printer))
            tell(QStringLiteral("인쇄할 수 없습니다."), printer.printerName());
        return;
    }
    // A PDF file: printed in memory and written whole, so that a failure (a
    // full disk) keeps the earlier file under that name.
    const QString path = printer.outputFileName();
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    // The writer takes the printer's resolution and page layout, so the PDF matches what the
    // dialog chose.
    writer.setResolution(printer.resolution());
    writer.setPageLayout(printer.pageLayout());
    writer.setCreator(printer.creator());
    writer.setTitle(printer.docName());
    QString reason;
    if (!printChart(writer))
        MessageBoxes::warning(this, Caption, QStringLiteral("인쇄할 수 없습니다.\n") + QDir::toNativeSeparators(path));
    else if (!WholeFile::write(path, pdf.data(), &reason))
        MessageBoxes::warning(this, Caption, WholeFile::failureText(QStringLiteral("인쇄할 수 없습니다."), path, reason));
}

QPixmap frmQZ415_GraphView::chartPicture() const
{
    return ChartFX1->picture();
}

void frmQZ415_GraphView::Command1_Click()
{
    // The picture goes to the clipboard first, so it is there even when the save is cancelled;
    // RGB888 drops any alpha.
    const QImage picture = chartPicture().toImage().convertToFormat(QImage::Format_RGB888);
    QGuiApplication::clipboard()->setImage(picture);
    const QString path = MessageBoxes::getSaveFileName(this, QStringLiteral("그래프 저장"), m_dataFolder,
                                                       QStringLiteral("BMP FILES(*.BMP *.bmp)"));
    if (path.isEmpty())
        return;
    // Made in memory and written whole: a failure keeps the earlier picture.
    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    QImageWriter writer(&bmp, "BMP");
    QString reason;
    // An encoding failure gives the writer's reason and a failed write the system's; either one
    // ends in the warning below.
    if (!writer.write(picture))
        reason = writer.errorString();
    else if (WholeFile::write(path, bmp.data(), &reason))
        return;
    MessageBoxes::warning(this, Caption, WholeFile::failureText(QStringLiteral("그림을 저장할 수 없습니다."), path, reason));
}

void frmQZ415_GraphView::tellSettingsFailure(const QString& path, const QString& reason)
{
    MessageBoxes::warning(this, Caption,
                          WholeFile::failureText(QStringLiteral("설정 파일을 저장할 수 없습니다."), path, reason));
}

void frmQZ415_GraphView::Command2_Click()
{
    ShellOpenFile(QStringLiteral("OPEN"), QDir(m_programFolder).filePath(QStringLiteral("Help/ZirovIved V103.chm")),
                  QString(), m_programFolder, 10);
}

void frmQZ415_GraphView::tell(const QString& text, const QString& path)
{
    // The path goes on its own line, with the platform's separators.
    MessageBoxes::information(this, Caption, text + u'\n' + QDir::toNativeSeparators(path));
}

void frmQZ415_GraphView::placeChartOverlays()
{
    const QRect r = m_chartArea->rect();
    // The message is a band 40 high and two thirds of the area's width, centred: an area of 900 x
    // 400 gives x 150, y 180, width 600.
    lblMsg->setGeometry(r.width() / 6, r.height() / 2 - 20, r.width() * 2 / 3, 40);
}

bool frmQZ415_GraphView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_chartArea && event->type() == QEvent::Resize)
        placeChartOverlays();
    // A press or double-click in the list clears m_readSincePress before the list handles it, so
    // before that press's selection and click signals.
    if (watched == m_fileListViewport
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        m_readSincePress = false;
    // The release, not the press, acts as the labels' click.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == lblFolder)
            lblFolder_Click();
        else if (watched == lblColor_Border)
            lblColor_Border_Click();
    }
    // Every event passes on; the filter only watches.
    return QMainWindow::eventFilter(watched, event);
}
