#include "NumberSpinBox.h"

#include "EntryValidator.h"

#include <QKeyEvent>

NumberSpinBox::NumberSpinBox(QWidget* parent) : QSpinBox(parent)
{
    // The value follows an entry when it ends, not key by key.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

QValidator::State NumberSpinBox::validate(QString& input, int& pos) const
{
    // Control characters and all but the first cell of a pasted block go, as
    // in every number entry; every key typed stays.
    EntryValidator(0, 0).validate(input, pos);
    bool whole = false;
    const int n = input.toInt(&whole);
    // A whole number in range stands as it is; anything else waits for the
    // end of the entry (fixup).
    return whole && EntryValidator::isNumber(input) && n >= minimum() && n <= maximum() ? QValidator::Acceptable
                                                                                        : QValidator::Intermediate;
}

void NumberSpinBox::fixup(QString& input) const
{
    const QString text = input.trimmed();
    if (text.isEmpty()) {
        if (m_emptyValue)
            input = QString::number(*m_emptyValue);
        return;
    }
    const std::optional<QString> number = EntryValidator::settled(text, 0);
    if (!number)
        return; // no number: the earlier value is shown again
    // Brought to the range; a number of any length compares by its value.
    const double v = number->toDouble();
    input = QString::number(v < minimum() ? minimum() : v > maximum() ? maximum() : qRound64(v));
}

void NumberSpinBox::keyPressEvent(QKeyEvent* event)
{
    QSpinBox::keyPressEvent(event);
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        event->accept();
}
