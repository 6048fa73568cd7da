#pragma once
// Keyboard sweeps over a shown window: what a user's Enter in an entry box or
// a key typed on a cell that takes no entry sets off, when it should set off
// nothing beyond the box or the cell.

#include "ClickRunGuard.h"
#include "EntryValidator.h"
#include "PacedPointer.h"
#include "MyText.h"
#include "SpreadWidget.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QDialog>
#include <QGuiApplication>
#include <QStyleHints>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

inline QString controlName(const QObject* o)
{
    return QStringLiteral("%1 (%2)").arg(o->objectName(), QString::fromLatin1(o->metaObject()->className()));
}

// Push buttons of the window that are default or auto-default buttons (Enter
// anywhere in the window would press one), except those in `named`;
// comma-separated, empty when there are none.
inline std::string defaultButtons(QWidget* window, const std::vector<const QPushButton*>& named = {})
{
    QStringList out;
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->window() != window || std::find(named.begin(), named.end(), b) != named.end())
            continue;
        if (b->isDefault() || b->autoDefault())
            out << controlName(b) + QLatin1Char(' ') + b->text();
    }
    return out.join(QStringLiteral(", ")).toStdString();
}

// Records what a key sets off in a window: button clicks, windows that open
// (a modal one is closed again so that the sweep goes on) and the window
// itself closing.
class KeyWatch {
public:
    explicit KeyWatch(QWidget* window) : m_window(window)
    {
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
            QObject::connect(b, &QAbstractButton::clicked, &m_guard,
                             [this, b] { m_found << QStringLiteral("clicked ") + controlName(b); });
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                m_shown.insert(w);
        QObject::connect(&m_guard, &QTimer::timeout, [this] { closeModal(); });
        m_guard.start(5);
    }

    // What the key set off since the last call, as "<what> after <key at>".
    void check(const QString& where)
    {
        closeModal();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !m_shown.contains(w) && w != m_window) {
                m_found << QStringLiteral("opened ") + controlName(w) + QLatin1Char(' ') + w->windowTitle();
                w->close();
            }
        if (!m_window->isVisible()) {
            m_found << QStringLiteral("closed the window");
            m_window->show();
        }
        for (const QString& f : std::as_const(m_found))
            m_out << f + QStringLiteral(" after ") + where;
        m_found.clear();
    }
    std::string result() const { return m_out.join(QStringLiteral("; ")).toStdString(); }

private:
    void closeModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_window)
            return;
        m_found << QStringLiteral("opened ") + controlName(modal) + QLatin1Char(' ') + modal->windowTitle();
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    }

    QWidget* m_window;
    QTimer m_guard;
    QSet<QWidget*> m_shown;
    QStringList m_found;
    QStringList m_out;
};

// Enter in every entry box of the shown window that a user can reach: what
// it set off beyond the box; empty when nothing.
inline std::string enterInEveryBox(QWidget* window)
{
    KeyWatch watch(window);
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        // Cell editors belong to their grid; popups are windows of their own.
        if (box->window() != window || !box->isVisible() || !box->isEnabled() || box->isReadOnly() ||
            qobject_cast<QAbstractItemView*>(box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr))
            continue;
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        watch.check(controlName(box->parentWidget() && box->parentWidget()->focusProxy() == box ? box->parentWidget()
                                                                                                 : box));
    }
    return watch.result();
}

// Calls visit(grid, view, cell, col, row) for every shown cell of every
// grid of the shown window, with the cell current and the grid focused.
template <class Visit>
void forEveryCell(QWidget* window, const Visit& visit)
{
    for (SpreadWidget* grid : window->findChildren<SpreadWidget*>()) {
        if (grid->window() != window || !grid->isVisible() || !grid->isEnabled())
            continue;
        QTableView* view = grid->dataView();
        QAbstractItemModel* model = view->model();
        for (int r = 0; r < model->rowCount(); ++r)
            for (int vc = 0; vc < model->columnCount(); ++vc) {
                if (view->isColumnHidden(vc))
                    continue;
                const QModelIndex cell = model->index(r, vc);
                view->setFocus(Qt::TabFocusReason);
                view->setCurrentIndex(cell);
                visit(grid, view, cell, grid->gridColumn(vc), r + 1);
            }
    }
}

