#pragma once
// A mouse held still at one place of the screen, clicked as a user clicks it:
// each press and release goes through the system's event path to the window
// under the pointer (a shown modal window where it covers the place), so that
// two clicks close in time make a double-click as they do for a user.

#include "SpreadWidget.h"
#include "frmSys_AlarmCode.h"

#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QWindow>

namespace syskit {

struct Pointer {
    QPoint global;
    QWidget* base;
    int time = QTest::lastMouseTimestamp + 1000;

    QWidget* windowUnder() const
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && modal->geometry().contains(global))
            return modal;
        return base->window();
    }
    void send(QEvent::Type type, int after)
    {
        QWindow* window = windowUnder()->windowHandle();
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

inline QPoint cellOnScreen(SpreadWidget* grid, int col, int row)
{
    QTableView* view = grid->dataView();
    return view->viewport()->mapToGlobal(view->visualRect(view->model()->index(row - 1, col)).center());
}

// Moves the picker so that one of its pictures lies under a place of the screen.
inline void pictureUnder(frmSys_AlarmCode* picker, int col, int row, const QPoint& place)
{
    picker->move(picker->pos() + place - cellOnScreen(picker->vaSpread1, col, row));
    QApplication::processEvents();
}

} // namespace syskit
