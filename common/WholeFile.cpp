#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

const char kSetPrefix[] = ".qz415-set-";
const char kJournal[] = "journal";
// The marker in a temporary's name: no user's file is named so, and only files that carry it are removed.
const char kTempMarker[] = ".qz415-tmp.";
// How long a save waits for another program's save in the same folder.
int lockWaitMs = 30000;
// PlainWait scopes alive on this thread.
thread_local int plainWaits = 0;

// One pause between two tries at a folder lock. On the thread of the program's event loop the loop keeps
// running meanwhile (timers, the serial link, repaints), without the user's input, which waits for the end of
// the save it would otherwise break into; elsewhere, and inside a PlainWait, the thread sleeps.
void pauseForLock()
{
    constexpr int kPauseMs = 20;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || plainWaits > 0 || QThread::currentThread() != app->thread()) {
        QThread::msleep(kPauseMs);
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(kPauseMs, &loop, &QEventLoop::quit);
    // A program on its way out runs no loop any more (exec returns at once): it sleeps instead.
    if (loop.exec(QEventLoop::ExcludeUserInputEvents) != 0)
        QThread::msleep(kPauseMs);
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

void setReason(QString* reason, int error)
{
    if (reason)
        *reason = systemReason(error);
}

// Writes all of `bytes` to fd; false with errno set when any write fails or stops short.
bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Syncs the folder so a rename in it is on disk; file systems that cannot are left as they are.
void syncFolder(const QString& folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Writes a new file at `temp` (which must not exist) with `mode`, synced to disk; on failure it is removed
// and errno holds the reason.
bool writeNew(const QByteArray& temp, const QByteArray& bytes, mode_t mode)
{
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool ok = writeAll(fd, bytes);
    if (ok && ::fdatasync(fd) != 0)
        ok = false;
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.constData());
        errno = error;
    }
    return ok;
}

// Mode of a new file: the earlier file's permissions, or 0666 less the umask.
mode_t modeFor(const QByteArray& target)
{
    struct stat st;
    if (::stat(target.constData(), &st) == 0)
        return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// A random name: `prefix` and six letters or digits.
QByteArray randomName(const QString& prefix)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = native(prefix);
    for (int i = 0; i < 6; ++i)
        name.append(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return name;
}

// Whether `name` is one of our temporaries: `prefix` (which ends in the marker) and six letters or digits.
bool isTemporary(const QString& name, const QString& prefix)
{
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    for (const QChar c : QStringView(name).mid(prefix.size()))
        if (!(c.isLetterOrNumber() && c.unicode() < 128))
            return false;
    return true;
}

QString tempPrefix(const QString& fileName) { return QLatin1Char('.') + fileName + QLatin1String(kTempMarker); }

// Removes temporaries of the target that a killed writer left behind (".<name>.qz415-tmp." and six letters or
// digits). Called with the folder locked, so none of them belongs to a writer still at work.
void removeLeftTemporaries(const QString& target)
{
    const QFileInfo fi(target);
    const QString prefix = tempPrefix(fi.fileName());
    const QDir dir = fi.dir();
    for (const QString& name : dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden))
        if (isTemporary(name, prefix))
            ::unlink(native(dir.filePath(name)).constData());
}

// A name beside the target that no file has now (writeNew creates it exclusively).
QByteArray tempBeside(const QString& target)
{
    const QFileInfo fi(target);
    return randomName(fi.dir().filePath(tempPrefix(fi.fileName())));
}

// The file a symbolic link points at, so the link itself is kept.
QString resolved(const QString& path)
{
    const QFileInfo fi(path);
    if (fi.isSymLink()) {
        const QString target = fi.symLinkTarget();
        if (!target.isEmpty())
            return target;
    }
    return path;
}

} // namespace

namespace {

// Where the last line of a file of `size` bytes ends (just after its LF), looking back at most 64 KB; -1 when
// there is no LF there.
off_t lastLineEnd(int fd, off_t size)
{
    constexpr off_t kLookBack = 65536;
    const off_t from = size > kLookBack ? size - kLookBack : 0;
    QByteArray tail(int(size - from), '\0');
    if (::pread(fd, tail.data(), size_t(tail.size()), from) != tail.size())
        return -1;
    const int lf = tail.lastIndexOf('\n');
    return lf < 0 ? (from == 0 ? 0 : -1) : from + lf + 1;
}

} // namespace