// A digit typed on every cell of every grid of the shown window that takes
// no entry: what it changed (the cell's text, the current cell, an editor)
// or set off; empty when nothing.
inline std::string keyOnEveryReadOnlyCell(QWidget* window)
{
    KeyWatch watch(window);
    QStringList changed;
    forEveryCell(window, [&](SpreadWidget* grid, QTableView* view, const QModelIndex& cell, int col, int row) {
        if (cell.flags() & Qt::ItemIsEditable)
            return;
        const Spread& s = grid->spread();
        const QString text = s.text(col, row);
        QTest::keyClick(view, Qt::Key_5);
        const QString at = QStringLiteral("%1 cell %2,%3").arg(controlName(grid)).arg(col).arg(row);
        if (s.text(col, row) != text)
            changed << QStringLiteral("text changed at ") + at;
        if (view->currentIndex() != cell)
            changed << QStringLiteral("moved from ") + at;
        for (QWidget* w : view->viewport()->findChildren<QLineEdit*>())
            if (w->isVisible()) {
                changed << QStringLiteral("editor opened at ") + at;
                QTest::keyClick(w, Qt::Key_Escape);
            }
        watch.check(at);
    });
    const std::string set = watch.result();
    changed << QString::fromStdString(set);
    changed.removeAll(QString());
    return changed.join(QStringLiteral("; ")).toStdString();
}

// Space and a letter typed on every number cell of every grid of the shown
// window, each ended with Enter: cells whose text changed or that told the
// window of an edit; empty when none (nothing was written).
inline std::string junkOnEveryNumberCell(QWidget* window)
{
    QStringList out;
    forEveryCell(window, [&](SpreadWidget* grid, QTableView* view, const QModelIndex& cell, int col, int row) {
        if (!(cell.flags() & Qt::ItemIsEditable) || !grid->numberDecimals(col, row))
            return;
        const Spread& s = grid->spread();
        int edits = 0;
        const auto counter = QObject::connect(grid, &SpreadWidget::textChanged, [&edits] { ++edits; });
        for (const QString& key : {QStringLiteral(" "), QStringLiteral("x")}) {
            view->setFocus(Qt::TabFocusReason);
            view->setCurrentIndex(cell);
            const QString text = s.text(col, row);
            QTest::keyClicks(view, key);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            if (s.text(col, row) != text || edits != 0)
                out << QStringLiteral("\"%1\" wrote %2 cell %3,%4").arg(key, controlName(grid)).arg(col).arg(row);
        }
        QObject::disconnect(counter);
    });
    return out.join(QStringLiteral("; ")).toStdString();
}

// In every number box (MyText) of the shown window: the text selected, a digit, a
// Backspace and the digit again. The box must hold what was typed until the
// entry ends (no clamping on each key); the box's text is then typed back
// and ended with Enter. Boxes that showed another text; empty when none.
inline std::string backspaceInEveryBox(QWidget* window, const QString& digit = QStringLiteral("2"))
{
    QStringList out;
    for (MyText* box : window->findChildren<MyText*>()) {
        QLineEdit* edit = box->lineEdit();
        const auto* number = qobject_cast<const EntryValidator*>(edit->validator());
        if (box->window() != window || !box->isVisible() || !box->isEnabled() || edit->isReadOnly() || !number ||
            !number->isNumberMode())
            continue;
        const QString before = box->text();
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, digit);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, digit);
        if (box->text() != digit)
            out << QStringLiteral("%1 showed \"%2\" while %3 was typed").arg(controlName(box), box->text(), digit);
        edit->selectAll();
        QTest::keyClicks(edit, before);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    return out.join(QStringLiteral("; ")).toStdString();
}

// The control that takes the focus for w (its focus proxy, followed).
inline QWidget* focusTaker(QWidget* w)
{
    while (w && w->focusProxy())
        w = w->focusProxy();
    return w;
}

