/*
 * Builds the screen-reader dialog and drives one read at a time through the shared engine. btnRead
 * posts request 11 and switches the buttons into the reading state, and the TransferView overrides
 * receive the progress, button states, messages and the bitmap path. btnStop posts a stop request
 * and restores the idle buttons. Closing, Escape and destruction all go through abandonRead, which
 * acts only while reading. btnSave copies the file at screenBmpPath to a file the user chooses.
 */
#include "frmQZ415Online_Screen.h"
#include "PushButtons.h"

#include "ErrLog.h"
#include "GradientLabel.h"
#include "LinkEngine.h"
#include "mdlQZ415_Common.h"
#include "MessageBoxes.h"
#include "WholeFile.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Design sizes in twips; 15 twips make one pixel.
constexpr int px(int twips) { return twips / 15; }
} // namespace

frmQZ415Online_Screen::frmQZ415Online_Screen(const RunContext& context, QWidget* parent)
    : QDialog(parent), m_ctx(context)
{
    PushButtons::noAutoDefault(this);
    setObjectName(formName());
    setWindowTitle(QStringLiteral("현재화면 "));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);

    lblMsg = new GradientLabel(QString(), this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setGradient(QColor(255, 255, 0), QColor(255, 255, 192));
    lblMsg->setForeColor(QColor(255, 0, 0));
    lblMsg->setBold(true);
    lblMsg->setAlignment(Qt::AlignCenter);
    lblMsg->setMinimumHeight(26);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(QStringLiteral("현재화면"));
    // qMax keeps the picture at least 322 by 242 pixels, since px gives only 321 and 241 for 4815
    // and 3615 twips.
    Picture1->setFixedSize(qMax(px(4815), 322), qMax(px(3615), 242));
    Picture1->setAlignment(Qt::AlignCenter);
    Picture1->setStyleSheet(QStringLiteral("background: black;"));

    Label1 = new QLabel(QStringLiteral("데이터 수신"), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // The buddy and the accessible name tie the progress bar to the 데이터 수신 label.
    Label1->setBuddy(ProgressBar1);
    ProgressBar1->setAccessibleName(Label1->text());

    btnRead = new QPushButton(QStringLiteral("읽기[&R]"), this);
    btnSave = new QPushButton(QStringLiteral("저장[&S]"), this);
    btnClose = new QPushButton(QStringLiteral("닫기[&C]"), this);
    btnStop = new QPushButton(QStringLiteral("중지[&P]"), this);
    // Save and Stop start disabled because there is no picture and no read yet.
    btnSave->setEnabled(false);
    btnStop->setEnabled(false);

    auto* buttons = new QGridLayout;
    buttons->addWidget(btnRead, 0, 0);
    buttons->addWidget(btnStop, 0, 1);
    buttons->addWidget(btnSave, 1, 0);
    buttons->addWidget(btnClose, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    layout->addWidget(Picture1, 0, Qt::AlignHCenter);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnRead, &QPushButton::clicked, this, &frmQZ415Online_Screen::btnRead_Click);
    connect(btnStop, &QPushButton::clicked, this, &frmQZ415Online_Screen::btnStop_Click);
    connect(btnSave, &QPushButton::clicked, this, &frmQZ415Online_Screen::btnSave_Click);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);

    // registerStepView is called here and again in btnRead_Click before each post.
    m_ctx.engine.registerStepView(this);
}

// Destroying the window in the middle of a read also posts the stop.
frmQZ415Online_Screen::~frmQZ415Online_Screen() { abandonRead(); }

// The reading state lives only in btnRead's enabled flag, so anything that re-enables it,
// including setButtonEnabled(Read, true), ends reading for progress and abandonRead.
bool frmQZ415Online_Screen::reading() const { return !btnRead->isEnabled(); }

void frmQZ415Online_Screen::clearPicture()
{
    // Clears both the image returned by picture() and the pixmap shown.
    m_picture = QImage();
    Picture1->clear();
}

