#include "HistoryWriter.h"

#include "Cp949.h"
#include "LogLine.h"
#include "WholeFile.h"

#include <QDir>

HistoryWriter::HistoryWriter(QString programFolder) : m_folder(std::move(programFolder)) {}

QString HistoryWriter::filePath(const QString& programFolder, int deviceNumber)
{
    return QDir(programFolder)
        .filePath(QStringLiteral("동작이력/H%1.USE").arg(deviceNumber, 3, 10, QLatin1Char('0')));
}

void HistoryWriter::write(int deviceNumber, const QString& message)
{
    QDir(m_folder).mkpath(QStringLiteral("동작이력"));
    // On disk at once, whatever save of the folder waits: a rewrite of the file reads it again under the file's
    // lock and keeps the line. A line that must wait for the lock waits behind it; one that cannot be written is
    // told.
    const QString path = filePath(m_folder, deviceNumber);
    WholeFile::appendLines(path, LogLine::stamped(clock(), '\t', Cp949::encode(message)), nullptr,
                           [failed = std::weak_ptr<WriteFailed>(m_failed), path](bool ok, const QString& reason) {
                               const std::shared_ptr<WriteFailed> tell = failed.lock();
                               if (!ok && tell && *tell)
                                   (*tell)(path, reason);
                           });
}
