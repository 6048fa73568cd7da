#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>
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

// The longest file name the folder's file system takes, in bytes.
int nameMax(const QString& folder)
{
    const long max = ::pathconf(native(folder.isEmpty() ? QStringLiteral(".") : folder).constData(), _PC_NAME_MAX);
    return max > 0 ? int(max) : 255;
}

// `name` cut to at most `bytes` bytes of its file-system form, whole characters only.
QString cutToBytes(QString name, int bytes)
{
    while (!name.isEmpty() && native(name).size() > bytes)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return name;
}

// What a temporary of the file `fileName` in `folder` starts with: ".<name>.qz415-tmp.", then six random
// letters or digits follow. When that is longer than the file system allows, the name is cut and a digest of
// the whole name added (".<start of the name>~<digest>.qz415-tmp."), so a temporary fits beside any name the
// file system takes and is still known as that file's.
QString tempPrefix(const QString& folder, const QString& fileName)
{
    const QString whole = QLatin1Char('.') + fileName + QLatin1String(kTempMarker);
    const int max = nameMax(folder);
    if (native(whole).size() + 6 <= max)
        return whole;
    const QString digest = QString::fromLatin1(
        QCryptographicHash::hash(native(fileName), QCryptographicHash::Sha1).toHex().left(8));
    const int room = max - 6 - int(qstrlen(kTempMarker)) - 1 - 1 - int(digest.size());
    return QLatin1Char('.') + cutToBytes(fileName, qMax(0, room)) + QLatin1Char('~') + digest
        + QLatin1String(kTempMarker);
}

// Removes temporaries of the target that a killed writer left behind (".<name>.qz415-tmp." and six letters or
// digits). Called with the folder locked, so none of them belongs to a writer still at work.
void removeLeftTemporaries(const QString& target)
{
    const QFileInfo fi(target);
    const QString prefix = tempPrefix(fi.absolutePath(), fi.fileName());
    const QDir dir = fi.dir();
    for (const QString& name : dir.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden))
        if (isTemporary(name, prefix))
            ::unlink(native(dir.filePath(name)).constData());
}

