#pragma once
// Writing a user's file whole, or not at all.
//
// One file:
//     QString reason;
//     if (!WholeFile::write(path, bytes, &reason))
//         tell the user: the path and the reason ("No space left on device"), and log it
//
//   The bytes go into a temporary file beside the target (".<name>.qz415-tmp.<random>", same folder, so the
//   rename stays on one file system; where that name would be longer than the file system allows, the name in
//   it is cut and a digest of the whole name added, so any name the file system takes can be saved). Every write is checked, the file is flushed to disk with fdatasync (a
//   failed fdatasync is a failure) and only then renamed over the target. On any failure the temporary is
//   removed, the earlier file stays exactly as it was, and `reason` holds the system's reason. The new file
//   keeps the earlier file's permissions; a temporary of the same file that a killed writer left is removed
//   first (only names with the marker ".qz415-tmp.": a user's ".<name>.backup" stays).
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
//   recover(folder) before they read (commit() calls it too) and refuse a set it reports as not put back.
//
// Two programs on one folder: writes and sets in a folder hold a lock on the folder (flock on the folder
// itself, so nothing is left in it) while they run, so a second save waits for the first (up to 30 s, then
// it fails with busyReason()) and both end whole, one after the other. On the thread of the program's event
// loop the wait of a write, a set or recover() keeps that loop running (timers, the serial link, repaints;
// the user's input waits for the end of the save), so a program held up by another never freezes its
// windows. recover() takes the same lock, so it only ever puts back a set whose writer is gone, and a
// temporary of a writer at work is never removed.
//
// Saves of one program during such a wait: on that thread the saves are carried out one at a time per folder,
// in the order asked. A save asked while none waits runs at once. One asked while a save waits (by a timer or
// the serial link, which run during the wait) never starts a wait of its own inside it: it is queued and
// carried out after the saves asked before it, under the lock they take, so a file's later content wins. The
// limit counts from the first ask of those waiting in a folder: they all fail busy together. Code that can run
// during a wait asks with a callback (the forms with `context` and `done` below), which tells the outcome when
// its own save ends; the plain forms are for code that never runs inside a wait (start-up, the user's own
// clicks, other threads): asked inside one, they never wait there: they run when nothing is queued for their
// folder and it is free, else they fail busy at once. Another thread, or a program without an event loop,
// waits for the lock itself.
//
// Line files (the history, data files, logs): lines are appended at once, whatever save of the folder waits,
// under a lock on the file itself (flock on the file), so a kill during a folder's wait loses none. An append
// never writes without that lock, and once it has it checks that its descriptor is still the file at the path
// (a rewrite may have renamed a new one in), opening it again if not. A rewrite of such a file (rewrite())
// waits for the folder as write() does, then takes the file's lock, adds this program's lines still waiting
// for it, reads the file again and writes and renames what its edit makes of that content, and only then lets
// the lock go: every line appended until then, by this program or another, is in what the edit sees, and a
// line appended after it goes to the new file. While another program's rewrite holds the lock (its new file
// syncing to a slow disk), appends on the thread of the event loop do not wait: they wait behind it, each
// file's in the order asked, tried again by a timer, and are written once it is free; a line not written within
// the wait of a save (30 s) is told failed with busyReason(). On other threads the append waits itself.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QObject;

