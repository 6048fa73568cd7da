/*
 * Helpers shared by the tests: the source and build folders, whole-file reads and writes, an
 * event-loop wait on a predicate, a CPU-time probe, byte builders for requests, and keystrokes
 * that follow the focus. waitFor is the core of the timing helpers. eventLoopCpuMs runs it with a
 * predicate that never holds, so it measures what a loop costs over a fixed span.
 */
#include "TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <ctime>

namespace testsupport {

// Both folders come from macros defined at compile time, so they hold wherever the tests run.
QString fixtureDir() { return QStringLiteral(QZ415_FIXTURE_DIR); }
QString binDir() { return QStringLiteral(QZ415_BIN_DIR); }

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure, just as a failed open does.
    return f.write(bytes) == bytes.size();
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // pred is asked once more after the deadline, so a condition that became true during the
        // last slice still counts as success.
        if (deadline.hasExpired())
            return pred();
        // Each pass handles events for at most 10 ms and then sleeps 1 ms, so an idle wait leaves
        // the CPU almost unused.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

qint64 eventLoopCpuMs(int spanMs, qint64* wallMs)
{
    // CPU time of the calling thread only, so other threads and processes do not add to the
    // result.
    auto cpuNs = [] {
        timespec ts{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    };
    QElapsedTimer wall;
    wall.start();
    const qint64 before = cpuNs();
    waitFor([] { return false; }, spanMs);
    // Nanoseconds become whole milliseconds, truncated; 2,900,000 ns gives 2.
    const qint64 used = (cpuNs() - before) / 1000000;
    if (wallMs)
        *wallMs = wall.elapsed();
    return used;
}

QByteArray two(int hi, int lo)
{
    QByteArray b;
    b.append(char(hi));
    b.append(char(lo));
    return b;
}

QByteArray hex(const char* text)
{
    QByteArray compact;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\n')
            compact.append(*p);
    return QByteArray::fromHex(compact);
}

} // namespace testsupport

void testsupport::typeKeys(QWidget* start, const QString& keys)
{
    for (QChar k : keys) {
        // The target is looked up again for every key, because a Tab can move the focus to another
        // control.
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : start;
        if (k == QLatin1Char('\t'))
            QTest::keyClick(to, Qt::Key_Tab);
        else
            QTest::keyClick(to, k.toLatin1());
    }
}
