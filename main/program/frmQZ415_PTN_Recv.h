#pragma once
// The pattern-fetch box: shown modally by a program window while it loads
// when the pattern cache was not loaded. It has the engine read the pattern
// names and patterns of the current device not yet received (steps 52-54),
// shows the progress the engine reports, and closes itself once "수신 완료"
// stands in lblMsg. Its stop button stops the fetch and sets PtnFetchStopped.
// With WChkTime.INI above 0 every completed fetch appends a timing line to
// PTN_PASS.TM.

#include "TransferView.h"

#include <QDateTime>
#include <QDialog>
#include <QTimer>

class ProgramContext;
class QLabel;
class QPushButton;

class frmQZ415_PTN_Recv : public QDialog, public TransferView {
    Q_OBJECT
    Q_INTERFACES(LinkStepView TransferView)
public:
    frmQZ415_PTN_Recv(ProgramContext& context, QWidget* parent = nullptr);
    ~frmQZ415_PTN_Recv() override;

    QString formName() const override { return QStringLiteral("frmQZ415_PTN_Recv"); }
    void setMessage(const QString& text) override;
    // Escape stops the fetch as the stop button does.
    void reject() override;

    // True when WChkTime.INI's first line reads as a number above 0.
    static bool TimingLogOn(const QString& programFolder);
    // "BAUD:<baud>\tSTART:<start>\tEND:<end>\r\n" appended to PTN_PASS.TM.
    static void WriteTimingLog(const QString& programFolder, const QString& baud, const QDateTime& start,
                               const QDateTime& end);

    QLabel* lblMsg = nullptr;
    QPushButton* btnStop = nullptr;
    QTimer tmrEnd;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void btnStop_Click();
    void tmrEnd_Timer();

    ProgramContext& m_ctx;
    bool m_loaded = false;
    QDateTime m_start;
};
