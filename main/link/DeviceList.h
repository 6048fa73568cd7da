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
    // Reads CFG/Run.INI (creating the CFG folder when missing). Whatever the
    // file holds, the result has at least one device and every number lies in
    // 1..999.
    static RunMode readRunIni(const QString& programFolder);

    // Rebuilds the list and the device grid (one row per device, column 1 the
    // shown text, column 2 empty) from a run mode. Link and run flags are cleared.
    void apply(const RunMode& mode, Spread& sprdStatus);
};
