#pragma once
// Faults a user meets when a file is written (a full disk, a read-only folder, a kill mid-write), for tests.
//
// Every test binary runs under the preload library tests/support/FaultFs.c (TestMain re-starts the binary
// with LD_PRELOAD when it is not loaded yet). Unarmed, it does nothing. A test arms a fault for a scope:
//
//     faultfs::Scope full({"write", "SaveData.INI", "ENOSPC"});      // calls, chosen file, errno
//     ... drive the window that writes CFG/SaveData.INI; it sees "No space left on device" ...
//
//     faultfs::Scope cut({"write", ".DAT", "ENOSPC", 20});           // 20 bytes go, then ENOSPC
//     faultfs::Scope ro(faultfs::Fault::readOnly(folder));         // EROFS for anything in folder
//
// The file is matched by its name containing `file`, so a writer's temporary beside it (".SaveData.INI.xyz")
// is chosen too. `calls` is a comma list of open, write, fsync, fdatasync, close, rename, unlink, mkdir,
// link, flock, pread (a reader's medium going away). A read-only folder made with the library works for
// root too (chmod does not stop root).
//
// A kill mid-write runs the same test again in a child process:
//
//     if (faultfs::inChild()) { ... do the write ...; return; }             // the child's part
//     faultfs::Fault kill("rename", "UPD");
//     kill.kill = true;
//     const auto r = faultfs::runChild(kill, {{"DIR", dir}});
//     EXPECT_TRUE(r.killed);
//     ... check the files the child left; faultfs::childValue("DIR") gives the child its values ...
//
// Two programs at once: faultfs::Child child(stall, values) starts the child and child.wait() ends it; a fault
// with stallMs makes the chosen call wait and go through (the test works meanwhile), skip lets the first
// chosen calls go through (a folder that turns read-only half-way).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <utility>

class QProcess;
class QTemporaryDir;

namespace faultfs {

struct Fault {
    Fault(QByteArray calls = {}, QByteArray file = {}, QByteArray error = "ENOSPC", qint64 after = -1,
          QString readOnlyDir = {}, bool kill = false)
        : calls(std::move(calls)), file(std::move(file)), error(std::move(error)), after(after),
          readOnlyDir(std::move(readOnlyDir)), kill(kill)
    {
    }
    // Everything inside `folder` acts as on a read-only mount.
    static Fault readOnly(const QString& folder) { return Fault({}, {}, "EROFS", -1, folder); }

    QByteArray calls;    // calls that fail
    QByteArray file;     // part of the chosen file's name; empty = every file
    QByteArray error;    // errno name
    qint64 after;        // bytes written to the chosen file before writes fail; -1 = fail at once
    QString readOnlyDir; // a folder that acts as read-only
    bool kill;           // the process kills itself at the fault
    qint64 skip = 0;     // the first this many chosen calls go through (a folder read-only from a later call on)
    int stallMs = 0;     // > 0: a chosen call waits this long and goes through instead of failing
};

// Whether the library is loaded in this process.
bool loaded();

// Arms a fault until the end of the scope.
class Scope {
public:
    explicit Scope(const Fault& fault);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

struct ChildResult {
    bool killed = false; // ended by SIGKILL
    int exitCode = -1;
    QByteArray output;
};

// Runs the current test in a child process of this test binary under `fault`, with `values` in its
// environment (read by childValue). The child's part of the test sees inChild() true.
ChildResult runChild(const Fault& fault, const QList<QPair<QByteArray, QString>>& values = {});

// The same, started now and waited for later: a test works beside its child (two programs on one folder).
class Child {
public:
    explicit Child(const Fault& fault, const QList<QPair<QByteArray, QString>>& values = {});
    ~Child(); // a child still running is killed
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ChildResult wait();

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QProcess> m_process;
};
bool inChild();
QString childValue(const QByteArray& name);

// Called first thing in main: re-starts the binary under the library when it is not loaded. Returns only
// when it is loaded, or when it cannot be (then fault tests skip).
void ensureLoaded(int argc, char** argv);

} // namespace faultfs
