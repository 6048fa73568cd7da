/*
 * Shows a frameless modal box in which the link engine fetches the pattern data of the current
 * device that is still missing, and closes itself once the text set through setMessage equals
 * kReceived. The constructor builds the labels and the stop button, calls load(), which registers
 * the box as the engine's step view and posts the first request (52 for names, otherwise 53 for a
 * pattern), and then starts tmrEnd, which checks lblMsg every 10 ms. The stop button and Escape
 * both end the fetch and set PtnFetchStopped. A completed fetch appends a timing line only when
 * WChkTime.INI enables it.
 */
#include "frmQZ415_PTN_Recv.h"
#include "PushButtons.h"

#include "GradientLabel.h"
#include "LeadingNumber.h"
#include "LinkEngine.h"
#include "LogLine.h"
#include "ParameterStore.h"
#include "ProgramContext.h"
#include "ProgramModel.h"
#include "ProgramUi.h"
#include "mdlQZ415_Common.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace PM = ProgramModel;
using ProgramUi::twips;

namespace {
// tmrEnd_Timer compares lblMsg's whole text with this string, so a progress text must match it
// exactly for the box to close.
const QString kReceived = QStringLiteral("수신 완료");
// Used for both the START and END stamps, so the two times in a line always share one format.
constexpr const char* kStamp = "yyyy-MM-dd HH:mm:ss";
} // namespace

frmQZ415_PTN_Recv::frmQZ415_PTN_Recv(ProgramContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(formName());
    setWindowTitle(QStringLiteral("패턴 데이터 수신 중 ..."));
    setModal(true);
    setFixedSize(ProgramUi::px(5745), ProgramUi::px(1845));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 64));
    setPalette(pal);
    setFont(ProgramUi::font());

    auto redLabel = [this](const QString& text, QRect place) {
        auto* l = new QLabel(text, this);
        l->setGeometry(place);
        l->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: transparent;"));
        return l;
    };
    redLabel(QStringLiteral("QZ415으로부터 패턴데이터 수신 중 ..."), twips(240, 360, 3615, 255));
    redLabel(QStringLiteral("잠시 기다리세요."), twips(3960, 360, 1575, 255));
    auto* msg = new GradientLabel(QString(), this);
    msg->setGradient(QColor(0, 0, 160), QColor(0, 0, 64));
    msg->setForeColor(QColor(255, 255, 0));
    msg->setAlignment(Qt::AlignCenter);
    lblMsg = msg;
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setGeometry(twips(240, 840, 5295, 375));
    btnStop = new QPushButton(QStringLiteral("중지"), this);
    btnStop->setGeometry(twips(2040, 1320, 1575, 375));
    connect(btnStop, &QPushButton::clicked, this, &frmQZ415_PTN_Recv::btnStop_Click);

    // The timer is started only after load(), so when nothing is missing the first tick already
    // finds kReceived and accepts the box.
    tmrEnd.setInterval(10);
    connect(&tmrEnd, &QTimer::timeout, this, &frmQZ415_PTN_Recv::tmrEnd_Timer);
    load();
    tmrEnd.start();
}

frmQZ415_PTN_Recv::~frmQZ415_PTN_Recv() = default;

void frmQZ415_PTN_Recv::setMessage(const QString& text)
{
    lblMsg->setText(text);
}