// Tab pressed round the shown window from its first control: the controls
// that take the keyboard focus but were never reached; empty when Tab
// reaches them all (also out of every grid).
inline std::string tabReachesEveryControl(QWidget* window)
{
    QSet<QWidget*> wanted;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QWidget* taker = focusTaker(w);
        if (!taker || taker->window() != window || !taker->isVisible() || !taker->isEnabled() ||
            !(taker->focusPolicy() & Qt::TabFocus) || qobject_cast<QScrollBar*>(taker))
            continue;
        // Cell editors and views inside a grid's scroll area belong to the grid.
        bool inView = false;
        for (QWidget* p = taker->parentWidget(); p && p != window; p = p->parentWidget())
            inView = inView || qobject_cast<QAbstractItemView*>(p);
        if (!inView)
            wanted.insert(taker);
    }
    if (wanted.isEmpty())
        return {};
    QWidget* first = *wanted.begin();
    first->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> reached;
    for (int i = 0; i < 2 * int(wanted.size()) + 8 && reached.size() < wanted.size(); ++i) {
        QWidget* now = focusTaker(QApplication::focusWidget());
        if (!now || now->window() != window)
            break;
        reached.insert(now);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // Of a group of exclusive buttons (radio buttons) Tab reaches one; the
    // arrows move within the group.
    const auto groupReached = [&reached](QWidget* w) {
        const auto* b = qobject_cast<QAbstractButton*>(w);
        if (!b || !b->autoExclusive())
            return false;
        for (QWidget* r : std::as_const(reached)) {
            const auto* other = qobject_cast<QAbstractButton*>(r);
            if (other && other->autoExclusive() && other->parentWidget() == b->parentWidget())
                return true;
        }
        return false;
    };
    QStringList out;
    for (QWidget* w : std::as_const(wanted))
        if (!reached.contains(w) && !groupReached(w))
            out << QStringLiteral("not reached by Tab: ") + controlName(w) + QLatin1Char(' ') + w->accessibleName();
    out.sort();
    return out.join(QStringLiteral("; ")).toStdString();
}

// Every number box of the shown window emptied and ended with Enter: the
// boxes that then did not show their text again; empty when all did.
inline std::string emptiedEveryBox(QWidget* window)
{
    QStringList out;
    for (MyText* box : window->findChildren<MyText*>()) {
        QLineEdit* edit = box->lineEdit();
        if (box->window() != window || !box->isVisible() || !box->isEnabled() || edit->isReadOnly() ||
            !box->numberDecimals())
            continue;
        edit->setFocus(Qt::TabFocusReason);
        const QString before = box->text();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Return);
        if (box->text() != before)
            out << QStringLiteral("emptied %1 showed \"%2\", not \"%3\"").arg(controlName(box), box->text(), before);
    }
    return out.join(QStringLiteral("; ")).toStdString();
}

// "2.5", "5.5" and "1e2" typed into every whole-number cell and box of the
// shown window, each ended with Enter (a spin box's with Tab): the entries that then showed a number
// the user did not type (a dropped point or letter: 25, 55, 12) or that showed
// anything but the earlier text for "1e2", which is no number; empty when none.
// afterEntry runs after each entry (a test drains what the entry posted there).
inline std::string pointInEveryWholeNumberEntry(QWidget* window, const std::function<void()>& afterEntry = {})
{
    QStringList out;
    const auto check = [&out](const QString& where, const QString& typed, const QString& before, const QString& shown) {
        const double v = shown.toDouble();
        const bool dropped = v == 25 || v == 55 || v == 12 || v == 100;
        if (dropped || (typed == QLatin1String("1e2") && shown != before))
            out << QStringLiteral("\"%1\" in %2 showed \"%3\"").arg(typed, where, shown);
    };
    const QStringList entries{QStringLiteral("2.5"), QStringLiteral("5.5"), QStringLiteral("1e2")};
    forEveryCell(window, [&](SpreadWidget* grid, QTableView* view, const QModelIndex& cell, int col, int row) {
        if (!(cell.flags() & Qt::ItemIsEditable) || grid->numberDecimals(col, row) != 0)
            return;
        for (const QString& typed : entries) {
            view->setFocus(Qt::TabFocusReason);
            view->setCurrentIndex(cell);
            const QString before = grid->spread().text(col, row);
            // The first key opens the cell's editor, the others go into it.
            QTest::keyClicks(view, typed.left(1));
            QTest::keyClicks(QApplication::focusWidget(), typed.mid(1));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            check(QStringLiteral("%1 cell %2,%3").arg(controlName(grid)).arg(col).arg(row), typed, before,
                  grid->spread().text(col, row));
            if (afterEntry)
                afterEntry();
        }
    });
    for (MyText* box : window->findChildren<MyText*>()) {
        QLineEdit* edit = box->lineEdit();
        if (box->window() != window || !box->isVisible() || !box->isEnabled() || edit->isReadOnly() ||
            box->numberDecimals() != 0)
            continue;
        for (const QString& typed : entries) {
            edit->setFocus(Qt::TabFocusReason);
            const QString before = box->text();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            QTest::keyClick(edit, Qt::Key_Return);
            QCoreApplication::processEvents();
            check(controlName(box), typed, before, box->text());
            if (afterEntry)
                afterEntry();
        }
    }
    // Whole-number spin boxes, the entry ended by Tab.
    for (QSpinBox* box : window->findChildren<QSpinBox*>()) {
        QLineEdit* edit = box->findChild<QLineEdit*>();
        if (box->window() != window || !box->isVisible() || !box->isEnabled() || box->isReadOnly() || !edit)
            continue;
        for (const QString& typed : entries) {
            box->setFocus(Qt::TabFocusReason);
            const QString before = box->text();
            edit->selectAll();
            QTest::keyClicks(edit, typed);
            if (edit->text() != typed)
                out << QStringLiteral("\"%1\" in %2 was typed as \"%3\"").arg(typed, controlName(box), edit->text());
            QTest::keyClick(edit, Qt::Key_Tab);
            QCoreApplication::processEvents();
            check(controlName(box), typed, before, box->text());
            if (afterEntry)
                afterEntry();
        }
    }
    return out.join(QStringLiteral("; ")).toStdString();
}

