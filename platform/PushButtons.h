#pragma once
// Push buttons of a window that Enter never presses. Qt makes the push
// buttons of a dialog auto-default buttons, and the first of them the
// dialog's default when none is set, so that Enter in any control of the
// window would press it. noAutoDefault(window) turns that off for every push
// button of the window, now and each time the window is shown (buttons made
// after construction are caught then); a button the window itself made the
// default with setDefault(true) stays the default.

class QWidget;

namespace PushButtons {
void noAutoDefault(QWidget* window);
}
