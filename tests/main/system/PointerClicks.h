#pragma once
// A mouse held still at one place of the screen, clicked as a user clicks it:
// each press and release goes through the system's event path to the window
// under the pointer (a shown modal window where it covers the place), so that
// two clicks close in time make a double-click as they do for a user.

#include "PacedPointer.h"
#include "SpreadWidget.h"
#include "frmSys_AlarmCode.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace syskit {

struct Pointer {
    QPoint global;
    QWidget* base;
    int time = QTest::lastMouseTimestamp + 1000;

    void send(QEvent::Type type, int after)
    {
        QWindow* window = testsupport::windowUnder(global, base)->windowHandle();
        time += after;
        QTest::lastMouseTimestamp = time + 1000; // QTest's own clicks afterwards make no double-click
        qt_handleMouseEvent(window, window->mapFromGlobal(global), global,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton, type, {},
                            time);
    }
    // A click `after` ms after the last event.
    void click(int after)
    {
        send(QEvent::MouseButtonPress, after);
        send(QEvent::MouseButtonRelease, 30);
    }
};

// The alarm-type picker while it is shown; null when none is.
inline frmSys_AlarmCode* shownPicker()
{
    auto* picker = qobject_cast<frmSys_AlarmCode*>(QApplication::activeModalWidget());
    return picker && picker->isVisible() ? picker : nullptr;
}

inline QPoint cellOnScreen(SpreadWidget* grid, int col, int row)
{
    QTableView* view = grid->dataView();
    view->scrollTo(view->model()->index(row - 1, col));
    return view->viewport()->mapToGlobal(view->visualRect(view->model()->index(row - 1, col)).center());
}

// Moves the picker so that one of its pictures lies under a place of the screen.
inline void pictureUnder(frmSys_AlarmCode* picker, int col, int row, const QPoint& place)
{
    picker->move(picker->pos() + place - cellOnScreen(picker->vaSpread1, col, row));
    QApplication::processEvents();
}

// The double-clicks of a person's hand: the button held 80 ms, the second
// press 100 to 400 ms after the first release.
constexpr int kHold = 80;
constexpr int kGaps[] = {100, 150, 250, 350, 400};

// A double-click on a code cell at (cell) at a person's pace; the picker its
// first click opens appears with the picture (col, row) under the pointer.
// Whether the picker was still open after the gesture; it is then closed by
// its close box.
inline bool pickerOutlivesADoubleClick(QPoint cell, QWidget* base, int col, int row, int gap)
{
    testsupport::PacedPointer hand(cell, base);
    bool open = false;
    hand.doubleClick(kHold, gap, [&] {
        if (frmSys_AlarmCode* picker = shownPicker())
            pictureUnder(picker, col, row, cell);
    });
    hand.call(2 * kHold + gap + 50, [&] {
        if (frmSys_AlarmCode* picker = shownPicker()) {
            open = true;
            picker->close();
        }
    });
    hand.run();
    return open;
}

// A click on a code cell at (code), then, once the picker is shown, a
// double-click at a person's pace on its picture (col, row), which lies over
// the place (beneath) of the window under it.
inline void doubleClickAPictureOver(QPoint code, QPoint beneath, QWidget* base, int col, int row, int gap)
{
    testsupport::PacedPointer opener(code, base);
    opener.press(0);
    opener.release(kHold);
    opener.call(kHold + 600, [&] {
        frmSys_AlarmCode* picker = shownPicker();
        ASSERT_NE(picker, nullptr);
        pictureUnder(picker, col, row, beneath);
        testsupport::PacedPointer hand(beneath, base);
        hand.doubleClick(kHold, gap);
        hand.run();
    });
    opener.run();
}

} // namespace syskit
