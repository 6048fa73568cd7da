#pragma once
// The main window of QZ415: owner of the serial port, the parameter store and
// the device link engine. It reads the settings files at start-up, toggles
// the port, shows the link state of every device, the engine's messages and
// lamps, and holds the menus and the button column through which the other
// windows are reached. The engine, the store and the decoders work without
// it; the window only shows what they report.

#include "DataLogger.h"
#include "DeviceList.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "LinkSettings.h"
#include "ParameterStore.h"
#include "SerialControl.h"
#include "mdlQZ415_Common.h"

#include <QMainWindow>
#include <QTimer>
#include <array>
#include <memory>

class QAction;
class QLabel;
class StatusPanel;
class QMenu;
class QPushButton;
class QRadioButton;
class SpreadWidget;

class frmQZ415_Main : public QMainWindow {
    Q_OBJECT
public:
    // programFolder: where every settings, log and cache file lives.
    explicit frmQZ415_Main(const QString& programFolder, LinkEngine::Timings timings = {},
                           QWidget* parent = nullptr);
    ~frmQZ415_Main() override;

    QString programFolder() const { return m_folder; }
    ParameterStore& store() { return m_store; }
    DeviceList& devices() { return m_devices; }
    LinkEngine& engine() { return *m_engine; }
    mdlQZ415_Common& common() { return *m_common; }
    SerialControl& MSComm1() { return m_port; }
    DataLogger& logger() { return m_logger; }

    // Settings read at start-up.
    const LinkSettings::PortSettings& portSettings() const { return m_portSettings; }
    int CommWaitMs = 0;
    QString SysPassword; // the lock password record
    int WrongEntryCount = 0; // wrong lock password entries in this run

    // New port settings (the port dialog's OK): count for the next open; the
    // frame sum at once; panels 1, 2 and 6 show the given texts.
    void applyPortSettings(const LinkSettings::PortSettings& settings, const QString& panel1,
                           const QString& panel2, const QString& panel6);
    // Rebuilds the device list, the device grid and the mode indicators.
    void applyRunMode(const DeviceList::RunMode& mode);

    // Status bar panels 1..6.
    QString panelText(int panel) const;
    StatusPanel* statusPanel(int panel) const;
    void setPanelText(int panel, const QString& text);

    // The port toggle (mOnlinePortOpen, btnMenu(0)).
    void mOnlinePortOpen_Click();
    // Lock gate of the System menu (mSysLock, btnCheckPass).
    void mSysLock_Click();
    bool systemUnlocked() const;
    bool portIsOpen() const { return m_port.PortOpen(); }

    // Menus of the menu bar; items whose windows come with other parts are
    // here with their captions and enabling, not yet connected.
    QMenu* mSet = nullptr;
    QAction* mSetPort = nullptr;
    QAction* mSetChannel = nullptr;
    QAction* mSetDataSave = nullptr;
    QAction* mSetSysPass = nullptr;
    QAction* mExit = nullptr;
    QMenu* mOnline = nullptr;
    QAction* mOnlinePortOpen = nullptr;
    QAction* mOnlineDownload = nullptr;
    QAction* mOnlineUpload = nullptr;
    QAction* mOnlineDateTime = nullptr;
    QAction* mOnlineScreen = nullptr;
    QAction* mOnlineRun = nullptr;
    QAction* mOnlineRunMulti = nullptr;
    QMenu* mPrg = nullptr;
    QAction* mPrgPTN = nullptr;
    QAction* mPrgSEG = nullptr;
    QAction* mPrgManagement = nullptr;
    QMenu* mFunc = nullptr;
    QAction* mFuncRun = nullptr;
    QAction* mFuncGrpSave = nullptr;
    QMenu* mSys = nullptr;
    QAction* mSysLock = nullptr;
    QAction* mSysSensor = nullptr;
    QAction* mSysControl = nullptr;
    QAction* mSysInner = nullptr;
    QAction* mSysAlarm = nullptr;
    QAction* mSysPID = nullptr;
    QAction* mSysDI = nullptr;
    QAction* mSysDO = nullptr;
    QAction* mSysCommunication = nullptr;
    QAction* mSysETC = nullptr;
    QMenu* mHelp = nullptr;
    QAction* mHelpAbout = nullptr;
    QAction* mHelpHelp = nullptr;
    QAction* mHelpGV = nullptr;
    QAction* mHelpHistory = nullptr;

    // Controls.
    std::array<QPushButton*, 18> btnMenu{};
    QPushButton* btnCheckPass = nullptr;
    QWidget* picSys = nullptr;
    std::array<QRadioButton*, 2> optPTN_Data{};
    QLabel* lblMC_No = nullptr;
    QLabel* lblMsg_STS = nullptr;
    SpreadWidget* sprdStatus = nullptr;
    QWidget* shpSend = nullptr;
    QWidget* shpRecv = nullptr;
    QTimer Timer1;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildControls();
    void showLockState(bool open);
    void startUp();
    void LoadRunMode();
    void ApplyCommSettings();
    bool CommPort_Open();
    // What panel 4 says after a failed open: the port, what kept it from opening and the system's reason.
    QString portOpenFailureText() const;
    bool CloseCommPort();
    void MSComm1_PortLost();
    void showPortClosed();
    void EnableByLink(bool linked);
    void setOnlineEnabled(bool linked);
    void paintLinkColumnWhite();
    void showModeIndicators();
    void sprdStatus_Click(int col, int row);
    void optPTN_Data_Click(int index);
    void connectMenus();
    void mSetPort_Click();
    void mSetSysPass_Click();
    void mHelpAbout_Click();
    void mHelpHelp_Click();
    void mHelpGV_Click();
    void Timer1_Timer();

    QString m_folder;
    ParameterStore m_store;
    DeviceList m_devices;
    HistoryWriter m_history;
    SerialControl m_port;
    LinkEngine* m_engine = nullptr;
    std::unique_ptr<mdlQZ415_Common> m_common;
    DataLogger m_logger;
    LinkSettings::PortSettings m_portSettings;
    std::array<StatusPanel*, 6> m_panels{};
};
