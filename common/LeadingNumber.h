#pragma once
// Leading-number reading of settings files, store cells and entry texts:
// blanks skipped, optional sign, digits, optional fraction and exponent;
// 0 when the text does not begin with a number. Kept as an exact decimal so
// that scaling by powers of ten and rounding (an exact half to the even
// neighbour) give what a person expects: "0.575" x 100 is exactly 57.5 and
// rounds to 58, "0.565" x 100 is 56.5 and rounds to 56 (a double would not).

#include <QString>
#include <optional>

class LeadingNumber {
public:
    explicit LeadingNumber(const QString& text);

    // True when the text begins (after blanks) with a number.
    bool found() const { return m_found; }
    // The text is a number and nothing else (blanks around allowed): the
    // strict conversion some readers ask for.
    bool whole() const { return m_whole; }
    // whole() and the number has no fraction ("7", "007", "7.0", "7e1"; not
    // "7.5", "7x" or a text of more significant digits than are kept).
    bool integer() const;
    double toDouble() const;

    enum class Tie { ToEven, AwayFromZero };
    // value x 10^scale rounded to a whole number (an exact half to the even
    // neighbour unless told otherwise); empty when it does not fit 64 bits.
    std::optional<qint64> rounded(int scale = 0, Tie tie = Tie::ToEven) const;

private:
    bool m_found = false;
    bool m_whole = false;
    bool m_negative = false;
    static constexpr int kMaxDigits = 40;
    QString m_digits;   // significant digits, no leading zeros, at most kMaxDigits
    int m_exponent = 0; // value = digits x 10^exponent
    bool m_droppedNonZero = false; // a nonzero digit past kMaxDigits
    double m_double = 0;
};

namespace Num {
// Leading number as a double (0 when none).
double Val(const QString& text);
// Leading number rounded half to even into a 32-bit range; `ok` false when out of range.
int ToInt32(const QString& text, bool* ok = nullptr);
// Leading number x 10^scale + offset, rounded half to even, clamped to nothing:
// empty when it does not fit a 64-bit integer.
std::optional<qint64> Scaled(const QString& text, int scale, qint64 offset = 0);
// Rounds a double to a whole number, an exact half to the even neighbour.
// Total: a value beyond the 64-bit range gives the nearest end of it, NaN 0.
qint64 RoundHalfEven(double value);
} // namespace Num
