/*
 * Keeps the two end colours that the paint event reads; setGradient stores both and repaints.
 */
#pragma once
// Caption label over a left-to-right two-colour gradient.

#include <QColor>
#include <QLabel>

class GradientLabel : public QLabel {
    Q_OBJECT
public:
    explicit GradientLabel(const QString& caption = QString(), QWidget* parent = nullptr);

    void setGradient(const QColor& start, const QColor& end);
    QColor startColor() const { return m_start; }
    QColor endColor() const { return m_end; }

    void setForeColor(const QColor& color);
    void setBold(bool bold);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Both ends are white until setGradient is called, giving a plain white bar.
    QColor m_start = Qt::white;
    QColor m_end = Qt::white;
};
