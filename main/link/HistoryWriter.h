#pragma once
// Operation history files: one per controller, "동작이력/HNNN.USE" in the
// program folder; each line "YYYY-MM-DD HH:MM:SS", TAB, message, CR LF, CP949.
// Each line is appended to its file at once, under the file's lock, also while
// a rewrite of the file (a deletion in the history window) waits for the
// folder; the rewrite keeps it. While another program's rewrite holds the
// file, lines wait behind it, in order, without holding the window, and go to
// the file it puts in place. A line that cannot be written (no lock within the
// wait of a save, a full disk) is told through the handler set with
// setWriteFailed.

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

class HistoryWriter {
public:
    explicit HistoryWriter(QString programFolder);

    static QString filePath(const QString& programFolder, int deviceNumber);
    // One history line for the device number.
    void write(int deviceNumber, const QString& message);

    // Told of each line that could not be written: the file's path and the system's reason.
    using WriteFailed = std::function<void(const QString& path, const QString& reason)>;
    void setWriteFailed(WriteFailed failed) { *m_failed = std::move(failed); }

    // Source of the time stamp (the PC clock unless replaced).
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };

private:
    QString m_folder;
    // Shared with the lines still waiting, which tell it only while a writer holds it.
    std::shared_ptr<WriteFailed> m_failed = std::make_shared<WriteFailed>();
};
