/*
 * Main window that drives a TkwCommModule it holds by reference and does not own. It builds the
 * actions, the menu row, the tool bars, the two picture views, the two memos and the status
 * panels. UpdateActions enables commands from the module's port, busy and logo-write state, and
 * reruns on every StateChanged and every focus change. The module's three callbacks are set only
 * after OpenPort succeeds and are cleared on a disconnect and in the destructor. LogoBitmap is
 * loaded from an 8-bit BMP, converted from another picture file or decoded from a received screen,
 * and a copy of it is what a logo write sends.
 */
#include "kwMain_FRM.h"
#include "NumberSpinBox.h"

#include "LogoPictures.h"
#include "MessageBoxes.h"
#include "PictureFile.h"
#include "PushButtons.h"
#include "WholeFile.h"
#include "kwAbout_FRM.h"
#include "kwComm_MOD.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

namespace {

// Indexed by PortSettings::parity (0 none to 4 space). ConnectionText clamps the index with
// qBound, so a value outside 0..4 shows as the nearest end, for example 7 shows "Space".
const QString kParities[] = {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                             QStringLiteral("Mark"), QStringLiteral("Space")};

// A new QPixmap's contents are uninitialized, so it is filled before it is shown as the empty
// source view.
QPixmap blackPixmap(QSize size)
{
    QPixmap p(size);
    p.fill(Qt::black);
    return p;
}

} // namespace

// The caption of the window and of every message box this form shows.
QString TkwMainForm::ApplicationTitle() { return QStringLiteral("QZ-415 화면 전송 프로그램"); }

