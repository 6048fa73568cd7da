/* Test-only fault injection for file writers, loaded with LD_PRELOAD (the test binaries load it by
 * themselves; see FaultInjection.h). It does nothing until QZ415_FAULT_CALL or QZ415_FAULT_DIR is set.
 *
 *   QZ415_FAULT_CALL   calls that fail, comma separated: open, write, fsync, fdatasync, close, rename,
 *                      unlink, mkdir, link, flock, pread ("open" means an open that may write; a failing
 *                      pread is a medium going away under a reader)
 *   QZ415_FAULT_FILE   the chosen file: the call fails only where the file name (last part of the path,
 *                      either side of a rename) contains this text; unset = every file
 *   QZ415_FAULT_ERRNO  ENOSPC (default), EROFS, EIO, EPERM, EACCES, EDQUOT, ENOLCK, EINVAL, or a number
 *   QZ415_FAULT_AFTER  writes to the chosen file succeed for this many bytes in all (the write that crosses
 *                      the mark is cut short there), then fail; counted per process
 *   QZ415_FAULT_DIR    a folder that acts as a read-only mount: creating, opening for writing, writing,
 *                      renaming, removing or linking anything inside it fails with EROFS
 *   QZ415_FAULT_KILL   set to 1: the process kills itself (SIGKILL) where the call would fail, after the
 *                      bytes QZ415_FAULT_AFTER lets through
 *   QZ415_FAULT_SKIP   the first this many chosen calls go through (counted per process); the later ones fail
 *   QZ415_FAULT_STALL  milliseconds: a chosen call waits this long and then goes through instead of failing
 *                      (another process's work meets it mid-way)
 *
 * Every variable is read at each call, so a test arms and disarms faults with setenv/unsetenv.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

int qz415_faultfs_loaded = 1;

static long long written_so_far;
static long long chosen_so_far;

static int armed(void) { return getenv("QZ415_FAULT_CALL") || getenv("QZ415_FAULT_DIR"); }

static int call_chosen(const char* call)
{
    const char* calls = getenv("QZ415_FAULT_CALL");
    if (!calls)
        return 0;
    size_t n = strlen(call);
    for (const char* p = calls; (p = strstr(p, call)) != NULL; p += n) {
        int starts = p == calls || p[-1] == ',';
        int ends = p[n] == '\0' || p[n] == ',';
        if (starts && ends)
            return 1;
    }
    return 0;
}

static const char* base_name(const char* path)
{
    const char* s = strrchr(path, '/');
    return s ? s + 1 : path;
}

static int file_chosen(const char* path)
{
    const char* want = getenv("QZ415_FAULT_FILE");
    if (!want || !*want)
        return 1;
    return path && strstr(base_name(path), want) != NULL;
}

static int fault_errno(void)
{
    const char* e = getenv("QZ415_FAULT_ERRNO");
    if (!e || !*e || !strcmp(e, "ENOSPC"))
        return ENOSPC;
    if (!strcmp(e, "EROFS"))
        return EROFS;
    if (!strcmp(e, "EIO"))
        return EIO;
    if (!strcmp(e, "EPERM"))
        return EPERM;
    if (!strcmp(e, "EACCES"))
        return EACCES;
    if (!strcmp(e, "EDQUOT"))
        return EDQUOT;
    if (!strcmp(e, "ENOLCK"))
        return ENOLCK;
    if (!strcmp(e, "EINVAL"))
        return EINVAL;
    return atoi(e);
}

/* A chosen call: stalls and goes through (0), goes through as one of the skipped first ones (0), or fails with
 * `error`. */
static int chosen(int error)
{
    const char* stall = getenv("QZ415_FAULT_STALL");
    if (stall && *stall) {
        long ms = atol(stall);
        struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&t, &t) != 0 && errno == EINTR) {
        }
        return 0;
    }
    const char* skip = getenv("QZ415_FAULT_SKIP");
    /* Readers call from several threads at once. */
    if (skip && *skip && __atomic_fetch_add(&chosen_so_far, 1, __ATOMIC_RELAXED) < atoll(skip))
        return 0;
    return error;
}

static int fail(int error)
{
    const char* k = getenv("QZ415_FAULT_KILL");
    if (k && *k == '1')
        raise(SIGKILL);
    errno = error;
    return -1;
}

static void fd_path(int fd, char* out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, out, size - 1);
    out[n < 0 ? 0 : n] = '\0';
}

/* Whether `path` lies inside the read-only folder. */
static int in_readonly_dir(const char* path)
{
    const char* dir = getenv("QZ415_FAULT_DIR");
    if (!dir || !*dir || !path)
        return 0;
    char full[PATH_MAX];
    if (path[0] == '/') {
        if (strlen(path) >= sizeof full)
            return 0;
        strcpy(full, path);
    } else {
        if (!getcwd(full, sizeof full) || strlen(full) + 1 + strlen(path) >= sizeof full)
            return 0;
        strcat(full, "/");
        strcat(full, path);
    }
    char* slash = strrchr(full, '/');
    if (!slash)
        return 0;
    *slash = '\0';
    char a[PATH_MAX], b[PATH_MAX];
    if (!realpath(full[0] ? full : "/", a) || !realpath(dir, b))
        return 0;
    size_t n = strlen(b);
    return strncmp(a, b, n) == 0 && (a[n] == '\0' || a[n] == '/');
}

/* Whether a call on `path` fails, and with which errno (0 = goes through). */
static int path_fault(const char* call, const char* path)
{
    if (!armed())
        return 0;
    if (in_readonly_dir(path))
        return EROFS;
    if (call_chosen(call) && file_chosen(path))
        return chosen(fault_errno());
    return 0;
}

