#pragma once
// Spin box of whole numbers that follows the one rule of every number entry
// (EntryValidator): the keys stay as typed while the entry is under way, and
// when it ends (Enter, Tab, the focus leaving, a button of the window pressed)
// a number is rounded half to even and one outside the range is brought to
// the bound; anything that is no number ("1e2", "-", a letter) is refused and
// the box shows its earlier value again. An emptied box shows its earlier
// value again, or the empty value when one is set. The value, and so
// valueChanged, changes only when an entry ends or an arrow steps it, never
// key by key. Enter ends the entry and goes no further.

#include <QSpinBox>

#include <optional>

class NumberSpinBox : public QSpinBox {
    Q_OBJECT
public:
    explicit NumberSpinBox(QWidget* parent = nullptr);

    // The value an emptied box ends as.
    void setEmptyValue(int value) { m_emptyValue = value; }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::optional<int> m_emptyValue;
};
