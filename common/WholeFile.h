#pragma once
// Writing a user's file whole, or not at all.
//
// One file:
//     QString reason;
//     if (!WholeFile::write(path, bytes, &reason))
//         tell the user: the path and the reason ("No space left on device"), and log it
//
//   The bytes go into a temporary file beside the target (".<name>.<random>", same folder, so the rename
//   stays on one file system). Every write is checked, the file is flushed to disk with fdatasync (a failed
//   fdatasync is a failure) and only then renamed over the target. On any failure the temporary is removed,
//   the earlier file stays exactly as it was, and `reason` holds the system's reason. The new file keeps the
//   earlier file's permissions; a temporary of the same file that a killed writer left is removed first.
//   Do not use QSaveFile for a user's file: its commit() reports success after
//   a failed buffered write.
//
// Files that belong together (a parameter set, the pattern cache):
//     WholeFile::Set set;
//     set.add(pathA, bytesA); set.add(pathB, bytesB); ...      // all in one folder
//     const WholeFile::Set::Result r = set.commit();
//     if (!r.ok) tell the user r.failedPath and r.reason; r.rolledBack says whether the old set is back whole
//
//   The new files are written and synced into a hidden folder ".qz415-set-<random>" beside the targets, then
//   each target is moved aside into that folder and the new one renamed in. A refused rename puts back the
//   renames already made, and the hidden folder is removed. A journal in the hidden folder lets
//   WholeFile::Set::recover(folder) put back the old set after a kill between renames; readers of a set call
//   recover(folder) before they read (commit() calls it too).

#include <QByteArray>
#include <QList>
#include <QString>

namespace WholeFile {

// Writes `bytes` as the whole content of `path`; false (and the reason) when the earlier file was kept.
bool write(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// Appends `bytes` (whole lines) to the line file at `path` (created when missing; its folder is not): all of
// them or none. A write cut short (a full disk) is cut back off the file, so the file still ends with its
// last whole line; a line left cut short earlier (a kill mid-write) is dropped first, so the new line never
// joins it. False with the system's reason when the bytes are not in the file.
bool appendLines(const QString& path, const QByteArray& bytes, QString* reason = nullptr);

// The system's text for an errno value.
QString systemReason(int error);

// What a window shows after a failed write: `what` failed, then the file and the system's reason on lines
// of their own.
QString failureText(const QString& what, const QString& path, const QString& reason);

class Set {
public:
    struct Result {
        bool ok = true;
        QString reason;     // the system's reason of the first failure
        QString failedPath; // the file of the set that failed
        bool rolledBack = true; // the earlier set is in place whole (also true when ok)
    };

    // ownerOnly: the new file is readable by its owner only (else it keeps the earlier file's permissions).
    void add(const QString& path, const QByteArray& bytes, bool ownerOnly = false);
    Result commit();

    // Puts back the earlier set where a replacement in `folder` was cut short by a kill, and removes
    // hidden set folders left behind.
    static void recover(const QString& folder);

private:
    struct Entry {
        QString path;
        QByteArray bytes;
        bool ownerOnly;
    };
    QList<Entry> m_entries;
};

} // namespace WholeFile