// A name beside the target that no file has now (writeNew creates it exclusively).
QByteArray tempBeside(const QString& target)
{
    const QFileInfo fi(target);
    return randomName(fi.dir().filePath(tempPrefix(fi.absolutePath(), fi.fileName())));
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

// How long appends wait for their file's lock (and a rewrite for the appends that hold it) before they are told
// failed: as long as a save waits for its folder.
int fileLockWaitMs() { return lockWaitMs; }

// The lock on a line file that appends and rewrites share: flock on the file itself.
enum class Take { Held, Busy, Failed };

// Opens `path` and tries once to take its lock, without waiting. Held: `*fd` is of the file at `path` with the
// lock taken (a file a rewrite renamed in meanwhile is opened again, so lines never go to a file that was
// replaced). Busy: another holds it. Failed: errno says why (no file, no locks on this file system).
Take tryOpenLocked(const QByteArray& path, int flags, int* fd)
{
    for (;;) {
        *fd = ::open(path.constData(), flags | O_CLOEXEC, 0666);
        if (*fd < 0)
            return Take::Failed;
        int locked;
        while ((locked = ::flock(*fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (locked != 0) {
            const int error = errno;
            ::close(*fd);
            *fd = -1;
            errno = error;
            return error == EWOULDBLOCK ? Take::Busy : Take::Failed;
        }
        struct stat held, now;
        if (::fstat(*fd, &held) != 0) {
            const int error = errno;
            ::close(*fd);
            *fd = -1;
            errno = error;
            return Take::Failed;
        }
        if (::stat(path.constData(), &now) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino)
            return Take::Held;
        ::close(*fd); // replaced (or removed) before the lock was ours: the file at the path now
    }
}

// An append's open: read access to look at the file's end; a file this user may only write is appended to as it
// is.
Take tryOpenForAppend(const QString& path, int* fd)
{
    Take t = tryOpenLocked(native(path), O_RDWR | O_APPEND | O_CREAT, fd);
    if (t == Take::Failed && errno == EACCES)
        t = tryOpenLocked(native(path), O_WRONLY | O_APPEND, fd);
    return t;
}

// Appends `bytes` to the locked file at fd: a line left cut short before is dropped first, a write cut short is
// cut back off. False with errno when the bytes are not in the file.
bool appendOn(int fd, const QByteArray& bytes)
{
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
    if (writeAll(fd, bytes))
        return true;
    const int error = errno;
    if (size >= 0 && ::ftruncate(fd, size) != 0) {
        // Cannot cut it back: end the cut line at least, so the next line starts on its own.
        ::write(fd, "\r\n", 2);
    }
    errno = error;
    return false;
}

// Lines asked to be appended, in the order asked: written together under one take of the file's lock.
struct Append {
    QByteArray bytes;
    QDeadlineTimer deadline; // told failed when the lock is not had by then
    Done tell;               // may be empty
};

// How long a try at a file's lock may go on while another append holds it (a moment each): a rewrite holds it
// longer, and lines that meet one wait behind it instead.
constexpr int kMomentUs = 5000;

// Appends each of `lines` to the file at `path` if its lock can be had now (or, with `moment`, within a moment).
// Busy: nothing was written (the lines stay to the caller). Otherwise every line is told (in order) and removed.
Take appendNowOrBusy(const QString& path, std::deque<Append>& lines, bool moment = true)
{
    int fd = -1;
    QElapsedTimer tried;
    tried.start();
    Take t;
    while ((t = tryOpenForAppend(path, &fd)) == Take::Busy && moment && tried.nsecsElapsed() < kMomentUs * 1000LL)
        ::usleep(200);
    if (t == Take::Busy)
        return t;
    std::vector<std::pair<Done, QString>> outcomes; // told once the lock is gone
    if (t == Take::Failed) {
        const QString reason = systemReason(errno);
        for (Append& a : lines)
            outcomes.emplace_back(std::move(a.tell), reason);
    } else {
        for (Append& a : lines)
            outcomes.emplace_back(std::move(a.tell), appendOn(fd, a.bytes) ? QString() : systemReason(errno));
        if (::close(fd) != 0 && !outcomes.empty() && outcomes.back().second.isEmpty())
            outcomes.back().second = systemReason(errno);
    }
    lines.clear();
    for (const auto& [tell, reason] : outcomes)
        if (tell)
            tell(reason.isEmpty(), reason);
    return t;
}

// Lines of this program waiting for their file's lock on the thread of the event loop, by file, each file's in
// the order asked. A timer tries them again; a line asked for a file with lines waiting waits behind them.
std::map<QString, std::deque<Append>> waitingLines;
constexpr int kAppendRetryMs = 20;

// The key of a file in waitingLines.
QString lineFileKey(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

void retryWaitingLines(bool sleepBetween);

void scheduleRetry()
{
    static bool scheduled = false;
    if (scheduled)
        return;
    scheduled = true;
    QCoreApplication* app = QCoreApplication::instance();
    QTimer::singleShot(kAppendRetryMs, app, [] {
        scheduled = false;
        retryWaitingLines(false);
    });
    static bool drainOnQuit = false;
    if (!drainOnQuit) {
        drainOnQuit = true;
        // A program on its way out still writes what waits, as long as the lines may wait.
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { retryWaitingLines(true); });
    }
}

// One try for each file's waiting lines: all of them when its lock is free; else those whose time is up are told
// failed (the ones asked later wait on).
void retryWaitingLines(bool sleepBetween)
{
    for (;;) {
        for (auto it = waitingLines.begin(); it != waitingLines.end();) {
            std::deque<Append> lines = std::move(it->second);
            const QString path = it->first; // absolute
            it = waitingLines.erase(it);
            if (appendNowOrBusy(path, lines, false) == Take::Busy) {
                std::vector<Done> late;
                while (!lines.empty() && lines.front().deadline.hasExpired()) {
                    late.push_back(std::move(lines.front().tell));
                    lines.pop_front();
                }
                if (!lines.empty()) {
                    std::deque<Append>& queue = waitingLines[path]; // asked meanwhile by a tell: behind these
                    for (auto a = queue.begin(); a != queue.end(); ++a)
                        lines.push_back(std::move(*a));
                    queue = std::move(lines);
                }
                for (const Done& tell : late)
                    if (tell)
                        tell(false, busyReason());
            }
        }
        if (waitingLines.empty())
            return;
        if (!sleepBetween) {
            scheduleRetry();
            return;
        }
        QThread::msleep(kAppendRetryMs);
    }
}

bool onEventLoopThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Appends `bytes` to `path` under the file's lock; `tell` gets the outcome. On the thread of the event loop it
// never waits: lines whose file is held (or that have lines of this program waiting before them) wait behind,
// tried again by a timer. Elsewhere the thread waits for the lock itself. Lines not written within the limit
// are told failed with busyReason().
void append(const QString& path, const QByteArray& bytes, Done tell)
{
    std::deque<Append> lines;
    lines.push_back({bytes, QDeadlineTimer(fileLockWaitMs()), std::move(tell)});
    if (!onEventLoopThread()) {
        while (appendNowOrBusy(path, lines) == Take::Busy) {
            if (lines.front().deadline.hasExpired()) {
                if (lines.front().tell)
                    lines.front().tell(false, busyReason());
                return;
            }
            QThread::msleep(1);
        }
        return;
    }
    const auto waiting = waitingLines.find(lineFileKey(path));
    if (waiting != waitingLines.end()) {
        waiting->second.push_back(std::move(lines.front()));
        return;
    }
    if (appendNowOrBusy(path, lines) == Take::Busy) {
        waitingLines[lineFileKey(path)] = std::move(lines);
        scheduleRetry();
    }
}

// Writes the lines of this program waiting for the file at `path` to fd, whose lock is held (a rewrite's), and
// tells them: they were asked before the rewrite, so its edit sees them.
void appendWaitingLines(const QString& path, int fd)
{
    if (!onEventLoopThread())
        return;
    const auto waiting = waitingLines.find(lineFileKey(path));
    if (waiting == waitingLines.end())
        return;
    std::deque<Append> lines = std::move(waiting->second);
    waitingLines.erase(waiting);
    std::vector<std::pair<Done, QString>> outcomes;
    for (Append& a : lines)
        outcomes.emplace_back(std::move(a.tell), appendOn(fd, a.bytes) ? QString() : systemReason(errno));
    for (const auto& [tell, reason] : outcomes)
        if (tell)
            tell(reason.isEmpty(), reason);
}

// The whole content of the file open at fd; false with errno when a read fails.
bool readAll(int fd, QByteArray* bytes)
{
    bytes->clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes->append(buffer, n);
        at += n;
    }
}

} // namespace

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

namespace {

// write() with the folder locked (so no temporary of a writer at work is taken for a left one); `target` is
// resolved.
bool writeLocked(const QString& target, const QByteArray& bytes, QString* reason, bool syncRename = true)
{
    const QByteArray nativeTarget = native(target);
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
    if (syncRename)
        syncFolder(QFileInfo(target).absolutePath());
    return true;
}

// rewrite() with the folder locked: the file's lock is taken, the file read again and what `edit` makes of it
// written as write() does, all before the lock goes, so no line appended meanwhile is left out. Only appends
// hold the lock besides, a moment each: the rewrite waits for them (the program's loop running on), and fails
// when it cannot have the lock. `kept` is set when `edit` leaves the file as it is.
bool rewriteLocked(const QString& target, const Edit& edit, bool* kept, QString* reason)
{
    int fd = -1;
    const QDeadlineTimer deadline(fileLockWaitMs());
    Take t;
    // Opened for appending too, to add this program's lines waiting for the file first; a file this user may
    // only read is read as it is.
    int flags = O_RDWR | O_APPEND | O_CREAT;
    while ((t = tryOpenLocked(native(target), flags, &fd)) != Take::Held) {
        if (t == Take::Failed && errno == EACCES && flags != O_RDONLY) {
            flags = O_RDONLY;
            continue;
        }
        if (t == Take::Failed)
            break;
        if (deadline.hasExpired()) {
            if (reason)
                *reason = busyReason();
            return false;
        }
        pauseForLock();
    }
    QByteArray current;
    if (t == Take::Held && flags != O_RDONLY)
        appendWaitingLines(target, fd);
    if (t != Take::Held || !readAll(fd, &current)) {
        setReason(reason, errno);
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const std::optional<QByteArray> bytes = edit(current);
    *kept = !bytes;
    const bool ok = bytes && writeLocked(target, *bytes, reason, false);
    ::close(fd); // closing the file ends its lock: appends go on, to the new file
    if (ok)
        syncFolder(QFileInfo(target).absolutePath());
    return ok;
}

} // namespace

void Set::add(const QString& path, const QByteArray& bytes, bool ownerOnly)
{
    m_entries.append({resolved(path), bytes, ownerOnly});
}

namespace {

// A file of the set folder: "new" or "old", the entry's index and the target's name (so a file of the set is
// known by its name wherever it lies); without the name where the two would be longer than the file system
// allows (the index alone tells the files of a set apart).
QByteArray member(const QByteArray& setDir, const char* kind, int i, const QByteArray& target)
{
    const QByteArray head = kind + ('.' + QByteArray::number(i));
    const QByteArray name = head + '.' + target.mid(target.lastIndexOf('/') + 1);
    return setDir + '/' + (name.size() <= nameMax(QFile::decodeName(setDir)) ? name : head);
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

Set::Result Set::commitLocked(const QList<Entry>& entries)
{
    Result r;
    const QString folder = QFileInfo(entries.first().path).absolutePath();

    auto fail = [&r](const QString& path, int error) {
        r.ok = false;
        r.failedPath = path;
        r.reason = systemReason(error);
    };

    const Recovery earlier = recoverLocked(folder);
    QStringList paths;
    for (const Entry& e : entries)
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
        fail(entries.first().path, errno);
        return r;
    }

    QList<QByteArray> targets;
    QList<bool> existed;
    QByteArray journal;
    for (int i = 0; i < entries.size(); ++i) {
        const QByteArray target = native(entries[i].path);
        targets.append(target);
        existed.append(exists(target));
        const mode_t mode = entries[i].ownerOnly ? 0600 : modeFor(target);
        if (!writeNew(member(setDir, "new", i, target), entries[i].bytes, mode)) {
            fail(entries[i].path, errno);
            removeSetFolder(setDir);
            return r;
        }
        journal += QByteArray(existed.last() ? "1" : "0") + '\t' + target + '\n';
    }
    // The journal says which targets the set replaces; from here a kill is put back by recover().
    if (!writeNew(setDir + '/' + kJournal, journal, 0600)) {
        fail(entries.first().path, errno);
        removeSetFolder(setDir);
        return r;
    }
    syncFolder(QFile::decodeName(setDir));

    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray old = member(setDir, "old", i, targets[i]);
        const QByteArray fresh = member(setDir, "new", i, targets[i]);
        if ((existed[i] && ::rename(targets[i].constData(), old.constData()) != 0)
            || ::rename(fresh.constData(), targets[i].constData()) != 0) {
            fail(entries[i].path, errno);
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

namespace {

// Saves of this program on the thread of its event loop, carried out one folder batch at a time. A save asked
// while none waits runs at once, its caller driving the queue; one asked while a save waits (from a timer or
// the serial link, which run during that wait) is only queued: the drive under way carries it out after the
// ones asked before it, under the same lock. So no save starts inside another's wait, the saves of a folder
// end in the order asked, and the limit counts from the first ask of a folder's batch.
struct Job {
    QString folder;
    QDeadlineTimer deadline;    // the limit, from the ask
    std::function<void()> run;  // with the folder locked
    std::function<void()> busy; // another program held the folder up to the limit
    std::function<void()> tell; // the outcome to the caller, once the drive is over (may be empty)
    bool done = false;
};
using JobPtr = std::shared_ptr<Job>;

std::deque<JobPtr> pending; // in the order asked
bool driving = false;

bool onLoopThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QString folderOf(const QString& file) { return absolute(QFileInfo(file).absolutePath()); }

JobPtr newJob(const QString& folder)
{
    auto job = std::make_shared<Job>();
    job->folder = folder;
    job->deadline = QDeadlineTimer(lockWaitMs);
    return job;
}

bool waits(const std::function<bool(const Job&)>& match)
{
    for (const JobPtr& j : pending)
        if (!j->done && match(*j))
            return true;
    return false;
}

// `tell` calls `done` only while `context` lives (always without a context).
template <class Fn>
std::function<void()> toldIn(QObject* context, Fn&& fn)
{
    if (!context)
        return std::forward<Fn>(fn);
    return [guard = QPointer<QObject>(context), fn = std::forward<Fn>(fn)] {
        if (guard)
            fn();
    };
}

void drive(const JobPtr& own);

void driveLater()
{
    QCoreApplication* app = QCoreApplication::instance();
    QTimer::singleShot(0, app, [] {
        if (!driving && !pending.empty())
            drive(nullptr);
    });
    // A program that quits before that pass still carries out what it was asked to save.
    static bool drainOnQuit = false;
    if (!drainOnQuit) {
        drainOnQuit = true;
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] {
            if (!driving && !pending.empty())
                drive(nullptr);
        });
    }
}

// Carries out the queued saves, folder by folder, each batch under one lock, until `own` has ended (until the
// queue is empty without one); what is left is driven from the event loop. The callers are told afterwards,
// in the order their saves ended, so no message box opens while a lock is held or a drive is under way.
void drive(const JobPtr& own)
{
    driving = true;
    std::vector<JobPtr> ended;
    for (;;) {
        QStringList folders;
        for (const JobPtr& j : pending)
            if (!folders.contains(j->folder))
                folders.append(j->folder);
        for (const QString& folder : folders) {
            std::vector<JobPtr> batch;
            for (const JobPtr& j : pending)
                if (j->folder == folder)
                    batch.push_back(j);
            {
                const FolderLock lock(folder, FolderLock::Exclusive, 0);
                if (!lock.locked() && !batch.front()->deadline.hasExpired())
                    continue; // tried again after a pause
                for (const JobPtr& j : batch) {
                    if (lock.locked())
                        j->run();
                    else
                        j->busy();
                    j->done = true;
                    ended.push_back(j);
                }
            }
            pending.erase(std::remove_if(pending.begin(), pending.end(), [](const JobPtr& j) { return j->done; }),
                          pending.end());
        }
        if ((own && own->done) || pending.empty())
            break;
        pauseForLock();
    }
    driving = false;
    if (!pending.empty())
        driveLater();
    for (const JobPtr& j : ended)
        if (j->tell)
            j->tell();
}

// Another thread, or no event loop: the save waits for the lock itself, as there is nothing to queue behind.
void runHere(const Job& job)
{
    const FolderLock lock(job.folder, FolderLock::Exclusive, int(qMax<qint64>(0, job.deadline.remainingTime())));
    if (lock.locked())
        job.run();
    else
        job.busy();
}

// A save whose caller learns the outcome through job->tell.
void askLater(const JobPtr& job)
{
    if (!onLoopThread()) {
        runHere(*job);
        if (job->tell)
            job->tell();
        return;
    }
    pending.push_back(job);
    if (!driving)
        drive(job);
}

// A save whose caller waits for its end. Asked inside a wait (code that should ask with a callback), it must
// not wait itself: it runs only when nothing of its folder is queued and the folder is free, else it is told
// busy at once.
void askNow(const JobPtr& job)
{
    if (!onLoopThread()) {
        runHere(*job);
        return;
    }
    if (driving) {
        if (waits([&](const Job& j) { return j.folder == job->folder; })) {
            job->busy();
            return;
        }
        const FolderLock lock(job->folder, FolderLock::Exclusive, 0);
        if (lock.locked())
            job->run();
        else
            job->busy();
        return;
    }
    pending.push_back(job);
    drive(job);
}

} // namespace

bool appendLines(const QString& path, const QByteArray& bytes, QString* reason)
{
    auto result = std::make_shared<std::optional<std::pair<bool, QString>>>();
    append(path, bytes, [result](bool ok, const QString& why) { *result = std::make_pair(ok, why); });
    if (!*result)
        return true; // waiting behind the file's lock, on the event loop's thread: written once it is free
    if (!(*result)->first && reason)
        *reason = (*result)->second;
    return (*result)->first;
}

void appendLines(const QString& path, const QByteArray& bytes, QObject* context, Done done)
{
    if (done && context)
        done = [guard = QPointer<QObject>(context), done](bool ok, const QString& reason) {
            if (guard)
                done(ok, reason);
        };
    append(path, bytes, std::move(done));
}

bool write(const QString& path, const QByteArray& bytes, QString* reason)
{
    const QString target = resolved(path);
    const JobPtr job = newJob(folderOf(target));
    bool ok = false;
    QString why;
    job->run = [&] { ok = writeLocked(target, bytes, &why); };
    job->busy = [&] { why = busyReason(); };
    askNow(job);
    if (!ok && reason)
        *reason = why;
    return ok;
}

void write(const QString& path, const QByteArray& bytes, QObject* context, Done done)
{
    const QString target = resolved(path);
    const JobPtr job = newJob(folderOf(target));
    auto result = std::make_shared<std::pair<bool, QString>>();
    job->run = [target, bytes, result] { result->first = writeLocked(target, bytes, &result->second); };
    job->busy = [result] { result->second = busyReason(); };
    if (done)
        job->tell = toldIn(context, [done, result] { done(result->first, result->second); });
    askLater(job);
}

void rewrite(const QString& path, Edit edit, QObject* context, Done done)
{
    const QString target = resolved(path);
    const JobPtr job = newJob(folderOf(target));
    auto result = std::make_shared<std::pair<bool, QString>>();
    job->run = [target, edit = std::move(edit), result] {
        bool kept = false;
        result->first = rewriteLocked(target, edit, &kept, &result->second);
        if (kept)
            result->second.clear();
    };
    job->busy = [result] { result->second = busyReason(); };
    if (done)
        job->tell = toldIn(context, [done, result] { done(result->first, result->second); });
    askLater(job);
}

namespace {

// The job of a set: one set at a time in a folder, so another program's set is never taken for one cut short,
// and the sets of two programs end one after the other.
template <class Entries, class Commit>
JobPtr setJob(const Entries& entries, std::shared_ptr<Set::Result> result, Commit commitLocked)
{
    JobPtr job = newJob(folderOf(entries.first().path));
    job->run = [entries, result, commitLocked] { *result = commitLocked(entries); };
    job->busy = [first = entries.first().path, result] {
        result->ok = false;
        result->failedPath = first;
        result->reason = busyReason();
    };
    return job;
}

} // namespace

Set::Result Set::commit()
{
    auto result = std::make_shared<Result>();
    if (!m_entries.isEmpty())
        askNow(setJob(m_entries, result, &Set::commitLocked));
    return *result;
}

void Set::commit(QObject* context, std::function<void(const Result&)> done)
{
    auto result = std::make_shared<Result>();
    if (m_entries.isEmpty()) {
        if (done)
            toldIn(context, [done, result] { done(*result); })();
        return;
    }
    const JobPtr job = setJob(m_entries, result, &Set::commitLocked);
    if (done)
        job->tell = toldIn(context, [done, result] { done(*result); });
    askLater(job);
}

Set::Recovery Set::recover(const QString& folder)
{
    const QString where = absolute(folder);
    const JobPtr job = newJob(where);
    Recovery r;
    job->run = [&] { r = recoverLocked(folder); };
    job->busy = [&] {
        // Another program is saving here: nothing was looked at, and nothing may be read until it is done.
        r.whole = false;
        r.busy = true;
        r.reason = busyReason();
    };
    askNow(job);
    return r;
}

} // namespace WholeFile
