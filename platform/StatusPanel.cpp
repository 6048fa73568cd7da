#include "StatusPanel.h"

#include <QFontMetrics>

namespace {
// Room the label keeps beside its text.
constexpr int kSlack = 6;
} // namespace

StatusPanel::StatusPanel(const QString& name, QWidget* parent)
    : QLabel(parent)
    , m_name(name)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAccessibleName(name);
    setToolTip(name);
}

void StatusPanel::setPanelText(const QString& text)
{
    m_text = text;
    // A screen reader says the panel's name and its whole current text.
    if (accessibleDescription() != text)
        setAccessibleDescription(text);
    fit();
}

QSize StatusPanel::sizeHint() const
{
    return QSize(fontMetrics().horizontalAdvance(m_text) + 2 * frameWidth() + kSlack, QLabel::sizeHint().height());
}

QSize StatusPanel::minimumSizeHint() const
{
    // The panel may be narrower than its text: it cuts it.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void StatusPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusPanel::fit()
{
    const int room = contentsRect().width() - 2 * margin() - kSlack;
    const QString shown = fontMetrics().horizontalAdvance(m_text) <= room
        ? m_text
        : fontMetrics().elidedText(m_text, Qt::ElideRight, qMax(0, room));
    setText(shown);
    setToolTip(shown == m_text ? m_name : m_name + QStringLiteral(": ") + m_text);
}
