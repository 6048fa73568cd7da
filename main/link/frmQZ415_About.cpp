/*
 * Builds the About dialog at a fixed size worked out from twips, with a picture drawn in code, a
 * version note, an underlined link label and a close button. aboutPicture paints the picture at
 * the size the image label has been given. The dialog filters its own link label's events: a mouse
 * release there is taken as the label's click and opens the launcher's home-page address. The
 * close button accepts the dialog.
 */
#include "frmQZ415_About.h"
#include "PushButtons.h"

#include "ShellLauncher.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QEvent>
#include <QPushButton>

namespace {

// Twips of the design at 96 dots per inch.
constexpr int px(int twips) { return (twips + 7) / 15; }

} // namespace

// Drawn on a new pixmap: the sky gradient fills the whole rectangle first, so none of its
// uninitialised pixels are left showing.
QPixmap frmQZ415_About::aboutPicture(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(QPointF(0, 0), QSizeF(size));

    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(10, 40, 110));
    sky.setColorAt(1, QColor(40, 150, 190));
    p.fillRect(r, sky);

    // A controller front: a framed touch screen with a temperature trace.
    const QRectF front(r.width() * 0.08, r.height() * 0.30, r.width() * 0.38, r.height() * 0.55);
    p.setPen(QPen(QColor(30, 30, 30), 3));
    p.setBrush(QColor(225, 228, 232));
    p.drawRoundedRect(front, 10, 10);
    const QRectF screen = front.adjusted(front.width() * 0.08, front.height() * 0.08, -front.width() * 0.08,
                                         -front.height() * 0.25);
    p.setBrush(QColor(20, 30, 40));
    p.drawRect(screen);
    QPainterPath trace;
    // Fractions of the screen height from its top, one for each of 9 points at i/8 of the width,
    // so the trace runs from edge to edge; i = 4, for example, lands at mid-width, a quarter of
    // the way down.
    const double steps[] = {0.85, 0.85, 0.45, 0.45, 0.25, 0.25, 0.60, 0.60, 0.85};
    for (int i = 0; i < 9; ++i) {
        const QPointF pt(screen.left() + screen.width() * i / 8.0, screen.top() + screen.height() * steps[i]);
        // The first point starts the path and each later one joins it with a line.
        i == 0 ? trace.moveTo(pt) : trace.lineTo(pt);
    }
    p.setPen(QPen(QColor(255, 90, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    // The dashed line rises from 0.7 of the screen height at its left to 0.5 at its right.
    p.setPen(QPen(QColor(80, 200, 255), 2, Qt::DashLine));
    p.drawLine(QPointF(screen.left(), screen.top() + screen.height() * 0.7),
               QPointF(screen.right(), screen.top() + screen.height() * 0.5));
    p.setPen(Qt::NoPen);
    // Four keys below the screen, 0.25 of the screen width apart from 0.12; only the first is
    // green.
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i == 0 ? QColor(0, 170, 80) : QColor(90, 90, 100));
        p.drawEllipse(QPointF(screen.left() + screen.width() * (0.12 + 0.25 * i), front.bottom() - front.height() * 0.12),
                      6, 6);
    }

    // Name and line of the program.
    QFont title(QStringLiteral("NanumGothic"));
    // 14% of the picture height, never below 12 pixels; at the image label's height of 447 this
    // gives 62.
    title.setPixelSize(qMax(12, int(r.height() * 0.14)));
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    const QRectF text(r.width() * 0.50, r.height() * 0.28, r.width() * 0.46, r.height() * 0.25);
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("QZ415"));
    QFont sub(title);
    sub.setBold(false);
    sub.setPixelSize(qMax(9, int(r.height() * 0.055)));
    p.setFont(sub);
    p.drawText(text.translated(0, text.height() * 0.75), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("온도/습도 프로그램 컨트롤러\nV2.1.1"));
    // The painter is ended before the pixmap is returned, so that nothing is still painting on it.
    p.end();
    return pixmap;
}

frmQZ415_About::frmQZ415_About(QWidget* parent) : QDialog(parent)
{
    PushButtons::noAutoDefault(this);
    setWindowTitle(QStringLiteral("대하여"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // px rounds up from a remainder of 8 twips: 8445 gives 8452 / 15 = 563 and 7920 gives 528.
    setFixedSize(px(8445), px(7920));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The label gets its size before aboutPicture is called, because the picture is drawn at that
    // size.
    Image1->setGeometry(0, 0, px(8415), px(6705));
    Image1->setScaledContents(true);
    Image1->setPixmap(aboutPicture(Image1->size()));

    Label1 = new QLabel(QStringLiteral("이 프로그램은 버전2.1.1으로 수정, 보완되는 버전은 홈페이지를 통해 확인할 수 있습니다. "),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // The note spans the dialog's width less px(60) = 4 pixels on each side.
    Label1->setGeometry(px(60), px(6765), width() - 2 * px(60), px(480));

    lblHomePage = new QLabel(QString::fromLatin1(ShellLauncher::HomePageUrl), this);
    lblHomePage->setObjectName(QStringLiteral("lblHomePage"));
    QFont link = lblHomePage->font();
    link.setUnderline(true);
    lblHomePage->setFont(link);
    lblHomePage->setStyleSheet(QStringLiteral("QLabel { color: rgb(0, 0, 192); }"));
    lblHomePage->setAlignment(Qt::AlignCenter);
    lblHomePage->setCursor(Qt::PointingHandCursor);
    lblHomePage->setTextInteractionFlags(Qt::NoTextInteraction);
    lblHomePage->installEventFilter(this);
    lblHomePage->setGeometry(px(3600), px(7320), px(3300), px(360));

    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(192, 192, 255); }"));
    // Right-aligned: 563 - 97 - 4 = 462, where px(1455) = 97.
    btnClose->setGeometry(width() - px(1455) - px(60), px(7290), px(1455), px(420));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
}

bool frmQZ415_About::eventFilter(QObject* watched, QEvent* event)
{
    // A release of any mouse button counts as a click; returning true keeps the label from
    // handling it.
    if (watched == lblHomePage && event->type() == QEvent::MouseButtonRelease) {
        lblHomePage_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmQZ415_About::lblHomePage_Click()
{
    // Only the address kept in the launcher opens, whatever the label shows.
    OpenHomePage(QString::fromLatin1(ShellLauncher::HomePageUrl));
}
