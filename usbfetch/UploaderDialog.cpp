/*
 * The uploader window. It lays out fixed controls in dialog units, polls the device on a timer to
 * show the link and enable the start button, and runs the whole upload on the GUI thread. Nested
 * event loops wait there while a worker thread reads each block. OnStartUpload holds the
 * controller, then for each attempt removes leftovers, holds the data folder, sends the command,
 * creates the temporary file and reads up to 24 blocks. FinishUpload commits the file, sorts it
 * under the folder hold, releases the controller and reports. uploading_ blocks a second start,
 * About, close and Escape while this runs, and the poll timer is stopped for that time.
 */
#include "UploaderDialog.h"
#include "PushButtons.h"

#include "AboutDialog.h"
#include "DataFileSort.h"
#include "DialogUnits.h"
#include "MessageBoxes.h"
#include "StatusPanel.h"
#include "UploadFormat.h"
#include "UploaderApp.h"
#include "WholeFile.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStatusBar>

#include <ctime>

namespace {

const char* const TextTimeout =
    "QZ415이 응답하지 않습니다.\n다음과 같이 조치를 취하십시오.\n\n"
    "1) USB 케이블을 뽑은 후 2~3초 후 다시 연결하십시오.\n"
    "2) 상기 작업을 2~3회 반복해도 에러가 날 경우\n  컴퓨터의 메인보드 칩셋 패치를 확인하십시오";
const char* const TextDone = "데이터 전송이 완료되었습니다.";
const char* const TextNotSorted = "데이터 파일을 시간 순으로 정렬하지 못했습니다.";
const char* const TextFileFailed = "파일 생성에 실패하였습니다.";
const char* const TextNoData =
    "QZ415에 데이터가 존재하지 않습니다.\n만약 데이터가 존재하는데도 이 메시지가 나타날 경우\n다시 시도해 보십시오.";
const char* const TextNoMemory = "경고: PC의 메모리가 부족합니다.";
const char* const TextUnknown = "알려지지 않은 오류로 인하여 데이터 전송이 실패하였습니다.";
const char* const TextReadFailed = "QZ415으로부터 데이터를 읽는데 실패하였습니다.\n다시 시도해 보세요.";
const char* const TextDeviceBusy =
    "다른 프로그램이 QZ415의 USB 장치를 사용하고 있습니다.\n그 전송이 끝난 후 다시 시도해 보십시오.";
const char* const TextNotHeld = "QZ415의 USB 장치를 이 프로그램의 전송에 잡아 둘 수 없어 전송하지 않았습니다.\n"
                                "다른 프로그램의 전송과 섞이지 않도록, 잡아 둔 뒤에만 전송합니다.";
const char* const CaptionDone = "전송 완료";
const char* const CaptionFailed = "전송 실패";

// The message constants above are UTF-8 bytes, so they are converted explicitly, not through the
// Latin-1 default of a const char* conversion.
QString tr8(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Delegates with a default Timing, so only the second constructor does the work.
UploaderDialog::UploaderDialog(UploaderApp& app, const QString& dataFolder, QWidget* parent)
    : UploaderDialog(app, dataFolder, Timing(), parent)
{
}

UploaderDialog::UploaderDialog(UploaderApp& app, const QString& dataFolder, const Timing& timing, QWidget* parent)
    : QDialog(parent), app_(app), timing_(timing), dataFolder_(dataFolder)
{
    PushButtons::noAutoDefault(this);
    build();

    // The base file name and the day's output file, worked out once.
    BaseFileName = QDir(dataFolder_).filePath(QStringLiteral("QZ415")) + QStringLiteral(".") + QStringLiteral("DAT");
    txtBaseFileName->setText(QDir::toNativeSeparators(BaseFileName));
    txtBaseFileName->setCursorPosition(0);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    TotalFileName = QString::fromStdString(UploadFormat::MakeTotalFileName(BaseFileName.toStdString(), today));
    // The folder is made before leftovers are removed and before any temporary or lock is created
    // in it.
    QDir().mkpath(dataFolder_);
    // What a killed run left in the data folder (its upload's or its sort's temporary) goes now.
    UploaderApp::RemoveLeftovers(QFile::encodeName(dataFolder_).toStdString());

    connect(&timer_, &QTimer::timeout, this, &UploaderDialog::PollDevice);
    // The button stays disabled from build() until the first poll finds the device.
    timer_.start(timing_.pollMs);
}

UploaderDialog::~UploaderDialog()
{
    timer_.stop();
    // The worker is cancelled before the join, so the destructor does not wait out a device read.
    if (worker_.joinable()) {
        app_.CancelBlockRead();
        worker_.join();
    }
}

QString UploaderDialog::AboutItemText()
{
    return QStringLiteral("QZ415 Uploader 정보(&A)");
}

void UploaderDialog::build()
{
    setWindowTitle(QStringLiteral("QZ415 USB Uploader V1.2"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("굴림"), 9));
    setWindowIcon(QIcon(ProgramIcon(32)));

    // Dialog units of the design's font.
    const QFontMetrics fm(font());
    const DialogUnits du(font());
    auto rect = [&](int x, int y, int w, int h) { return du.rect(x, y, w, h); };
    // The window is 167 by 160 units, fixed in size.
    setFixedSize(du.size(167, 160));

    auto* group = new QGroupBox(QStringLiteral("장치 연결 상태"), this);
    group->setGeometry(rect(5, 5, 155, 40));

    lblLinkState = new QLabel(QStringLiteral("USB : 연결 중입니다."), this);
    lblLinkState->setObjectName(QStringLiteral("lblLinkState"));
    // The label is made 2 px taller at the top and 2 px at the bottom, so that text taller than
    // the design's fits.
    lblLinkState->setGeometry(rect(10, 20, 114, 8).adjusted(0, -2, 0, 2));

    // Both pictures are drawn once; PollDevice only swaps them.
    linked_ = LinkPicture(true, rect(0, 0, 22, 25).size());
    notLinked_ = LinkPicture(false, rect(0, 0, 22, 25).size());
    picLinkState = new QLabel(this);
    picLinkState->setObjectName(QStringLiteral("picLinkState"));
    picLinkState->setGeometry(rect(135, 15, 22, 25));
    picLinkState->setPixmap(notLinked_);
    picLinkState->setAccessibleName(QStringLiteral("USB : 연결되지 않았습니다."));

    auto* caption = new QLabel(QStringLiteral("저장 폴더 :"), this);
    // Where the font runs wider than the design's, the caption grows to the
    // left so that it shows whole and still ends before the box.
    QRect captionRect = rect(5, 53, 35, 8).adjusted(0, -2, 0, 2);
    const int captionWidth = fm.horizontalAdvance(caption->text()) + 2;
    // For example, if the 35-unit box is 70 px wide and the text needs 80, the left edge moves 10
    // px left while the right edge stays put. qMax stops it at the window's edge.
    if (captionRect.width() < captionWidth)
        captionRect.setLeft(qMax(0, captionRect.right() + 1 - captionWidth));
    caption->setGeometry(captionRect);
    txtBaseFileName = new QLineEdit(this);
    txtBaseFileName->setObjectName(QStringLiteral("txtBaseFileName"));
    txtBaseFileName->setReadOnly(true);
    txtBaseFileName->setGeometry(rect(41, 50, 119, 15));
    caption->setBuddy(txtBaseFileName);
    txtBaseFileName->setAccessibleName(caption->text());

    btnStartUpload = new QPushButton(QStringLiteral("QZ415 데이터\n\nUSB 전송 시작"), this);
    btnStartUpload->setObjectName(QStringLiteral("btnStartUpload"));
    btnStartUpload->setAccessibleName(QStringLiteral("QZ415 데이터 USB 전송 시작"));
    QFont buttonFont(QStringLiteral("굴림"));
    // A pixel size of 18, bold, regardless of the dialog's font, so the large button text does not
    // scale with it.
    buttonFont.setPixelSize(18);
    buttonFont.setBold(true);
    btnStartUpload->setFont(buttonFont);
    btnStartUpload->setGeometry(rect(18, 73, 133, 65));
    btnStartUpload->setEnabled(false);
    connect(btnStartUpload, &QPushButton::clicked, this, &UploaderDialog::OnStartUpload);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(rect(0, 145, 167, 15));
    pnlProgress = new StatusPanel(QStringLiteral("진행 상태"), StatusBar1);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    pnlUsb = new StatusPanel(QStringLiteral("USB 상태"), StatusBar1);
    pnlUsb->setObjectName(QStringLiteral("pnlUsb"));
    // The USB panel is sized to its longer text plus 12 px, so "USB: OK" and "USB: NO" never
    // resize it.
    pnlUsb->setFixedWidth(fm.horizontalAdvance(QStringLiteral("USB: NO")) + 12);
    StatusBar1->addWidget(pnlProgress, 1);
    StatusBar1->addPermanentWidget(pnlUsb);

    // The About item of the window menu: the dialog's context menu here.
    auto* about = new QAction(AboutItemText(), this);
    about->setObjectName(QStringLiteral("actAbout"));
    connect(about, &QAction::triggered, this, &UploaderDialog::ShowAbout);
    addAction(about);
    // With ActionsContextMenu, a right-click anywhere on the dialog shows its actions, here only
    // About.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QPixmap UploaderDialog::LinkPicture(bool linked, const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Every measure below is a fraction of this rectangle, which has a 1 px margin, so the picture
    // scales with the size it is given.
    const QRectF r = QRectF(pm.rect()).adjusted(1, 1, -1, -1);
    const QColor colour = linked ? QColor(0, 150, 0) : QColor(200, 0, 0);
    // A USB plug: the cable from below, the plug body, the contact shell.
    const double cx = r.center().x();
    const double w = r.width();
    const double h = r.height();
    p.setPen(QPen(Qt::darkGray, qMax(2.0, w / 8)));
    p.drawLine(QPointF(cx, r.bottom()), QPointF(cx, r.top() + h * 0.62));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    p.drawRoundedRect(QRectF(cx - w * 0.28, r.top() + h * 0.35, w * 0.56, h * 0.3), 2, 2);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(cx - w * 0.2, r.top() + h * 0.08, w * 0.4, h * 0.27));
    // The state mark: a green dot when linked, a red cross when not.
    const QRectF mark(r.right() - w * 0.45, r.top(), w * 0.45, w * 0.45);
    p.setBrush(colour);
    if (linked) {
        p.drawEllipse(mark);
    } else {
        p.setPen(QPen(colour, qMax(2.0, w / 9)));
        p.drawLine(mark.topLeft(), mark.bottomRight());
        p.drawLine(mark.topRight(), mark.bottomLeft());
    }
    return pm;
}

QPixmap UploaderDialog::ProgramIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 80, 160));
    p.setPen(Qt::NoPen);
    // The corner radius is a sixth of the size; the arrow and tray below are also fractions of it.
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    // An arrow down into a tray: fetching data.
    p.setBrush(Qt::white);
    QPainterPath arrow;
    const double s = size;
    arrow.moveTo(s * 0.4, s * 0.15);
    arrow.lineTo(s * 0.6, s * 0.15);
    arrow.lineTo(s * 0.6, s * 0.45);
    arrow.lineTo(s * 0.75, s * 0.45);
    arrow.lineTo(s * 0.5, s * 0.7);
    arrow.lineTo(s * 0.25, s * 0.45);
    arrow.lineTo(s * 0.4, s * 0.45);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.drawRect(QRectF(s * 0.18, s * 0.76, s * 0.64, s * 0.08));
    return pm;
}

