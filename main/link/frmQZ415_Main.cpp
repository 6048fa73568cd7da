#include "frmQZ415_Main.h"

#include "RequestSteps.h"
#include "WholeFile.h"

#include "ErrLog.h"
#include "LeadingNumber.h"
#include "LockPassword.h"
#include "MessageBoxes.h"
#include "PushButtons.h"
#include "ShellLauncher.h"
#include "SpreadWidget.h"
#include "StatusPanel.h"
#include "frmQZ415_About.h"
#include "frmQZ415_Set_Port.h"
#include "frmQZ415_SysPass_Chk.h"
#include "frmQZ415_SysPass_Reg.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>

namespace {

// Design positions and sizes are in twips; 15 twips make one pixel at 96 dpi.
constexpr int px(int twips) { return twips / 15; }

const QString kOpenCaption = QStringLiteral("통신포트 열기 [&O]");
const QString kCloseCaption = QStringLiteral("통신포트 닫기 [&C]");
const QString kLockedCaption = QStringLiteral("잠금 해제 [&L]");
const QString kUnlockedCaption = QStringLiteral("잠금 [&L]");
const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);

// A round lamp (shpSend, shpRecv): black when off, lit in its colour.
class Lamp : public QWidget {
public:
    Lamp(QColor lit, QWidget* parent) : QWidget(parent), m_lit(lit) {}
    void setLit(bool on)
    {
        m_on = on;
        update();
    }
    bool isLit() const { return m_on; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::darkGray);
        p.setBrush(m_on ? m_lit : QColor(Qt::black));
        const int d = qMin(width(), height()) - 2;
        p.drawEllipse(1, 1, d, d);
    }

private:
    QColor m_lit;
    bool m_on = false;
};

// Window and control geometry (twips).
constexpr int kWindowW = 7440;
// Lower than its design (10560) so that the window with its menu and status
// rows and a title bar fits a 720 pixel high screen: the buttons stand 30
// pixels apart, the system buttons 28, and the groups move up.
constexpr int kWindowH = 9420;
constexpr int kColumnX = 120;
constexpr int kButtonW = 2055;
constexpr int kButtonH = 375;
constexpr int kHalfButtonW = 975;
constexpr int kButtonStep = 450;
constexpr int kSysButtonStep = 420;
constexpr int kRightX = 2400;
constexpr int kRightW = 4800;

} // namespace

frmQZ415_Main::frmQZ415_Main(const QString& programFolder, LinkEngine::Timings timings, QWidget* parent)
    : QMainWindow(parent),
      m_folder(programFolder),
      m_history(programFolder),
      m_logger(programFolder)
{
    PushButtons::noAutoDefault(this);
    setWindowTitle(QStringLiteral("QZ415 V2.1.1"));
    setObjectName(QStringLiteral("frmQZ415_Main"));
    m_engine = new LinkEngine(programFolder, m_store, m_devices, m_history, timings, this);
    m_engine->setPort(&m_port);
    connect(&m_port, &SerialControl::PortLost, this, &frmQZ415_Main::MSComm1_PortLost);
    buildMenus();
    buildControls();
    m_common = std::make_unique<mdlQZ415_Common>(programFolder, m_store, *m_engine);
    m_common->patternsFromFile = [this] { return optPTN_Data[1] && optPTN_Data[1]->isChecked(); };
    RequestSteps::install(*m_engine, *m_common);
    connectMenus();

    connect(m_engine, &LinkEngine::message, this, [this](const QString& t) { setPanelText(4, t); });
    // A data file that stops taking lines is told once; logging goes on trying at every moment.
    m_logger.writeFailed = [this](const QString& path, const QString& reason) {
        setPanelText(4, QStringLiteral("데이터 파일에 저장하지 못했습니다: %1 (%2)").arg(QDir::toNativeSeparators(path), reason));
    };
    // Once lines reach the file again the failure is no longer shown; the panel says when lines were lost.
    m_logger.writeResumed = [this](const QString& path, const QDateTime& firstLost, const QDateTime& lastLost) {
        setPanelText(4, DataLogger::resumedText(path, firstLost, lastLost));
    };
    // A history line that could not be written is told as a failed save is: the status bar and Err.LOG.
    m_history.setWriteFailed([this](const QString& path, const QString& reason) {
        ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("WriteHistory"));
        setPanelText(4, QStringLiteral("동작이력을 저장하지 못했습니다: %1 (%2)").arg(QDir::toNativeSeparators(path), reason));
    });
    connect(m_engine, &LinkEngine::linkCheckEnded, this, &frmQZ415_Main::EnableByLink);
    connect(m_engine, &LinkEngine::currentDeviceShown, this,
            [this](int number) { lblMC_No->setText(QString::number(number)); });
    connect(m_engine, &LinkEngine::sendLampChanged, this, [this](bool on) { static_cast<Lamp*>(shpSend)->setLit(on); });
    connect(m_engine, &LinkEngine::recvLampChanged, this, [this](bool on) { static_cast<Lamp*>(shpRecv)->setLit(on); });

    startUp();

    // The logging pass runs just after each whole second of the clock: armed again from the clock after each
    // pass, not free-running, so whatever held a pass up, the next one comes just after a whole second again. A
    // precise timer: a coarse one may fire several milliseconds off.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &frmQZ415_Main::Timer1_Timer);
    Timer1.start(DataLogger::msToNextPass(QDateTime::currentDateTime()));
}

