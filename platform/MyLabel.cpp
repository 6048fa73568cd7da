/*
 * Colours live in the palette roles Window and WindowText; each setter copies the palette, changes
 * one role and sets it back.
 */
#include "MyLabel.h"

MyLabel::MyLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    // Without this, the label leaves its background unpainted and the Window colour never shows.
    setAutoFillBackground(true);
}

void MyLabel::setBackColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

QColor MyLabel::backColor() const { return palette().color(QPalette::Window); }

void MyLabel::setForeColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

QColor MyLabel::foreColor() const { return palette().color(QPalette::WindowText); }

void MyLabel::setBorder(bool on)
{
    setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
}
