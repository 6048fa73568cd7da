#pragma once
// The input rules every window of the programs sets up once, in its
// constructor, with noAutoDefault(window):
//  - Enter never presses a push button. Qt makes the push buttons of a
//    dialog auto-default buttons, and the first of them the dialog's default
//    when none is set, so that Enter in any control of the window would press
//    it. Every push button of the window stops being one, now and each time
//    the window is shown (buttons made after construction are caught then); a
//    button the window itself made the default with setDefault(true) stays
//    the default.
//  - A button ends the entry under way before it acts: pressing any button
//    of the window, by mouse or access key, first commits the window's open
//    cell editor and a box or spin box entry not yet ended (commitEntries),
//    so that what the button reads is what the user typed.
//  - Closing the window by any path but Escape (its close box, a close
//    button, Alt+C) commits them too; Escape drops them.
//  - Every list (combo box) and spin box of every window of the program
//    changes under the mouse wheel only while it has the keyboard focus that
//    the user gave it by a click, Tab or its access key (the focus a window
//    gives when it opens, or code gives, does not count); else the wheel
//    neither gives it the focus nor turns it, and goes on to the control
//    beneath (a scroll area scrolls). This holds program-wide from the first
//    window that sets up the rules.
//  - A window whose controls tell it of an entry when they lose the focus
//    (QLineEdit::editingFinished and the like) calls detachControls(this) in
//    its destructor: the controls are destroyed after the window's own part,
//    and the focus leaving them then would run a slot of a destroyed window.

#include <QPoint>

class QWidget;

namespace PushButtons {
void noAutoDefault(QWidget* window);
// Commits the open editor of every grid of the window and every box and
// number spin box entry of the window the user has not ended yet.
void commitEntries(QWidget* window);

// The last press of the left mouse button in the program, with the event
// times the system gave it and its release (0 while it is held). A popup that
// opens under the pointer tells from it the gesture that opened it.
struct Press {
    quint64 time = 0;
    QPoint at; // global position
    quint64 released = 0;
};
Press lastPress();

// Disconnects every signal of the window's controls from the window.
void detachControls(QWidget* window);
}