frmQZ415_Main::~frmQZ415_Main()
{
    if (m_port.PortOpen())
        m_port.setPortOpen(false);
}

// ---------------------------------------------------------------------------
// Menus and controls

void frmQZ415_Main::buildMenus()
{
    auto item = [this](QMenu* menu, const QString& caption) {
        QAction* a = menu->addAction(caption);
        return a;
    };
    mSet = menuBar()->addMenu(QStringLiteral("환경 설정[&S]"));
    mSetPort = item(mSet, QStringLiteral("통신포트[&P]"));
    mSetChannel = item(mSet, QStringLiteral("운전모드[&R]"));
    mSetDataSave = item(mSet, QStringLiteral("데이터 저장[&D]"));
    mSet->addSeparator();
    mSetSysPass = item(mSet, QStringLiteral("비밀번호 변경[&M]"));
    mSet->addSeparator();
    mExit = item(mSet, QStringLiteral("프로그램 종료[&X]"));

    mOnline = menuBar()->addMenu(QStringLiteral("온라인[&O]"));
    mOnlinePortOpen = item(mOnline, kOpenCaption);
    mOnline->addSeparator();
    mOnlineDownload = item(mOnline, QStringLiteral("파라메터 수신/파일 저장[&D]"));
    mOnlineUpload = item(mOnline, QStringLiteral("파라메터 파일 읽기/송신[&U]"));
    mOnline->addSeparator();
    mOnlineDateTime = item(mOnline, QStringLiteral("현재/예약 일시 설정 [&D]"));
    mOnlineScreen = item(mOnline, QStringLiteral("현재화면 읽기 [&S]"));
    mOnline->addSeparator();
    mOnlineRun = item(mOnline, QStringLiteral("단독운전[&R]"));
    mOnlineRunMulti = item(mOnline, QStringLiteral("멀티운전[&M]"));

    mPrg = menuBar()->addMenu(QStringLiteral("프로그램 설정[&P]"));
    mPrgPTN = item(mPrg, QStringLiteral("패턴 설정[P]"));
    mPrgSEG = item(mPrg, QStringLiteral("세그먼트 설정[&S]"));
    mPrgManagement = item(mPrg, QStringLiteral("패턴/세그먼트 관리[&M]"));

    mFunc = menuBar()->addMenu(QStringLiteral("기능 설정[&T]"));
    mFuncRun = item(mFunc, QStringLiteral("운전설정[&R]"));
    mFuncGrpSave = item(mFunc, QStringLiteral("그래프/저장 설정[&G]"));

    mSys = menuBar()->addMenu(QStringLiteral("시스템 설정[&M]"));
    mSysLock = item(mSys, kLockedCaption);
    mSys->addSeparator();
    mSysSensor = item(mSys, QStringLiteral("센서입력 설정 [&S]"));
    mSysControl = item(mSys, QStringLiteral("제어출력 설정 [&C]"));
    mSysInner = item(mSys, QStringLiteral("Inner 신호 설정 [&E]"));
    mSysAlarm = item(mSys, QStringLiteral("시스템 경보 설정 [&A]"));
    mSysPID = item(mSys, QStringLiteral("PID 설정 [&P]"));
    mSysDI = item(mSys, QStringLiteral("D/I 구성 설정 [I]"));
    mSysDO = item(mSys, QStringLiteral("D/O 구성 설정 [&O]"));
    mSysCommunication = item(mSys, QStringLiteral("통신 설정 [&N]"));
    mSysETC = item(mSys, QStringLiteral("기타 설정 [&V]"));
    for (QAction* a : {mSysSensor, mSysControl, mSysInner, mSysAlarm, mSysPID, mSysDI, mSysDO, mSysCommunication,
                       mSysETC})
        a->setEnabled(false); // locked at start

    mHelp = menuBar()->addMenu(QStringLiteral("도우미[&H]"));
    mHelpAbout = item(mHelp, QStringLiteral("대하여[&A]"));
    mHelp->addSeparator();
    mHelpHelp = item(mHelp, QStringLiteral("도움말[&H]"));
    mHelpHelp->setShortcut(QKeySequence(Qt::Key_F1));
    mHelp->addSeparator();
    mHelpGV = item(mHelp, QStringLiteral("그래프 Viewer [&V]"));
    mHelpHistory = item(mHelp, QStringLiteral("동작 이력[&T]"));

    connect(mOnlinePortOpen, &QAction::triggered, this, &frmQZ415_Main::mOnlinePortOpen_Click);
    connect(mExit, &QAction::triggered, this, &QWidget::close);
}