void UploaderDialog::ShowAbout()
{
    // About is refused while uploading, since its modal loop would run inside the upload's waits.
    if (uploading_)
        return;
    AboutDialog about(this);
    about.exec();
}

void UploaderDialog::SetPanelText(int index, const QString& text)
{
    // Index 1 is the progress panel and 2 the USB panel; any other index is ignored.
    if (index == 1)
        pnlProgress->setPanelText(text);
    else if (index == 2)
        pnlUsb->setPanelText(text);
}

QString UploaderDialog::PanelText(int index) const
{
    return index == 1 ? pnlProgress->panelText() : index == 2 ? pnlUsb->panelText() : QString();
}

void UploaderDialog::EnableControls(bool enable)
{
    btnStartUpload->setEnabled(enable);
}

void UploaderDialog::PollDevice()
{
    const UsbLink::Presence presence = app_.FindDevice();
    // NoAccess does not count as present, so the button stays disabled, and the label explains
    // what to do.
    DevicePresent = presence == UsbLink::Presence::Present;
    picLinkState->setPixmap(DevicePresent ? linked_ : notLinked_);
    QString state = DevicePresent ? QStringLiteral("USB : 연결되었습니다.") : QStringLiteral("USB : 연결되지 않았습니다.");
    if (presence == UsbLink::Presence::NoAccess) {
        // Found, but this user may not open it: say what to do.
        state = QStringLiteral("USB : 접근 권한이 없습니다.");
        // The short form here; the whole instruction is the state text's
        // tool tip (and in the README).
        SetPanelText(1, QStringLiteral("udev 규칙을 설치하십시오."));
        lblLinkState->setToolTip(QStringLiteral("장치 %1 에 접근할 권한이 없습니다.\n"
                                                "프로그램 폴더의 60-qz415-logfetch.rules 를 /etc/udev/rules.d/ 에 "
                                                "복사하고 USB 케이블을 다시 연결하십시오.")
                                     .arg(QString::fromStdString(app_.DevicePath)));
    } else {
        lblLinkState->setToolTip(QString());
    }
    lblLinkState->setText(state);
    picLinkState->setAccessibleName(state);
    SetPanelText(2, DevicePresent ? QStringLiteral("USB: OK") : QStringLiteral("USB: NO"));
    EnableControls(DevicePresent);
    // Blue while linked, red while not.
    QPalette pal = lblLinkState->palette();
    pal.setColor(QPalette::WindowText, DevicePresent ? QColor(0, 0, 255) : QColor(255, 0, 0));
    lblLinkState->setPalette(pal);
    lblLinkState->update();
}

