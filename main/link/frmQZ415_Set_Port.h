#pragma once
// Port settings dialog "PC통신포트 설정": port, line settings and protocol of
// the link to the controllers. It probes the chosen port on a port of its
// own, and its OK writes CommPort.CFG and hands the new settings and the texts
// of status bar panels 1, 2 and 6 to the main window. OK takes only texts that
// the start-up reader takes (LinkSettings::portSettingsFrom) and refuses any
// other with the reason before it writes.

#include "LinkSettings.h"

#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

class frmQZ415_Set_Port : public QDialog {
    Q_OBJECT
public:
    // The texts the main window puts into its status bar panels after OK.
    struct StatusPanels {
        QString panel1; // the port text
        QString panel2; // "baud,parity,data,stop"
        QString panel6; // the protocol text as it stood
    };
    // True when the engine itself holds the port with this device path open.
    using EngineHoldsPort = std::function<bool(const QString& devicePath)>;
    using Accepted = std::function<void(const LinkSettings::PortSettings&, const StatusPanels&)>;

    // What the probe found out about a port.
    enum class PortState { Usable, Unusable, Busy, NoPermission };
    // Opens and closes the port once. `portText` is "COMn" or an absolute device path.
    static PortState probePort(const QString& portText, const EngineHoldsPort& engineHoldsPort);
    // The line lblMsg shows for a probe: the port text, " : ", the verdict.
    static QString verdictText(const QString& portText, PortState state);

    frmQZ415_Set_Port(const LinkSettings::PortSettings& current, const QString& programFolder,
                      EngineHoldsPort engineHoldsPort, Accepted accepted, QWidget* parent = nullptr);

    // Writes CommPort.CFG from the six boxes; false when the file could not be written.
    bool SaveCommPortCfg(QString* reason = nullptr);
    // Probes the port named by the text and shows the verdict in lblMsg.
    void ProbePort(const QString& portText);

    QComboBox* cmbPort = nullptr;
    QComboBox* cmbBaud = nullptr;
    QComboBox* cmbParity = nullptr;
    QComboBox* cmbData = nullptr;
    QComboBox* cmbStop = nullptr;
    QComboBox* cmbProtocol = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblMsg = nullptr;

private:
    void btnOK_Click();
    // The six texts as CommPort.CFG holds them.
    QStringList boxTexts() const;

    QString m_folder;
    EngineHoldsPort m_engineHoldsPort;
    Accepted m_accepted;
};
