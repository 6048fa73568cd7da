#pragma once
// A mouse held still at one place of the screen and clicked at a person's
// pace: each press, release and small move is sent at its time, through the
// system's event path, to the window under the pointer (a shown modal window
// where it covers the place). Its timestamp is the time it was meant for, as
// the system stamps a user's event when it happens, however late a loaded
// machine delivers it.
// Two clicks close in time make a double-click as they do for a user, and a
// window that opens modally on a click (exec) is under the next click: the
// events are sent from timers, so they go on inside its event loop.

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// The window a click at `global` lands in: a shown modal window where it covers the place, else base's window.
inline QWidget* windowUnder(QPoint global, QWidget* base)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal->geometry().contains(global))
        return modal;
    return base->window();
}

class PacedPointer {
public:
    PacedPointer(QPoint global, QWidget* base) : m_global(global), m_base(base) {}

    // After `at` ms from the start of the gesture: a step of the script.
    void press(int at) { m_steps.push_back({at, [this, at] { send(QEvent::MouseButtonPress, at); }}); }
    void release(int at) { m_steps.push_back({at, [this, at] { send(QEvent::MouseButtonRelease, at); }}); }
    void move(int at) { m_steps.push_back({at, [this, at] { send(QEvent::MouseMove, at); }}); }
    void call(int at, std::function<void()> f) { m_steps.push_back({at, std::move(f)}); }
    // A key pressed at `at` and held `hold` ms, through the system's event
    // path to the window that has the focus (base's window when none has).
    void key(int at, Qt::Key key, int hold)
    {
        m_steps.push_back({at, [this, key] { sendKey(true, key); }});
        m_steps.push_back({at + hold, [this, key] { sendKey(false, key); }});
    }
    // Space, Return (unless withReturn is false) and a letter pressed at
    // once after `at`, at a person's pace (each held 80 ms, the next 120 ms after its release); when the
    // last is released.
    int keysAtOnce(int at, bool withReturn = true)
    {
        for (Qt::Key k : {Qt::Key_Space, Qt::Key_Return, Qt::Key_A}) {
            if (k == Qt::Key_Return && !withReturn)
                continue;
            key(at, k, 80);
            at += 80 + 120;
        }
        return at - 120;
    }
    // The event time of a step `at` ms into the gesture (while it runs).
    quint64 timeOf(int at) const { return m_origin + quint64(at); }
    // Two clicks: each button held `hold` ms, `gap` ms from the first release
    // to the second press, with a small move of the hand while the second is
    // held. `between` runs just after the first release.
    void doubleClick(int hold, int gap, std::function<void()> between = {}) { clicks(2, hold, gap, std::move(between)); }
    // A run of `count` clicks (3: a triple-click) at that pace; `between`
    // runs just after the first release.
    void clicks(int count, int hold, int gap, std::function<void()> between = {})
    {
        for (int i = 0; i < count; ++i) {
            const int at = i * (hold + gap);
            press(at);
            if (i > 0)
                move(at + hold / 2);
            release(at + hold);
        }
        if (between)
            call(hold + 5, std::move(between));
    }
    // When the last release of such a run comes.
    static int runLength(int count, int hold, int gap) { return count * hold + (count - 1) * gap; }

    // Runs the script and returns when its last step has run.
    void run()
    {
        auto done = std::make_shared<bool>(false);
        int last = 0;
        m_origin = quint64(QTest::lastMouseTimestamp) + 1000;
        for (const Step& s : m_steps) {
            last = qMax(last, s.at);
            QTimer::singleShot(s.at, Qt::PreciseTimer, qApp, s.what);
        }
        QTimer::singleShot(last + 1, Qt::PreciseTimer, qApp, [done] { *done = true; });
        if (!QTest::qWaitFor([done] { return *done; }, last + 5000))
            qWarning("paced pointer: the script did not end");
        m_steps.clear();
    }

private:
    struct Step {
        int at;
        std::function<void()> what;
    };

    void send(QEvent::Type type, int at)
    {
        QWindow* window = windowUnder(m_global, m_base)->windowHandle();
        m_sent = m_origin + quint64(at);
        QTest::lastMouseTimestamp = int(m_sent + 1000); // clicks made after it are not its continuation
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton
                                      : type == QEvent::MouseMove && m_down ? Qt::LeftButton
                                                                            : Qt::NoButton;
        if (type == QEvent::MouseButtonPress)
            m_down = true;
        if (type == QEvent::MouseButtonRelease)
            m_down = false;
        const QPoint place = type == QEvent::MouseMove ? m_global + QPoint(1, 0) : m_global;
        qt_handleMouseEvent(window, window->mapFromGlobal(place), place, held,
                            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type, {}, int(m_sent));
    }

    void sendKey(bool press, Qt::Key key)
    {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window)
            window = m_base->window()->windowHandle();
        if (press)
            QTest::keyPress(window, key);
        else
            QTest::keyRelease(window, key);
    }

    QPoint m_global;
    QWidget* m_base;
    std::vector<Step> m_steps;
    quint64 m_origin = 0;
    quint64 m_sent = 0;
    bool m_down = false;
};

} // namespace testsupport