// One notch of the mouse wheel over the middle of a list or spin box, as the
// system delivers it: a spontaneous event to the control under the pointer
// (an editable list's text box), passed on to its parents, which also moves
// the focus to a control that takes it by the wheel.
inline void wheelOver(QWidget* list, int notch)
{
    const QPoint global = list->mapToGlobal(list->rect().center());
    QWidget* under = list->childAt(list->rect().center());
    if (!under)
        under = list;
    const QPoint at = under->mapFromGlobal(global);
    QWheelEvent event(at, global, QPoint(), QPoint(0, notch), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(under, &event);
    QCoreApplication::processEvents();
}

// What a list or spin box shows.
inline QString listState(QWidget* w)
{
    if (auto* list = qobject_cast<QComboBox*>(w))
        return QStringLiteral("%1 %2").arg(list->currentIndex()).arg(list->currentText());
    return static_cast<QAbstractSpinBox*>(w)->text();
}

// The lists and spin boxes of the shown window that a user can reach.
inline QList<QWidget*> listsOf(QWidget* window)
{
    QList<QWidget*> lists;
    for (QWidget* w : window->findChildren<QWidget*>())
        if ((qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)) && w->window() == window &&
            w->isVisible() && w->isEnabled())
            lists << w;
    return lists;
}

// A window just opened, the focus where it put it, and the wheel turned at
// once over each of its lists and spin boxes: the controls it changed; empty
// when none. Call it before anything else touches the window.
inline std::string wheelAtOnceOverEveryList(QWidget* window)
{
    QStringList out;
    for (QWidget* list : listsOf(window)) {
        const QString before = listState(list);
        for (int notch : {-120, -120, 120, -120})
            wheelOver(list, notch);
        if (listState(list) != before)
            out << QStringLiteral("the wheel at once changed %1 from \"%2\" to \"%3\"")
                       .arg(controlName(list), before, listState(list));
    }
    return out.join(QStringLiteral("; ")).toStdString();
}

// One notch of the mouse wheel, both ways, over every list and spin box of
// the shown window that the user did not give the focus: first while the
// focus is on another control (as when the user typed there), then while the
// list holds the focus a window gives when it opens or that code gives it.
// The controls the wheel changed or gave the focus; empty when it did neither
// anywhere.
inline std::string wheelOnEveryList(QWidget* window)
{
    const QList<QWidget*> lists = listsOf(window);
    QStringList out;
    const auto turn = [&out](QWidget* list, const QString& how) {
        const QString before = listState(list);
        for (int notch : {-120, 120, -120})
            wheelOver(list, notch);
        if (listState(list) != before)
            out << QStringLiteral("the wheel changed %1 from \"%2\" to \"%3\"%4")
                       .arg(controlName(list), before, listState(list), how);
    };
    for (QWidget* list : std::as_const(lists)) {
        // The user clicks another control of the window.
        const auto clickElsewhere = [&] {
            for (QWidget* other : window->findChildren<QWidget*>())
                if (focusTaker(other) == other && other != list && !list->isAncestorOf(other) && other->isVisible() &&
                    other->isEnabled() && (other->focusPolicy() & Qt::ClickFocus)) {
                    other->setFocus(Qt::MouseFocusReason);
                    return;
                }
        };
        // The user was in the list and then clicked elsewhere.
        list->setFocus(Qt::TabFocusReason);
        clickElsewhere();
        turn(list, QString());
        if (list->hasFocus())
            out << QStringLiteral("the wheel gave the focus to ") + controlName(list);
        // The focus a window gives when it opens, and the focus code gives.
        list->setFocus(Qt::ActiveWindowFocusReason);
        turn(list, QStringLiteral(" with the window's first focus"));
        clickElsewhere();
        list->setFocus(Qt::OtherFocusReason);
        turn(list, QStringLiteral(" with the focus given by code"));
    }
    return out.join(QStringLiteral("; ")).toStdString();
}

