#pragma once
// Value encodings of the system editors: how a value the user sees becomes
// the unsigned 16-bit word a user parameter holds, and back; the display
// formats; and the check of an entry against its bounds.
//
// Every encoding is raw = v x 10^scale + offset. Values are turned into words
// on their decimal text (never through binary floating point) and rounded to
// a whole number, an exact half to the even neighbour: D1 2.25 -> 22,
// D1 2.75 -> 28, T 25.5 -> 12550.
//
// A value whose word would fall outside 0..65535 never wraps: the check
// narrows every range to the values the encoding can carry (a V box whose
// range starts at -100 starts at 0). A bound that a coarser format cannot
// show exactly is shown rounded towards the inside of the range (99.99 in
// the format "0.0" is 99.9, never 100.0).

#include <QString>
#include <optional>

struct Encoding {
    int scale = 0;      // decimal places moved into the word
    qint64 offset = 0;  // added after scaling

    // The word of the value that text begins with (0 when none), rounded;
    // empty when it lies outside 0..65535.
    std::optional<quint16> word(const QString& text) const;
    // The value a word stands for.
    double value(qint64 raw) const;
    // Smallest and largest values whose word fits 0..65535.
    double lowest() const { return value(0); }
    double highest() const { return value(65535); }
};

namespace ValueEncoding {

constexpr Encoding T{2, 10000};  // temperatures in ℃
constexpr Encoding H{2, 10000};  // humidity limits and biases in %, shown with one decimal
constexpr Encoding V{2, 0};      // voltage ranges in V, humidity scales in %
constexpr Encoding G{2, 0};      // auto-tuning gains
constexpr Encoding OUT{2, 500};  // output limits in %
constexpr Encoding D1{1, 0};     // one decimal: humidity ranges, PID values, hysteresis
constexpr Encoding TZ{1, 1000};  // temperature zone limits
constexpr Encoding A{0, 0};      // counts, seconds, choices: as is

enum class Format {
    ByDP,      // DecimalPlaces decimals (0 to 2)
    Fixed0,    // "0"
    Fixed1,    // "0.0"
    Fixed2,    // "0.00"
    TwoDigits, // "00"
    Plain,     // shortest decimal text: 25.5, -10, 0
    Stored,    // the store's own text, unchanged (shown by the editor frame; Plain here)
};

// The decimals a format shows; DecimalPlaces above 2 counts as 2.
int decimalsOf(Format format, int decimalPlaces);
// The value in the format (rounded, an exact half away from zero).
QString format(double value, Format format, int decimalPlaces);

// A range of values and the format in which the check writes a bound.
struct Bounds {
    double low = 0;
    double high = 0;
    Format format = Format::Fixed0;
};

// The check of an entry: the text itself while the value it begins with lies
// within the range (bounds included), else the nearer bound in the range's
// format. The range is first narrowed to what the encoding carries.
QString checked(const QString& text, const Bounds& bounds, const Encoding& encoding, int decimalPlaces);

} // namespace ValueEncoding
