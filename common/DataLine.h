#pragma once
// One sample line of a data file (.DAT): nine TAB-separated fields, CR LF:
// serial number, date, time, temperature set value, present value and output,
// humidity set value, present value and output.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace DataLine {

// The six value texts of one sample, as the logger formats them from the raw
// current values (cells of the current-value grid, rows 1 to 6):
// temperatures with `decimalPlaces` decimals, a sensor break as dashes.
QStringList logValues(const QStringList& rawCells, int decimalPlaces);

// The bytes of one line from the serial number, the clock and the six value
// texts: each value is the leading number of its text, so a dash placeholder
// is written as zero; humidity set value 0 writes the humidity fields as stars.
QByteArray format(qint64 logCount, const QDateTime& now, const QStringList& values);

// Both steps: raw current-value cells in, line bytes out.
QByteArray fromRaw(qint64 logCount, const QDateTime& now, const QStringList& rawCells, int decimalPlaces);

// Appends one line to the file (created when missing; its folder is not).
// Returns false, with the system's reason, when the line could not be written
// whole; the file then still ends with its last whole line.
bool append(const QString& path, const QByteArray& line, QString* reason = nullptr);

// Data file name: prefix "_" device number in three digits ".DAT".
QString fileName(const QString& prefix, int device);

// The fields of one line of a data file; false when the line has fewer than
// nine fields. Used by readers of data files.
bool split(const QByteArray& line, QStringList* fields);

} // namespace DataLine
