/*
 * Two small helpers: append hands bytes unchanged to WholeFile::appendLines, and stamped builds
 * one timestamped log line.
 */
#include "LogLine.h"

#include "WholeFile.h"

namespace LogLine {

bool append(const QString& path, const QByteArray& bytes, QString* reason)
{
    return WholeFile::appendLines(path, bytes, reason);
}

QByteArray stamped(const QDateTime& when, char separator, const QByteArray& body)
{
    // Each field is zero-padded, so the stamp is always 19 characters ahead of the separator.
    QByteArray line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    line.append(separator);
    line.append(body);
    line.append("\r\n");
    return line;
}

} // namespace LogLine
