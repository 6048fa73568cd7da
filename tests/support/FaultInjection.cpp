/*
 * Lets tests arm the preload library's faults, either in this process through its environment
 * variables or in a child run of the same test, and restarts the binary under the library. Scope
 * clears every fault variable, resets the library's counters, then sets only what the Fault asks
 * for. Its destructor clears and resets again. Child builds a fresh environment the same way,
 * marks it as a child, adds the test's values under a prefix and starts this binary on the current
 * test alone. wait() collects the output and how the child ended.
 */
#include "FaultInjection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

namespace faultfs {

namespace {

const char* const kVars[] = {"QZ415_FAULT_CALL", "QZ415_FAULT_FILE", "QZ415_FAULT_ERRNO",
                             "QZ415_FAULT_AFTER", "QZ415_FAULT_DIR",  "QZ415_FAULT_KILL",
                             "QZ415_FAULT_SKIP",  "QZ415_FAULT_STALL"};
const char kChild[] = "QZ415_FAULT_CHILD";
const char kValuePrefix[] = "QZ415_CHILD_";

// Unset or default fields add no variable, except the errno name, which is always set. Example:
// {"write", ".DAT", "ENOSPC", 20} gives CALL=write, FILE=.DAT, ERRNO=ENOSPC, AFTER=20.
QList<QPair<QByteArray, QByteArray>> variables(const Fault& f)
{
    QList<QPair<QByteArray, QByteArray>> v;
    if (!f.calls.isEmpty())
        v.append({QByteArray("QZ415_FAULT_CALL"), f.calls});
    if (!f.file.isEmpty())
        v.append({QByteArray("QZ415_FAULT_FILE"), f.file});
    v.append({QByteArray("QZ415_FAULT_ERRNO"), f.error});
    if (f.after >= 0)
        v.append({QByteArray("QZ415_FAULT_AFTER"), QByteArray::number(f.after)});
    if (!f.readOnlyDir.isEmpty())
        v.append({QByteArray("QZ415_FAULT_DIR"), f.readOnlyDir.toLocal8Bit()});
    if (f.kill)
        v.append({QByteArray("QZ415_FAULT_KILL"), QByteArray("1")});
    if (f.skip > 0)
        v.append({QByteArray("QZ415_FAULT_SKIP"), QByteArray::number(f.skip)});
    if (f.stallMs > 0)
        v.append({QByteArray("QZ415_FAULT_STALL"), QByteArray::number(f.stallMs)});
    return v;
}

// The reset is looked up at run time, so when the library is not loaded dlsym finds nothing and no
// call is made.
void resetCount()
{
    using Reset = void (*)();
    if (auto reset = reinterpret_cast<Reset>(dlsym(RTLD_DEFAULT, "qz415_faultfs_reset")))
        reset();
}

} // namespace

// The library defines this symbol, so finding it in the global lookup tells whether it was
// preloaded.
bool loaded() { return dlsym(RTLD_DEFAULT, "qz415_faultfs_loaded") != nullptr; }

Scope::Scope(const Fault& fault)
{
    // Clearing everything first keeps a variable left from an earlier scope or the outer
    // environment from combining with this fault.
    for (const char* name : kVars)
        qunsetenv(name);
    resetCount();
    for (const auto& [name, value] : variables(fault))
        qputenv(name.constData(), value);
}

Scope::~Scope()
{
    for (const char* name : kVars)
        qunsetenv(name);
    resetCount();
}

bool inChild() { return qEnvironmentVariableIsSet(kChild); }

// For example, childValue("DIR") reads QZ415_CHILD_DIR, which Child set from its values.
QString childValue(const QByteArray& name) { return qEnvironmentVariable((kValuePrefix + name).constData()); }

Child::Child(const Fault& fault, const QList<QPair<QByteArray, QString>>& values)
    : m_temp(std::make_unique<QTemporaryDir>()), m_process(std::make_unique<QProcess>())
{
    // The filter names the running test's suite and name, so the child runs only this test, where
    // inChild() steers it to its own part.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : kVars)
        env.remove(QString::fromLatin1(name));
    for (const auto& [name, value] : variables(fault))
        env.insert(QString::fromLatin1(name), QString::fromLocal8Bit(value));
    for (const auto& [name, value] : values)
        env.insert(QString::fromLatin1(kValuePrefix + name), value);
    env.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    // The child's own temporary folders (its fixture's) go in one that this
    // process removes: a killed child cannot remove them itself.
    if (m_temp->isValid())
        env.insert(QStringLiteral("TMPDIR"), m_temp->path());
    m_process->setProcessEnvironment(env);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                                 QString::fromUtf8(test->name()))});
}

Child::~Child()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished();
    }
}

ChildResult Child::wait()
{
    ChildResult r;
    QProcess& p = *m_process;
    // The child may have ended already, while this process ran its event loop (a save waiting for the
    // child's lock does): waitForFinished() would then report a failure.
    const bool ended = p.state() == QProcess::NotRunning ? p.error() != QProcess::FailedToStart
                                                         : p.waitForStarted(60000) && p.waitForFinished(240000);
    // Not started or not finished in time: the child is killed and the result keeps killed false
    // and exitCode -1, with whatever it printed.
    if (!ended) {
        p.kill();
        p.waitForFinished();
        r.output = p.readAll();
        return r;
    }
    r.output = p.readAll();
    // A child that raised SIGKILL at the fault ends as a crash exit.
    r.killed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    return r;
}

ChildResult runChild(const Fault& fault, const QList<QPair<QByteArray, QString>>& values)
{
    return Child(fault, values).wait();
}

void ensureLoaded(int argc, char** argv)
{
    (void)argc;
#if defined(QZ415_FAULTFS_LIB)
    // The guard variable stops a loop: when the library still is not loaded after the restart,
    // that run returns here, and the fault tests skip.
    if (loaded() || qEnvironmentVariableIsSet("QZ415_FAULTFS_TRIED"))
        return;
#if defined(__SANITIZE_ADDRESS__)
    // The preload comes before the sanitizer's runtime in the library list, which it accepts when told.
    const QByteArray asan = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", asan.isEmpty() ? QByteArray("verify_asan_link_order=0") : asan + ":verify_asan_link_order=0");
#endif
    QByteArray preload = QZ415_FAULTFS_LIB;
    // Earlier preloads are kept, after this library.
    const QByteArray earlier = qgetenv("LD_PRELOAD");
    if (!earlier.isEmpty())
        preload += ':' + earlier;
    qputenv("LD_PRELOAD", preload);
    // The guard must be set before execv, which replaces this process and returns only when it
    // fails.
    qputenv("QZ415_FAULTFS_TRIED", "1");
    ::execv("/proc/self/exe", argv);
#else
    (void)argv;
#endif
}

} // namespace faultfs
