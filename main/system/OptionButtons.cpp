/*
 * A row or column of push buttons that acts as an option group. Clicks are reported by index
 * through the clicked signal. The group does not paint itself on a click: the owner calls
 * paintChosen, which records the chosen index and restyles every button.
 */
#include "OptionButtons.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPalette>
#include <QPushButton>

OptionButtons::OptionButtons(const QStringList& captions, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                  this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QPushButton(captions[i], this);
        b->setAutoFillBackground(true);
        b->setMinimumWidth(70);
        layout->addWidget(b);
        m_buttons.append(b);
        // Captures i by value, so each button reports its own position.
        connect(b, &QPushButton::clicked, this, [this, i] { emit clicked(i); });
    }
    // All buttons start in the face colour with nothing chosen.
    paintChosen(-1);
}

QColor OptionButtons::chosenColor() { return QColor(0, 255, 0); }
// Read from the application palette at each call, so it follows the current palette.
QColor OptionButtons::faceColor() { return QApplication::palette().color(QPalette::Button); }

void OptionButtons::paintChosen(int index)
{
    // Any index outside 0..count()-1 means none is chosen.
    m_chosen = index >= 0 && index < count() ? index : -1;
    for (int i = 0; i < count(); ++i) {
        const QColor c = i == m_chosen ? chosenColor() : faceColor();
        m_buttons[i]->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                                   " border: 1px solid gray; padding: 3px 8px; }")
                                        .arg(c.name()));
    }
}
