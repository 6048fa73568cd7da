#include "LogLine.h"

#include <QFile>

namespace LogLine {

bool append(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

QByteArray stamped(const QDateTime& when, char separator, const QByteArray& body)
{
    QByteArray line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    line.append(separator);
    line.append(body);
    line.append("\r\n");
    return line;
}

} // namespace LogLine
