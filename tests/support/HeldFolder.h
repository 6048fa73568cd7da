#pragma once
// Another program stopped while it holds a folder's save lock: a child process takes the flock on the folder
// and waits until the holder is destroyed (then it is killed).

#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class HeldFolder {
public:
    explicit HeldFolder(const QString& folder)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray path = QFile::encodeName(folder);
        m_child = ::fork();
        if (m_child == 0) {
            const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "x", 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        m_held = m_child > 0 && ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~HeldFolder() { release(); }
    HeldFolder(const HeldFolder&) = delete;
    HeldFolder& operator=(const HeldFolder&) = delete;

    // True once the child holds the lock.
    bool held() const { return m_held; }
    void release()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        m_child = -1;
        m_held = false;
    }

private:
    pid_t m_child = -1;
    bool m_held = false;
};

} // namespace testsupport
