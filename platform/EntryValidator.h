#pragma once
// What an entry box or a grid cell's editor lets the user put in, whether
// typed or pasted.
//
// Text: any text without control characters; a pasted TAB, CR, LF and the
// like are dropped ("AB<TAB>CD<CR><LF>EF" becomes "ABCDEF").
// Number: what the user types stays as typed, key by key: no key is dropped
// (a dropped point would make "2.5" 25, a dropped "e" "1e2" 12). A pasted
// spreadsheet block keeps its first cell (the text up to the first TAB or line
// end), blanks around it dropped. When the entry ends, settled() gives what it
// stands for; the one rule of every number entry:
//   - a number (optional minus, digits, one point and decimals) is taken,
//     rounded half to even to the decimals the value has ("2.5" in a whole
//     number is 2, "5.5" is 6, "25.555" with two decimals 25.56);
//   - anything else ("1e2", "-", a letter) is no number: it writes nothing
//     and the entry shows its stored value again.
// Bounds are the window's: they apply to the settled number.

#include <QValidator>

#include <optional>

class QLineEdit;

class EntryValidator : public QValidator {
    Q_OBJECT
public:
    // Any number of decimals.
    static constexpr int AnyDecimals = -1;

    // A text validator.
    explicit EntryValidator(QObject* parent = nullptr);
    // A number validator for a value with `decimals` decimals (AnyDecimals:
    // as many as typed). integerDigits is the number of digits the value
    // shows (0 = any); a longer entry is brought to the window's bound.
    EntryValidator(int integerDigits, int decimals, QObject* parent = nullptr);

    bool isNumberMode() const { return m_number; }
    State validate(QString& input, int& pos) const override;

    // True when text is a whole entry of a number: at least one digit.
    static bool isNumber(const QString& text);
    // An ended entry as the number it stands for, rounded half to even to
    // `decimals` decimals (AnyDecimals: unchanged); empty when it is no number.
    // A text that needs no rounding is kept as typed ("007", "2.50").
    static std::optional<QString> settled(const QString& text, int decimals);
    // text without its control characters.
    static QString withoutControls(const QString& text);
    // Shows text in the line edit as it is, whatever its validator takes
    // (a stored "---.--", more decimals than an entry may have).
    static void setTextUnchecked(QLineEdit* edit, const QString& text);

private:
    bool m_number = false;
};
