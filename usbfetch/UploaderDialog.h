#pragma once
// Logfetch's main dialog "QZ415 USB Uploader V1.2": polls every second whether
// the controller is connected and, on the button, fetches its stored samples
// into the day's data file: per block one worker thread that the dialog waits
// for at most 1000 ms, up to 24 blocks, up to 3 attempts; then the sort and a
// closing message.
//
// While it uploads, the dialog runs local event loops that paint but take no
// user input, and it cannot be closed; the button stays disabled. It holds the
// controller from the press until the day's file is in place (after its final
// sync and rename, and its sort), so a second Logfetch is told busy at any
// moment of it. Before each attempt and before the sort it
// waits, in such a loop, while another program saves in the data folder, so
// that the upload's and the sort's temporaries are then made at once: the
// window never freezes. A block that does not come in time ends the program
// after its message, once the worker's transfer is cancelled and the worker
// has ended.

#include "UploaderApp.h"

#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace WholeFile {
class FolderLock;
}

class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class StatusPanel;

class UploaderDialog : public QDialog {
    Q_OBJECT
public:
    struct Timing {
        int pollMs = 1000;  // presence poll
        int blockMs = 1000; // wait for one block
        int retryMs = 500;  // pause after a failed command or attempt
        int folderWaitMs = 30000; // wait for another program's save in the data folder
    };

    UploaderDialog(UploaderApp& app, const QString& dataFolder, QWidget* parent = nullptr);
    UploaderDialog(UploaderApp& app, const QString& dataFolder, const Timing& timing, QWidget* parent = nullptr);
    ~UploaderDialog() override;

    // The base name in the data folder and the day's output file.
    QString BaseFileName;
    QString TotalFileName;
    bool DevicePresent = false;

    QLabel* lblLinkState = nullptr;   // "USB : 연결 중입니다." and its successors
    QLabel* picLinkState = nullptr;   // linked / not-linked picture
    QLineEdit* txtBaseFileName = nullptr;
    QPushButton* btnStartUpload = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    StatusPanel* pnlProgress = nullptr; // panel 1
    StatusPanel* pnlUsb = nullptr;      // panel 2

    void PollDevice();
    void OnStartUpload();
    void SetPanelText(int index, const QString& text);
    QString PanelText(int index) const;
    void EnableControls(bool enable);
    bool Uploading() const { return uploading_; }

    // The two link-state pictures and the program icon, drawn here.
    static QPixmap LinkPicture(bool linked, const QSize& size);
    static QPixmap ProgramIcon(int size);

    static QString AboutItemText();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void build();
    void ShowAbout();
    UploaderApp::CommandResult SendUploadCommand();
    // Runs one block read on a worker; false when it did not end in time.
    bool RunBlockRead();
    void FinishUpload(bool ok);
    // The failure text of status 2: the day's file, the system's reason, and
    // whether an earlier file of the day was kept.
    QString FileFailedText() const;
    void AbandonAfterTimeout();
    // A shared hold on the data folder: at once, or after another program's
    // save there, waited for painting and with the timers running, up to
    // timing_.folderWaitMs. Null when the folder stayed busy.
    std::unique_ptr<WholeFile::FolderLock> HoldDataFolder();
    // Waits ms milliseconds painting, without user input.
    void Wait(int ms);
    void WaitForWorker(int timeoutMs);
    void JoinWorker();

    UploaderApp& app_;
    Timing timing_;
    QString dataFolder_;
    QTimer timer_;
    QPixmap linked_, notLinked_;
    bool uploading_ = false;
    QString fileFailReason_; // why the file was not made, when not the system's error
    int holdError_ = 0;      // why the controller could not be held (errno)
    std::thread worker_;
    std::atomic<bool> workerDone_{true};
};
