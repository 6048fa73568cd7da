#pragma once
// Parser of reply frames over the receive buffer.
//
// The receive buffer holds received bytes in arrival order; positions count
// from 1 as in the frame layout (position 1 is STX, a reply body starts at 12).
// ParseReply looks for one complete reply at the head, drops what cannot start
// a good reply or the awaited one, and reports 0 (complete, command in ReplyCmd), 10 (not yet
// complete) or 1 (no STX left).

#include <QByteArray>
#include <QString>
#include <functional>

class ReceiveBuffer {
public:
    int count() const { return int(m_bytes.size()); }
    // Byte value at 1-based position pos (0 when outside).
    int at(int pos) const
    {
        return (pos >= 1 && pos <= m_bytes.size()) ? static_cast<quint8>(m_bytes.at(pos - 1)) : 0;
    }
    // Bytes from 1-based position pos, len of them (cut at the end).
    QByteArray mid(int pos, int len) const { return m_bytes.mid(pos - 1, len); }
    const QByteArray& bytes() const { return m_bytes; }
    void append(const QByteArray& block) { m_bytes.append(block); }
    void clear() { m_bytes.clear(); }

    // First position from start on that holds STX; 0 when none.
    int FindStx(int start) const;
    // Deletes positions 1..n.
    void DropHeadCols(int n);
    // Deletes positions n..end; the count becomes n - 1.
    void TruncateBuffer(int n);

private:
    QByteArray m_bytes;
};

class ReplyParser {
public:
    enum Result { Complete = 0, NoStx = 1, Incomplete = 10 };

    explicit ReplyParser(ReceiveBuffer& buffer) : m_buf(buffer) {}

    // Set when a screen or logo picture is arriving: share received, 0..100.
    std::function<void(int)> onProgress;

    int ParseReply(bool useFrameSum);
    // STX, address digits and command of the reply awaited now (empty: any).
    // An incomplete reply whose head differs from it cannot become that reply
    // and is passed over at once, so the next good reply is taken; a complete
    // one is still reported (the caller counts it as no answer).
    void setAwaitedHead(const QByteArray& head) { m_awaitedHead = head; }
    // Command of the last complete reply.
    const QString& ReplyCmd() const { return m_replyCmd; }

    // Position of ETX in a complete reply of cmd whose item number is n
    // (n is ignored for commands without one); 0 for an unknown command.
    static int replyEtxPos(const QString& cmd, int n);
    // Bytes needed before n can be read (0 when cmd has no n); position of n.
    static int replyNeedsForN(const QString& cmd);
    static int replyNPos(const QString& cmd);

    bool IsAddrDigits() const;
    QString GetReplyCmd() const;
    bool CheckFrameTail(int e, bool useFrameSum);

private:
    bool headAwaited() const;

    ReceiveBuffer& m_buf;
    QString m_replyCmd;
    QByteArray m_awaitedHead;
};
