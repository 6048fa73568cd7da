#pragma once
// Lines appended to the program's text files (error log, history, trace,
// data files): each line is appended and the file closed at once, so other
// programs can read the file meanwhile and a crash loses nothing written.

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace LogLine {

// Appends the bytes to the file (created when missing; its folder is not),
// all of them or none (WholeFile::appendLines). False, with the system's
// reason, when they could not be written whole.
bool append(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// "YYYY-MM-DD HH:MM:SS", the separator, the body, CR LF.
QByteArray stamped(const QDateTime& when, char separator, const QByteArray& body);

} // namespace LogLine
