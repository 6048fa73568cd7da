#pragma once
// The run-program data of a controller as the pattern store holds it: 300
// pattern records of 81 words (sprdPD), up to 100 segment records of 29 words
// per pattern (sprdSD) and a 29-byte name per pattern (sprdTD rows 12..311).
// Every cell holds one raw word as decimal text; this is the one place that
// knows where each item lies, how an entered value becomes its word and how a
// word is shown. Values are converted on their decimal text (leading number,
// exact scaling, half-even rounding), never through binary floating point.

#include <QString>
#include <QtGlobal>

class ParameterStore;
struct LinkRequest;
class Spread;

namespace ProgramModel {

constexpr int Patterns = 300;
constexpr int PatternItems = 81;
constexpr int Segments = 100;
constexpr int SegmentItems = 29;
constexpr int SegmentColumns = Segments * SegmentItems; // 2900
constexpr int NameBytes = 29;
constexpr int FirstNameRow = 12;
constexpr int RepeatRows = 20;
constexpr int Alarms = 4;
constexpr int TimeSignals = 8;

// Pattern items.
constexpr int ItemSegCount = 1;
constexpr int ItemWaitTemp = 2;
constexpr int ItemWaitHum = 3;
constexpr int ItemWaitTime = 4;
constexpr int ItemRepeat = 5;
constexpr int ItemLink = 6;
constexpr int ItemStartMode = 7;
constexpr int ItemStartTemp = 8;
constexpr int ItemStartHum = 9;
// Segment-repeat row r (1..20), column c (1 first segment, 2 last segment, 3 count).
constexpr int repeatItem(int r, int c) { return 6 + 3 * r + c; }
// Pattern alarm a (1..4): type word (channel, code), set value, hysteresis.
constexpr int alarmTypeItem(int a) { return 67 + 3 * a; }
constexpr int alarmSvItem(int a) { return 68 + 3 * a; }
constexpr int alarmHysItem(int a) { return 69 + 3 * a; }

// Segment items.
constexpr int SegTemp = 1;
constexpr int SegHum = 2;
constexpr int SegSwitches = 3;
constexpr int SegTime = 4;
// Time signal t (1..8): mode, ON Delay, ON Time.
constexpr int tsModeItem(int t) { return 6 + 3 * (t - 1); }
constexpr int tsDelayItem(int t) { return 7 + 3 * (t - 1); }
constexpr int tsTimeItem(int t) { return 8 + 3 * (t - 1); }
// Time-signal modes (low byte of the mode item).
constexpr int TsOff = 0;
constexpr int TsOn = 1;
constexpr int TsTime = 2;

// Store places.
constexpr int sdColumn(int segment, int item) { return (segment - 1) * SegmentItems + item; }
constexpr int nameRow(int pattern) { return pattern + 11; }

// How an entered value becomes a word: round(value x 10^scale) + offset,
// then clamped to rawMin..rawMax (the item's range and the word's, whichever
// is tighter).
struct Encoding {
    int scale;
    int offset;
    int rawMin;
    int rawMax;
};

namespace Enc {
inline constexpr Encoding WaitRange{1, 0, 0, 65535};    // items 2, 3: value x 10
inline constexpr Encoding WaitHours{0, 0, 0, 99};       // item 4 high byte
inline constexpr Encoding Minutes{0, 0, 0, 59};         // every low byte of a HourMinuteWord
inline constexpr Encoding Repeat{0, 0, 0, 65535};       // item 5
inline constexpr Encoding Link{0, 0, 0, 65535};         // item 6
inline constexpr Encoding StartTemp{1, 1000, 0, 3000};  // item 8: -100.0..200.0
inline constexpr Encoding StartHum{1, 0, 0, 1000};      // item 9: 0.0..100.0
inline constexpr Encoding RepeatSeg{0, 0, 0, 100};      // repeat rows: first and last segment
inline constexpr Encoding RepeatCount{0, 0, 0, 255};    // repeat rows: count
inline constexpr Encoding AlarmSv{2, 30000, 0, 65535};  // -300.00..355.35
inline constexpr Encoding AlarmHys{1, 0, 0, 1000};      // 0.0..100.0 (the entry stops at 99.99)
inline constexpr Encoding SegTemp{2, 10000, 0, 30000};  // -100.00..200.00
inline constexpr Encoding SegHum{1, 0, 0, 1000};        // 0.0..100.0
inline constexpr Encoding SegHours{0, 0, 0, 255};       // segment time hours
inline constexpr Encoding TsHours{0, 0, 0, 99};         // ON Delay / ON Time hours
inline constexpr Encoding Count{0, 0, 0, 100};          // segment count
} // namespace Enc

// The word an entry stands for: its leading number (empty or non-numeric: 0)
// scaled, rounded half to even and clamped to the encoding's range.
int encode(const QString& entry, const Encoding& enc);
// True when the entry's value lies within the encoding's range (no clamping needed).
bool inRange(const QString& entry, const Encoding& enc);
// The entry's value clamped into the encoding's range, as entry text with the
// scale's decimals removed only when it had to be clamped; the entry itself
// otherwise ("250" -> "200", "-150" -> "-100").
QString clampEntryText(const QString& entry, const Encoding& enc);

// A cell read as a number, rounded (empty: 0).
int cellValue(const QString& cell);
// A cell read as a word: 0..65535, or -1 when it holds no word.
int cellWord(const QString& cell);
// (word - offset) / 10^scale with the given decimals (at most scale), at least
// one digit before the point; the last decimal rounded half away from zero.
QString decode(const QString& cell, int scale, int offset, int decimals);
inline QString decode(const QString& cell, const Encoding& enc, int decimals)
{
    return decode(cell, enc.scale, enc.offset, decimals);
}

// Bytes of a word.
constexpr int hi(int word) { return word / 256; }
constexpr int lo(int word) { return word % 256; }
// HourMinuteWord, alarm type word (channel, code), segment switches (wait, alarm bits).
constexpr int pack(int high, int low) { return high * 256 + low; }

// A pattern name as it may reach the controller: at most 29 CP949 bytes, cut
// at a whole character.
QString fitName(const QString& text);

// Reset value of pattern item k (1..81) as decimal text.
QString resetValue(int item);
// ResetPatternDefaults: the request that writes the record of pattern p with
// its reset values (the user's entries); the name and segments stay.
LinkRequest resetPattern(int pattern);

// What the windows show of the store (the controller's values with the
// entries still waiting over them, ParameterStore::shown):
// the segment count of pattern p as a number (empty: 0);
int segCount(const ParameterStore& store, int pattern);
// the text of pattern item k / segment item k of segment s.
QString patternItem(const ParameterStore& store, int pattern, int item);
QString segmentItem(const ParameterStore& store, int pattern, int segment, int item);

} // namespace ProgramModel