void frmQZ415_Main::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    central->setMinimumSize(px(kWindowW), px(kWindowH));

    const QFont buttonFont(QStringLiteral("굴림"), 9, QFont::Bold);
    auto caption = [central](const QString& text, int y) {
        auto* l = new QLabel(text, central);
        l->setGeometry(px(kColumnX), px(y), px(kButtonW), px(300));
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("background: rgb(0, 0, 128); color: white; font-weight: bold;"));
        return l;
    };
    auto button = [&](int index, const QString& text, QWidget* parent, int x, int y, int w = kButtonW) {
        auto* b = new QPushButton(text, parent);
        b->setObjectName(QStringLiteral("btnMenu_%1").arg(index));
        b->setFont(buttonFont);
        b->setGeometry(px(x), px(y), px(w), px(kButtonH));
        b->setStyleSheet(QStringLiteral("QPushButton { background: rgb(192, 192, 255); }"));
        btnMenu[size_t(index)] = b;
    };

    caption(QStringLiteral("온라인"), 120);
    button(0, QStringLiteral("통신포트 열기"), central, kColumnX, 480);
    button(1, QStringLiteral("현재/예약일시 설정"), central, kColumnX, 480 + kButtonStep);
    button(2, QStringLiteral("단독운전"), central, kColumnX, 480 + 2 * kButtonStep, kHalfButtonW);
    button(17, QStringLiteral("멀티운전"), central, kColumnX + kButtonW - kHalfButtonW, 480 + 2 * kButtonStep,
           kHalfButtonW);

    caption(QStringLiteral("프로그램 설정"), 1920);
    button(3, QStringLiteral("패턴 설정"), central, kColumnX, 2280);
    button(4, QStringLiteral("세그먼트 설정"), central, kColumnX, 2280 + kButtonStep);
    button(5, QStringLiteral("패턴/세그먼트 관리"), central, kColumnX, 2280 + 2 * kButtonStep);

    caption(QStringLiteral("기능 설정"), 3720);
    button(6, QStringLiteral("운전 설정"), central, kColumnX, 4080);
    button(7, QStringLiteral("그래프/저장 설정"), central, kColumnX, 4080 + kButtonStep);

    QLabel* sysCaption = caption(QStringLiteral("시스템 설정"), 5190);
    sysCaption->setGeometry(px(kColumnX), px(5190), px(kButtonW - 555), px(300));
    btnCheckPass = new QPushButton(central);
    btnCheckPass->setObjectName(QStringLiteral("btnCheckPass"));
    btnCheckPass->setGeometry(px(kColumnX + kButtonW - 495), px(5070), px(495), px(495));
    btnCheckPass->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    showLockState(false);
    picSys = new QWidget(central);
    picSys->setObjectName(QStringLiteral("picSys"));
    picSys->setGeometry(px(kColumnX), px(5670), px(kButtonW), px(8 * kSysButtonStep + kButtonH));
    const char* const sysCaptions[] = {"센서입력 설정", "제어출력 설정", "Inner신호 설정", "시스템 경보 설정", "PID 설정",
                                       "D/I 구성 설정", "D/O 구성 설정", "통신 설정", "기타 설정"};
    for (int k = 0; k < 9; ++k)
        button(8 + k, QString::fromUtf8(sysCaptions[k]), picSys, 0, k * kSysButtonStep);
    picSys->hide(); // the System group is locked at start

    // Each button runs the click of its menu item.
    QAction* const buttonItems[18] = {nullptr,     mOnlineDateTime, mOnlineRun,  mPrgPTN,   mPrgSEG,
                                      mPrgManagement, mFuncRun,     mFuncGrpSave, mSysSensor, mSysControl,
                                      mSysInner,   mSysAlarm,       mSysPID,     mSysDI,    mSysDO,
                                      mSysCommunication, mSysETC,   mOnlineRunMulti};
    connect(btnMenu[0], &QPushButton::clicked, this, &frmQZ415_Main::mOnlinePortOpen_Click);
    for (int k = 1; k < 18; ++k)
        connect(btnMenu[size_t(k)], &QPushButton::clicked, buttonItems[k], &QAction::trigger);
    connect(btnCheckPass, &QPushButton::clicked, mSysLock, &QAction::trigger);

    // Device grid in the frame "편집 기기번호".
    auto* devFrame = new QGroupBox(QStringLiteral("편집 기기번호"), central);
    devFrame->setGeometry(px(kRightX), px(120), px(kRightW), px(4680));
    lblMC_No = new QLabel(devFrame);
    lblMC_No->setObjectName(QStringLiteral("lblMC_No"));
    lblMC_No->setToolTip(QStringLiteral("기기번호 선택"));
    lblMC_No->setAccessibleName(devFrame->title());
    lblMC_No->setGeometry(px(240), px(360), px(kRightW - 480), px(420));
    lblMC_No->setAlignment(Qt::AlignCenter);
    lblMC_No->setFrameShape(QFrame::Panel);
    lblMC_No->setFrameShadow(QFrame::Sunken);
    lblMC_No->setStyleSheet(QStringLiteral("font-size: 14pt; font-weight: bold;"));
    sprdStatus = new SpreadWidget(&m_store.sprdStatus, devFrame);
    sprdStatus->setObjectName(QStringLiteral("sprdStatus"));
    sprdStatus->setCaption(QStringLiteral("편집 기기번호 목록"));
    sprdStatus->setGeometry(px(240), px(900), px(kRightW - 480), px(3600));
    sprdStatus->setHeaderText(0, 1, QStringLiteral("기기번호"));
    sprdStatus->setHeaderText(0, 2, QStringLiteral("상태"));
    sprdStatus->setColumnHidden(0, true);
    sprdStatus->setColumnWidth(1, px(1800));
    sprdStatus->setColumnWidth(2, px(1800));
    connect(sprdStatus, &SpreadWidget::cellClicked, this, &frmQZ415_Main::sprdStatus_Click);

    // Pattern-data source.
    auto* ptnFrame = new QGroupBox(QStringLiteral("패턴데이터 수신"), central);
    ptnFrame->setGeometry(px(kRightX), px(4920), px(kRightW), px(900));
    optPTN_Data[0] = new QRadioButton(QStringLiteral("QZ415에서"), ptnFrame);
    optPTN_Data[0]->setGeometry(px(240), px(360), px(2000), px(375));
    optPTN_Data[1] = new QRadioButton(QStringLiteral("파일에서"), ptnFrame);
    optPTN_Data[1]->setGeometry(px(2520), px(360), px(2000), px(375));
    optPTN_Data[0]->setChecked(true);
    for (int k = 0; k < 2; ++k)
        connect(optPTN_Data[size_t(k)], &QRadioButton::clicked, this, [this, k] { optPTN_Data_Click(k); });

    // Lamps.
    auto* sendLabel = new QLabel(QStringLiteral("송신"), central);
    sendLabel->setGeometry(px(kRightX + 360), px(6000), px(600), px(255));
    shpSend = new Lamp(QColor(255, 0, 0), central);
    shpSend->setObjectName(QStringLiteral("shpSend"));
    shpSend->setGeometry(px(kRightX), px(6000), px(255), px(255));
    auto* recvLabel = new QLabel(QStringLiteral("수신"), central);
    recvLabel->setGeometry(px(kRightX + 1560), px(6000), px(600), px(255));
    shpRecv = new Lamp(kGreen, central);
    shpRecv->setObjectName(QStringLiteral("shpRecv"));
    shpRecv->setGeometry(px(kRightX + 1200), px(6000), px(255), px(255));

    // Banner shown while the link check runs.
    lblMsg_STS = new QLabel(QStringLiteral("각 기기와의 연결상태를 검사중 ..."), central);
    lblMsg_STS->setObjectName(QStringLiteral("lblMsg_STS"));
    lblMsg_STS->setAlignment(Qt::AlignCenter);
    lblMsg_STS->resize(px(6600), px(900));
    lblMsg_STS->setStyleSheet(QStringLiteral(
        "background: rgb(255, 255, 192); color: rgb(0, 0, 128); border: 2px solid rgb(0, 0, 128);"
        " font-size: 16pt; font-weight: bold;"));
    lblMsg_STS->hide();

    // Status bar: six panels with tooltips. The message panel (4) takes a row
    // of its own, so that the messages show whole; the other five share the
    // row below in the proportions of their design widths.
    const char* const tips[6] = {"통신포트", "통신포트 설정값", "통신포트 상태", "메시지", "운전모드", "프로토콜"};
    const int widths[6] = {1200, 1800, 900, 0, 1200, 1500};
    auto* panels = new QWidget(statusBar());
    auto* grid = new QGridLayout(panels);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    for (int k = 0, column = 0; k < 6; ++k) {
        auto* l = new StatusPanel(QString::fromUtf8(tips[k]), panels);
        if (widths[k] > 0) {
            grid->addWidget(l, 1, column);
            grid->setColumnStretch(column++, widths[k]);
        } else {
            grid->addWidget(l, 0, 0, 1, 5);
        }
        m_panels[size_t(k)] = l;
    }
    statusBar()->addWidget(panels, 1);
    statusBar()->setSizeGripEnabled(false);
    setPanelText(3, QStringLiteral("CLOSE"));

    setOnlineEnabled(false);
    mSetPort->setEnabled(true);
    mSetChannel->setEnabled(true);
    resize(px(kWindowW), px(kWindowH) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
}

