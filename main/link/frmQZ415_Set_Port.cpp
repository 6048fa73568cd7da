#include "frmQZ415_Set_Port.h"
#include "PushButtons.h"

#include "ErrLog.h"
#include "MessageBoxes.h"
#include "SerialControl.h"
#include "WholeFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QVBoxLayout>

#include <unistd.h>

namespace {

const char kFileName[] = "CommPort.CFG";

QFont captionFont()
{
    QFont f(QStringLiteral("굴림"));
    f.setPointSize(12);
    f.setBold(true);
    return f;
}

// The first line of a text that holds line breaks (a pasted "COM3\r\n57600"),
// or the first that is not blank: each box is one line of CommPort.CFG.
QString firstLine(const QString& text)
{
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]")));
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty())
            return l;
    return QString();
}

QComboBox* makeBox(QWidget* parent, const QStringList& entries, const QString& text)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // A typed text is stored as it stands: without a completer the box does
    // not replace "pc link + crc" by the entry "PC Link + crc" on Enter or
    // when it loses the focus.
    box->setCompleter(nullptr);
    box->addItems(entries);
    box->setCurrentText(text);
    box->setFont(captionFont());
    // A line break never stands in a box: a pasted text keeps its first line.
    QObject::connect(box, &QComboBox::editTextChanged, box, [box](const QString& t) {
        if (t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n')))
            box->setEditText(firstLine(t));
    });
    return box;
}

// The port text as it is stored and used: one line, trimmed.
QString portTextOf(const QComboBox* box) { return firstLine(box->currentText()).trimmed(); }

} // namespace

frmQZ415_Set_Port::PortState frmQZ415_Set_Port::probePort(const QString& portText,
                                                          const EngineHoldsPort& engineHoldsPort)
{
    const QString path = SerialControl::devicePathFor(portText);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return PortState::Unusable;
    if (engineHoldsPort && engineHoldsPort(path))
        return PortState::Busy;

    QSerialPort port;
    port.setPortName(path);
    if (port.open(QIODevice::ReadWrite)) {
        port.close();
        return PortState::Usable;
    }
    switch (port.error()) {
    case QSerialPort::PermissionError:
        // The same error stands for a port locked by another program and for
        // a device file this user may not open: the file's mode tells them apart.
        return ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0 ? PortState::Busy
                                                                               : PortState::NoPermission;
    case QSerialPort::OpenError: // already open on this port object
        return PortState::Busy;
    default:
        // Missing device, or a device file without a port behind it.
        return PortState::Unusable;
    }
}

QString frmQZ415_Set_Port::verdictText(const QString& portText, PortState state)
{
    QString verdict;
    switch (state) {
    case PortState::Usable: verdict = QStringLiteral("사용 가능 포트"); break;
    case PortState::Unusable: verdict = QStringLiteral("사용할 수 없는 포트"); break;
    case PortState::Busy: verdict = QStringLiteral("이미 사용중인 포트"); break;
    case PortState::NoPermission: verdict = QStringLiteral("사용 권한이 없는 포트"); break;
    }
    return portText.trimmed() + QStringLiteral(" : ") + verdict;
}

