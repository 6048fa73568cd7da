#pragma once
// Data logging: the logging settings (CFG/SaveData.INI) and the pass that the
// main window's timer Timer1 runs just after each whole second of the clock
// (armed again from the clock after each pass, see msToNextPass). Logging
// moments fall on whole seconds, one interval apart from the first; a pass
// writes the moments since the last one up to the one it is at, each stamped
// with its own time (see tick), so a line holds the values polled last before
// the time it shows. At every logging moment
// LastSaveTime is renewed; while the port is open LogCount rises once and every linked and running controller
// whose current values have been read since the port opened gets one
// DataLine appended to "<SaveFolder>/<prefix>_NNN.DAT". Each line is
// appended under the file's lock and the file closed at once; a line whose
// file another program holds waits behind it, in order, without holding the
// window. A line that cannot be written is lost
// (a part of it that reached the file is cut back off) and the next one is
// tried at the next moment. The first failure of a file is logged to Err.LOG
// and told through writeFailed, once, until a line reaches that file again;
// that line is logged to Err.LOG and told through writeResumed with the
// moments of the first and the last line lost.

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class DataLogger {
public:
    // One entry of the device list, by list index.
    struct Device {
        int number = 1;       // DeviceNumbers(i)
        bool online = false;  // DeviceOnline(i)
        bool running = false; // DeviceRunning(i)
        bool valuesRead = true; // its current values were read since the port opened
    };
    // The six raw current-value cells (rows 1 to 6 of the device's column of
    // sprdRCV) of the device at a list index.
    using CurrentValues = std::function<QStringList(int listIndex)>;

    static QString defaultSaveDataOn() { return QStringLiteral("No"); }
    static int defaultSaveInterval() { return 1; }
    static QString defaultSaveIntervalUnit() { return QStringLiteral("분"); }
    static QString defaultSaveFilePrefix() { return QStringLiteral("QZ415"); }

    // A prefix is taken only when it cannot lead the file out of the data
    // folder: no "/", no "\", no "..", no control characters.
    static bool isSafePrefix(const QString& prefix);

    // The settings file CFG/SaveData.INI in the program folder.
    static QString cfgPath(const QString& programFolder);

    explicit DataLogger(QString programFolder);

    // Logging settings (defaults until LoadSaveDataCfg).
    QString SaveDataOn = defaultSaveDataOn();             // on when exactly "Yes"
    int SaveInterval = defaultSaveInterval();             // count of the unit
    QString SaveIntervalUnit = defaultSaveIntervalUnit(); // exactly "분": minutes, else seconds
    QString SaveFolder;                                   // the program folder by default
    QString SaveFilePrefix = defaultSaveFilePrefix();
    // Where the data files go while SaveFolder is empty: QZ415_DATA in the
    // user's home folder, created when missing.
    QString HomeDataFolder = QDir::home().filePath(QStringLiteral("QZ415_DATA"));

    // Told of the first failed line of a data file: its path and the system's reason.
    std::function<void(const QString& path, const QString& reason)> writeFailed;
    // Told when a line reaches a data file again after failed lines: its path
    // and the moments of the first and the last line that were lost.
    std::function<void(const QString& path, const QDateTime& firstLost, const QDateTime& lastLost)> writeResumed;
    // The text that says so, for the status bar and Err.LOG.
    static QString resumedText(const QString& path, const QDateTime& firstLost, const QDateTime& lastLost);

    // Logger state.
    QDateTime LastSaveTime; // last logging moment; the construction time at first
    qint32 LogCount = 0;    // serial number of the logging moment, for all controllers

    // Reads the five settings from CFG/SaveData.INI (CP949, one per line),
    // creating the CFG folder when missing. A missing or short file, or an
    // interval that is no 32-bit number, sets all five to their defaults; an
    // unsafe prefix alone falls back to the default prefix.
    void LoadSaveDataCfg();

    bool loggingOn() const { return SaveDataOn == QLatin1String("Yes"); }
    // The interval in seconds (minutes when the unit is exactly "분").
    qint64 intervalSeconds() const;
    qint64 intervalMs() const { return intervalSeconds() * 1000; }
    // The folder the data files go to: SaveFolder, or HomeDataFolder when
    // that is empty.
    QString dataFolder() const;
    // The data file of a controller number in the data folder.
    QString dataFilePath(int deviceNumber) const;

    // One Timer1 pass at the clock reading `now`: the moments since the last
    // one up to the one at or before `now`, each with its lines stamped with
    // the moment's time.
    // decimalPlaces is the controller's DecimalPlaces, used for every device.
    // Returns the number of lines written at once.
    int tick(const QDateTime& now, bool portOpen, const QVector<Device>& devices, const CurrentValues& currentValues,
             int decimalPlaces);
    // How long from `now` until just after the next whole second of the clock: when Timer1 fires next.
    static int msToNextPass(const QDateTime& now);

private:
    // How late a pass may be for the moments it missed to be written; later, the schedule starts again.
    static constexpr qint64 kLateLimitMs = 60000;
    // How long after a whole second the pass runs.
    static constexpr int kPassAfterMs = 1;
    // The whole second of the clock at or before t.
    static QDateTime wholeSecondOf(const QDateTime& t);

    void setDefaults();
    // One logging moment while the port is open: LogCount rises, the lines are appended.
    int logMoment(const QDateTime& moment, const QVector<Device>& devices, const CurrentValues& currentValues,
                  int decimalPlaces);
    // The outcome of the line of `moment` in the data file at `path`.
    void lineDone(const QString& path, const QDateTime& moment, bool ok, const QString& reason);

    QString m_folder;
    // The interval in ms of the running schedule; 0 while logging is off (the next moment starts one).
    qint64 m_scheduleInterval = 0;
    // Data files whose last line failed (told already): the moments of the
    // first and the last line lost since.
    struct Gap {
        QDateTime firstLost;
        QDateTime lastLost;
    };
    QHash<QString, Gap> m_failing;
    // Lines told after the logger is gone are dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};