StatusPanel* frmQZ415_Main::statusPanel(int panel) const
{
    return panel >= 1 && panel <= 6 ? m_panels[size_t(panel - 1)] : nullptr;
}

QString frmQZ415_Main::panelText(int panel) const
{
    return panel >= 1 && panel <= 6 ? m_panels[size_t(panel - 1)]->panelText() : QString();
}

void frmQZ415_Main::setPanelText(int panel, const QString& text)
{
    if (panel >= 1 && panel <= 6)
        m_panels[size_t(panel - 1)]->setPanelText(text);
}

// ---------------------------------------------------------------------------
// Start-up

void frmQZ415_Main::startUp()
{
    // 1. Lock password record.
    // A file that does not load, does not fit the one-cell grid, holds no
    // record or a damaged one leaves the default in force; a file that is
    // there but refused is logged.
    const QString passFile = LockPassword::filePath(m_folder);
    if (m_store.sprdSysPass.loadGridFile(passFile) && !m_store.sprdSysPass.text(1, 1).isEmpty()
        && !LockPassword::isDamaged(m_store.sprdSysPass.text(1, 1))) {
        SysPassword = m_store.sprdSysPass.text(1, 1);
    } else {
        SysPassword = LinkSettings::defaultLockPassword();
        if (QFileInfo::exists(passFile))
            ErrLog::write(m_folder, 0, QStringLiteral("QZ415_ID.INI refused"), QStringLiteral("LoadSysPassword"));
    }
    // 2. Trace switch.
    m_engine->protocol().LoadWriteLogFlag();
    // 3. Reply-wait addition.
    CommWaitMs = LinkSettings::LoadCommWait(m_folder);
    // 4. Pattern-data source.
    optPTN_Data[size_t(LinkSettings::LoadPtnRecvOpt(m_folder))]->setChecked(true);
    // 5. Temperature decimals (the store is still empty: 0).
    m_engine->DecimalPlaces = Num::ToInt32(m_store.sprdUP.text(1, 80));
    // 6. Data-logging settings.
    m_logger.LoadSaveDataCfg();
    // 8. Device list.
    LoadRunMode();
    // 9, 10. Port settings and their panels.
    m_portSettings = LinkSettings::LoadCommPortCfg(m_folder);
    m_engine->protocol().UseFrameSum = m_portSettings.UseFrameSum;
    m_engine->BaudText = m_portSettings.BaudText;
    setPanelText(1, m_portSettings.portPanelText());
    setPanelText(2, m_portSettings.settingsText());
    setPanelText(6, m_portSettings.protocolText());
    // 11. Reply time-out, once, from the baud text read now.
    m_engine->setReplyTimeoutMs(LinkSettings::replyTimeoutMs(m_portSettings.BaudText, CommWaitMs));
    // 12. Data logging counts from now.
    m_logger.LastSaveTime = QDateTime::currentDateTime();
}