void frmQZ415_PTN_Recv::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without a parent the box stays where Qt puts it; otherwise it is centred on the parent's
    // top-level window.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner)
        return;
    // The owner shows the box while it loads, before it is on screen itself:
    // it is placed first where it will open (centred on its own owner, or on
    // the screen), so that it opens there and the box over its middle.
    if (!owner->isVisible() && !owner->testAttribute(Qt::WA_Moved)) {
        // The owner's own window parent, when it has one, decides the owner's screen and, if
        // visible, the owner's centre.
        QWidget* above = owner->parentWidget() ? owner->parentWidget()->window() : nullptr;
        const QScreen* screen = (above ? above : owner)->screen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        QRect place(QPoint(), owner->frameGeometry().size());
        place.moveCenter(above && above->isVisible() ? above->frameGeometry().center() : area.center());
        // The clamps pull the frame back inside the available area; right and bottom go first, so
        // a frame larger than the area ends up with its left and top edges on the area's edges.
        if (area.isValid()) {
            place.moveRight(std::min(place.right(), area.right()));
            place.moveBottom(std::min(place.bottom(), area.bottom()));
            place.moveLeft(std::max(place.left(), area.left()));
            place.moveTop(std::max(place.top(), area.top()));
        }
        owner->move(place.topLeft());
    }
    // Centred on the owner's geometry after the move above, so the box lands over the place where
    // the owner will open.
    QRect box(QPoint(), size());
    box.moveCenter(owner->geometry().center());
    move(box.topLeft());
}

void frmQZ415_PTN_Recv::load()
{
    LinkEngine& e = m_ctx.engine;
    e.ActiveFormName = formName();
    e.registerStepView(this);
    m_start = QDateTime::currentDateTime();

    // Only what has not been received since the device was chosen is fetched
    // again; the store keeps what it holds until the replies replace it.
    const int n = m_ctx.common.NextMissingNo(QStringLiteral("RTD"), PM::FirstNameRow);
    if (n > 0) {
        LinkRequest names;
        names.code = 52;
        names.index = n;
        names.endIndex = ParameterStore::Texts;
        e.post(names);
        return;
    }
    const int p = m_ctx.common.NextMissingNo(QStringLiteral("RPD"), 1);
    // Nothing is missing: kReceived is set directly, with no request, so the next tick closes the
    // box.
    if (p == 0) {
        setMessage(kReceived);
        return;
    }
    LinkRequest patterns;
    patterns.code = 53;
    patterns.pattern = p;
    e.post(patterns);
}

void frmQZ415_PTN_Recv::tmrEnd_Timer()
{
    if (lblMsg->text() != kReceived)
        return;
    // Stopped before accept() so that no later tick runs accept() again.
    tmrEnd.stop();
    const QString folder = m_ctx.common.programFolder();
    // The INI file is read again at each completed fetch, so a change to it takes effect without a
    // restart.
    if (TimingLogOn(folder))
        WriteTimingLog(folder, m_ctx.engine.BaudText, m_start, QDateTime::currentDateTime());
    accept();
}

void frmQZ415_PTN_Recv::btnStop_Click()
{
    // tmrEnd is stopped first, so a kReceived that arrives while stopping cannot accept the box.
    tmrEnd.stop();
    m_ctx.PtnFetchStopped = true;
    m_ctx.engine.post(LinkRequest::stop());
    // The base reject() is called here; calling this class's reject() would call this handler
    // again.
    QDialog::reject();
}

void frmQZ415_PTN_Recv::reject()
{
    // Escape stops the fetch as the stop button does.
    btnStop_Click();
}

bool frmQZ415_PTN_Recv::TimingLogOn(const QString& programFolder)
{
    // A missing or unreadable file means no timing log.
    QFile f(QDir(programFolder).filePath(QStringLiteral("WChkTime.INI")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Only the first line, up to 256 bytes, is read, and it is read through LeadingNumber; for
    // example "2" or "0.5" turns logging on, and "0" leaves it off.
    const QByteArray line = f.readLine(256);
    return LeadingNumber(QString::fromLatin1(line)).toDouble() > 0;
}

void frmQZ415_PTN_Recv::WriteTimingLog(const QString& programFolder, const QString& baud, const QDateTime& start,
                                       const QDateTime& end)
{
    const QString line = QStringLiteral("BAUD:") + baud + QStringLiteral("\tSTART:") + start.toString(kStamp)
                         + QStringLiteral("\tEND:") + end.toString(kStamp) + QStringLiteral("\r\n");
    // A log that cannot be appended to loses the line; the box closes anyway.
    LogLine::append(QDir(programFolder).filePath(QStringLiteral("PTN_PASS.TM")), line.toLatin1());
}
