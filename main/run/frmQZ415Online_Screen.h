#pragma once
// Current-screen reader "현재화면 ": reads the current device's screen through
// the engine (request 11), shows the picture the engine wrote as DispScr.BMP
// and saves a copy of it. The window is in the reading state exactly while
// btnRead is disabled; 닫기 is disabled then, and closing the window by its
// title bar or Escape abandons the read, waiting or under way, as 중지 does.
//
// Stop ends the read at once (request 1 and an immediate send tick); a late
// screen reply is then no reply of the step under way. A copy is written
// through a temporary file; an existing file is replaced only after asking,
// and a copy that fails is told with its path.

#include "RunContext.h"
#include "TransferView.h"

#include <QDialog>

class GradientLabel;
class QLabel;
class QProgressBar;
class QPushButton;

class frmQZ415Online_Screen : public QDialog, public TransferView {
    Q_OBJECT
    Q_INTERFACES(LinkStepView TransferView)
public:
    explicit frmQZ415Online_Screen(const RunContext& context, QWidget* parent = nullptr);
    ~frmQZ415Online_Screen() override;

    GradientLabel* lblMsg = nullptr;
    QLabel* Picture1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnStop = nullptr;

    void btnRead_Click();
    void btnStop_Click();
    void btnSave_Click();
    bool reading() const;
    // The picture shown (null when empty).
    QImage picture() const { return m_picture; }

    // TransferView
    QString formName() const override { return QStringLiteral("frmQZ415Online_Screen"); }
    void setMessage(const QString& text) override;
    void setButtonEnabled(Button button, bool enabled) override;
    void showPicture(const QString& bmpPath) override;
    void showStepProgress(int percent) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void clearPicture();
    void abandonRead();

    RunContext m_ctx;
    QImage m_picture;
};
