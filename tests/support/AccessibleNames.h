#pragma once
// Accessible names: the controls of a window that a user can reach with the
// keyboard but that a screen reader could not name, or would name otherwise
// than the user sees them.

#include <QAccessible>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <string>

namespace testsupport {

// A button's caption as it is seen: mnemonic marks gone ("닫기[&C]" reads
// "닫기[C]", "&&" one "&"), line breaks and runs of blanks one blank.
inline QString seenCaption(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out.simplified();
}

// What a screen reader says of a widget: its accessible name, then its
// description.
inline QString spokenText(QWidget* w)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    if (!face)
        return QString();
    return (face->text(QAccessible::Name) + u' ' + face->text(QAccessible::Description)).trimmed();
}

// The controls that a user can reach without a name, and the push buttons
// whose name does not hold their own caption (a caption in words), by object
// and class name,
// comma-separated; empty when every control is named as it is seen.
inline std::string unnamedControls(QWidget* window)
{
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Popups (a combo box's list) are windows of their own.
        if (w->focusPolicy() == Qt::NoFocus || w->window() != window || w->focusProxy())
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        if (!face)
            continue;
        const QString name = face->text(QAccessible::Name).simplified();
        const QString id = QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
        if (name.isEmpty()) {
            out << id;
            continue;
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            // A caption of signs alone ("?") stands for an icon: its name is
            // the tooltip.
            const QString caption = seenCaption(button->text());
            const bool words = std::any_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.isLetterOrNumber(); });
            if (words && !name.contains(caption))
                out << id + QStringLiteral(" says \"%1\" for \"%2\"").arg(name, caption);
        }
    }
    return out.join(QStringLiteral(", ")).toStdString();
}

// Sets the text of an entry box the way a screen reader or an input tool
// does (AT-SPI's EditableText): through the editable-text interface of the
// box's accessible object, or of its child that edits. False when the box
// offers none.
inline bool setTextAccessibly(QWidget* box, const QString& text)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box);
    for (int i = 0; iface && !iface->editableTextInterface() && i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i); child && child->editableTextInterface())
            iface = child;
    if (!iface || !iface->editableTextInterface() || !iface->textInterface())
        return false;
    iface->editableTextInterface()->replaceText(0, iface->textInterface()->characterCount(), text);
    return true;
}

} // namespace testsupport
