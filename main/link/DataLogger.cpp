#include "DataLogger.h"

#include "DataLine.h"
#include "ErrLog.h"
#include "LeadingNumber.h"
#include "LinkSettings.h"
#include "WholeFile.h"

#include <QDir>

#include <limits>
#include <memory>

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

QString DataLogger::resumedText(const QString& path, const QDateTime& firstLost, const QDateTime& lastLost)
{
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    return QStringLiteral("데이터 파일에 다시 저장합니다: %1 (저장하지 못한 시각: %2 ~ %3)")
        .arg(QDir::toNativeSeparators(path), firstLost.toString(format), lastLost.toString(format));
}

QDateTime DataLogger::wholeSecondOf(const QDateTime& t)
{
    return t.addMSecs(-t.time().msec());
}

int DataLogger::msToNextPass(const QDateTime& now)
{
    return 1000 - now.time().msec() + kPassAfterMs;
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
    if (!loggingOn()) {
        m_scheduleInterval = 0;
        return 0;
    }
    if (!LastSaveTime.isValid()) {
        LastSaveTime = now;
        return 0;
    }
    // Moments fall on whole seconds of the clock, an interval apart. The pass runs just after each whole second
    // and writes the moments not yet written up to the one it is at, each stamped with its own time: so a line
    // holds the values polled last before the time it shows. A moment that no pass came just after (a stall) is
    // written by the first pass after it, with the values polled by then; none is skipped, none written twice.
    // A clock set back gives no moment until it again reaches the next one. When logging was just switched on
    // or the interval changed, the first moment comes once the interval has passed since the last one, at the
    // whole second the pass is at, and the schedule starts again from it; so it does after a pass more than a
    // minute late (the clock set forward, the machine asleep).
    const qint64 interval = intervalMs();
    const qint64 since = LastSaveTime.msecsTo(now);
    QList<QDateTime> moments;
    if (m_scheduleInterval != interval || since > interval + kLateLimitMs) {
        if (since < interval)
            return 0;
        moments << wholeSecondOf(now);
    } else {
        for (QDateTime m = LastSaveTime.addMSecs(interval); m <= now; m = m.addMSecs(interval))
            moments << m;
        if (moments.isEmpty())
            return 0;
    }
    m_scheduleInterval = interval;
    LastSaveTime = moments.last();
    if (!portOpen)
        return 0;
    int written = 0;
    for (const QDateTime& moment : moments)
        written += logMoment(moment, devices, currentValues, decimalPlaces);
    return written;
}

int DataLogger::logMoment(const QDateTime& now, const QVector<Device>& devices, const CurrentValues& currentValues,
                          int decimalPlaces)
{
    ++LogCount;
    if (dataFolder() == HomeDataFolder)
        QDir().mkpath(HomeDataFolder);
    // Lines whose file another program holds (a rewrite) wait behind it, in order, and are told when written;
    // the count is of the lines written at once.
    auto written = std::make_shared<int>(0);
    for (int i = 0; i < devices.size(); ++i) {
        const Device& d = devices[i];
        if (!d.online || !d.running || !d.valuesRead)
            continue;
        const QStringList raw = currentValues ? currentValues(i) : QStringList();
        const QByteArray line = DataLine::fromRaw(LogCount, now, raw, decimalPlaces);
        const QString path = dataFilePath(d.number);
        WholeFile::appendLines(path, line, nullptr,
                               [alive = std::weak_ptr<int>(m_alive), this, written, path, now](bool ok, const QString& reason) {
                                   if (alive.expired())
                                       return;
                                   *written += ok;
                                   lineDone(path, now, ok, reason);
                               });
    }
    return *written;
}

void DataLogger::lineDone(const QString& path, const QDateTime& moment, bool ok, const QString& reason)
{
    if (ok) {
        const auto gap = m_failing.constFind(path);
        if (gap != m_failing.constEnd()) {
            const Gap lost = *gap;
            m_failing.erase(gap);
            ErrLog::write(m_folder, 0, resumedText(path, lost.firstLost, lost.lastLost), QStringLiteral("AppendDataLine"));
            if (writeResumed)
                writeResumed(path, lost.firstLost, lost.lastLost);
        }
    } else if (auto gap = m_failing.find(path); gap != m_failing.end()) {
        gap->lastLost = moment;
    } else {
        m_failing.insert(path, {moment, moment});
        ErrLog::writeFileFailure(m_folder, path, reason, QStringLiteral("AppendDataLine"));
        if (writeFailed)
            writeFailed(path, reason);
    }
}