void UploaderDialog::Wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    // Timers, painting and the worker's events keep running, but clicks and keys are held back
    // until the loop ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void UploaderDialog::WaitForWorker(int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    // workerDone_ is polled every 2 ms rather than signalled, since the worker has no event loop
    // of its own.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (workerDone_)
            loop.quit();
    });
    poll.start(2);
    // A negative time-out waits without limit, as AbandonAfterTimeout needs.
    if (timeoutMs >= 0)
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // If the worker has already finished, the loop is not entered at all.
    if (!workerDone_)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void UploaderDialog::JoinWorker()
{
    if (worker_.joinable())
        worker_.join();
}

UploaderApp::CommandResult UploaderDialog::SendUploadCommand()
{
    const UploaderApp::CommandResult r = app_.SendUploadCommand();
    // Only this result shows a message and pauses. NotSent and PipeNotOpened both go on to the
    // block read, whose failure then counts as a failed attempt.
    if (r == UploaderApp::CommandResult::PipeNotOpened) {
        SetPanelText(1, QStringLiteral("USB 장치를 열 수 없습니다(1)."));
        Wait(timing_.retryMs);
    }
    return r;
}

bool UploaderDialog::RunBlockRead()
{
    app_.BeginBlockRead();
    workerDone_ = false;
    // The previous worker must already be joined, because assigning to a joinable std::thread
    // terminates the program.
    worker_ = std::thread([this] {
        app_.ReadBlockThread();
        workerDone_ = true;
    });
    WaitForWorker(timing_.blockMs);
    // On a time-out the thread is left running and unjoined; the caller must call
    // AbandonAfterTimeout before anything else.
    if (!workerDone_)
        return false;
    JoinWorker();
    return true;
}

