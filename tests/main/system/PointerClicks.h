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

#include <string>
#include <vector>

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

// Click runs of a person's hand: double- and triple-clicks, the button held
// 60 to 120 ms, each press 100 to 300 ms after the release before it.
struct ClickRun {
    int clicks;
    int hold;
    int gap;
};
constexpr ClickRun kRuns[] = {{2, 60, 100}, {2, 120, 300}, {3, 60, 100}, {3, 80, 150},
                              {3, 100, 220}, {3, 120, 300}, {3, 60, 300}};

// The double-clicks of kGaps and the runs of kRuns.
inline std::vector<ClickRun> personsRuns()
{
    std::vector<ClickRun> runs;
    for (int gap : kGaps)
        runs.push_back({2, kHold, gap});
    runs.insert(runs.end(), std::begin(kRuns), std::end(kRuns));
    return runs;
}

// The triple-clicks of kRuns.
inline std::vector<ClickRun> personsTripleClicks()
{
    std::vector<ClickRun> runs;
    for (const ClickRun& run : kRuns)
        if (run.clicks == 3)
            runs.push_back(run);
    return runs;
}

inline std::string describe(const ClickRun& run)
{
    return std::to_string(run.clicks) + " clicks held " + std::to_string(run.hold) + " ms, " +
           std::to_string(run.gap) + " ms apart";
}

// A run of clicks on a code cell at (cell) at a person's pace; the picker its
// first click opens appears with the picture (col, row) under the pointer.
// Whether the picker was still open after the run; it is then closed by its
// close box.
inline bool pickerOutlivesAClickRun(QPoint cell, QWidget* base, int col, int row, const ClickRun& run)
{
    testsupport::PacedPointer hand(cell, base);
    bool open = false;
    hand.clicks(run.clicks, run.hold, run.gap, [&] {
        if (frmSys_AlarmCode* picker = shownPicker())
            pictureUnder(picker, col, row, cell);
    });
    hand.call(testsupport::PacedPointer::runLength(run.clicks, run.hold, run.gap) + 50, [&] {
        if (frmSys_AlarmCode* picker = shownPicker()) {
            open = true;
            picker->close();
        }
    });
    hand.run();
    return open;
}

inline bool pickerOutlivesADoubleClick(QPoint cell, QWidget* base, int col, int row, int gap)
{
    return pickerOutlivesAClickRun(cell, base, col, row, {2, kHold, gap});
}

// A click on a code cell at (code), then, once the picker is shown, a run of
// clicks at a person's pace on its picture (col, row), which lies over the
// place (beneath) of the window under it. Whether the rest of the run opened
// a picker again (a code cell beneath); it is then closed by its close box.
inline bool clickRunOnAPictureOver(QPoint code, QPoint beneath, QWidget* base, int col, int row, const ClickRun& run)
{
    testsupport::PacedPointer opener(code, base);
    bool reopened = false;
    opener.press(0);
    opener.release(kHold);
    opener.call(kHold + 600, [&] {
        frmSys_AlarmCode* picker = shownPicker();
        ASSERT_NE(picker, nullptr);
        pictureUnder(picker, col, row, beneath);
        testsupport::PacedPointer hand(beneath, base);
        hand.clicks(run.clicks, run.hold, run.gap);
        hand.call(testsupport::PacedPointer::runLength(run.clicks, run.hold, run.gap) + 300, [&] {
            if (frmSys_AlarmCode* again = shownPicker()) {
                reopened = true;
                again->close();
            }
        });
        hand.run();
    });
    opener.run();
    return reopened;
}

// As clickRunOnAPictureOver, and Space, Return and a letter pressed at once
// after the run. What the run and the keys left: whether a picker opened
// again, and where the keyboard focus was before the run (in the window
// beneath, once the picker had opened) and after the keys.
struct KeysAfterARun {
    bool reopened = false;
    QWidget* focusBefore = nullptr;
    QWidget* focusAfter = nullptr;
};
inline std::string nameOf(const QWidget* w)
{
    return w ? (w->objectName() + QStringLiteral(" (") + QString::fromLatin1(w->metaObject()->className()) +
                QLatin1Char(')'))
                   .toStdString()
             : std::string("nothing");
}

inline KeysAfterARun keysAfterAClickRunOnAPictureOver(QPoint code, QPoint beneath, QWidget* base, int col, int row,
                                                      const ClickRun& run)
{
    testsupport::PacedPointer opener(code, base);
    KeysAfterARun out;
    opener.press(0);
    opener.release(kHold);
    opener.call(kHold + 600, [&] {
        frmSys_AlarmCode* picker = shownPicker();
        ASSERT_NE(picker, nullptr);
        out.focusBefore = base->window()->focusWidget();
        pictureUnder(picker, col, row, beneath);
        testsupport::PacedPointer hand(beneath, base);
        hand.clicks(run.clicks, run.hold, run.gap);
        const int keysEnd = hand.keysAtOnce(testsupport::PacedPointer::runLength(run.clicks, run.hold, run.gap) + 100);
        hand.call(keysEnd + 300, [&] {
            if (frmSys_AlarmCode* again = shownPicker()) {
                out.reopened = true;
                again->close();
            }
            out.focusAfter = base->window()->focusWidget();
        });
        hand.run();
    });
    opener.run();
    return out;
}

inline bool doubleClickAPictureOver(QPoint code, QPoint beneath, QWidget* base, int col, int row, int gap)
{
    return clickRunOnAPictureOver(code, beneath, base, col, row, {2, kHold, gap});
}

} // namespace syskit
