#pragma once
// Runs the built qz415-sim command for a test: a controller line on a
// pseudo-terminal whose link lies in a temporary folder.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess() { stop(); }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts qz415-sim with --link <temp>/ttySIM and the given arguments and
    // waits for its "ready" line. Returns the link path, empty on failure.
    QString start(const QStringList& args = {}, int timeoutMs = 10000);
    // SIGTERM, then waits for the exit; true when it exited with 0.
    bool stop(int timeoutMs = 10000);

    QString linkPath() const { return m_link; }
    QProcess& process() { return m_proc; }
    // A path inside the temporary folder (for --log, --dump files).
    QString tempPath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QProcess m_proc;
    QString m_link;
};

} // namespace testsupport
