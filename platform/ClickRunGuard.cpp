#include "ClickRunGuard.h"

#include "PushButtons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTimerEvent>

void ClickRunGuard::start(quint64 lastEvent, const QPoint& pressAt)
{
    if (qApp && lastEvent != 0)
        new ClickRunGuard(lastEvent, pressAt);
}

void ClickRunGuard::startFromLastPress()
{
    const PushButtons::Press last = PushButtons::lastPress();
    start(last.released != 0 ? last.released : last.time, last.at);
}

bool ClickRunGuard::continues(const QMouseEvent* press) const
{
    const QStyleHints* hints = QGuiApplication::styleHints();
    const quint64 at = press->timestamp();
    const QPoint d = press->globalPosition().toPoint() - m_pressAt;
    const int near = hints->mouseDoubleClickDistance();
    return press->button() == Qt::LeftButton && at >= m_lastEvent
           && at - m_lastEvent <= quint64(hints->mouseDoubleClickInterval()) && qAbs(d.x()) <= near
           && qAbs(d.y()) <= near;
}

ClickRunGuard::ClickRunGuard(quint64 lastEvent, const QPoint& pressAt)
    : QObject(qApp), m_lastEvent(lastEvent), m_pressAt(pressAt)
{
    qApp->installEventFilter(this);
    restartPause();
}

void ClickRunGuard::restartPause()
{
    if (m_pause != 0)
        killTimer(m_pause);
    m_pause = startTimer(2 * QGuiApplication::styleHints()->mouseDoubleClickInterval());
}

bool ClickRunGuard::eventFilter(QObject* watched, QEvent* event)
{
    // The system's mouse events come to a window first and only then to the
    // widget under the pointer, which on its way takes the keyboard focus by
    // its focus policy. Taken at the window, a swallowed click changes
    // nothing at all. Events sent to a widget directly are taken there.
    if (m_done || !(watched->isWindowType() || watched->isWidgetType()))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // a widget gets a run's second press also as this
        if (m_swallowing)
            return true;
        const auto* press = static_cast<QMouseEvent*>(event);
        if (!continues(press)) {
            finish();
            return false;
        }
        m_swallowing = true;
        m_lastEvent = press->timestamp();
        m_pressAt = press->globalPosition().toPoint();
        return true;
    }
    case QEvent::MouseMove:
        return m_swallowing;
    case QEvent::MouseButtonRelease: {
        const auto* release = static_cast<QMouseEvent*>(event);
        if (release->button() != Qt::LeftButton)
            return m_swallowing;
        // The run goes on from each release, also that of the click that
        // started it while it was held.
        m_lastEvent = qMax(m_lastEvent, quint64(release->timestamp()));
        restartPause();
        const bool swallowed = m_swallowing;
        m_swallowing = false;
        return swallowed;
    }
    default:
        return false;
    }
}

void ClickRunGuard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_pause && !m_swallowing)
        finish();
}

void ClickRunGuard::finish()
{
    if (m_done)
        return;
    m_done = true;
    qApp->removeEventFilter(this);
    deleteLater();
}