std::unique_ptr<WholeFile::FolderLock> UploaderDialog::HoldDataFolder()
{
    const QString folder = QFileInfo(TotalFileName).absolutePath();
    QElapsedTimer waited;
    waited.start();
    // A shared hold is tried every 20 ms until folderWaitMs has passed. For example, a 1000 ms
    // wait gives about 50 tries. nullptr means the folder stayed held elsewhere.
    for (;;) {
        auto lock = std::make_unique<WholeFile::FolderLock>(folder, WholeFile::FolderLock::Shared, 0);
        if (lock->locked())
            return lock;
        if (waited.elapsed() >= timing_.folderWaitMs)
            return nullptr;
        Wait(20);
    }
}

void UploaderDialog::AbandonAfterTimeout()
{
    // The worker may still wait in the device read: stop its transfer and let
    // it end before the file and the pipe it uses are closed.
    app_.CancelBlockRead();
    // Only after this wait and the join does nothing on the worker still use the file or the pipe,
    // so this order must hold.
    WaitForWorker(-1);
    JoinWorker();
    app_.DiscardOutputFile();
    app_.CloseReadPipe();
    app_.Usb().ReleaseDevice();
    MessageBoxes::critical(this, tr8(CaptionFailed), tr8(TextTimeout));
    // uploading_ is cleared before done(), so nothing the dialog still handles is refused as if an
    // upload were running.
    uploading_ = false;
    done(QDialog::Rejected);
}