void frmQZ415Online_Screen::btnRead_Click()
{
    ProgressBar1->setValue(0);
    m_ctx.engine.registerStepView(this);
    // The old picture is cleared as the read starts, and Save stays off until setButtonEnabled
    // turns it on.
    m_ctx.engine.post(LinkRequest::of(11), this);
    btnStop->setEnabled(true);
    btnRead->setEnabled(false);
    btnSave->setEnabled(false);
    btnClose->setEnabled(false);
    lblMsg->setText(QStringLiteral("데이터 수신 중 ..."));
    clearPicture();
}

void frmQZ415Online_Screen::btnStop_Click()
{
    lblMsg->setText(QStringLiteral("데이터 수신 중지."));
    btnStop->setEnabled(false);
    btnRead->setEnabled(true);
    btnClose->setEnabled(true);
    btnSave->setEnabled(false);
    // The screen read is abandoned at once, without waiting for its reply or
    // its time-out.
    m_ctx.engine.post(LinkRequest::stop());
}

void frmQZ415Online_Screen::btnSave_Click()
{
    const QString source = m_ctx.common.screenBmpPath();
    QString target = MessageBoxes::getSaveFileName(this, QStringLiteral("저장"), QDir::homePath(),
                                                   QStringLiteral("그림파일(*.BMP) (*.bmp *.BMP)"));
    if (target.isEmpty())
        return;
    // A name without a suffix gets .bmp, so "shot" becomes "shot.bmp", while a name with any
    // suffix, such as "shot.png", is kept as typed.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".bmp");
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return; // the picture itself: nothing to copy
    // Overwriting is asked only when the target exists, and declining leaves that file untouched.
    if (QFileInfo::exists(target) &&
        !MessageBoxes::question(this, windowTitle(),
                                QStringLiteral("%1 파일이 이미 있습니다. 바꿀까요?").arg(QDir::toNativeSeparators(target))))
        return;
    // The source is read whole first. An open or read error sets ok to false and takes its reason
    // from QFile, and the write is tried only after a good read.
    QFile in(source);
    bool ok = in.open(QIODevice::ReadOnly);
    const QByteArray bytes = ok ? in.readAll() : QByteArray();
    ok = ok && in.error() == QFileDevice::NoError;
    QString reason = ok ? QString() : in.errorString();
    if (ok)
        ok = WholeFile::write(target, bytes, &reason);
    if (ok)
        return;
    // Only failures are logged and shown; a successful copy returns silently.
    ErrLog::writeFileFailure(m_ctx.common.programFolder(), target, reason, QStringLiteral("btnSave_Click"));
    MessageBoxes::warning(this, windowTitle(),
                          WholeFile::failureText(QStringLiteral("그림파일을 저장하지 못했습니다."), target, reason));
}

void frmQZ415Online_Screen::setMessage(const QString& text) { lblMsg->setText(text); }

void frmQZ415Online_Screen::setButtonEnabled(Button button, bool enabled)
{
    // Any value other than the four named buttons is ignored.
    switch (button) {
    case Read:
        btnRead->setEnabled(enabled);
        break;
    case Save:
        btnSave->setEnabled(enabled);
        break;
    case Close:
        btnClose->setEnabled(enabled);
        break;
    case Stop:
        btnStop->setEnabled(enabled);
        break;
    default:
        break;
    }
}

void frmQZ415Online_Screen::showPicture(const QString& bmpPath)
{
    QImage image;
    // A bitmap that fails to load clears the picture rather than leaving the previous one shown.
    if (!image.load(bmpPath)) {
        clearPicture();
        return;
    }
    m_picture = image;
    Picture1->setPixmap(QPixmap::fromImage(image));
}

void frmQZ415Online_Screen::showStepProgress(int percent)
{
    // Progress is shown only while reading and is clamped to 0..100, e.g. 130 shows 100 and -5
    // shows 0. Reports that arrive after a stop are dropped.
    if (reading())
        ProgressBar1->setValue(qBound(0, percent, 100));
}

void frmQZ415Online_Screen::closeEvent(QCloseEvent* event)
{
    abandonRead();
    QDialog::closeEvent(event);
}

// Escape reaches reject, so the read is abandoned here as well as in closeEvent.
void frmQZ415Online_Screen::reject()
{
    abandonRead();
    QDialog::reject();
}

void frmQZ415Online_Screen::abandonRead()
{
    // The read, waiting or under way, goes with the window.
    if (reading())
        btnStop_Click();
}