void frmQZ415_Main::LoadRunMode()
{
    // At start-up lblMC_No stays empty: the link check shows the current device.
    m_devices.apply(DeviceList::readRunIni(m_folder), m_store.sprdStatus);
    showModeIndicators();
}

void frmQZ415_Main::applyRunMode(const DeviceList::RunMode& mode)
{
    const QVector<int> oldNumbers = m_devices.DeviceNumbers;
    m_devices.apply(mode, m_store.sprdStatus);
    if (!mode.multi && !mode.devices.isEmpty())
        lblMC_No->setText(mode.devices.first().shown);
    showModeIndicators();
    // With the port open the link check starts again on the new list.
    m_engine->deviceListChanged(oldNumbers);
    if (m_port.PortOpen())
        lblMsg_STS->show();
}

void frmQZ415_Main::showModeIndicators()
{
    const bool multi = m_devices.MultiMode;
    setPanelText(5, multi ? QStringLiteral("멀티운전") : QStringLiteral("단독운전"));
    mOnlineRunMulti->setVisible(multi);
    btnMenu[17]->setVisible(multi);
    QPushButton* run = btnMenu[2];
    run->setGeometry(run->x(), run->y(), px(multi ? kHalfButtonW : kButtonW), run->height());
}

void frmQZ415_Main::applyPortSettings(const LinkSettings::PortSettings& settings, const QString& panel1,
                                      const QString& panel2, const QString& panel6)
{
    m_portSettings = settings;
    m_engine->protocol().UseFrameSum = settings.UseFrameSum;
    // The WHO reply wait follows the new baud text at once; the reply time-out
    // keeps the value worked out at start-up.
    m_engine->BaudText = settings.BaudText;
    setPanelText(1, panel1);
    setPanelText(2, panel2);
    setPanelText(6, panel6);
}