void UploaderDialog::OnStartUpload()
{
    if (uploading_)
        return;
    uploading_ = true;
    // Polling stops, so FindDevice does not run between the upload's steps on the same DevicePath.
    timer_.stop();
    EnableControls(false);
    fileFailReason_.clear();
    int failedAttempts = 0;
    const std::string total = TotalFileName.toStdString();

    // The upload goes on only under its hold on the controller. Another program (another Logfetch) uploading
    // from it is told here, before anything is sent: its transfer and its file are left alone. A hold that
    // cannot be taken for another reason is told with the system's reason; with the controller gone, the read
    // fails as the attempts would.
    holdError_ = 0;
    // Each failure here sets a status that FinishUpload turns into its own message. Nothing has
    // been sent and no file made, so its discard finds nothing.
    switch (app_.Usb().HoldDevice(&holdError_)) {
    case UsbLink::Hold::Held:
        break;
    case UsbLink::Hold::Busy:
        app_.UploadStatus = UploaderApp::StatusDeviceBusy;
        FinishUpload(false);
        return;
    case UsbLink::Hold::Absent:
        app_.UploadStatus = UploaderApp::StatusReadFailed;
        FinishUpload(false);
        return;
    case UsbLink::Hold::Failed:
        app_.UploadStatus = UploaderApp::StatusNotHeld;
        FinishUpload(false);
        return;
    }
    // Each pass is one attempt; the loop ends only through a return.
    for (;;) {
        // What a killed run left goes first; then, held by the folder, the controller is asked for its data
        // only when the file for it can be made at once.
        UploaderApp::RemoveLeftovers(QFile::encodeName(QFileInfo(TotalFileName).absolutePath()).toStdString());
        // The folder is held only while the command is sent and the file made. It is let go once
        // the temporary exists, so the block reads do not keep it.
        std::unique_ptr<WholeFile::FolderLock> folder = HoldDataFolder();
        if (!folder) {
            fileFailReason_ = WholeFile::busyReason();
            app_.UploadStatus = UploaderApp::StatusFileFailed;
            FinishUpload(false);
            return;
        }
        if (SendUploadCommand() == UploaderApp::CommandResult::DeviceBusy) {
            app_.UploadStatus = UploaderApp::StatusDeviceBusy;
            FinishUpload(false);
            return;
        }
        // Creating the file also resets RecordCount and removes a failed attempt's temporary, so a
        // retry starts the numbering and the file afresh.
        if (!app_.CreateOutputFile(total)) {
            app_.UploadStatus = UploaderApp::StatusFileFailed;
            FinishUpload(false);
            return;
        }
        folder.reset();
        bool retry = false;
        // At most 24 blocks of 3600 records, 86,400 samples, are read per attempt.
        for (int block = 1; block <= 24 && !retry; ++block) {
            SetPanelText(1, QStringLiteral("%1번째 블럭 전송중").arg(block));
            if (!RunBlockRead()) {
                AbandonAfterTimeout();
                return;
            }
            switch (app_.UploadStatus) {
            case UploaderApp::StatusNoMemory:
            case UploaderApp::StatusFileFailed:
                FinishUpload(false);
                return;
            case UploaderApp::StatusEndOfData:
                FinishUpload(true);
                return;
            case UploaderApp::StatusReadFailed:
            // For example, failedAttempts going 0 to 1 and 1 to 2 retries, while the third failure
            // (2 to 3) gives up with this status.
            case UploaderApp::StatusNoData:
                SetPanelText(1, QStringLiteral("전송 %1번째 재시도").arg(failedAttempts));
                Wait(timing_.retryMs);
                if (++failedAttempts >= 3) {
                    FinishUpload(false);
                    return;
                }
                retry = true;
                break;
            default:
                // StatusBlockFull: more blocks are read, but a full 24th block ends the upload as
                // a success.
                if (block == 24) {
                    FinishUpload(true);
                    return;
                }
                break;
            }
        }
    }
}

