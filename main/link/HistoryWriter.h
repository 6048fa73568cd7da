#pragma once
// Operation history files: one per controller, "동작이력/HNNN.USE" in the
// program folder; each line "YYYY-MM-DD HH:MM:SS", TAB, message, CR LF, CP949.
// Each line is appended to its file at once, also while a rewrite of the file
// (a deletion in the history window) waits for the folder; the rewrite keeps
// it. A line that cannot be written is dropped silently.

#include <QDateTime>
#include <QString>
#include <functional>

class HistoryWriter {
public:
    explicit HistoryWriter(QString programFolder);

    static QString filePath(const QString& programFolder, int deviceNumber);
    // One history line for the device number.
    void write(int deviceNumber, const QString& message);

    // Source of the time stamp (the PC clock unless replaced).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

private:
    QString m_folder;
};
