#pragma once
// An option-button group of the system editors: push buttons indexed from 0,
// of which the chosen one is painted green (0, 255, 0) and the others in the
// button-face colour. A click reports the button's index; painting is the
// owner's business.

#include <QList>
#include <QStringList>
#include <QWidget>

class QPushButton;

class OptionButtons : public QWidget {
    Q_OBJECT
public:
    OptionButtons(const QStringList& captions, Qt::Orientation orientation = Qt::Horizontal,
                  QWidget* parent = nullptr);

    int count() const { return int(m_buttons.size()); }
    QPushButton* button(int index) const { return m_buttons.value(index); }
    // Paints button `index` green and the others button-face; -1 paints none.
    void paintChosen(int index);
    // The button painted green; -1 when none is.
    int chosen() const { return m_chosen; }

    static QColor chosenColor();
    static QColor faceColor();

signals:
    void clicked(int index);

private:
    QList<QPushButton*> m_buttons;
    int m_chosen = -1;
};
