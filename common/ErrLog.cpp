#include "ErrLog.h"

#include "Cp949.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace ErrLog {

QString filePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("Err.LOG"));
}

void write(const QString& programFolder, int number, const QString& description, const QString& procedure)
{
    QFile f(filePath(programFolder));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u','
                         + QString::number(number) + u',' + description + u',' + procedure + QStringLiteral("\r\n");
    f.write(Cp949::encode(line));
}

} // namespace ErrLog