namespace WholeFile {

// The outcome of a save, handed to the code that asked it when the save ends: ok, or the system's reason
// (busyReason() when another program held the folder for the whole wait).
using Done = std::function<void(bool ok, const QString& reason)>;

// Writes `bytes` as the whole content of `path`; false (and the reason) when the earlier file was kept.
bool write(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// write() for code that may run while a save of this program waits for a folder (a timer, the serial link,
// a window the link reaches): `done` gets the outcome when this save ends. Asked while no save of this program
// waits, it runs at once (waiting for another program as write() does) and `done` is called before it returns;
// asked during a wait, it is queued and `done` is called once that wait's saves end. `done` is not called once
// `context` is destroyed (no context: always called).
void write(const QString& path, const QByteArray& bytes, QObject* context, Done done);

// Appends `bytes` (whole lines) to the line file at `path` (created when missing; its folder is not): all of
// them or none, under the file's lock (see above). A write cut short (a full disk) is cut back off the file, so
// the file still ends with its last whole line; a line left cut short earlier (a kill mid-write) is dropped
// first, so the new line never joins it. False with the system's reason when the bytes are not in the file.
// On the thread of the event loop, bytes that must wait for the lock are left waiting and true is returned
// before they are written: code that must learn the outcome there asks with a callback.
bool appendLines(const QString& path, const QByteArray& bytes, QString* reason = nullptr);
// appendLines() with the outcome handed to `done`: before it returns when the lock could be had at once, else
// once the lines are written or their wait is over (not once `context` is gone).
void appendLines(const QString& path, const QByteArray& bytes, QObject* context, Done done);

// What a rewrite makes of a line file's content as it is under the file's lock (empty when there is no file):
// the new content, or nothing to leave the file as it is.
using Edit = std::function<std::optional<QByteArray>(const QByteArray& current)>;
// Rewrites the line file at `path` with what `edit` makes of it, whole as write() writes, keeping the lines
// appended until then (see above); asked as the callback form of write(). `done` gets ok, or the reason of a
// failure (the earlier file stays), or not ok with an empty reason when `edit` left the file as it was.
void rewrite(const QString& path, Edit edit, QObject* context, Done done);

// The system's text for an errno value.
QString systemReason(int error);
// The reason given when another program held the folder's lock for the whole wait.
QString busyReason();
// How long a save waits for another program's lock on the folder (30 s; tests shorten it).
void setLockWaitMs(int ms);

// While one lives, a wait for a folder lock on this thread sleeps instead of running the event loop: for code
// that the loop must not enter again before it ends (a step of the serial link).
class PlainWait {
public:
    PlainWait();
    ~PlainWait();
    PlainWait(const PlainWait&) = delete;
    PlainWait& operator=(const PlainWait&) = delete;
};

// What a window shows after a failed write: `what` failed, then the file and the system's reason on lines
// of their own.
QString failureText(const QString& what, const QString& path, const QString& reason);

// A lock on the file work in a folder, shared by every program of the suite: flock on the folder itself.
// Exclusive for a whole-file write or a set, and for a cleaner of left temporaries (waitMs 0: a folder at work
// is left alone); Shared while a temporary of one's own is made (openHeld) or written in a folder of its own
// (an export). Where the file system has no locks, locked() is true and nothing is shared.
class FolderLock {
public:
    enum Mode { Exclusive, Shared };
    FolderLock(const QString& folder, Mode mode, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool locked() const { return m_locked; }
    int error() const { return m_error; } // EBUSY after waiting in vain
    QString reason() const;               // busyReason() after waiting in vain
private:
    int m_fd = -1;
    bool m_locked = false;
    int m_error = 0;
};

// A long-lived temporary of one's own (an upload, a sort), named with a program's marker: opened for writing
// (created when missing, emptied) and held until its descriptor is closed, so that removeLeftovers never takes
// it for one a killed run left. -1 with errno (EBUSY: another program is writing it).
int openHeld(const QString& path, unsigned mode = 0666);

// Removes the files in `folder` whose names match `patterns` (temporaries with a program's own marker that a
// killed run left) and that no program holds; nothing while a program is at work in the folder (left for a
// later start).
void removeLeftovers(const QString& folder, const QStringList& patterns);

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
    // commit() for code that may run while a save of this program waits for a folder (as write() above).
    void commit(QObject* context, std::function<void(const Result&)> done);

    struct Recovery {
        bool whole = true;  // no set in the folder is left cut short
        bool busy = false;  // another program held the folder for the whole wait: nothing was looked at
        QStringList files;  // the files of the sets that could not be put back
        QString reason;     // the system's reason
        // Whether any of `paths` belongs to a set that could not be put back (any path, when not known which).
        bool holdsAny(const QStringList& paths) const;
    };
    // Puts back the earlier set where a replacement in `folder` was cut short by a kill, and removes
    // hidden set folders left behind. Sets of a program still at work are left to it.
    static Recovery recover(const QString& folder);

private:
    struct Entry {
        QString path;
        QByteArray bytes;
        bool ownerOnly;
    };
    static Result commitLocked(const QList<Entry>& entries);
    QList<Entry> m_entries;
};

} // namespace WholeFile