bool appendLines(const QString& path, const QByteArray& bytes, QString* reason)
{
    // Read access to look at the file's end; a file this user may only write is appended to as it is.
    int fd = ::open(native(path).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(native(path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        setReason(reason, errno);
        return false;
    }
    struct stat st;
    off_t size = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    if (size > 0) {
        char last = 0;
        if (::pread(fd, &last, 1, size - 1) == 1 && last != '\n') {
            const off_t keep = lastLineEnd(fd, size);
            if (keep >= 0 && ::ftruncate(fd, keep) == 0)
                size = keep;
        }
    }
    bool ok = writeAll(fd, bytes);
    int error = errno;
    if (!ok && size >= 0 && ::ftruncate(fd, size) != 0) {
        // Cannot cut it back: end the cut line at least, so the next line starts on its own.
        ::write(fd, "\r\n", 2);
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (!ok)
        setReason(reason, error);
    return ok;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString failureText(const QString& what, const QString& path, const QString& reason)
{
    return what + QLatin1Char('\n') + QDir::toNativeSeparators(path) + QLatin1Char('\n') + reason;
}

FolderLock::FolderLock(const QString& folder, Mode mode, int waitMs)
{
    m_fd = ::open(native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        // No folder: nothing to share it with (the write that follows fails with its own reason).
        m_locked = true;
        return;
    }
    const int op = (mode == Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(m_fd, op) == 0) {
            m_locked = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // A file system without locks: as before there were any.
            m_locked = true;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        if (waited.elapsed() >= waitMs) {
            m_error = EBUSY;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        pauseForLock();
    }
}

QString FolderLock::reason() const { return m_error == EBUSY ? busyReason() : systemReason(m_error); }

QString busyReason() { return QStringLiteral("다른 프로그램이 이 폴더에 저장하는 중입니다."); }

void setLockWaitMs(int ms) { lockWaitMs = ms; }

PlainWait::PlainWait() { ++plainWaits; }

PlainWait::~PlainWait() { --plainWaits; }

FolderLock::~FolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // closing the folder's descriptor ends the lock
}

int openHeld(const QString& path, unsigned mode)
{
    const QFileInfo fi(path);
    // With the folder's shared lock, the file is never seen by a cleaner between its creation and its lock.
    // Made inside the steps of an upload or a sort, which the event loop must not enter again meanwhile.
    const PlainWait plain;
    const FolderLock folder(fi.absolutePath(), FolderLock::Shared, lockWaitMs);
    if (!folder.locked()) {
        // Another program kept the folder to itself for the whole wait: nothing is made in it.
        errno = folder.error();
        return -1;
    }
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

void removeLeftovers(const QString& folder, const QStringList& patterns)
{
    const FolderLock lock(folder, FolderLock::Exclusive, 0);
    if (!lock.locked())
        return; // a program at work here: left for a later start
    const QDir dir(folder);
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = native(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

bool write(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QString target = resolved(path);
    const QByteArray nativeTarget = native(target);
    // Another program's save of a file in this folder ends first (and its temporary is not taken for a left one).
    const FolderLock lock(QFileInfo(target).absolutePath(), FolderLock::Exclusive, lockWaitMs);
    if (!lock.locked()) {
        if (reason)
            *reason = lock.reason();
        return false;
    }
    removeLeftTemporaries(target);
    QByteArray temp;
    bool written = false;
    do {
        temp = tempBeside(target);
        written = writeNew(temp, bytes, modeFor(nativeTarget));
    } while (!written && errno == EEXIST);
    if (!written) {
        setReason(reason, errno);
        return false;
    }
    if (::rename(temp.constData(), nativeTarget.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        setReason(reason, error);
        return false;
    }
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

void Set::add(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    m_entries.append({resolved(path), bytes, ownerOnly});
}

namespace {

// A file of the set folder: "new" or "old", the entry's index and the target's name (so a file of the set is
// known by its name wherever it lies).
QByteArray member(const QByteArray& setDir, const char* kind, int i, const QByteArray& target)
{
    const int slash = target.lastIndexOf('/');
    return setDir + '/' + kind + '.' + QByteArray::number(i) + '.' + target.mid(slash + 1);
}

bool exists(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

void removeSetFolder(const QByteArray& setDir)
{
    QDir(QFile::decodeName(setDir)).removeRecursively();
}

// Puts the set back as the journal says it was: every target moved aside returns, every target that did not
// exist and whose new file was moved in is removed. True when all of it could be put back; else *error holds
// the first failure's errno.
bool rollBack(const QByteArray& setDir, const QList<QByteArray>& targets, const QList<bool>& existed, int* error)
{
    bool whole = true;
    auto failed = [&] {
        if (whole)
            *error = errno;
        whole = false;
    };
    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray old = member(setDir, "old", i, targets[i]);
        const QByteArray fresh = member(setDir, "new", i, targets[i]);
        if (exists(old)) {
            if (::rename(old.constData(), targets[i].constData()) != 0)
                failed();
        } else if (!existed[i] && !exists(fresh)) {
            if (::unlink(targets[i].constData()) != 0 && errno != ENOENT)
                failed();
        }
    }
    return whole;
}

QString absolute(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// recover() with the folder locked.
Set::Recovery recoverLocked(const QString& folder)
{
    Set::Recovery r;
    const QDir dir(folder);
    const QStringList left = dir.entryList({QString::fromLatin1(kSetPrefix) + QLatin1Char('*')},
                                           QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        const QByteArray setDir = native(dir.filePath(name));
        QFile journal(QFile::decodeName(setDir + '/' + kJournal));
        bool whole = true;
        QList<QByteArray> targets;
        if (journal.open(QIODevice::ReadOnly)) {
            QList<bool> existed;
            for (const QByteArray& line : journal.readAll().split('\n')) {
                if (line.size() < 3 || line.at(1) != '\t')
                    continue;
                existed.append(line.at(0) == '1');
                targets.append(line.mid(2));
            }
            journal.close();
            int error = 0;
            whole = rollBack(setDir, targets, existed, &error);
            if (!whole && r.whole)
                r.reason = systemReason(error);
        }
        if (whole) {
            removeSetFolder(setDir);
            continue;
        }
        r.whole = false;
        for (const QByteArray& target : targets)
            r.files.append(absolute(QFile::decodeName(target)));
    }
    if (!left.isEmpty())
        syncFolder(folder);
    return r;
}

} // namespace

bool Set::Recovery::holdsAny(const QStringList& paths) const
{
    if (whole)
        return false;
    if (files.isEmpty()) // not known which: none is trusted
        return true;
    for (const QString& path : paths)
        if (files.contains(absolute(resolved(path))))
            return true;
    return false;
}

Set::Result Set::commit()
{
    Result r;
    if (m_entries.isEmpty())
        return r;
    const QString folder = QFileInfo(m_entries.first().path).absolutePath();

    auto fail = [&r](const QString& path, int error) {
        r.ok = false;
        r.failedPath = path;
        r.reason = systemReason(error);
    };

    // One set at a time in a folder: another program's set is never taken for one cut short, and the sets of
    // two programs end one after the other.
    const FolderLock lock(folder, FolderLock::Exclusive, lockWaitMs);
    if (!lock.locked()) {
        fail(m_entries.first().path, lock.error());
        r.reason = lock.reason();
        return r;
    }
    const Recovery earlier = recoverLocked(folder);
    QStringList paths;
    for (const Entry& e : m_entries)
        paths.append(e.path);
    if (earlier.holdsAny(paths)) {
        // A set cut short that could not be put back: not written over, so that it is put back once it can be.
        for (const QString& path : paths)
            if (earlier.files.isEmpty() || earlier.files.contains(absolute(path))) {
                r.ok = false;
                r.failedPath = path;
                break;
            }
        r.reason = earlier.reason;
        r.rolledBack = false;
        return r;
    }

    QByteArray setDir;
    int made = -1;
    do {
        setDir = randomName(QDir(folder).filePath(QString::fromLatin1(kSetPrefix)));
        made = ::mkdir(setDir.constData(), 0700);
    } while (made != 0 && errno == EEXIST);
    if (made != 0) {
        fail(m_entries.first().path, errno);
        return r;
    }

    QList<QByteArray> targets;
    QList<bool> existed;
    QByteArray journal;
    for (int i = 0; i < m_entries.size(); ++i) {
        const QByteArray target = native(m_entries[i].path);
        targets.append(target);
        existed.append(exists(target));
        const mode_t mode = m_entries[i].ownerOnly ? 0600 : modeFor(target);
        if (!writeNew(member(setDir, "new", i, target), m_entries[i].bytes, mode)) {
            fail(m_entries[i].path, errno);
            removeSetFolder(setDir);
            return r;
        }
        journal += QByteArray(existed.last() ? "1" : "0") + '\t' + target + '\n';
    }
    // The journal says which targets the set replaces; from here a kill is put back by recover().
    if (!writeNew(setDir + '/' + kJournal, journal, 0600)) {
        fail(m_entries.first().path, errno);
        removeSetFolder(setDir);
        return r;
    }
    syncFolder(QFile::decodeName(setDir));

    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray old = member(setDir, "old", i, targets[i]);
        const QByteArray fresh = member(setDir, "new", i, targets[i]);
        if ((existed[i] && ::rename(targets[i].constData(), old.constData()) != 0)
            || ::rename(fresh.constData(), targets[i].constData()) != 0) {
            fail(m_entries[i].path, errno);
            int error = 0;
            r.rolledBack = rollBack(setDir, targets, existed, &error);
            if (r.rolledBack)
                removeSetFolder(setDir);
            syncFolder(folder);
            return r;
        }
    }
    syncFolder(folder);
    // The set is in place: without the journal nothing is put back any more.
    ::unlink((setDir + '/' + kJournal).constData());
    removeSetFolder(setDir);
    return r;
}

Set::Recovery Set::recover(const QString& folder)
{
    const FolderLock lock(folder, FolderLock::Exclusive, lockWaitMs);
    if (!lock.locked()) {
        // Another program is saving here: nothing was looked at, and nothing may be read until it is done.
        Recovery r;
        r.whole = false;
        r.busy = true;
        r.reason = lock.reason();
        return r;
    }
    return recoverLocked(folder);
}

} // namespace WholeFile
