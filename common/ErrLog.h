#pragma once
// Err.LOG: one line per trapped failure, "YYYY-MM-DD HH:MM:SS,number,description,procedure",
// CP949, CR LF, appended to the file in the program folder. Never reports a failure.

#include <QString>

namespace ErrLog {

QString filePath(const QString& programFolder);
void write(const QString& programFolder, int number, const QString& description, const QString& procedure);
// The line of a file that could not be written: number 75, "Path/File access error: " + path + ": " + reason.
void writeFileFailure(const QString& programFolder, const QString& path, const QString& reason,
                      const QString& procedure);

} // namespace ErrLog
