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
//    cell editor and a box entry not yet ended (commitEntries), so that what
//    the button reads is what the user typed.
//  - Closing the window by any path but Escape (its close box, a close
//    button, Alt+C) commits them too; Escape drops them.
//  - A list (combo box) changes under the mouse wheel only while it has the
//    keyboard focus: a wheel over another list leaves it as it is.

class QWidget;

namespace PushButtons {
void noAutoDefault(QWidget* window);
// Commits the open editor of every grid of the window and every box entry
// of the window the user has not ended yet.
void commitEntries(QWidget* window);
}
