#pragma once
// Accessible names: the controls of a window that a user can reach with the
// keyboard but that a screen reader could not name.

#include <QAccessible>
#include <QStringList>
#include <QWidget>
#include <string>

namespace testsupport {

// Their object and class names, comma-separated; empty when all have names.
inline std::string unnamedControls(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Popups (a combo box's list) are windows of their own.
        if (w->focusPolicy() == Qt::NoFocus || w->window() != window || w->focusProxy())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (face && face->text(QAccessible::Name).trimmed().isEmpty())
            out << QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
    }
    return out.join(QStringLiteral(", ")).toStdString();
}

} // namespace testsupport