// BuildActions must run before BuildLayout, because the layout puts the already created actions
// into menus and tool bars. The final UpdateActions sets the first enable state: with the port
// closed, only Connect and the commands that never depend on the port are enabled.
TkwMainForm::TkwMainForm(TkwCommModule& module, QWidget* parent) : QMainWindow(parent), m_module(module)
{
    PushButtons::noAutoDefault(this);
    // FormCreate
    setObjectName(QStringLiteral("kwMainForm"));
    setWindowTitle(ApplicationTitle());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    BuildActions();
    BuildLayout();
    // Every open, close, request start or end and logo-write start or end in the module
    // re-evaluates the commands here.
    connect(&m_module, &TkwCommModule::StateChanged, this, &TkwMainForm::UpdateActions);
    connect(&m_module, &TkwCommModule::PortLost, this, &TkwMainForm::CommPortLost);
    // ClearMemo depends on which widget has focus, so every focus change in the application
    // refreshes the actions.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

TkwMainForm::~TkwMainForm()
{
    // Focus leaves the boxes while the form is still whole, as on a close:
    // their focus-out handlers run here, not in QWidget's destructor.
    hide();
    // The module may outlive this form. Dropping both connections and the three callbacks keeps a
    // later focus change, state change or reply from calling into a destroyed window.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(&m_module, nullptr, this, nullptr);
    m_module.OnResponse = nullptr;
    m_module.OnProgress = nullptr;
    m_module.OnFinish = nullptr;
}

// Creates the actions from one table. Each hint reads "tool tip|status tip" and is split at the
// first bar: "WHO|Write Logo" would give the tool tip "WHO" and the status tip "Write Logo". A
// hint without a bar makes indexOf return -1, and left(-1) and mid(0) then both give the whole
// text. An empty hint sets neither tip.
void TkwMainForm::BuildActions()
{
    // slot is the member that receives the created action, so later code can use the named
    // pointers.
    struct Def {
        QAction** slot;
        const char* name;
        QString caption;
        QKeySequence key;
        QString hint;
    };
    const Def defs[] = {
        {&FileOpenLogo, "FileOpenLogo", QStringLiteral("화면 열기(&O)"), QKeySequence(QStringLiteral("Ctrl+O")),
         QStringLiteral("화면 열기|로고화면을 엽니다. 규격에 맞지 않으면 변환합니다.")},
        {&FileSaveLogo, "FileSaveLogo", QStringLiteral("로고화면 저장(&S)"), QKeySequence(QStringLiteral("Ctrl+S")),
         QStringLiteral("로고화면 저장|현재 보이는 로고 화면을 파일로 저장합니다.")},
        {&FileImportPic, "FileImportPic", QStringLiteral("화면 가져오기(&I)"), QKeySequence(QStringLiteral("Ctrl+I")),
         QStringLiteral("화면 가져오기|일반 그림 파일을 가져와서 로고 화면으로 변환합니다.")},
        {&FileExit, "FileExit", QStringLiteral("종료(&X)"), {}, QStringLiteral("종료|프로그램을 종료합니다.")},
        {&HelpAbout, "HelpAbout", QStringLiteral("프로그램 정보(&A)"), {}, QStringLiteral("정보|프로그램 정보")},
        {&CommConnect, "CommConnect", QStringLiteral("연결(&C)"), {}, QStringLiteral("연결|통신 연결을 시도합니다.")},
        {&CommDisconnect, "CommDisconnect", QStringLiteral("연결 해제(&D)"), {},
         QStringLiteral("연결 중단|통신 연결을 중단합니다.")},
        {&CommOption, "CommOption", QStringLiteral("통신 설정(&O)"), {}, QStringLiteral("통신 설정|통신 설정을 변경합니다.")},
        {&CommandWHO, "CommandWHO", QStringLiteral("로컬 장치 확인 (&WHO)"), {}, QStringLiteral("WHO|WHO")},
        {&CommandRLG, "CommandRLG", QStringLiteral("로고 받기 (R&LG)"), {}, QStringLiteral("RLG|Read Logo")},
        {&CommandWLG, "CommandWLG", QStringLiteral("로고 보내기 (WL&G)"), {}, QStringLiteral("WLG|Write Logo")},
        {&CommandRCS, "CommandRCS", QStringLiteral("현재 화면 받기 (R&CS)"), {},
         QStringLiteral("RCS|Read Current Screen")},
        {&StopWLG, "StopWLG", QStringLiteral("보내기 중지(&S)"), QKeySequence(Qt::Key_F2),
         QStringLiteral("보내기 중지|로고 보내기를 중단합니다.")},
        {&ClearMemo, "ClearMemo", QStringLiteral("상태 창 비우기(&C)"), {}, QString()},
        {&ShowMain, "ShowMain", QStringLiteral("파일/통신(&F)"), {}, QString()},
        {&ShowDevNo, "ShowDevNo", QStringLiteral("기기 번호(&D)"), {}, QString()},
        {&ShowCommand, "ShowCommand", QStringLiteral("통신 명령(&C)"), {}, QString()},
    };
    for (const Def& d : defs) {
        auto* a = new QAction(d.caption, this);
        a->setObjectName(QString::fromLatin1(d.name));
        if (!d.key.isEmpty())
            a->setShortcut(d.key);
        if (!d.hint.isEmpty()) {
            const int bar = int(d.hint.indexOf(QLatin1Char('|')));
            a->setToolTip(d.hint.left(bar));
            a->setStatusTip(d.hint.mid(bar + 1));
        }
        addAction(a); // shortcuts work while a band is hidden
        *d.slot = a;
    }
    // The three band toggles are checkable; BuildLayout keeps their checks in step with the bands'
    // visibility.
    for (QAction* a : {ShowMain, ShowDevNo, ShowCommand})
        a->setCheckable(true);

    connect(FileOpenLogo, &QAction::triggered, this, &TkwMainForm::FileOpenLogoExecute);
    connect(FileSaveLogo, &QAction::triggered, this, &TkwMainForm::FileSaveLogoExecute);
    connect(FileImportPic, &QAction::triggered, this, &TkwMainForm::FileImportPicExecute);
    // Exit closes the window, so it ends the same way as a close from the title bar.
    connect(FileExit, &QAction::triggered, this, &QWidget::close);
    connect(HelpAbout, &QAction::triggered, this, [this] {
        TkwAboutForm about(this);
        about.exec();
    });
    connect(CommConnect, &QAction::triggered, this, &TkwMainForm::CommConnectExecute);
    connect(CommDisconnect, &QAction::triggered, this, &TkwMainForm::CommDisconnectExecute);
    // EditComPortOptions refuses while the port is open and keeps the old settings when the dialog
    // is cancelled; the refresh afterwards rebuilds the connection text.
    connect(CommOption, &QAction::triggered, this, [this] {
        m_module.EditComPortOptions(this);
        UpdateActions();
    });
    connect(CommandWHO, &QAction::triggered, this, [this] { m_module.RequestWHO(); });
    // UpdateActions enables this action only while the module is idle, so the gauge and the state
    // text are set for a request that will start; progress and the result arrive through the
    // callbacks.
    connect(CommandRLG, &QAction::triggered, this, [this] {
        ShowGauge();
        SetState(QStringLiteral("로고 화면 수신중"));
        m_module.RequestRLG();
    });
    connect(CommandWLG, &QAction::triggered, this, &TkwMainForm::CommandWLGExecute);
    connect(CommandRCS, &QAction::triggered, this, [this] {
        ShowGauge();
        SetState(QStringLiteral("현재 화면 수신중"));
        m_module.RequestRCS();
    });
    // This only asks the writer thread to stop. The end arrives later through OnFinish, with the
    // stop text because no block was left unanswered.
    connect(StopWLG, &QAction::triggered, this, [this] { m_module.StopLogoWrite(); });
    connect(ClearMemo, &QAction::triggered, this, &TkwMainForm::ClearMemoExecute);
}

// Builds everything the window shows and must follow BuildActions. The first row holds the menu
// bar and the device-number band. The file/port and command tool bars go below it, the pictures
// and memos in the middle, and the four status panels at the bottom.
void TkwMainForm::BuildLayout()
{
    // Band 1: the main menu; band 2 beside it on the same row.
    auto* mainMenu = new QMenuBar;
    mainMenu->setObjectName(QStringLiteral("tbrMainMenu"));
    mainMenu->setMinimumWidth(250);
    QMenu* file = mainMenu->addMenu(QStringLiteral("파일(&F)"));
    file->addActions({FileOpenLogo, FileSaveLogo});
    file->addSeparator();
    file->addAction(FileImportPic);
    file->addSeparator();
    file->addAction(FileExit);
    QMenu* comm = mainMenu->addMenu(QStringLiteral("통신(&C)"));
    comm->addActions({CommConnect, CommDisconnect});
    comm->addSeparator();
    comm->addAction(CommOption);
    QMenu* commands = mainMenu->addMenu(QStringLiteral("통신 명령(&O)"));
    commands->addAction(CommandWHO);
    commands->addSeparator();
    commands->addActions({CommandRLG, CommandWLG, CommandRCS});
    commands->addSeparator();
    commands->addAction(StopWLG);
    QMenu* help = mainMenu->addMenu(QStringLiteral("도움말(&H)"));
    help->addAction(HelpAbout);

    // Band 2: the device number.
    panDevNo = new QToolBar(QStringLiteral("기기 번호"));
    panDevNo->setObjectName(QStringLiteral("panDevNo"));
    auto* devLabel = new QLabel(QStringLiteral(" 기기 번호 "));
    // The number in use changes when an entry ends (or an arrow steps it),
    // as every number entry is settled: an emptied box is device 1.
    auto* devNo = new NumberSpinBox;
    devNo->setEmptyValue(1);
    seDevNo = devNo;
    seDevNo->setObjectName(QStringLiteral("seDevNo"));
    // The same range SetDeviceNo accepts. The module ignores any other number, so the box cannot
    // hand it one.
    seDevNo->setRange(1, 999);
    seDevNo->setValue(1);
    seDevNo->setAccessibleName(QStringLiteral("기기 번호"));
    devLabel->setBuddy(seDevNo);
    panDevNo->addWidget(devLabel);
    panDevNo->addWidget(seDevNo);
    // While a request or logo write runs, the module keeps the new number and applies it at the
    // next request.
    connect(seDevNo, &QSpinBox::valueChanged, this, [this] { seDevNoChange(); });

    auto* bandRow = new QWidget;
    auto* bands = new QHBoxLayout(bandRow);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(mainMenu);
    bands->addWidget(panDevNo);
    bands->addStretch(1);
    // The row replaces the menu bar slot, so the device band is not in a tool bar area. Its
    // visibility is still switched through ShowDevNo and the pop-up menu below.
    setMenuWidget(bandRow);
    // The bands' pop-up menu on this row too, as on the tool bar row.
    for (QWidget* w : {static_cast<QWidget*>(bandRow), static_cast<QWidget*>(panDevNo)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            // createPopupMenu returns a new menu each time; the unique_ptr deletes it once exec
            // returns.
            std::unique_ptr<QMenu> menu(createPopupMenu());
            menu->exec(w->mapToGlobal(at));
        });
    }

    // Band 3 (next row): files and the port, icons with tool tips.
    tbrMain = addToolBar(QStringLiteral("파일/통신"));
    tbrMain->setObjectName(QStringLiteral("tbrMain"));
    tbrMain->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FileOpenLogo->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    FileSaveLogo->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    FileExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    CommConnect->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    CommDisconnect->setIcon(style()->standardIcon(QStyle::SP_MediaStop));
    tbrMain->addActions({FileOpenLogo, FileSaveLogo, FileExit});
    tbrMain->addSeparator();
    tbrMain->addActions({CommConnect, CommDisconnect});

    // Band 4 (same row): the commands, by caption.
    tbrCommand = addToolBar(QStringLiteral("Command"));
    tbrCommand->setObjectName(QStringLiteral("tbrCommand"));
    tbrCommand->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbrCommand->addActions({CommandWHO, CommandRLG, CommandWLG, CommandRCS, StopWLG});

    // Each toggle and band are kept in step in both directions. triggered shows or hides the band.
    // visibilityChanged re-checks the action when the band is hidden or shown in another way.
    // setChecked does not emit triggered, so the two connections do not loop.
    const struct {
        QAction* action;
        QToolBar* band;
    } toggles[] = {{ShowMain, tbrMain}, {ShowDevNo, panDevNo}, {ShowCommand, tbrCommand}};
    for (const auto& t : toggles) {
        t.action->setChecked(true);
        QToolBar* band = t.band;
        QAction* action = t.action;
        connect(action, &QAction::triggered, band, [band](bool on) { band->setVisible(on); });
        connect(band, &QToolBar::visibilityChanged, action, [action](bool on) { action->setChecked(on); });
    }

    // The middle: the source picture and the logo.
    auto* centre = new QWidget;
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(2, 2, 2, 0);
    centreLayout->setSpacing(2);
    auto* sbxMain = new QScrollArea;
    sbxMain->setObjectName(QStringLiteral("sbxMain"));
    sbxMain->setAccessibleName(QStringLiteral("그림"));
    sbxMain->setWidgetResizable(true);
    auto* pictures = new QWidget;
    auto* row = new QHBoxLayout(pictures);
    row->setContentsMargins(4, 2, 4, 2);
    auto* GroupBox1 = new QGroupBox(QStringLiteral("원본 그림"));
    auto* g1 = new QVBoxLayout(GroupBox1);
    PreImageView = new QScrollArea;
    PreImageView->setObjectName(QStringLiteral("PreImageView"));
    PreImageView->setFixedSize(LogoPictures::Width + 4, LogoPictures::Height + 4);
    PreImageView->setStyleSheet(QStringLiteral("QScrollArea { background: black; }"));
    PreImage = new QLabel;
    PreImage->setObjectName(QStringLiteral("PreImage"));
    PreImage->setAccessibleName(QStringLiteral("원본 그림"));
    PreImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PreImage->setStyleSheet(QStringLiteral("background: black;"));
    PreImageView->setWidget(PreImage);
    g1->addWidget(PreImageView);
    auto* GroupBox2 = new QGroupBox(QStringLiteral("전송 가능한 로고 화면"));
    auto* g2 = new QVBoxLayout(GroupBox2);
    LogoImage = new QLabel;
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setAccessibleName(QStringLiteral("전송 가능한 로고 화면"));
    LogoImage->setFixedSize(LogoPictures::Width, LogoPictures::Height);
    LogoImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LogoImage->setStyleSheet(QStringLiteral("background: black;"));
    g2->addWidget(LogoImage);
    row->addWidget(GroupBox1);
    row->addWidget(GroupBox2);
    sbxMain->setWidget(pictures);
    centreLayout->addWidget(sbxMain, 1);
    // Needs PreImage to exist; it puts the black placeholder of logo size in the source view.
    ClearPreImage();

    // The bottom panel: replies on the left, states on the right.
    auto* panBottom = new QWidget;
    panBottom->setObjectName(QStringLiteral("panBottom"));
    panBottom->setFixedHeight(150);
    auto* bottomLayout = new QHBoxLayout(panBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    auto* Splitter1 = new QSplitter(Qt::Horizontal);
    bottomLayout->addWidget(Splitter1);
    // Builds one captioned, read-only memo in the splitter and returns its text box. ClearMemo is
    // its only context-menu entry, and it acts on whichever memo has focus.
    auto memo = [Splitter1, this](const QString& caption, const char* name) {
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        auto* edit = new QPlainTextEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setContextMenuPolicy(Qt::ActionsContextMenu); // popMemo
        edit->addAction(ClearMemo);
        auto* l = new QLabel(caption);
        l->setBuddy(edit);
        edit->setAccessibleName(caption);
        v->addWidget(l);
        edit->setMinimumHeight(0);
        v->addWidget(edit, 1);
        Splitter1->addWidget(box);
        return edit;
    };
    MemoData = memo(QStringLiteral("전송된 문장"), "MemoData");
    MemoStat = memo(QStringLiteral("전송 상태"), "MemoStat");
    centreLayout->addWidget(panBottom);
    setCentralWidget(centre);

    // Status bar: hint, gauge, transfer state, connection.
    for (int i = 0; i < 4; ++i) {
        StatusPanel[i] = new QLabel;
        StatusPanel[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    }
    StatusPanel[0]->setFixedWidth(330);
    StatusPanel[1]->setFixedWidth(100);
    StatusPanel[2]->setFixedWidth(120);
    // The gauge fills panel 1 and stays hidden until ShowGauge; CommFinish, a disconnect and a
    // completed transfer hide it again.
    ggProgress = new QProgressBar(StatusPanel[1]);
    ggProgress->setObjectName(QStringLiteral("ggProgress"));
    ggProgress->setRange(0, 100);
    ggProgress->setTextVisible(false);
    ggProgress->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    auto* gaugeLayout = new QHBoxLayout(StatusPanel[1]);
    gaugeLayout->setContentsMargins(0, 0, 0, 0);
    gaugeLayout->addWidget(ggProgress);
    ggProgress->hide();
    statusBar()->addWidget(StatusPanel[0]);
    statusBar()->addWidget(StatusPanel[1]);
    statusBar()->addWidget(StatusPanel[2]);
    statusBar()->addWidget(StatusPanel[3], 1);
    // A long connection text (a device path) never widens the window; the
    // panel's tool tip holds it whole.
    StatusPanel[3]->setMinimumWidth(50);
    StatusPanel[3]->setSizePolicy(QSizePolicy::Ignored, StatusPanel[3]->sizePolicy().verticalPolicy());

    // Client area 792 x 573 below the menu row.
    setFixedSize(792, 573 + menuWidget()->sizeHint().height());
}

// Offers only the three band toggles; the caller deletes the menu, as the context-menu handler
// above does with its unique_ptr.
QMenu* TkwMainForm::createPopupMenu()
{
    auto* menu = new QMenu(this);
    menu->addActions({ShowMain, ShowDevNo, ShowCommand});
    return menu;
}

bool TkwMainForm::event(QEvent* e)
{
    // Hints go to status panel 0 and leave the other panels in place.
    if (e->type() == QEvent::StatusTip) {
        StatusPanel[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        // Returning true keeps QMainWindow from also showing the tip as a temporary status bar
        // message, which would hide the panels.
        return true;
    }
    return QMainWindow::event(e);
}

// idle means open with no request and no logo write. Example: while a write runs, WHO, RLG, RCS
// and WLG are disabled and StopWLG and Disconnect are enabled. Every call also refreshes the
// connection text and its tool tip.
void TkwMainForm::UpdateActions()
{
    const bool open = m_module.PortOpen();
    const bool idle = open && !m_module.IsBusy() && !m_module.IsWritingLogo();
    CommConnect->setEnabled(!open);
    CommDisconnect->setEnabled(open);
    CommandWHO->setEnabled(idle);
    CommandRLG->setEnabled(idle);
    CommandRCS->setEnabled(idle);
    // A write needs a logo, so WLG stays off until one was loaded, imported or received.
    CommandWLG->setEnabled(idle && !LogoBitmap.isNull());
    StopWLG->setEnabled(open && m_module.IsWritingLogo());
    const QWidget* focus = QApplication::focusWidget();
    // Enabled only when a memo has focus, the same test ClearMemoExecute makes.
    ClearMemo->setEnabled(focus && (focus == MemoData || focus == MemoStat));
    const QString connection = ConnectionText(); // CommDisplayInfoUpdate
    StatusPanel[3]->setText(connection);
    StatusPanel[3]->setToolTip(connection);
}

QString TkwMainForm::ConnectionText() const
{
    if (!m_module.PortOpen())
        return QStringLiteral("(연결되지 않음)");
    const TkwCommModule::PortSettings& s = m_module.ComPort;
    // With the default settings this reads "연결: COM1/115200bps/8bits/None/1bits".
    return QStringLiteral("연결: %1/%2bps/%3bits/%4/%5bits")
        .arg(s.port)
        .arg(s.baud)
        .arg(s.dataBits)
        .arg(kParities[qBound(0, s.parity, 4)])
        .arg(s.stopBits);
}

// On failure the callbacks stay unset, so nothing reports into the window for a port that never
// opened.
void TkwMainForm::CommConnectExecute()
{
    if (!m_module.OpenPort()) {
        MessageBoxes::critical(this, ApplicationTitle(),
                               QStringLiteral("연결하지 못했습니다.\n"
                                              "COM포트를 사용하는 다른 프로그램의 연결을 해제하신 후 다시 시도하세요."));
        UpdateActions();
        return;
    }
    // The callbacks are set only after the open succeeded.
    m_module.OnResponse = [this](int code) { CommResponse(code); };
    m_module.OnProgress = [this](int code, int percent) { CommProgress(code, percent); };
    m_module.OnFinish = [this](int code, const QString& text) { CommFinish(code, text); };
    UpdateActions();
}

void TkwMainForm::CommDisconnectExecute()
{
    // If the close fails, the port state and the callbacks are left as they were.
    if (!m_module.ClosePort()) {
        MessageBoxes::critical(this, ApplicationTitle(),
                               QStringLiteral("연결 해제 도중 오류가 발생하였습니다.\n"
                                              "프로그램을 종료하고 다시 실행하십시오."));
        return;
    }
    // ClosePort ended a running request silently and asked any logo write to stop. With the
    // callbacks cleared here, that write's later end is not reported, unlike after a lost port.
    m_module.OnResponse = nullptr;
    m_module.OnProgress = nullptr;
    m_module.OnFinish = nullptr;
    ggProgress->hide();
    SetState(QString());
    UpdateActions();
}

void TkwMainForm::CommPortLost(const QString& portName)
{
    // The module has closed the port; the window stays as after a disconnect
    // but keeps its handlers, so that a stopping logo write still reports.
    const QString text = QStringLiteral("통신포트 [%1] 연결이 끊어졌습니다.").arg(portName);
    // The loss is logged in the status memo and shown as the transfer state.
    MemoStat->appendPlainText(text);
    SetState(text);
    UpdateActions();
}

void TkwMainForm::CommandWLGExecute()
{
    if (LogoBitmap.isNull())
        return;
    // The copy is what the module packs, so a logo opened or imported while the write runs does
    // not change the blocks being sent.
    const QImage copy = LogoBitmap.copy();
    ShowGauge();
    SetState(QStringLiteral("로고 화면 기록중"));
    // A wait of 0 makes the module use its per-baud wait: 500 ms at 9600 baud and 50 ms at 115200,
    // which falls to the default case.
    m_module.StartLogoWrite(copy, 0);
}

// Clears only the memo that has focus; with neither focused, nothing happens.
void TkwMainForm::ClearMemoExecute()
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus == MemoData)
        MemoData->clear();
    else if (focus == MemoStat)
        MemoStat->clear();
}

// Passes the box's value on every change; the module ignores the number if it equals the one
// already in use.
void TkwMainForm::seDevNoChange() { m_module.SetDeviceNo(seDevNo->value()); }

void TkwMainForm::ShowGauge()
{
    ggProgress->setValue(0);
    ggProgress->show();
}

void TkwMainForm::SetState(const QString& text) { StatusPanel[2]->setText(text); }

// Called by the module after each accepted reply. The module calls it for RLG and RCS only after a
// valid picture reply, and for WLG once per acknowledged block.
void TkwMainForm::CommResponse(int code)
{
    switch (code) {
    case TkwCommModule::CodeWHO:
        MemoData->appendPlainText(m_module.DeviceText());
        break;
    case TkwCommModule::CodeRLG:
    case TkwCommModule::CodeRCS:
        if (m_module.ReceivedImage().isEmpty())
            break;
        // Decodes the received picture into LogoBitmap. If decoding fails, the earlier logo stays,
        // but the completion is still logged.
        DecodeScreenPicture();
        ggProgress->hide();
        if (code == TkwCommModule::CodeRLG) {
            MemoStat->appendPlainText(QStringLiteral("로고 화면 받기가 완료되었습니다."));
            SetState(QStringLiteral("로고 화면 수신 완료"));
        } else {
            MemoStat->appendPlainText(QStringLiteral("현재 화면 받기가 완료되었습니다."));
            SetState(QStringLiteral("현재 화면 수신 완료"));
        }
        break;
    case TkwCommModule::CodeWLG: {
        // The block last sent, which is the one just acknowledged. Once it is past 299, the gauge
        // is hidden and completion is logged here. The module's OnFinish still follows when the
        // writer thread ends.
        const int block = m_module.LogoBlockNo();
        SetState(QStringLiteral("로고 화면 기록중"));
        MemoStat->appendPlainText(QStringLiteral("%1번째 블럭이 전송되었습니다.").arg(block));
        if (block > 299) {
            ggProgress->hide();
            MemoStat->appendPlainText(QStringLiteral("로고화면 전송이 완료되었습니다."));
        }
        break;
    }
    default:
        break;
    }
}

void TkwMainForm::CommProgress(int code, int percent)
{
    if (code == TkwCommModule::CodeRLG || code == TkwCommModule::CodeRCS || code == TkwCommModule::CodeWLG)
        ggProgress->setValue(qBound(0, percent, 100));
}

// Called for a request that failed after its last resend or by a lost port, and for every end of a
// logo write, whether completed, given up or stopped. The text is the state shown in panel 2.
void TkwMainForm::CommFinish(int code, const QString& text)
{
    ggProgress->hide();
    SetState(text);
    UpdateActions();
    const QString retry = QStringLiteral("QZ415의 전원을 차단후 다시 켜 주신 후 재시도 하십시오.");
    switch (code) {
    case TkwCommModule::CodeWHO:
        MemoStat->appendPlainText(QStringLiteral("WHO 실패"));
        MessageBoxes::critical(this, ApplicationTitle(),
                               QStringLiteral("장치가 확인되지 않습니다.\n"
                                              "QZ415이 정확히 연결되어있는지 확인하신 후 재시도 하십시오."));
        break;
    case TkwCommModule::CodeRLG:
        MemoStat->appendPlainText(QStringLiteral("로고 화면 받기 실패"));
        MessageBoxes::warning(this, ApplicationTitle(), QStringLiteral("로고 화면을 PC로 가져오지 못했습니다.\n") + retry);
        break;
    case TkwCommModule::CodeRCS:
        MemoStat->appendPlainText(QStringLiteral("현재 화면 받기 실패"));
        MessageBoxes::critical(this, ApplicationTitle(), QStringLiteral("현재 화면을 PC로 가져오지 못했습니다.\n") + retry);
        break;
    case TkwCommModule::CodeWLG: {
        // A write that gave up is told; the user's own stop is not.
        const int block = m_module.UnacknowledgedBlock();
        // 0 means the write completed or was stopped by the user; only a block that went
        // unanswered gives a message.
        if (block <= 0)
            break;
        MemoStat->appendPlainText(QStringLiteral("%1번째 블럭에 응답이 없어 로고 보내기를 중단했습니다.").arg(block));
        MessageBoxes::warning(this, ApplicationTitle(),
                              QStringLiteral("QZ415이 %1번째 블럭에 응답하지 않았습니다.\n"
                                             "QZ415이 정확히 연결되어있는지 확인하신 후 재시도 하십시오.")
                                  .arg(block));
        break;
    }
    default:
        break;
    }
}

// Pictures.

void TkwMainForm::ShowLogo()
{
    // LogoBitmap keeps its own format, such as an 8-bit BMP, and only the displayed pixmap is
    // converted. The refresh enables WLG once a logo exists.
    LogoImage->setPixmap(QPixmap::fromImage(LogoBitmap.convertToFormat(QImage::Format_RGB32)));
    UpdateActions();
}

void TkwMainForm::ClearPreImage()
{
    PreImage->setPixmap(blackPixmap(QSize(LogoPictures::Width, LogoPictures::Height)));
    PreImage->adjustSize();
}

// On success the source view is cleared, because the logo no longer comes from the picture shown
// there.
void TkwMainForm::DecodeScreenPicture()
{
    const QImage logo = LogoPictures::decodeScreenPicture(m_module.ReceivedImage());
    if (logo.isNull())
        return;
    LogoBitmap = logo;
    ShowLogo();
    ClearPreImage();
}

// True when the user agrees to convert; the reason text comes first and the conversion notice
// follows it.
bool TkwMainForm::ConfirmConversion(const QString& reason)
{
    return MessageBoxes::confirm(this, ApplicationTitle(), reason + QStringLiteral(" 변환 작업을 수행합니다."));
}

void TkwMainForm::OpenLogoFile(const QString& file)
{
    QByteArray bytes;
    QFile f(file);
    // A file that cannot be opened or is larger than MaxFileBytes leaves the bytes empty, and
    // readBmp is given nothing to read.
    if (f.open(QIODevice::ReadOnly) && f.size() <= PictureFile::MaxFileBytes)
        bytes = f.readAll();
    const LogoPictures::Bmp bmp = LogoPictures::readBmp(bytes);
    // Anything readBmp cannot read as a BMP is offered for conversion as an ordinary picture.
    if (bmp.image.isNull()) {
        if (ConfirmConversion(QStringLiteral("BMP 파일이 아니므로")))
            ImportPicture(file);
        return;
    }
    // Only an 8-bit BMP of exactly the logo size is taken as it is. An 8-bit BMP of another size
    // gets the size reason, and any other depth, for example 24-bit, gets the 256-color reason.
    if (bmp.bitsPerPixel == 8 && bmp.image.width() == LogoPictures::Width
        && bmp.image.height() == LogoPictures::Height) {
        LogoBitmap = bmp.image.copy();
        ShowLogo();
        ClearPreImage();
        return;
    }
    const QString reason = bmp.bitsPerPixel == 8
                               ? QStringLiteral("화면 크기가 (%1x%2)과 다르므로").arg(LogoPictures::Width).arg(LogoPictures::Height)
                               : QStringLiteral("256칼라 이미지가 아니므로");
    if (ConfirmConversion(reason))
        ImportPicture(file);
}

bool TkwMainForm::ImportPicture(const QString& file)
{
    // A metafile is refused before any conversion is tried.
    if (PictureFile::kindOf(file) == PictureFile::Kind::Metafile) {
        MessageBoxes::critical(this, ApplicationTitle(), PictureFile::metafileRefusal());
        return false;
    }
    // false on a refusal or an unreadable file; on success the logo is replaced and shown.
    const PictureFile::Imported picture = PictureFile::importAsLogo(file);
    if (picture.logo.isNull()) {
        MessageBoxes::critical(this, ApplicationTitle(), QStringLiteral("지원하지 않는 형식의 파일입니다."));
        return false;
    }
    // The source view shows the picture at scale 1; a JPEG was read at a
    // reduced scale for the conversion only, so it is read again whole.
    QImage source = picture.source;
    if (picture.kind == PictureFile::Kind::Jpeg) {
        const PictureFile::Loaded whole = PictureFile::load(file);
        // If the whole JPEG cannot be read again, the reduced picture from the conversion is shown
        // instead.
        if (!whole.image.isNull())
            source = whole.image;
    }
    PreImage->setPixmap(QPixmap::fromImage(source));
    PreImage->adjustSize();
    LogoBitmap = picture.logo;
    ShowLogo();
    return true;
}

void TkwMainForm::SaveLogoFile(const QString& file)
{
    // Checked again here because SaveLogoFile can be called without going through
    // FileSaveLogoExecute.
    if (LogoBitmap.isNull()) {
        MessageBoxes::warning(this, ApplicationTitle(), QStringLiteral("현재 로고화면이 존재하지 않습니다."));
        return;
    }
    // Written whole: a failure keeps the earlier file and names the file and the reason.
    QString reason;
    // Saved at LogoPictures::Dpi; the failure text names the file and the reason given by saveBmp.
    if (!LogoPictures::saveBmp(LogoBitmap, file, LogoPictures::Dpi, &reason))
        MessageBoxes::critical(this, ApplicationTitle(),
                               WholeFile::failureText(QStringLiteral("파일 저장 실패"), file, reason));
}

void TkwMainForm::FileOpenLogoExecute()
{
    // An empty name means the dialog was cancelled.
    const QString file = MessageBoxes::getOpenFileName(this, QStringLiteral("화면 열기"), QString(),
                                                       PictureFile::openFilter());
    if (!file.isEmpty())
        OpenLogoFile(file);
}

void TkwMainForm::FileImportPicExecute()
{
    // Same dialog and filter as opening a logo, but the file always goes through conversion, even
    // a BMP that would fit as it is.
    const QString file = MessageBoxes::getOpenFileName(this, QStringLiteral("화면 가져오기"), QString(),
                                                       PictureFile::openFilter());
    if (!file.isEmpty())
        ImportPicture(file);
}

void TkwMainForm::FileSaveLogoExecute()
{
    if (LogoBitmap.isNull()) {
        MessageBoxes::warning(this, ApplicationTitle(), QStringLiteral("현재 로고화면이 존재하지 않습니다."));
        return;
    }
    QString file = MessageBoxes::getSaveFileName(this, QStringLiteral("로고화면 저장"), QString(),
                                                 PictureFile::bitmapFilter());
    if (file.isEmpty())
        return;
    // The dialog has no default suffix: it asked (if at all) about the name as
    // typed. A name without a suffix is written with ".bmp", so the question
    // about replacing that file is asked here.
    if (QFileInfo(file).suffix().isEmpty()) {
        file += QStringLiteral(".bmp");
        if (QFileInfo::exists(file)
            && !MessageBoxes::question(this, QStringLiteral("로고화면 저장"),
                                       QStringLiteral("%1 파일이 이미 있습니다.\n바꾸시겠습니까?")
                                           .arg(QFileInfo(file).fileName())))
            return;
    }
    SaveLogoFile(file);
}
