#include "frmQZ415SYS_Comm.h"

#include "MyText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

namespace {
using namespace ValueEncoding;
using F = ValueEncoding::Format;

enum Offset { Protocol = 0, Baud = 1, Parity = 2, Stop = 3, Data = 4, ResTime = 5, DeviceNo = 6 };
const QStringList kBauds{QStringLiteral("115200"), QStringLiteral("57600"), QStringLiteral("38400"),
                         QStringLiteral("19200"),  QStringLiteral("9600"),  QStringLiteral("4800"),
                         QStringLiteral("2400"),   QStringLiteral("1200")};
const QStringList kParities{QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")};

// A list would choose the item that begins with a typed letter or digit
// ("1" on the speeds is 115200), and the first or last item on Home, End,
// Page Up or Page Down: such keys are dropped. The arrow keys and the open
// list (Space, F4, Alt+Down) still choose.
class TypedTextRefused : public QObject {
public:
    explicit TypedTextRefused(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            switch (key->key()) {
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                return true;
            default:
                if (!text.isEmpty() && text != QStringLiteral(" ") && text.at(0).isPrint())
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

frmQZ415SYS_Comm::frmQZ415SYS_Comm(const SysEditorContext& context, QWidget* parent)
    : SysEditorFrame(context, QStringLiteral("frmQZ415SYS_Comm"), QStringLiteral("통신설정"), parent)
{
    auto* body = new QWidget(this);
    auto* outer = new QGridLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    // The lists are not editable and take no typed text: a value is written
    // only when an item is chosen (by the mouse, the arrow keys or the open list).
    auto list = [](QWidget* host, const QStringList& items, const QString& first, const QString& name) {
        auto* c = new QComboBox(host);
        c->addItems(items);
        c->setCurrentIndex(c->findText(first));
        c->installEventFilter(new TypedTextRefused(c));
        c->setAccessibleName(name);
        c->setMinimumWidth(120);
        return c;
    };
    cmbCommType = list(body, {QStringLiteral("RS232"), QStringLiteral("RS485")}, QStringLiteral("RS232"),
                       QStringLiteral("통신 방식"));
    auto* typeCaption = new QLabel(QStringLiteral("통신 방식"), body);
    typeCaption->setBuddy(cmbCommType);
    outer->addWidget(typeCaption, 0, 0);
    outer->addWidget(cmbCommType, 0, 1);

    QFrame* p = panel(body);
    auto* rows = new QGridLayout(p);
    cmbProtocol = list(p, {QStringLiteral("PCLINK"), QStringLiteral("PCLINK+crc")}, QStringLiteral("PCLINK"),
                       QStringLiteral("통신 프로토콜"));
    cmbBaud = list(p, kBauds, QStringLiteral("115200"), QStringLiteral("속도 (BPS)"));
    cmbParity = list(p, kParities, QStringLiteral("NONE"), QStringLiteral("패리티 비트"));
    cmbStop = list(p, {QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("1"), QStringLiteral("스톱 비트"));
    cmbData = list(p, {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")},
                   QStringLiteral("8"), QStringLiteral("데이터 길이"));
    txtMC_No = numberBox(p, QStringLiteral("로컬기기번호"), 0);
    txtResTime = numberBox(p, QStringLiteral("응답시간"), 0);
    addRow(rows, QStringLiteral("통신 프로토콜"), {cmbProtocol});
    addRow(rows, QStringLiteral("속도 (BPS)"), {cmbBaud});
    addRow(rows, QStringLiteral("패리티 비트"), {cmbParity});
    addRow(rows, QStringLiteral("스톱 비트"), {cmbStop});
    addRow(rows, QStringLiteral("데이터 길이"), {cmbData});
    addRow(rows, QStringLiteral("로컬기기번호"), {txtMC_No});
    addRow(rows, QStringLiteral("응답시간"), {txtResTime});
    outer->addWidget(p, 1, 0, 1, 2);
    setBody(body);

    // The boxes write into the block shown.
    auto rs232 = [this] { return base() == 169; };
    auto rs485 = [this] { return base() == 176; };
    //   box         param     enc bounds               shown      applies
    bind(BoxRow{txtResTime, 169 + ResTime,  A, {0, 1000, F::Fixed0}, F::Plain, rs232});
    bind(BoxRow{txtResTime, 176 + ResTime,  A, {0, 1000, F::Fixed0}, F::Plain, rs485});
    bind(BoxRow{txtMC_No,   169 + DeviceNo, A, {1, 999, F::Fixed0},  F::Plain, rs232});
    bind(BoxRow{txtMC_No,   176 + DeviceNo, A, {1, 999, F::Fixed0},  F::Plain, rs485});

    connect(cmbCommType, qOverload<int>(&QComboBox::activated), this, [this] { redraw(); });
    connect(cmbProtocol, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { listChosen(Protocol, i); });
    connect(cmbBaud, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { listChosen(Baud, 8 - i); });
    connect(cmbParity, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { listChosen(Parity, i); });
    for (auto [combo, offset] : {std::pair{cmbStop, int(Stop)}, {cmbData, int(Data)}})
        connect(combo, qOverload<int>(&QComboBox::activated), this, [this, combo = combo, offset = offset](int i) {
            const QString text = combo->itemText(i);
            listChosen(offset, text.toInt());
        });
}

int frmQZ415SYS_Comm::base() const
{
    // The chosen item, never a text.
    return cmbCommType->currentIndex() == 1 ? 176 : 169;
}

void frmQZ415SYS_Comm::listChosen(int offset, int raw)
{
    const int n = base() + offset;
    if (raw != word(n)) // a choice of what the controller holds writes nothing
        PostParamWrite(n, raw);
}

namespace {
// Shows a stored value: its item becomes the current one, so that the arrow
// keys move on from what is shown; a value that is no item ("600") is shown
// with no item chosen.
void showInList(QComboBox* list, const QString& text)
{
    const int i = list->findText(text);
    if (i < 0)
        list->setPlaceholderText(text);
    list->setCurrentIndex(i);
}
} // namespace

void frmQZ415SYS_Comm::drawOwn()
{
    const int b = base();
    showInList(cmbProtocol, word(b + Protocol) == 0 ? QStringLiteral("PCLINK") : QStringLiteral("PCLINK+crc"));
    const int baud = word(b + Baud);
    if (baud == 0)
        showInList(cmbBaud, QStringLiteral("600"));
    else if (baud >= 1 && baud <= 8)
        showInList(cmbBaud, kBauds[8 - baud]);
    const int parity = word(b + Parity);
    if (parity >= 0 && parity <= 2)
        showInList(cmbParity, kParities[parity]);
    showInList(cmbStop, QString::number(word(b + Stop)));
    showInList(cmbData, QString::number(word(b + Data)));
}
