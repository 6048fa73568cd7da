#include "BackColor.h"

#include <QApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace BackColor {

namespace {
const char* const kBack = "qz415BackColor";
const char* const kText = "qz415TextColor";
const char* const kId = "qz415StyleId";

void applyStyle(QWidget* w)
{
    const QColor back = of(w);
    const QColor text = w->property(kText).value<QColor>();
    QString style;
    if (back.isValid())
        style += QStringLiteral("background-color: %1;").arg(back.name());
    if (text.isValid())
        style += QStringLiteral("color: %1;").arg(text.name());
    // A button keeps its frame when it gets a colour.
    if (!style.isEmpty() && w->inherits("QPushButton"))
        style += QStringLiteral("border: 1px solid #606060; padding: 2px;");
    // Scoped to the widget itself, so that a panel's colour does not reach
    // the boxes and labels on it.
    static int nextId = 0;
    if (!w->property(kId).isValid())
        w->setProperty(kId, ++nextId);
    w->setStyleSheet(style.isEmpty() ? QString()
                                     : QStringLiteral("*[%1=\"%2\"] { %3 }")
                                           .arg(QLatin1String(kId), w->property(kId).toString(), style));
}
} // namespace

void set(QWidget* widget, const QColor& back, const QColor& text)
{
    if (of(widget) == back && widget->property(kText).value<QColor>() == text)
        return;
    widget->setProperty(kBack, back);
    widget->setProperty(kText, text);
    applyStyle(widget);
}

QColor of(const QWidget* widget) { return widget->property(kBack).value<QColor>(); }

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

} // namespace BackColor