/* The libc function this one stands in for. */
#define NEXT(name)                                                                                                 \
    static __typeof__(&name) real_##name;                                                                          \
    if (!real_##name)                                                                                              \
    real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

static int open_writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static int open_fault(const char* path, int flags)
{
    if (!armed() || !open_writes(flags))
        return 0;
    return path_fault("open", path);
}

static mode_t mode_of(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...)
{
    NEXT(open);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    int e = open_fault(path, flags);
    if (e)
        return fail(e);
    return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    NEXT(open64);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    int e = open_fault(path, flags);
    if (e)
        return fail(e);
    return real_open64(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    NEXT(openat);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    int e = dirfd == AT_FDCWD || path[0] == '/' ? open_fault(path, flags) : 0;
    if (e)
        return fail(e);
    return real_openat(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    NEXT(openat64);
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    int e = dirfd == AT_FDCWD || path[0] == '/' ? open_fault(path, flags) : 0;
    if (e)
        return fail(e);
    return real_openat64(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return open64(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

/* Clears the count of bytes written to the chosen file (a test calls it when it arms a fault). */
void qz415_faultfs_reset(void)
{
    written_so_far = 0;
    chosen_so_far = 0;
}

/* The write fault for fd: 0 = goes through; otherwise errno, with *allowed bytes still let through.
 * *counted says whether the bytes count towards QZ415_FAULT_AFTER. */
static int write_fault(int fd, size_t count, size_t* allowed, int* counted)
{
    *allowed = count;
    *counted = 0;
    if (!armed())
        return 0;
    char path[PATH_MAX];
    fd_path(fd, path, sizeof path);
    if (in_readonly_dir(path)) {
        *allowed = 0;
        return EROFS;
    }
    if (!call_chosen("write") || !file_chosen(path))
        return 0;
    *counted = 1;
    const char* after = getenv("QZ415_FAULT_AFTER");
    if (!after || !*after) {
        int e = chosen(fault_errno());
        *allowed = e ? 0 : count;
        return e;
    }
    long long room = atoll(after) - written_so_far;
    if (room >= (long long)count)
        return 0;
    *allowed = room > 0 ? (size_t)room : 0;
    return fault_errno();
}

ssize_t write(int fd, const void* buf, size_t count)
{
    NEXT(write);
    size_t allowed;
    int counted;
    int e = write_fault(fd, count, &allowed, &counted);
    if (e && allowed == 0)
        return fail(e);
    ssize_t n = real_write(fd, buf, e ? allowed : count);
    if (n > 0 && counted)
        written_so_far += n;
    if (e && n >= 0) {
        /* The bytes before the mark are on disk; a kill comes right after them. */
        const char* k = getenv("QZ415_FAULT_KILL");
        if (k && *k == '1')
            raise(SIGKILL);
    }
    return n;
}

static int fd_fault(const char* call, int fd)
{
    if (!armed() || !call_chosen(call))
        return 0;
    char path[PATH_MAX];
    fd_path(fd, path, sizeof path);
    return file_chosen(path) ? chosen(fault_errno()) : 0;
}

int fsync(int fd)
{
    NEXT(fsync);
    int e = fd_fault("fsync", fd);
    return e ? fail(e) : real_fsync(fd);
}

int fdatasync(int fd)
{
    NEXT(fdatasync);
    int e = fd_fault("fdatasync", fd);
    return e ? fail(e) : real_fdatasync(fd);
}

/* A lock that cannot be taken for another reason than another holder (no locks on that file system). */
int flock(int fd, int op)
{
    NEXT(flock);
    int e = fd_fault("flock", fd);
    return e ? fail(e) : real_flock(fd, op);
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset)
{
    NEXT(pread);
    int e = fd_fault("pread", fd);
    return e ? fail(e) : real_pread(fd, buf, count, offset);
}

ssize_t pread64(int fd, void* buf, size_t count, off64_t offset)
{
    NEXT(pread64);
    int e = fd_fault("pread", fd);
    return e ? fail(e) : real_pread64(fd, buf, count, offset);
}

int close(int fd)
{
    NEXT(close);
    int e = fd_fault("close", fd);
    if (e) {
        real_close(fd);
        return fail(e);
    }
    return real_close(fd);
}

static int two_path_fault(const char* call, const char* from, const char* to)
{
    if (!armed())
        return 0;
    if (in_readonly_dir(from) || in_readonly_dir(to))
        return EROFS;
    if (call_chosen(call) && (file_chosen(from) || file_chosen(to)))
        return chosen(fault_errno());
    return 0;
}

int rename(const char* from, const char* to)
{
    NEXT(rename);
    int e = two_path_fault("rename", from, to);
    return e ? fail(e) : real_rename(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to)
{
    NEXT(renameat);
    int e = fromfd == AT_FDCWD && tofd == AT_FDCWD ? two_path_fault("rename", from, to) : 0;
    return e ? fail(e) : real_renameat(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags)
{
    NEXT(renameat2);
    int e = fromfd == AT_FDCWD && tofd == AT_FDCWD ? two_path_fault("rename", from, to) : 0;
    return e ? fail(e) : real_renameat2(fromfd, from, tofd, to, flags);
}

int link(const char* from, const char* to)
{
    NEXT(link);
    int e = two_path_fault("link", from, to);
    return e ? fail(e) : real_link(from, to);
}

int unlink(const char* path)
{
    NEXT(unlink);
    int e = path_fault("unlink", path);
    return e ? fail(e) : real_unlink(path);
}

int mkdir(const char* path, mode_t mode)
{
    NEXT(mkdir);
    int e = path_fault("mkdir", path);
    return e ? fail(e) : real_mkdir(path, mode);
}

int rmdir(const char* path)
{
    NEXT(rmdir);
    int e = path_fault("rmdir", path);
    return e ? fail(e) : real_rmdir(path);
}
