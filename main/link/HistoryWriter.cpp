#include "HistoryWriter.h"

#include "Cp949.h"

#include <QDir>
#include <QFile>

HistoryWriter::HistoryWriter(QString programFolder) : m_folder(std::move(programFolder)) {}

QString HistoryWriter::filePath(const QString& programFolder, int deviceNumber)
{
    return QDir(programFolder)
        .filePath(QStringLiteral("동작이력/H%1.USE").arg(deviceNumber, 3, 10, QLatin1Char('0')));
}

void HistoryWriter::write(int deviceNumber, const QString& message)
{
    QDir(m_folder).mkpath(QStringLiteral("동작이력"));
    QFile f(filePath(m_folder, deviceNumber));
    if (!f.open(QIODevice::Append))
        return;
    QByteArray line = clock().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    line.append('\t');
    line.append(Cp949::encode(message));
    line.append("\r\n");
    f.write(line);
}
