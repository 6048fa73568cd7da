/*
 * Appends one error line to Err.LOG in the given program folder: number, description and procedure
 * joined by commas, encoded to CP949 and stamped with the current local time by LogLine.
 */
#include "ErrLog.h"

#include "Cp949.h"
#include "LogLine.h"

#include <QDateTime>
#include <QDir>

namespace ErrLog {

QString filePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Err.LOG"));
}

void write(const QString& programFolder, int number, const QString& description, const QString& procedure)
{
    const QString body = QString::number(number) + u',' + description + u',' + procedure;
    // The append's result is dropped, so a failed write goes unreported.
    LogLine::append(filePath(programFolder), LogLine::stamped(QDateTime::currentDateTime(), ',', Cp949::encode(body)));
}

void writeFileFailure(const QString& programFolder, const QString& path, const QString& reason,
                      const QString& procedure)
{
    write(programFolder, 75, QStringLiteral("Path/File access error: ") + path + QStringLiteral(": ") + reason,
          procedure);
}

} // namespace ErrLog
