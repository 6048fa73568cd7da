#pragma once
// "경보코드 설정": the modal picker in which the user chooses the type of one
// alarm by its picture. Two windows open it: the system alarm editor (one of
// the controller's four system alarms) and the pattern editor (one of the
// four alarms of the pattern it shows). The caller hands over its alarm grid
// and, for a pattern alarm, the pattern number, sets lblRow to the alarm's
// row and runs exec(). The route is chosen by ActiveFormName, the name the
// caller registered when it loaded:
//   "frmQZ415SYS_Alarm": user parameter 89 + 4 (r - 1) holds the code (request 102);
//   "frmQZ415Prg_PTN":   the low byte of pattern item 70 + 3 (r - 1) holds it,
//                        the high byte (the alarm's channel) is kept (request 201).
// The chosen code is written into the caller's grid (column 3, row r) and the
// store, the write is posted and the picker closes (accepted). The close box
// writes and posts nothing; nor does an unknown caller, a row outside 1..4 or
// a pattern outside 1..300.
//
// A choice is a click made in the shown picker: press and release on the same
// picture (or on the off button). The rest of the click run that opened the
// picker (the second and third click of a double- or triple-click on the code
// cell, at a person's pace) chooses nothing, and the rest of the run whose
// click chose reaches no window beneath once the picker has closed
// (ClickRunGuard), not even to move the keyboard focus: a key pressed after
// the run goes where the focus was before it. The second click of a double-click made in the picker
// chooses nothing either.

#include <QDialog>
#include <QPoint>
#include <QString>

class QLabel;
class QPushButton;
class Spread;
class SpreadWidget;
class ParameterStore;
struct LinkState;

class frmSys_AlarmCode : public QDialog {
    Q_OBJECT
public:
    static const QString SystemAlarmForm; // frmQZ415SYS_Alarm
    static const QString PatternForm;     // frmQZ415Prg_PTN

    frmSys_AlarmCode(LinkState& link, ParameterStore& store, QWidget* parent = nullptr);

    // The caller's alarm grid (sprdSystem or sprdAlarm); it must outlive the picker.
    void setCallerGrid(Spread* grid) { m_callerGrid = grid; }
    // The pattern shown by the pattern editor (its lblPattern).
    void setPatternNo(int pattern) { m_patternNo = pattern; }

    // Writes and posts the code by the caller's route, then closes.
    void ApplyAlarmType(int code);

    SpreadWidget* vaSpread1 = nullptr;
    QPushButton* btnAlarmOff = nullptr;
    QLabel* lblRow = nullptr; // never visible: the alarm's row 1..4 as text

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void vaSpread1_Click(int col, int row);
    bool applySystemAlarm(int row, int code);
    bool applyPatternAlarm(int row, int code);
    void setCallerCell(int row, int code);

    LinkState& m_link;
    ParameterStore& m_store;
    Spread* m_callerGrid = nullptr;
    // The window the picker was opened from: it is told how the write ends
    // (the picker has closed by then).
    QObject* caller();
    int m_patternNo = 0;

    // The click under way inside the picker.
    bool m_filtering = false;
    bool m_secondClick = false;   // its press was the second of a double-click
    quint64 m_releaseTime = 0;    // the last release in the picker
    int m_pressCol = 0, m_pressRow = 0;
    quint64 m_pressTime = 0;      // its press, for the closing click's guard
    QPoint m_pressAt;             // global position
    bool m_closedByClick = false;
};
