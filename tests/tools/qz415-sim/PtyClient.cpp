/*
 * The test side of the simulated line. The constructor opens the link non-blocking and raw, and
 * send loops until every byte is written. The three receive calls share one holding buffer, which
 * readSome fills. Each receive clears the read totals, pumps the event loop until its condition on
 * the held bytes holds or the time runs out, then hands back everything held and empties the
 * buffer.
 */
#include "PtyClient.h"

#include "TestSupport.h"

#include <QFile>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyClient::PtyClient(const QString& path)
{
    // O_NOCTTY keeps the link from becoming the controlling terminal; O_NONBLOCK makes reads and
    // writes return at once, so the event loop keeps running between them.
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        return;
    // cfmakeraw turns off echo, line editing and CR/LF translation, so protocol bytes pass
    // unchanged in both directions.
    termios tio{};
    ::tcgetattr(m_fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(m_fd, TCSANOW, &tio);
}

PtyClient::~PtyClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PtyClient::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        // When a write takes nothing, the loop waits 2 ms with events running and tries again; a
        // closed descriptor ends the loop, and send then returns false unless bytes was empty.
        if (n > 0)
            done += n;
        else
            testsupport::waitFor([] { return false; }, 2);
    }
    return done == bytes.size();
}

void PtyClient::readSome()
{
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        // Zero, or -1 when nothing is waiting on the non-blocking descriptor, ends the drain.
        if (n <= 0)
            return;
        m_held.append(buf, int(n));
        // One total per read: a 53-byte reply read as 20 and then 33 bytes records 20, 53.
        m_totals.append(int(m_held.size()));
    }
}

QByteArray PtyClient::receive(int count, int timeoutMs)
{
    m_totals.clear();
    testsupport::waitFor([&] {
        readSome();
        return m_held.size() >= count;
    }, timeoutMs);
    // Whatever has arrived is returned even after a time-out, so callers detect a short reply by
    // its size.
    QByteArray out = m_held;
    m_held.clear();
    return out;
}

QByteArray PtyClient::receiveUntil(const QByteArray& tail, int timeoutMs)
{
    m_totals.clear();
    testsupport::waitFor([&] {
        readSome();
        return m_held.endsWith(tail);
    }, timeoutMs);
    QByteArray out = m_held;
    m_held.clear();
    return out;
}

QByteArray PtyClient::receiveWhile(const std::function<bool(const QByteArray&)>& incomplete, int timeoutMs)
{
    m_totals.clear();
    testsupport::waitFor([&] {
        readSome();
        return !incomplete(m_held);
    }, timeoutMs);
    QByteArray out = m_held;
    m_held.clear();
    return out;
}
