#pragma once
// Request frames of the controller protocol and the 16-bit frame sum.
//
// A request is STX, three address digits, three command letters, a ","
// and four digits per number field, a "," and the data bytes for writes,
// then ETX CR LF and, with the frame sum on, the sum high byte first.
// Frames are delimited by their fixed lengths; nothing is escaped.

#include <QByteArray>
#include <QList>

namespace Frame {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char CR = 0x0D;
constexpr char LF = 0x0A;

// Item counts of the "all items" (n = 0) blocks of each group.
constexpr int RunParamCount = 17;   // RRP / WRP
constexpr int UserParamCount = 392; // RUP / WUP
constexpr int PatternItemCount = 81;  // RPD / WPD
constexpr int SegmentItemCount = 29;  // RSD / WSD
constexpr int TextFieldBytes = 29;  // RTD / WTD
constexpr int ScreenBytes = 320 * 240; // RCS / RLG body
constexpr int CurrentValueBytes = 45;  // RCV body
// Ranges of the number fields.
constexpr int PatternCount = 300; // p: 1..300
constexpr int SegmentCount = 100; // s: 1..100
constexpr int TextCount = 311;    // RTD / WTD n: 1..311

// Sum of all bytes modulo 65536.
quint16 CalcFrameSum(const QByteArray& bytes);
// True when the last two bytes hold the sum (high, low) of all bytes before them.
bool VerifyFrameSum(const QByteArray& bytes);
// Appends the frame sum (high byte, low byte) of the frame.
QByteArray withSum(const QByteArray& frame);

// Generic request: command letters, number fields (0..9999), data bytes
// (appended after a "," when given, or when `forceData` is set).
// Returns an empty array when the device or a field is out of range.
QByteArray buildRequest(const char* cmd, int device, const QList<int>& fields,
                        const QByteArray& data = {}, bool hasData = false, bool frameSum = false);

// One builder per command. Data arrays are in frame order (high byte first) and
// are cut or zero-padded to exactly 2k bytes (k = 1, or the group size when n = 0);
// text is cut or zero-padded to 29 bytes.
QByteArray WHO(int device, bool frameSum = false);
QByteArray RCV(int device, bool frameSum = false);
QByteArray RCS(int device, bool frameSum = false);
QByteArray RRP(int device, int n, bool frameSum = false);
QByteArray RUP(int device, int n, bool frameSum = false);
QByteArray RTD(int device, int n, bool frameSum = false);
QByteArray RPD(int device, int p, int n, bool frameSum = false);
QByteArray RSD(int device, int p, int s, int n, bool frameSum = false);
QByteArray WRP(int device, int n, const QByteArray& data, bool frameSum = false);
QByteArray WUP(int device, int n, const QByteArray& data, bool frameSum = false);
// Empty when n is 0: a text write always names one text.
QByteArray WTD(int device, int n, const QByteArray& text29, bool frameSum = false);
QByteArray WPD(int device, int p, int n, const QByteArray& data, bool frameSum = false);
QByteArray WSD(int device, int p, int s, int n, const QByteArray& data, bool frameSum = false);

// Number of data words a write with item number n carries for a group size.
inline int wordCount(int n, int groupSize) { return n == 0 ? groupSize : 1; }

// Three-digit ("000") and four-digit ("0000") decimal text.
QByteArray digits(int value, int width);

// Words from/to a byte run, high byte first.
QByteArray wordsToBytes(const QList<quint16>& words);
quint16 wordAt(const QByteArray& bytes, int offset0);

} // namespace Frame
