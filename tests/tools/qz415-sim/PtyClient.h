#pragma once
// The far end of the simulated line for tests: the link opened raw with POSIX calls.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class PtyClient {
public:
    explicit PtyClient(const QString& path);
    ~PtyClient();
    bool isOpen() const { return m_fd >= 0; }

    bool send(const QByteArray& bytes);
    // Runs the event loop until `count` bytes have arrived (or the time-out);
    // returns all bytes held and empties the holding buffer.
    QByteArray receive(int count, int timeoutMs = 15000);
    // Until the bytes held end with `tail`.
    QByteArray receiveUntil(const QByteArray& tail, int timeoutMs = 15000);
    // Until pred holds for the bytes held.
    QByteArray receiveWhile(const std::function<bool(const QByteArray&)>& incomplete, int timeoutMs = 15000);
    // Sends a request and receives its reply of `count` bytes.
    QByteArray exchange(const QByteArray& request, int count) { return send(request) ? receive(count) : QByteArray(); }
    // Running totals after each read that brought bytes (since the last receive).
    const QList<int>& readTotals() const { return m_totals; }

private:
    void readSome();
    int m_fd = -1;
    QByteArray m_held;
    QList<int> m_totals;
};