// ---------------------------------------------------------------------------
// Port

void frmQZ415_Main::ApplyCommSettings()
{
    if (m_portSettings.isPath())
        m_port.setPortName(m_portSettings.PortText);
    else
        m_port.setCommPort(m_portSettings.PortNumber);
    m_port.setSettings(m_portSettings.settingsText());
}

bool frmQZ415_Main::CommPort_Open()
{
    if (m_port.setPortOpen(true))
        return m_port.PortOpen();
    ErrLog::write(m_folder, m_port.lastErrorNumber(), m_port.lastErrorDescription(), QStringLiteral("CommPort_Open"));
    return false;
}

QString frmQZ415_Main::portOpenFailureText() const
{
    QString what;
    switch (m_port.lastErrorNumber()) {
    case SerialControl::ErrPortOpen: what = QStringLiteral("이미 사용중인 포트"); break;
    case SerialControl::ErrNoAccess: what = QStringLiteral("사용 권한이 없는 포트"); break;
    case SerialControl::ErrSettings: what = QStringLiteral("통신포트 설정값을 쓸 수 없음"); break;
    default: what = QStringLiteral("사용할 수 없는 포트"); break;
    }
    // The port as the user chose it ("com3" stays "com3"); the reason names the device file.
    return QStringLiteral("통신포트 [%1]를 열지 못했습니다: %2 (%3)")
        .arg(m_portSettings.PortText, what, m_port.lastErrorDescription());
}

bool frmQZ415_Main::CloseCommPort()
{
    if (m_port.PortOpen())
        m_port.setPortOpen(false);
    return !m_port.PortOpen();
}

void frmQZ415_Main::paintLinkColumnWhite()
{
    for (int r = 1; r <= m_store.sprdStatus.maxRows(); ++r)
        m_store.sprdStatus.setBackColor(2, r, kWhite);
}

