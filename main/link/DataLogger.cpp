#include "DataLogger.h"

#include "DataLine.h"
#include "ErrLog.h"
#include "LeadingNumber.h"
#include "LinkSettings.h"

#include <QDir>

#include <limits>

bool DataLogger::isSafePrefix(const QString& prefix)
{
    if (prefix.contains(u'/') || prefix.contains(u'\\') || prefix.contains(QLatin1String("..")))
        return false;
    for (const QChar c : prefix)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString DataLogger::cfgPath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("CFG/SaveData.INI"));
}

DataLogger::DataLogger(QString programFolder)
    : SaveFolder(programFolder), LastSaveTime(QDateTime::currentDateTime()), m_folder(std::move(programFolder))
{
}

void DataLogger::setDefaults()
{
    SaveDataOn = defaultSaveDataOn();
    SaveInterval = defaultSaveInterval();
    SaveIntervalUnit = defaultSaveIntervalUnit();
    SaveFolder = m_folder;
    SaveFilePrefix = defaultSaveFilePrefix();
}

void DataLogger::LoadSaveDataCfg()
{
    QDir(m_folder).mkpath(QStringLiteral("CFG"));

    QStringList lines;
    bool ok = LinkSettings::readLines(cfgPath(m_folder), &lines, LinkSettings::kSettingsLines) && lines.size() >= 5;
    int interval = 0;
    if (ok) {
        // The leading number, rounded half to even; one that does not fit
        // 32 bits is a read failure.
        const auto n = LeadingNumber(lines[1]).rounded();
        ok = n.has_value() && *n >= std::numeric_limits<qint32>::min() && *n <= std::numeric_limits<qint32>::max();
        if (ok)
            interval = int(*n);
        // No interval of 0 or less: it would log a sample at every tick.
        if (ok && interval <= 0) {
            ErrLog::write(m_folder, 0, QStringLiteral("SaveData.INI refused: line 2"), QStringLiteral("LoadSaveDataCfg"));
            ok = false;
        }
    }
    if (!ok) {
        setDefaults();
        return;
    }
    SaveDataOn = lines[0];
    SaveInterval = interval;
    SaveIntervalUnit = lines[2];
    SaveFolder = lines[3];
    SaveFilePrefix = isSafePrefix(lines[4]) ? lines[4] : defaultSaveFilePrefix();
}

qint64 DataLogger::intervalSeconds() const
{
    return SaveIntervalUnit == QStringLiteral("분") ? qint64(SaveInterval) * 60 : qint64(SaveInterval);
}

QString DataLogger::dataFolder() const
{
    return SaveFolder.trimmed().isEmpty() ? HomeDataFolder : SaveFolder;
}

QString DataLogger::dataFilePath(int deviceNumber) const
{
    const QString prefix = isSafePrefix(SaveFilePrefix) ? SaveFilePrefix : defaultSaveFilePrefix();
    return QDir(dataFolder()).filePath(DataLine::fileName(prefix, deviceNumber));
}

int DataLogger::tick(const QDateTime& now, bool portOpen, const QVector<Device>& devices,
                     const CurrentValues& currentValues, int decimalPlaces)
{
    if (!loggingOn())
        return 0;
    // Equal does not count; a clock set back gives no moment until it has
    // passed the last moment again by more than the interval.
    if (!LastSaveTime.isValid()) {
        LastSaveTime = now;
        return 0;
    }
    if (LastSaveTime.secsTo(now) <= intervalSeconds())
        return 0;
    LastSaveTime = now;
    if (!portOpen)
        return 0;

    ++LogCount;
    if (dataFolder() == HomeDataFolder)
        QDir().mkpath(HomeDataFolder);
    int written = 0;
    for (int i = 0; i < devices.size(); ++i) {
        const Device& d = devices[i];
        if (!d.online || !d.running || !d.valuesRead)
            continue;
        const QStringList raw = currentValues ? currentValues(i) : QStringList();
        const QByteArray line = DataLine::fromRaw(LogCount, now, raw, decimalPlaces);
        const QString path = dataFilePath(d.number);
        QString reason;
        if (DataLine::append(path, line, &reason)) {
            ++written;
            m_failing.remove(path);
        } else if (!m_failing.contains(path)) {
            m_failing.insert(path);
            ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("AppendDataLine"));
            if (writeFailed)
                writeFailed(path, reason);
        }
    }
    return written;
}
