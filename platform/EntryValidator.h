#pragma once
// What an entry box or a grid cell's editor lets the user put in, whether
// typed or pasted.
//
// Text: any text without control characters; a pasted TAB, CR, LF and the
// like are dropped ("AB<TAB>CD<CR><LF>EF" becomes "ABCDEF").
// Number: an optional minus, digits (at most integerDigits of them, 0 = any
// number) and, where the value has decimals, one point and at most that
// many decimals; nothing else. A pasted spreadsheet block keeps its first
// cell (the text up to the first TAB or line end), blanks around it dropped.
// While typing, "", "-" and "." are let through; isNumber() tells whether
// an entry is a number to be taken.

#include <QValidator>

class QLineEdit;

class EntryValidator : public QValidator {
    Q_OBJECT
public:
    // Any number of decimals.
    static constexpr int AnyDecimals = -1;

    // A text validator.
    explicit EntryValidator(QObject* parent = nullptr);
    // A number validator.
    EntryValidator(int integerDigits, int decimals, QObject* parent = nullptr);

    bool isNumberMode() const { return m_number; }
    State validate(QString& input, int& pos) const override;

    // True when text is a whole entry of a number: at least one digit.
    static bool isNumber(const QString& text);
    // text without its control characters.
    static QString withoutControls(const QString& text);
    // Shows text in the line edit as it is, whatever its validator takes
    // (a stored "---.--", more decimals than an entry may have).
    static void setTextUnchecked(QLineEdit* edit, const QString& text);

private:
    bool m_number = false;
    int m_integerDigits = 0;
    int m_decimals = 0;
};
