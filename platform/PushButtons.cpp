#include "PushButtons.h"

#include "MyText.h"
#include "NumberSpinBox.h"
#include "SpreadWidget.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVariant>

namespace {
const char* const kGuard = "inputRulesSetUp";
const char* const kCommits = "commitsEntriesOnPress";

// A list or spin box: it changes under the wheel.
QWidget* wheelTaker(QObject* o)
{
    if (auto* list = qobject_cast<QComboBox*>(o))
        return list;
    return qobject_cast<QAbstractSpinBox*>(o);
}

// A list or spin box, or the text box inside an editable one.
QWidget* wheelTakerOf(QObject* o)
{
    if (QWidget* w = wheelTaker(o))
        return w;
    return qobject_cast<QLineEdit*>(o) ? wheelTaker(o->parent()) : nullptr;
}

// Takes the focus by click or Tab only (Qt gives a list or spin box the
// focus under the wheel, and then turns it).
void noWheelFocus(QWidget* w)
{
    if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        w->setFocusPolicy(Qt::StrongFocus);
}

// Whether the user gave a list the focus: by a click, Tab or its access key.
// The focus a window gives when it opens, or code gives, does not count; a
// return to the list (the window active again, its popup closed) keeps what
// the focus was. The user taking the focus elsewhere ends it.
const char* const kWheelGranted = "wheelFocusByUser";
void followFocus(QWidget* list, const QFocusEvent* focus)
{
    switch (focus->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        list->setProperty(kWheelGranted, focus->gotFocus());
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        if (focus->gotFocus())
            list->setProperty(kWheelGranted, false);
        break;
    }
}

// The rules that hold across all windows of the program, on one application
// event filter: a list or spin box without the focus passes the wheel on to
// its parent (a scroll area scrolls), and the last press of the mouse is
// kept for a popup that opens under the pointer.
class ApplicationRules : public QObject {
public:
    static ApplicationRules* instance()
    {
        static QPointer<ApplicationRules> rules;
        if (!rules && qApp) {
            rules = new ApplicationRules(qApp);
            qApp->installEventFilter(rules);
        }
        return rules;
    }

    PushButtons::Press lastPress() const { return m_press; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (QWidget* w = wheelTaker(watched))
                noWheelFocus(w);
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            if (QWidget* w = wheelTakerOf(watched))
                followFocus(w, static_cast<QFocusEvent*>(event));
            break;
        case QEvent::Hide:
            if (QWidget* w = wheelTaker(watched))
                w->setProperty(kWheelGranted, false);
            break;
        case QEvent::Wheel:
            if (QWidget* w = wheelTaker(watched); w && !(w->hasFocus() && w->property(kWheelGranted).toBool())) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            if (!watched->isWidgetType())
                break;
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            // A press that a control passes on to its parent is the same press.
            if (event->type() != QEvent::MouseButtonRelease && mouse->timestamp() != m_press.time) {
                m_press.time = mouse->timestamp();
                m_press.at = mouse->globalPosition().toPoint();
                m_press.released = 0;
            } else if (event->type() == QEvent::MouseButtonRelease) {
                m_press.released = mouse->timestamp();
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    using QObject::QObject;
    PushButtons::Press m_press;
};

// Clears auto-default, hooks the buttons and guards the lists made so far.
void applyRules(QWidget* window)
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
    for (QWidget* w : window->findChildren<QWidget*>())
        if (wheelTaker(w))
            noWheelFocus(w);
}

// Applies the rules again before each show, before a dialog picks its
// default, and commits the entries when the window is asked to close.
class WindowWatch : public QObject {
public:
    explicit WindowWatch(QWidget* window) : QObject(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show)
            applyRules(window);
        else if (event->type() == QEvent::Close)
            PushButtons::commitEntries(window);
        return false;
    }
};
} // namespace

void PushButtons::noAutoDefault(QWidget* window)
{
    ApplicationRules::instance();
    if (!window->property(kGuard).toBool()) {
        window->installEventFilter(new WindowWatch(window));
        window->setProperty(kGuard, true);
    }
    applyRules(window);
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
    for (NumberSpinBox* box : window->findChildren<NumberSpinBox*>())
        if (box->window() == window && box->hasFocus())
            box->interpretText();
}

PushButtons::Press PushButtons::lastPress()
{
    const ApplicationRules* rules = ApplicationRules::instance();
    return rules ? rules->lastPress() : Press();
}

void PushButtons::detachControls(QWidget* window)
{
    for (QObject* o : window->findChildren<QObject*>())
        QObject::disconnect(o, nullptr, window, nullptr);
}
