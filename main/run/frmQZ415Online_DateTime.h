#pragma once
// Date-time window "현재/예약 일시 설정": sets the controller's clock from the
// PC or by hand, and sets or releases its reserved start. It stages the values
// in rows 12 to 23 of sprdUP_DT and posts request 104 for a row range; the
// engine writes one WUP a row and reports into lblMsg (TransferView).
//
// Date and time texts are checked before they are read: a text that is not a
// real date from 1990-01-01 to 2100-12-31 or a time of day stages and posts
// nothing. A reservation the controller reports without a real date shows
// empty boxes.

#include "RunContext.h"
#include "TransferView.h"

#include <QDateTime>
#include <QDialog>
#include <QTimer>
#include <array>
#include <functional>

class GradientLabel;
class QLabel;
class QPushButton;
class SpreadWidget;

class frmQZ415Online_DateTime : public QDialog, public TransferView {
    Q_OBJECT
    Q_INTERFACES(LinkStepView TransferView)
public:
    explicit frmQZ415Online_DateTime(const RunContext& context, QWidget* parent = nullptr);
    ~frmQZ415Online_DateTime() override;

    // The PC clock (replaceable in tests).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

    QLabel* lblDT = nullptr;
    QPushButton* btnSameDT1 = nullptr; // clock grid follows the PC clock (green = on)
    QPushButton* btnSameDT2 = nullptr; // reservation grid follows the PC clock
    QPushButton* btnClose = nullptr;
    SpreadWidget* sprdDT = nullptr;         // (1, 1) date "YYYY-MM-DD", (2, 1) time "HH:MM:SS"
    QPushButton* btnSet = nullptr;
    SpreadWidget* sprdDT_Reserve = nullptr; // (1, 1) date, (2, 1) time "HH:MM"
    std::array<QPushButton*, 2> btnReserve_Set{}; // "설정", "해제"
    QLabel* lblMsg = nullptr;
    QTimer tmrDT;
    QTimer tmrRefresh;

    void btnSet_Click();
    void btnReserve_Set_Click(int index);
    void ShowReservation();
    bool following(int which) const; // 1: clock grid, 2: reservation grid

    // TransferView
    QString formName() const override { return QStringLiteral("frmQZ415Online_DateTime"); }
    void setMessage(const QString& text) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tmrDT_Timer();
    void toggleFollow(QPushButton* button);
    void setFollow(QPushButton* button, bool on);
    void post(int first, int last);
    bool deviceRunning() const;

    RunContext m_ctx;
    // Reservation cells (column 1 date, 2 time) the user changed and has not
    // yet set: a read-back does not redraw them.
    std::array<bool, 2> m_reserveEdited{};
};
