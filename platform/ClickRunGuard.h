#pragma once
// Keeps the rest of a click run from every window of the program: the clicks
// of a double- or triple-click that follow the one that opened a popup under
// the pointer, or the one that made a choice in it and closed it.
//
// A press belongs to the run when it comes within the system's double-click
// interval of the run's last release (of its last press while the button is
// held) and within the double-click distance of the run's last press. Such a
// press, its double-click, its moves and its release reach no control and
// change nothing, the keyboard focus included (they are taken before the
// window hands them to a widget), so a key after the run goes where the focus
// was; the run goes on from that release, click after click. The first press that does
// not belong to the run ends the guard and goes where it goes; so does a pause
// of twice the interval after the last release.

#include <QObject>
#include <QPoint>

class QMouseEvent;

class ClickRunGuard : public QObject {
public:
    // Guards the run whose last click was pressed at `pressAt` (global
    // position) and whose last event came at `lastEvent` (event time). The
    // guard lives on its own and ends by itself.
    static void start(quint64 lastEvent, const QPoint& pressAt);
    // Guards the run of the program's last press of the left button.
    static void startFromLastPress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    ClickRunGuard(quint64 lastEvent, const QPoint& pressAt);
    // Whether a press belongs to the run.
    bool continues(const QMouseEvent* press) const;
    void restartPause();
    void finish();

    quint64 m_lastEvent;
    QPoint m_pressAt;
    bool m_swallowing = false; // a click of the run is held
    bool m_done = false;
    int m_pause = 0; // the timer of the pause that ends the guard
};