void frmQZ415_Main::mOnlinePortOpen_Click()
{
    if (mOnlinePortOpen->text() == kOpenCaption) {
        ApplyCommSettings();
        if (!CommPort_Open()) {
            // Captions and menus stay; the message panel says which port failed and why.
            setPanelText(4, portOpenFailureText());
            return;
        }
        m_port.clearInBuffer();
        mOnlinePortOpen->setText(kCloseCaption);
        btnMenu[0]->setText(QStringLiteral("통신포트 닫기"));
        setPanelText(3, QStringLiteral("OPEN"));
        QWidget* area = centralWidget();
        lblMsg_STS->move((area->width() - lblMsg_STS->width()) / 2, (area->height() - lblMsg_STS->height()) / 2);
        lblMsg_STS->raise();
        lblMsg_STS->show();
        m_engine->portOpened(); // clears the request slot, paints the states white, starts the link check
        return;
    }
    // A reply that has already come is taken first: a write acknowledged
    // just before the close is written.
    m_engine->portClosing();
    if (!CloseCommPort())
        return;
    const int notSent = m_engine->portClosed();
    showPortClosed();
    if (notSent > 0)
        setPanelText(4, LinkEngine::notSentText(notSent));
}

void frmQZ415_Main::MSComm1_PortLost()
{
    // The port has closed itself and the engine has stopped; the window shows
    // the closed port as the menu's close does, and says why.
    ErrLog::write(m_folder, m_port.lastErrorNumber(), m_port.lastErrorDescription(), QStringLiteral("MSComm1_OnComm"));
    showPortClosed();
    const int notSent = m_engine->notSentAtPortEnd();
    setPanelText(4, QStringLiteral("통신포트 [%1] 연결이 끊어졌습니다.").arg(m_port.portName())
                        + (notSent > 0 ? QLatin1Char(' ') + LinkEngine::notSentText(notSent) : QString()));
}

void frmQZ415_Main::showPortClosed()
{
    mOnlinePortOpen->setText(kOpenCaption);
    btnMenu[0]->setText(QStringLiteral("통신포트 열기"));
    setPanelText(3, QStringLiteral("CLOSE"));
    setPanelText(4, QString());
    setOnlineEnabled(false);
    mSetPort->setEnabled(true);
    mSetChannel->setEnabled(true);
    lblMsg_STS->hide();
    paintLinkColumnWhite();
}

void frmQZ415_Main::setOnlineEnabled(bool linked)
{
    for (QMenu* m : {mPrg, mFunc, mSys})
        m->menuAction()->setEnabled(linked);
    for (QAction* a : {mOnlineDateTime, mOnlineScreen, mOnlineRun, mOnlineRunMulti, mOnlineDownload, mOnlineUpload})
        a->setEnabled(linked);
    for (int k = 1; k < 18; ++k)
        btnMenu[size_t(k)]->setEnabled(linked);
    btnCheckPass->setEnabled(linked);
}

void frmQZ415_Main::EnableByLink(bool linked)
{
    // The engine has rebuilt the run grids; here the banner and the menus.
    lblMsg_STS->hide();
    mSetPort->setEnabled(!linked);
    mSetChannel->setEnabled(!linked);
    setOnlineEnabled(linked);
}

// ---------------------------------------------------------------------------
// Device grid, pattern source, data logging, closing

void frmQZ415_Main::sprdStatus_Click(int col, int row)
{
    Q_UNUSED(col);
    if (row < 1 || row > m_store.sprdStatus.maxRows())
        return;
    const QColor state = m_store.sprdStatus.backColor(2, row);
    if (state != kGreen) {
        setPanelText(4, state == kBlack ? QStringLiteral("통신불량인 기기번호는 선택할 수 없습니다.")
                                        : QStringLiteral("먼저 통신포트를 열어 주세요."));
        return;
    }
    lblMC_No->setText(m_store.sprdStatus.text(1, row));
    setPanelText(4, QString());
    m_engine->setCurrentDevice(Num::ToInt32(lblMC_No->text()));
}

void frmQZ415_Main::optPTN_Data_Click(int index)
{
    // The option stays chosen for this run either way.
    QString reason;
    if (!LinkSettings::SavePtnRecvOpt(m_folder, index, &reason)) {
        const QString path = LinkSettings::ptnRecvOptPath(m_folder);
        ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("optPTN_Data_Click"));
        MessageBoxes::warning(this, windowTitle(),
                              WholeFile::failureText(QStringLiteral("패턴데이터 수신 설정을 저장하지 못했습니다."), path,
                                                     reason));
    }
}

// ---------------------------------------------------------------------------
// Menu items whose windows belong to the link: port settings, password,
// lock gate, About box, help file and graph viewer.

