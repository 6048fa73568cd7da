#pragma once
// Entry boxes of the run and settings windows: the clamp that runs on every
// edit, the clamp and encoding that run when an entry is committed, and the
// scalings and number forms in which the windows show stored raw words.
//
// A box clamps its text when the entry ends (Enter, leaving the box, a
// button, closing), never while the user types (a number below the lower
// bound becomes the lower bound's text, then one above the upper bound the
// upper bound's text; an emptied box the lower bound's when that is above 0). On commit the number is clamped again, however it got into
// the box, and becomes a raw word: value x 10^scale + offset, rounded half to
// even. A box without a number commits nothing; the window shows the stored
// value again.

#include <QString>

#include <array>
#include <optional>

class Spread;

namespace RunEntry {

struct Rule {
    double low = 0;
    double high = 0;
    QString lowText;  // text shown for an entry below low
    QString highText; // text shown for an entry above high
    int scale = 0;    // word = value x 10^scale + offset
    qint64 offset = 0;

    qint64 lowWord() const;
    qint64 highWord() const;
};

// The run screen's boxes.
const Rule& TemperatureSV(); // -100..200 degrees, word (T + 100) x 100
const Rule& HumiditySV();    // 0..100 %RH, word H x 10
const Rule& PidGroup();      // 1..16
const Rule& StartPattern();  // 1..300
const Rule& StartSegment();  // 1..100
const Rule& GraphPeriod();   // 1..60 seconds, word in milliseconds

// The text the box shows when the entry ends; the text itself when it is in bounds
// (an empty text counts as 0).
QString clampOnChange(const QString& text, const Rule& rule);

// The word a committed text sends, clamped into the rule's words; empty when
// the text holds no number.
std::optional<qint64> commitWord(const QString& text, const Rule& rule);

// A word as the request slot carries it: [0] high byte, [1] low byte.
std::array<quint8, 2> wordBytes(qint64 word);

// --- Stored raw words as the windows show them ---
constexpr int NoValue = 65535; // a present value the controller cannot read
inline const QString NoValueText = QStringLiteral("---.--");

// A store cell as a whole number: its leading number, rounded half to even
// (an empty or non-numeric cell reads 0).
qint64 cell(const Spread& grid, int col, int row);
qint64 cellValue(const QString& text);

// (raw - 10000) / 100 degrees.
double temperature(qint64 raw);
// raw / 10 as "0.0".
QString humidityText(qint64 raw);
// raw / 100 as "0.00" (an output in percent).
QString outputText(qint64 raw);
// A whole number with at least `digits` digits ("0000", "00", "000").
QString padded(qint64 value, int digits);
// Whether bit `bit` (0 = least significant) of a raw word is set.
inline bool bitSet(qint64 raw, int bit) { return (raw >> bit) & 1; }

} // namespace RunEntry