// A choosing click run, as a popup that opens under the pointer makes one
// (the alarm-type picker): its first click chose in the popup, which closed
// (the rest of the run is guarded, ClickRunGuard), and the rest of a
// triple-click at a person's pace lands on the window beneath, on its first
// button and on the first cell of its first grid; at once Space, Return
// (unless withReturn is false: a window with a default button) and a letter
// follow. The focus was nowhere in the window before the run, so the keys
// must set off nothing. What the run or the keys changed (the focus, a grid's
// current cell) or set off; empty when nothing.
inline std::string keyAfterAChoosingClickRun(QWidget* window, bool withReturn = true)
{
    struct Place {
        QString what;
        QPoint global;
    };
    QList<Place> places;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && b->isVisible() && b->isEnabled()) {
            places.append({controlName(b), b->mapToGlobal(b->rect().center())});
            break;
        }
    for (SpreadWidget* grid : window->findChildren<SpreadWidget*>()) {
        if (grid->window() != window || !grid->isVisible() || !grid->isEnabled())
            continue;
        QTableView* view = grid->dataView();
        for (int vc = 0; vc < view->model()->columnCount() && view->model()->rowCount() > 0; ++vc) {
            const QRect cell = view->visualRect(view->model()->index(0, vc));
            if (view->isColumnHidden(vc) || cell.isEmpty() || !view->viewport()->rect().contains(cell.center()))
                continue;
            places.append({controlName(grid) + QStringLiteral(" cell %1,1").arg(grid->gridColumn(vc)),
                           view->viewport()->mapToGlobal(cell.center())});
            break;
        }
        if (places.size() > 1)
            break;
    }
    const auto currentCells = [window] {
        QStringList cells;
        for (SpreadWidget* grid : window->findChildren<SpreadWidget*>()) {
            const QModelIndex i = grid->dataView()->currentIndex();
            cells << QStringLiteral("%1,%2").arg(i.column()).arg(i.row());
        }
        return cells;
    };
    KeyWatch watch(window);
    QStringList out;
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    constexpr int hold = 80, gap = 150;
    for (const Place& place : places) {
        if (QWidget* focus = window->focusWidget())
            focus->clearFocus();
        const QStringList cells = currentCells();
        PacedPointer hand(place.global, window);
        // The first click chose in the popup that lay over the place.
        hand.call(hold, [&hand, &place] { ClickRunGuard::start(hand.timeOf(hold), place.global); });
        for (int i = 1; i < 3; ++i) {
            const int at = i * (hold + gap);
            hand.press(at);
            hand.move(at + hold / 2);
            hand.release(at + hold);
        }
        const int keysEnd = hand.keysAtOnce(PacedPointer::runLength(3, hold, gap) + 100, withReturn);
        hand.call(keysEnd + 2 * interval + 50, [] {}); // the guard has ended
        hand.run();
        if (QWidget* focus = window->focusWidget())
            out << QStringLiteral("the rest of a choosing click run over %1 gave the focus to %2")
                       .arg(place.what, controlName(focus));
        if (currentCells() != cells)
            out << QStringLiteral("the rest of a choosing click run over %1 moved a grid's current cell")
                       .arg(place.what);
        watch.check(QStringLiteral("a choosing click run over ") + place.what);
    }
    const std::string set = watch.result();
    out << QString::fromStdString(set);
    out.removeAll(QString());
    return out.join(QStringLiteral("; ")).toStdString();
}

// The sweeps over a shown window that was just opened, joined; empty when
// all pass: the wheel at once over each list and spin box, no default button,
// Enter in each box, a key on each cell that takes no entry, Space and a
// letter on each number cell, the wheel over each list and spin box the user
// did not give the focus, Tab reaching every control, a key after a choosing
// click run over the window.
inline std::string keyboardSweep(QWidget* window, const std::vector<const QPushButton*>& namedDefaults = {})
{
    std::string out = wheelAtOnceOverEveryList(window);
    const std::string defaults = defaultButtons(window, namedDefaults);
    if (!defaults.empty())
        out += (out.empty() ? "" : "; ") + defaults;
    for (const std::string& part : {enterInEveryBox(window), keyOnEveryReadOnlyCell(window),
                                    junkOnEveryNumberCell(window), wheelOnEveryList(window),
                                    tabReachesEveryControl(window),
                                    keyAfterAChoosingClickRun(window, namedDefaults.empty())})
        if (!part.empty())
            out += (out.empty() ? "" : "; ") + part;
    return out;
}

} // namespace testsupport