void frmQZ415_Main::connectMenus()
{
    connect(mSetPort, &QAction::triggered, this, &frmQZ415_Main::mSetPort_Click);
    connect(mSetSysPass, &QAction::triggered, this, &frmQZ415_Main::mSetSysPass_Click);
    connect(mSysLock, &QAction::triggered, this, &frmQZ415_Main::mSysLock_Click);
    connect(mHelpAbout, &QAction::triggered, this, &frmQZ415_Main::mHelpAbout_Click);
    connect(mHelpHelp, &QAction::triggered, this, &frmQZ415_Main::mHelpHelp_Click);
    connect(mHelpGV, &QAction::triggered, this, &frmQZ415_Main::mHelpGV_Click);
}

void frmQZ415_Main::mSetPort_Click()
{
    // The probe counts the engine's own open port as busy.
    auto engineHolds = [this](const QString& devicePath) {
        if (!m_port.PortOpen())
            return false;
        const QString held = QFileInfo(m_port.devicePath()).canonicalFilePath();
        return !held.isEmpty() && held == QFileInfo(devicePath).canonicalFilePath();
    };
    auto accepted = [this](const LinkSettings::PortSettings& s, const frmQZ415_Set_Port::StatusPanels& p) {
        applyPortSettings(s, p.panel1, p.panel2, p.panel6);
    };
    frmQZ415_Set_Port dialog(m_portSettings, m_folder, engineHolds, accepted, this);
    dialog.exec();
}

void frmQZ415_Main::mSetSysPass_Click()
{
    frmQZ415_SysPass_Reg dialog(SysPassword, WrongEntryCount, m_store.sprdSysPass, m_folder,
                                [this](const QString& record) { SysPassword = record; }, this);
    dialog.exec();
}

bool frmQZ415_Main::systemUnlocked() const
{
    return mSysLock->text() != kLockedCaption;
}

// The lock item's caption, and the lock button's tooltip and name that say
// what a click does.
void frmQZ415_Main::showLockState(bool open)
{
    mSysLock->setText(open ? kUnlockedCaption : kLockedCaption);
    const QString tip = open ? QStringLiteral("시스템 설정 잠금") : QStringLiteral("시스템 설정 잠금 해제");
    btnCheckPass->setToolTip(tip);
    btnCheckPass->setAccessibleName(tip);
}

void frmQZ415_Main::mSysLock_Click()
{
    bool open = false;
    if (mSysLock->text() == kLockedCaption) {
        frmQZ415_SysPass_Chk check(SysPassword, WrongEntryCount, this);
        check.exec();
        if (!check.PassOK())
            return;
        open = true;
    }
    showLockState(open);
    for (QAction* a : {mSysSensor, mSysControl, mSysInner, mSysAlarm, mSysPID, mSysDI, mSysDO, mSysCommunication,
                       mSysETC})
        a->setEnabled(open);
    picSys->setVisible(open);
}

void frmQZ415_Main::mHelpAbout_Click()
{
    frmQZ415_About about(this);
    about.exec();
}

void frmQZ415_Main::mHelpHelp_Click()
{
    ShellOpenFile(QStringLiteral("OPEN"), QDir(m_folder).filePath(QStringLiteral("Help/QZ415 V211.chm")), QString(),
                  m_folder, 10);
}

void frmQZ415_Main::mHelpGV_Click()
{
    ShellStartProgram(QDir(m_folder).filePath(QStringLiteral("Plotwise")), QString(), m_folder);
}

void frmQZ415_Main::Timer1_Timer()
{
    // The pass writes the moments up to the whole second it is at, with the values polled last; then the timer
    // is armed for just after the next whole second.
    QVector<DataLogger::Device> list;
    for (int i = 0; i < m_devices.count(); ++i)
        list.append({m_devices.DeviceNumbers[i], m_devices.DeviceOnline[i], m_devices.DeviceRunning[i],
                     m_devices.CurrentValuesRead[i]});
    m_logger.tick(
        QDateTime::currentDateTime(), m_port.PortOpen(), list,
        [this](int i) {
            QStringList raw;
            for (int r = 1; r <= 6; ++r)
                raw << m_store.sprdRCV.text(i + 1, r);
            return raw;
        },
        m_engine->DecimalPlaces);
    Timer1.start(DataLogger::msToNextPass(QDateTime::currentDateTime()));
}

void frmQZ415_Main::closeEvent(QCloseEvent* event)
{
    if (!MessageBoxes::question(this, QStringLiteral("프로그램 종료 확인"), QStringLiteral("프로그램을 종료할까요?"))) {
        event->ignore();
        return;
    }
    CloseCommPort();
    event->accept();
}
