/*
 * Factories for the styled caption strips, buttons and masked password boxes that the lock
 * password dialogs share; each widget is created with the given parent, which owns it.
 */
#include "SysPassWidgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace SysPassWidgets {

QLabel* captionStrip(const QString& text, QWidget* parent, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    // With a buddy, the caption's mnemonic moves focus to the box, and the box takes the caption
    // text as its accessible name.
    if (buddy) {
        label->setBuddy(buddy);
        buddy->setAccessibleName(text);
    }
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumWidth(110);
    label->setStyleSheet(QStringLiteral(
        "QLabel { color: white; font-weight: bold; padding: 3px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #000080, stop:1 #4040c0); }"));
    return label;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(192, 192, 255); padding: 4px 14px; }"));
    return b;
}

QLineEdit* passwordBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    // Input methods are off and the hints mark the text hidden and sensitive, so no composition
    // window or prediction sees what is typed.
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                             | Qt::ImhLatinOnly);
    box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }")); // '*'
    box->setMinimumWidth(160);
    return box;
}

} // namespace SysPassWidgets
