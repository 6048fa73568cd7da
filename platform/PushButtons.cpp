#include "PushButtons.h"

#include "MyText.h"
#include "SpreadWidget.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

namespace {
const char* const kGuard = "inputRulesWheelGuard";
const char* const kCommits = "commitsEntriesOnPress";
const char* const kWheelGuarded = "wheelGuarded";

// Eats the wheel over a list that does not have the focus.
class WheelGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Wheel)
            if (auto* list = qobject_cast<QComboBox*>(watched); list && !list->hasFocus())
                return true;
        return false;
    }
};

// Clears auto-default, hooks the buttons and guards the lists made so far.
void applyRules(QWidget* window, QObject* guard)
{
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->autoDefault())
            b->setAutoDefault(false);
    const QPointer<QWidget> w(window);
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->property(kCommits).toBool())
            continue;
        b->setProperty(kCommits, true);
        // pressed comes before clicked, for the mouse and for an access key alike.
        QObject::connect(b, &QAbstractButton::pressed, window, [w, b] {
            if (w && b->window() == w)
                PushButtons::commitEntries(w);
        });
    }
    for (QComboBox* list : window->findChildren<QComboBox*>()) {
        if (list->property(kWheelGuarded).toBool())
            continue;
        list->setProperty(kWheelGuarded, true);
        list->installEventFilter(guard);
    }
}

// Applies the rules again before each show, before a dialog picks its
// default, and commits the entries when the window is asked to close.
class WindowWatch : public QObject {
public:
    explicit WindowWatch(QWidget* window) : QObject(window), m_wheel(new WheelGuard(this)) {}
    QObject* wheelGuard() const { return m_wheel; }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show)
            applyRules(window, m_wheel);
        else if (event->type() == QEvent::Close)
            PushButtons::commitEntries(window);
        return false;
    }

private:
    WheelGuard* m_wheel;
};
} // namespace

void PushButtons::noAutoDefault(QWidget* window)
{
    auto* guard = window->property(kGuard).value<QObject*>();
    if (!guard) {
        auto* watch = new WindowWatch(window);
        window->installEventFilter(watch);
        guard = watch->wheelGuard();
        window->setProperty(kGuard, QVariant::fromValue(guard));
    }
    applyRules(window, guard);
}

void PushButtons::commitEntries(QWidget* window)
{
    if (!window)
        return;
    for (SpreadWidget* grid : window->findChildren<SpreadWidget*>())
        if (grid->window() == window)
            grid->commitEdit();
    for (MyText* box : window->findChildren<MyText*>())
        if (box->window() == window)
            box->commitPending();
}
