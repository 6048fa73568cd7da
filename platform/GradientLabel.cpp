/*
 * Fills the whole label with the gradient, then lets QLabel draw the centred caption over it. Each
 * setter stores its value and asks for a repaint, or sets a new palette or font.
 */
#include "GradientLabel.h"

#include <QLinearGradient>
#include <QPainter>

GradientLabel::GradientLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent)
{
    setAlignment(Qt::AlignCenter);
}

void GradientLabel::setGradient(const QColor& start, const QColor& end)
{
    m_start = start;
    m_end = end;
    update();
}

void GradientLabel::setForeColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, color);
    setPalette(pal);
}

void GradientLabel::setBold(bool bold)
{
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void GradientLabel::paintEvent(QPaintEvent* event)
{
    {
        // The painter closes in its own scope before QLabel::paintEvent opens one on the same
        // widget; the fill comes first, so the text lands on top.
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().topRight());
        gradient.setColorAt(0, m_start);
        gradient.setColorAt(1, m_end);
        painter.fillRect(rect(), gradient);
    }
    QLabel::paintEvent(event);
}
