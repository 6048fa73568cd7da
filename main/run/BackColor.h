#pragma once
// Back colours of buttons, labels and panels of the run windows. A widget's
// back colour is kept as a property beside its style, so that a handler can
// ask whether a button is lit (the design reads a toggle's state from its
// colour). An invalid colour means the system's button face.

#include <QColor>

class QWidget;

namespace BackColor {

inline const QColor Red(255, 0, 0);

// Sets the back colour (and, when valid, the text colour) of a widget.
void set(QWidget* widget, const QColor& back, const QColor& text = QColor());
// The back colour last set; invalid for button face.
QColor of(const QWidget* widget);
inline bool isRed(const QWidget* widget) { return of(widget) == Red; }
// The system's button face as a colour, for a panel that must paint it (a
// panel left without a colour shows the window behind it).
QColor buttonFace();

} // namespace BackColor
