/*
 * Shows the serial-port settings dialog and converts between its controls and a
 * TkwCommModule::PortSettings held in DialogPort. ExecuteDialog() is the entry: FillControls()
 * loads the controls from DialogPort and lists the ports present, FormShow() selects the current
 * port, then exec() runs the dialog modally. While it runs, each edit of the port box that names a
 * port updates DialogPort.port; GetComPort() copies the remaining controls back only after an
 * accepted run. SetComPort() has to come before ExecuteDialog() for a given port to be shown.
 */
#include "kwComPortOption_FRM.h"
#include "PushButtons.h"

#include "SerialControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>

// Replaceable static: by default the system location of each port QSerialPortInfo reports;
// FillControls treats an empty function as no ports.
std::function<QStringList()> TkwComPortOptionForm::PresentPorts = [] {
    QStringList paths;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        paths << info.systemLocation();
    return paths;
};

namespace {

// Shown in place of "COM" in the port list, so COM3 appears as "Direct to COM3"; PortOfText strips
// it again.
const QString kDirect = QStringLiteral("Direct to COM");
// Order matters: FillControls falls back to index 6, which is 19200, and GetComPort reads the rate
// back from the item text.
const int kBauds[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// The label is created without a parent and is reparented when its layout is installed; the buddy
// sends the label's mnemonic to the control.
QLabel* label(const QString& text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

} // namespace

TkwComPortOptionForm::TkwComPortOptionForm(QWidget* parent) : QDialog(parent)
{
    PushButtons::noAutoDefault(this);
    setObjectName(QStringLiteral("kwComPortOptionForm"));
    setWindowTitle(QStringLiteral("통신 설정"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    PortComboBox = new QComboBox;
    // Editable so a device path can be typed; NoInsert keeps Enter from adding the typed text as a
    // list item.
    PortComboBox->setEditable(true);
    PortComboBox->setInsertPolicy(QComboBox::NoInsert);
    PortComboBox->setCompleter(nullptr);
    cbxBauds = new QComboBox;
    for (int b : kBauds)
        cbxBauds->addItem(QString::number(b));
    cbxDatabits = new QComboBox;
    // Listed from 8 down, so index = 8 - dataBits (7 bits is index 1); FillControls and GetComPort
    // both rely on this.
    cbxDatabits->addItems({QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5")});
    cbxParitys = new QComboBox;
    // Index equals the parity value stored in PortSettings, from 0 for none to 4 for space.
    cbxParitys->addItems({QStringLiteral("없음 (None)"), QStringLiteral("홀수 (Odd)"), QStringLiteral("짝수 (Even)"),
                          QStringLiteral("표시 (Mark)"), QStringLiteral("공백 (Space)")});
    cbxStopbits = new QComboBox;
    // Index is stopBits - 1.
    cbxStopbits->addItems({QStringLiteral("1"), QStringLiteral("2")});
    DTRRTS = new QCheckBox(QStringLiteral("DTR/DSR"));
    RTSCTS = new QCheckBox(QStringLiteral("RTS/CTS"));
    SoftwareXmit = new QCheckBox(QStringLiteral("소프트웨어 송신"));
    SoftwareRcv = new QCheckBox(QStringLiteral("소프트웨어 수신"));
    Edit1 = new QLineEdit;
    Edit2 = new QLineEdit;
    const struct {
        QWidget* w;
        const char* name;
    } names[] = {{PortComboBox, "PortComboBox"}, {cbxBauds, "cbxBauds"},       {cbxDatabits, "cbxDatabits"},
                 {cbxParitys, "cbxParitys"},     {cbxStopbits, "cbxStopbits"}, {DTRRTS, "DTRRTS"},
                 {RTSCTS, "RTSCTS"},             {SoftwareXmit, "SoftwareXmit"}, {SoftwareRcv, "SoftwareRcv"},
                 {Edit1, "Edit1"},               {Edit2, "Edit2"}};
    for (const auto& n : names)
        n.w->setObjectName(QString::fromLatin1(n.name));

    auto* top = new QVBoxLayout(this);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(label(QStringLiteral("통신 포트:"), PortComboBox));
    portRow->addWidget(PortComboBox, 1);
    top->addLayout(portRow);

    auto* GroupBox1 = new QGroupBox(QStringLiteral("통신 설정:"));
    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(label(QStringLiteral("통신 속도:"), cbxBauds), 0, 0);
    grid->addWidget(cbxBauds, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("bps")), 0, 2);
    grid->addWidget(label(QStringLiteral("데이터비트:"), cbxDatabits), 1, 0);
    grid->addWidget(cbxDatabits, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("bit")), 1, 2);
    grid->addWidget(label(QStringLiteral("패리티:"), cbxParitys), 2, 0);
    grid->addWidget(cbxParitys, 2, 1);
    grid->addWidget(label(QStringLiteral("정지비트:"), cbxStopbits), 3, 0);
    grid->addWidget(cbxStopbits, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("bit")), 3, 2);

    auto* FlowControlBox = new QGroupBox(QStringLiteral("흐름 제어:"));
    auto* flow = new QGridLayout(FlowControlBox);
    flow->addWidget(DTRRTS, 0, 0);
    flow->addWidget(RTSCTS, 0, 1);
    flow->addWidget(SoftwareXmit, 1, 0);
    flow->addWidget(SoftwareRcv, 1, 1);
    flow->addWidget(label(QStringLiteral("Xon 코드:"), Edit1), 2, 0);
    flow->addWidget(Edit1, 2, 1);
    flow->addWidget(label(QStringLiteral("Xoff 코드:"), Edit2), 3, 0);
    flow->addWidget(Edit2, 3, 1);
    // The flow-control box lives inside the settings grid, spanning all three columns of row 4.
    grid->addWidget(FlowControlBox, 4, 0, 1, 3);
    top->addWidget(GroupBox1);

    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("확인"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton(QStringLiteral("취소"), QDialogButtonBox::RejectRole);
    ok->setObjectName(QStringLiteral("OK"));
    cancel->setObjectName(QStringLiteral("Cancel"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);

    // Every text change, picked or typed, reaches PortComboBoxChange; FillControls and FormShow
    // block signals so their own changes do not.
    connect(PortComboBox, &QComboBox::currentTextChanged, this, [this] { PortComboBoxChange(); });
    setMinimumSize(233, 361);
}

QString TkwComPortOptionForm::PortItemText(const QString& port)
{
    // Case-insensitive, so "com4" also gives "Direct to COM4"; any other name, such as a device
    // path, is shown as it is.
    if (port.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return kDirect + port.mid(3);
    return port;
}

QString TkwComPortOptionForm::PortOfText(const QString& raw)
{
    // Reverses PortItemText: "Direct to COM7" and " com7 " both give "COM7", a text starting with
    // '/' is kept as typed, and anything else, a non-number or a number outside 1..256 gives
    // empty, which PortComboBoxChange ignores.
    const QString text = raw.trimmed();
    QString number;
    if (text.startsWith(kDirect))
        number = text.mid(kDirect.size());
    else if (text.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        number = text.mid(3);
    else if (text.startsWith(QLatin1Char('/')))
        return text;
    else
        return {};
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok && n >= 1 && n <= 256 ? QStringLiteral("COM%1").arg(n) : QString();
}

void TkwComPortOptionForm::SetComPort(const TkwCommModule::PortSettings& port) { DialogPort = port; }

void TkwComPortOptionForm::FillControls()
{
    // Baud: 19200 unless a listed rate matches (compared in tens).
    cbxBauds->setCurrentIndex(6);
    // Dividing both by 10 lets 115205 match 115200 and 9601 match 9600; 14400 matches nothing and
    // keeps index 6.
    for (int i = 0; i < int(std::size(kBauds)); ++i)
        if (kBauds[i] / 10 == DialogPort.baud / 10) {
            cbxBauds->setCurrentIndex(i);
            break;
        }
    // qBound moves stored values outside the lists to the nearest entry: dataBits 9 gives index 0
    // (8 bits), stopBits 3 gives index 1 (2 bits).
    cbxParitys->setCurrentIndex(qBound(0, DialogPort.parity, 4));
    cbxDatabits->setCurrentIndex(qBound(0, 8 - DialogPort.dataBits, 3));
    cbxStopbits->setCurrentIndex(qBound(0, DialogPort.stopBits - 1, 1));
    DTRRTS->setChecked(DialogPort.flowDtrDsr);
    RTSCTS->setChecked(DialogPort.flowRtsCts);
    SoftwareXmit->setChecked(DialogPort.softwareSend);
    SoftwareRcv->setChecked(DialogPort.softwareReceive);
    // Xon and Xoff are shown as decimal numbers, the form GetComPort parses back.
    Edit1->setText(QString::number(DialogPort.xonChar));
    Edit2->setText(QString::number(DialogPort.xoffChar));

    // Only the ports that are there: COM1 to COM50 tried in order, then the
    // other ports present (USB adapters, ...) by their paths.
    QStringList items;
    // When ShowTapiDevices is set or ShowPorts is not, items stays empty and the list is cleared.
    if (ShowPorts && !ShowTapiDevices) {
        QStringList present = PresentPorts ? PresentPorts() : QStringList();
        for (int n = 1; n <= 50; ++n) {
            const QString path = SerialControl::devicePathFor(QStringLiteral("COM%1").arg(n));
            // removeAll takes the matched path out of present, so a COM port found here is not
            // listed a second time as a raw path below.
            if (present.removeAll(path) > 0)
                items << kDirect + QString::number(n);
        }
        for (const QString& path : std::as_const(present))
            if (path.startsWith(QLatin1Char('/')) && !items.contains(path))
                items << path;
    }
    // Blocked because filling the list makes the first item current, which would otherwise
    // overwrite DialogPort.port through PortComboBoxChange.
    const QSignalBlocker block(PortComboBox);
    PortComboBox->clear();
    PortComboBox->addItems(items);
}

void TkwComPortOptionForm::FormShow()
{
    // The current port is selected when the list holds it; a typed path is shown as it is.
    const QSignalBlocker block(PortComboBox);
    // A COM port that is not present gives -1 and nothing is selected.
    const int i = PortComboBox->findText(PortItemText(DialogPort.port));
    PortComboBox->setCurrentIndex(i);
    // DialogPort.port is left as it was: a missing COM port shows blank, a path shows as typed.
    if (i < 0)
        PortComboBox->setEditText(DialogPort.port.startsWith(QLatin1Char('/')) ? DialogPort.port : QString());
}

void TkwComPortOptionForm::PortComboBoxChange()
{
    const QString port = PortOfText(PortComboBox->currentText());
    if (!port.isEmpty())
        DialogPort.port = port;
}

bool TkwComPortOptionForm::ExecuteDialog()
{
    FillControls();
    FormShow();
    // Stored for GetComPort, which copies the controls back only after an accepted run.
    OptionsAccepted = exec() == QDialog::Accepted;
    return OptionsAccepted;
}

TkwCommModule::PortSettings TkwComPortOptionForm::GetComPort()
{
    // After a cancel the controls are ignored; only a port picked while the dialog was open has
    // reached DialogPort.
    if (!OptionsAccepted)
        return DialogPort;
    // Taken from the item text, e.g. "115200" becomes 115200.
    DialogPort.baud = cbxBauds->currentText().toInt();
    DialogPort.parity = cbxParitys->currentIndex();
    DialogPort.dataBits = 8 - cbxDatabits->currentIndex();
    DialogPort.stopBits = cbxStopbits->currentIndex() + 1;
    DialogPort.flowDtrDsr = DTRRTS->isChecked();
    DialogPort.flowRtsCts = RTSCTS->isChecked();
    DialogPort.softwareSend = SoftwareXmit->isChecked();
    DialogPort.softwareReceive = SoftwareRcv->isChecked();
    bool ok = false;
    const int xon = Edit1->text().trimmed().toInt(&ok);
    // A non-number or a value outside 0..255, such as "x" or "300", keeps the previous Xon; Xoff
    // below follows the same rule.
    if (ok && xon >= 0 && xon <= 255)
        DialogPort.xonChar = xon;
    const int xoff = Edit2->text().trimmed().toInt(&ok);
    if (ok && xoff >= 0 && xoff <= 255)
        DialogPort.xoffChar = xoff;
    return DialogPort;
}
