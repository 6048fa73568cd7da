#pragma once
// One reply packet of Lumasend's link: collects the bytes of a reply from its
// start string (or from the first byte that arrives, when it has none) up to
// and including its end string, and hands them to its handler.
//
// A reply is taken by its length where the length is known: once the head
// carries "OK," at offset 8, a packet with an OK size ends at exactly that many
// bytes, so picture bytes that happen to read ETX CR LF never end it early.
// No packet grows past its maximum size; bytes that arrive while it is not
// armed are dropped. It never re-arms itself.

#include <QByteArray>
#include <functional>

class ReplyPacket {
public:
    using Handler = std::function<void(const QByteArray& packet)>;

    // Empty: the packet starts with any byte.
    void setStartString(const QByteArray& start) { m_start = start; }
    QByteArray startString() const { return m_start; }
    void setEndString(const QByteArray& end) { m_end = end; }
    void setMaxSize(int bytes) { m_maxSize = bytes; }
    // Size of a reply whose head carries "OK," at offset 8 (0: ends at the end string).
    void setOkSize(int bytes) { m_okSize = bytes; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    void arm();
    void disarm();
    bool armed() const { return m_armed; }

    // Takes newly arrived bytes; calls the handler for each packet completed.
    void feed(const QByteArray& bytes);

private:
    bool complete() const;

    QByteArray m_start;
    QByteArray m_end;
    int m_maxSize = 0;
    int m_okSize = 0;
    Handler m_handler;
    bool m_armed = false;
    bool m_started = false;
    QByteArray m_buf;
};