frmQZ415_Set_Port::frmQZ415_Set_Port(const LinkSettings::PortSettings& current, const QString& programFolder,
                                     EngineHoldsPort engineHoldsPort, Accepted accepted, QWidget* parent)
    : QDialog(parent),
      m_folder(programFolder),
      m_engineHoldsPort(std::move(engineHoldsPort)),
      m_accepted(std::move(accepted))
{
    PushButtons::noAutoDefault(this);
    setWindowTitle(QStringLiteral("PC통신포트 설정"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 128, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    // Port list: COM1 to COM16, then the ports the system finds (by path).
    QStringList ports;
    for (int n = 1; n <= 16; ++n)
        ports << QStringLiteral("COM%1").arg(n);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        bool known = ports.contains(path);
        for (int n = 1; n <= 16 && !known; ++n)
            known = SerialControl::devicePathFor(ports[n - 1]) == path;
        if (!known && path.startsWith(QLatin1Char('/')))
            ports << path;
    }

    cmbPort = makeBox(this, ports, current.PortText);
    cmbBaud = makeBox(this, {QStringLiteral("115200"), QStringLiteral("57600"), QStringLiteral("38400"),
                             QStringLiteral("19200"), QStringLiteral("9600")},
                      current.BaudText);
    cmbParity = makeBox(this, {QStringLiteral("N"), QStringLiteral("E"), QStringLiteral("O")}, current.ParityText);
    cmbData = makeBox(this, {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")},
                      current.DataBitsText);
    cmbStop = makeBox(this, {QStringLiteral("1"), QStringLiteral("2")}, current.StopBitsText);
    cmbProtocol = makeBox(this, {QStringLiteral("PC Link"), QStringLiteral("PC Link + crc")},
                          current.UseFrameSum ? QStringLiteral("PC Link + crc") : QStringLiteral("PC Link"));
    cmbPort->setObjectName(QStringLiteral("cmbPort"));
    // Linux ports have long names: the box fits a usual by-id path, and its
    // tooltip holds the whole text.
    cmbPort->setMinimumWidth(cmbPort->fontMetrics().horizontalAdvance(
                                 QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A5028ABC-if00-port0"))
                             + 40);
    cmbPort->setToolTip(cmbPort->currentText());
    connect(cmbPort, &QComboBox::editTextChanged, cmbPort, &QWidget::setToolTip);
    cmbBaud->setObjectName(QStringLiteral("cmbBaud"));
    cmbParity->setObjectName(QStringLiteral("cmbParity"));
    cmbData->setObjectName(QStringLiteral("cmbData"));
    cmbStop->setObjectName(QStringLiteral("cmbStop"));
    cmbProtocol->setObjectName(QStringLiteral("cmbProtocol"));

    auto* grid = new QGridLayout;
    const struct { const char* caption; QComboBox* box; } rows[] = {
        {"통신포트", cmbPort}, {"통신속도", cmbBaud}, {"패리티비트", cmbParity},
        {"데이터비트", cmbData}, {"스톱비트", cmbStop}, {"프로토콜", cmbProtocol},
    };
    int r = 0;
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf8(row.caption), this);
        label->setFont(captionFont());
        label->setBuddy(row.box);
        row.box->setAccessibleName(label->text());
        grid->addWidget(label, r, 0);
        grid->addWidget(row.box, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);

    btnOK = new QPushButton(QStringLiteral("확인[&O]"), this);
    btnCancel = new QPushButton(QStringLiteral("취소[&C]"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setMinimumHeight(28);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-weight: bold;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #000080, stop:1 #00c0c0); }"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(lblMsg);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmbPort, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { ProbePort(cmbPort->itemText(index)); });
    connect(btnOK, &QPushButton::clicked, this, &frmQZ415_Set_Port::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    if (!cmbPort->currentText().isEmpty())
        ProbePort(cmbPort->currentText());
}

void frmQZ415_Set_Port::ProbePort(const QString& portText)
{
    lblMsg->setText(verdictText(portText, probePort(portText, m_engineHoldsPort)));
}

QStringList frmQZ415_Set_Port::boxTexts() const
{
    // As the start-up reader takes them: each trimmed, the protocol as it stands.
    return {portTextOf(cmbPort),
            cmbBaud->currentText().trimmed(),
            cmbParity->currentText().trimmed(),
            cmbData->currentText().trimmed(),
            cmbStop->currentText().trimmed(),
            cmbProtocol->currentText()};
}

bool frmQZ415_Set_Port::SaveCommPortCfg(QString* reason)
{
    return LinkSettings::writeLines(QDir(m_folder).filePath(QLatin1String(kFileName)), boxTexts(), reason);
}

void frmQZ415_Set_Port::btnOK_Click()
{
    // Only settings that the next start reads back as they are shown are saved: a text it would not take is
    // refused here, with the reason, and its box gets the focus.
    const QStringList texts = boxTexts();
    QString why;
    int line = 0;
    std::optional<LinkSettings::PortSettings> taken = LinkSettings::portSettingsFrom(texts, &why, &line);
    if (!taken) {
        MessageBoxes::warning(this, windowTitle(), why);
        QComboBox* const boxes[] = {cmbPort, cmbBaud, cmbParity, cmbData, cmbStop, cmbProtocol};
        QComboBox* box = boxes[qBound(1, line, 6) - 1];
        box->setFocus();
        box->lineEdit()->selectAll();
        return;
    }
    QString reason;
    if (!SaveCommPortCfg(&reason)) {
        // The settings still count for this run; the user learns that the
        // next start will not find them (the earlier file stays).
        const QString path = QDir(m_folder).filePath(QLatin1String(kFileName));
        ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("SaveCommPortCfg"));
        MessageBoxes::warning(this, windowTitle(),
                              WholeFile::failureText(QStringLiteral("통신포트 설정을 파일에 저장하지 못했습니다."), path,
                                                     reason));
    }

    // The port as typed ("com3" opens COM3 as well).
    LinkSettings::PortSettings s = *taken;
    s.PortText = texts[0];

    StatusPanels panels;
    panels.panel1 = s.PortText;
    panels.panel2 = s.settingsText();
    panels.panel6 = texts[5];

    if (m_accepted)
        m_accepted(s, panels);
    accept();
}
