/*
 * Starts the qz415-sim binary with a link path inside m_dir and waits for it to say that link is
 * ready. It stops the process by terminating it, then killing it if needed. start returns the
 * link, or an empty string on any failure. stop reports whether the process ended normally with
 * exit code 0.
 */
#include "SimProcess.h"

#include "TestSupport.h"

#include <QDeadlineTimer>

namespace testsupport {

QString SimProcess::start(const QStringList& args, int timeoutMs)
{
    // Refuses to start while the process still runs or when the directory is unusable.
    if (!m_dir.isValid() || m_proc.state() != QProcess::NotRunning)
        return {};
    const QString link = m_dir.filePath(QStringLiteral("ttySIM"));
    // Error output is forwarded, so only standard output is read for the ready line.
    m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_proc.start(binDir() + QStringLiteral("/qz415-sim"), QStringList{QStringLiteral("--link"), link} + args);
    if (!m_proc.waitForStarted(timeoutMs))
        return {};
    const QByteArray expected = "ready " + link.toLocal8Bit();
    QDeadlineTimer deadline(timeoutMs);
    // Waits in 50 ms slices, so an exited process or a passed deadline ends the wait.
    while (!m_proc.canReadLine()) {
        if (m_proc.state() == QProcess::NotRunning || deadline.hasExpired())
            return {};
        m_proc.waitForReadyRead(50);
    }
    // The first line, trimmed, must equal "ready " followed by the link.
    if (m_proc.readLine().trimmed() != expected)
        return {};
    m_link = link;
    return link;
}

bool SimProcess::stop(int timeoutMs)
{
    if (m_proc.state() == QProcess::NotRunning)
        return m_proc.exitStatus() == QProcess::NormalExit && m_proc.exitCode() == 0;
    m_proc.terminate();
    if (!m_proc.waitForFinished(timeoutMs)) {
        m_proc.kill();
        m_proc.waitForFinished(timeoutMs);
        // A process that had to be killed counts as failure.
        return false;
    }
    return m_proc.exitStatus() == QProcess::NormalExit && m_proc.exitCode() == 0;
}

} // namespace testsupport