void UploaderDialog::FinishUpload(bool ok)
{
    // On success the controller is still held here, so the commit and the sort below happen before
    // another program can start an upload.
    if (ok && !app_.CommitOutputFile()) {
        // The lines could not be written whole, or the day's file not replaced.
        app_.UploadStatus = UploaderApp::StatusFileFailed;
        ok = false;
    }
    if (!ok)
        app_.DiscardOutputFile();
    int error = 0;
    bool sorted = false;
    // This busy reason remains when the folder cannot be held for the sort, because sorted then
    // stays false.
    QString reason = WholeFile::busyReason();
    if (ok) {
        SetPanelText(1, QStringLiteral("데이터 정렬중"));
        if (const std::unique_ptr<WholeFile::FolderLock> folder = HoldDataFolder()) {
            sorted = DataFileSort::SortDataFile(TotalFileName.toStdString(), &error);
            // A sort that fails with error 0 leaves the reason empty, and the warning then carries
            // no parenthesis.
            reason = error ? WholeFile::systemReason(error) : QString();
        }
    }
    // The controller is let go only now that the day's file is in place, synced, renamed and sorted (or the
    // attempt's file is gone): a second Logfetch pressed before is told busy before it sends anything, and
    // its upload is never replaced by this one's sort. The closing message does not hold it.
    app_.Usb().ReleaseDevice();
    if (ok) {
        SetPanelText(1, tr8(CaptionDone));
        if (sorted)
            MessageBoxes::information(this, tr8(CaptionDone), tr8(TextDone));
        else
            MessageBoxes::warning(this, tr8(CaptionDone),
                                  tr8(TextDone) + QLatin1Char('\n') + tr8(TextNotSorted)
                                      + (reason.isEmpty() ? QString() : QStringLiteral("\n(%1)").arg(reason)));
    } else {
        SetPanelText(1, tr8(CaptionFailed));
        QString text = tr8(TextUnknown);
        switch (app_.UploadStatus) {
        case UploaderApp::StatusNoMemory: text = tr8(TextNoMemory); break;
        case UploaderApp::StatusFileFailed: text = FileFailedText(); break;
        case UploaderApp::StatusReadFailed: text = tr8(TextReadFailed); break;
        case UploaderApp::StatusNoData: text = tr8(TextNoData); break;
        case UploaderApp::StatusDeviceBusy: text = tr8(TextDeviceBusy); break;
        case UploaderApp::StatusNotHeld:
            // holdError_ is the number HoldDevice gave, shown as the system's reason.
            text = tr8(TextNotHeld) + QStringLiteral("\n(%1)").arg(WholeFile::systemReason(holdError_));
            break;
        default: break;
        }
        MessageBoxes::critical(this, tr8(CaptionFailed), text);
    }
    uploading_ = false;
    EnableControls(true);
    // The window is restored for another upload, and polling resumes.
    timer_.start(timing_.pollMs);
    btnStartUpload->setFocus();
}

QString UploaderDialog::FileFailedText() const
{
    // Which file, why, and that the day's earlier file is untouched.
    QString text = tr8(TextFileFailed) + QStringLiteral("\n\n") + QDir::toNativeSeparators(TotalFileName);
    // A folder-busy reason takes precedence over the write error number.
    if (!fileFailReason_.isEmpty())
        text += QStringLiteral("\n(%1)").arg(fileFailReason_);
    else if (app_.WriteError())
        text += QStringLiteral("\n(%1)").arg(WholeFile::systemReason(app_.WriteError()));
    // The note about the earlier file is added only when the day's file exists.
    if (QFile::exists(TotalFileName))
        text += QStringLiteral("\n\n이전에 받은 파일은 바뀌지 않았습니다.");
    return text;
}

void UploaderDialog::closeEvent(QCloseEvent* event)
{
    // While uploading, the close is ignored, because the nested waits would otherwise return into
    // a closed dialog.
    if (uploading_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UploaderDialog::reject()
{
    // Escape is ignored in the same way while uploading.
    if (uploading_)
        return;
    QDialog::reject();
}
