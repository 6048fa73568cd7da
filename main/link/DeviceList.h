#pragma once
// The device list: one entry per controller in use, index 0..LastDevIndex(),
// and its reader of CFG/Run.INI.

#include <QString>
#include <QStringList>
#include <QVector>

class Spread;

class DeviceList {
public:
    QVector<int> DeviceNumbers;
    QStringList DeviceTexts;
    QVector<bool> DeviceOnline;
    QVector<bool> DeviceRunning;
    QStringList DevModeText;
    // The device's current values have been read since the port opened: only
    // then does the data logger write its lines.
    QVector<bool> CurrentValuesRead;
    bool MultiMode = false;

    int count() const { return int(DeviceNumbers.size()); }
    int LastDevIndex() const { return count() - 1; }
    bool validIndex(int i) const { return i >= 0 && i < count(); }
    // First index holding the device number; -1 when none.
    int indexOfNumber(int number) const;

    void clear();
    // Appends an entry: not linked, not running, no mode text.
    void append(int number, const QString& text = {});

    // Contents of CFG/Run.INI as the list will be built from it.
    struct RunMode {
        bool multi = false;
        struct Entry {
            int number = 1;
            QString shown; // the device grid's column 1 text
            QString text;
        };
        QList<Entry> devices;
        bool readOk = true; // false: the file could not be read and the fallback holds
    };
    static constexpr int MaxDevices = 999;

    // CFG/Run.INI line by line, as the run-mode dialog shows it: line 1 the
    // mode word, line 2 the single-mode number as typed, then one row per
    // device number 1..999 (use mark, TAB, device text). The one reader of the
    // file, for the dialog and for start-up: a device line without a TAB is
    // skipped (its row keeps "X" and no text), lines past device 999 name no
    // device.
    struct RunIniFile {
        QString modeWord;
        QString numberText = QStringLiteral("1");
        QStringList marks = QStringList(MaxDevices, QStringLiteral("X")); // index = device number - 1
        QStringList texts = QStringList(MaxDevices, QString());
        bool readOk = false; // false: no file, or it could not be read
        int linesRead = 0;
    };
    static QString runIniPath(const QString& programFolder);
    // Reads CFG/Run.INI (creating the CFG folder when missing).
    static RunIniFile readRunIniFile(const QString& programFolder);
    // The file's lines as written: 1001 lines.
    static QStringList runIniLines(const RunIniFile& file);
    // The run mode the file gives. Whatever it holds, the result has at least
    // one device and every number lies in 1..999. damaged: set when the single
    // device's line is not a whole number ("5x"), which gives the fallback.
    static RunMode runModeOf(const RunIniFile& file, bool* damaged = nullptr);
    // The run mode of CFG/Run.INI; a damaged file is noted in Err.LOG.
    static RunMode readRunIni(const QString& programFolder);

    // Rebuilds the list and the device grid (one row per device, column 1 the
    // shown text, column 2 empty) from a run mode. Link and run flags are cleared.
    void apply(const RunMode& mode, Spread& sprdStatus);
};
