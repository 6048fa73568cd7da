/*
 * Finds one reply frame at the head of the receive buffer. A frame is STX, three address digits, a
 * three-letter command and ",OK,", then a body whose ETX position is fixed per command in kShapes,
 * then ETX CR LF and, optionally, a two-byte frame sum. ReceiveBuffer gives 1-based access and
 * head trimming. ParseReply drops bytes that cannot begin a good frame and loops until a frame is
 * complete, the head is still arriving, or no STX remains. onProgress reports how much of a
 * picture reply has arrived.
 */
#include "ReplyParser.h"

#include "Frame.h"

// Converts the 1-based start to QByteArray's 0-based index and back again; any start below 1
// searches from the first byte.
int ReceiveBuffer::FindStx(int start) const
{
    if (start < 1)
        start = 1;
    const int idx = m_bytes.indexOf(Frame::STX, start - 1);
    return idx < 0 ? 0 : idx + 1;
}

void ReceiveBuffer::DropHeadCols(int n)
{
    if (n <= 0)
        return;
    // Clamped, so asking to drop more than the count just empties the buffer.
    m_bytes.remove(0, qMin<qsizetype>(n, m_bytes.size()));
}

void ReceiveBuffer::TruncateBuffer(int n)
{
    if (n < 1)
        n = 1;
    // Truncation only ever shortens: a buffer already no longer than n - 1 is left as it is.
    if (n - 1 < m_bytes.size())
        m_bytes.truncate(n - 1);
}

namespace {
// needsForN is the byte count needed before the item number at nPos can be read. eOne is the ETX
// position for a single item, and eAll the ETX position when the item number is 0.
struct ReplyShape {
    const char* cmd;
    int needsForN; // 0: no item number in the reply
    int nPos;
    int eOne;
    int eAll;
};

const ReplyShape kShapes[] = {
    {"WRP", 0, 0, 16, 16},   {"WUP", 0, 0, 16, 16},    {"WTD", 0, 0, 16, 16},
    {"WLG", 0, 0, 16, 16},   {"WSP", 0, 0, 16, 16},    {"WPD", 0, 0, 21, 21},
    {"WSD", 0, 0, 26, 26},   {"RRP", 15, 12, 19, 51},  {"RUP", 15, 12, 19, 801},
    {"RPD", 20, 17, 24, 184}, {"RSD", 25, 22, 29, 85}, {"RTD", 0, 0, 46, 46},
    {"RCV", 0, 0, 57, 57},   {"RCS", 0, 0, 76812, 76812}, {"RLG", 0, 0, 76812, 76812},
};

const ReplyShape* shapeOf(const QString& cmd)
{
    for (const auto& s : kShapes)
        if (cmd == QLatin1String(s.cmd))
            return &s;
    return nullptr;
}

// Reads at most four bytes from pos. A non-digit first byte gives 0, which selects the eAll shape.
int fourDigits(const ReceiveBuffer& b, int pos)
{
    // The characters read as a decimal number: leading digits only.
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = b.at(pos + i);
        if (c < '0' || c > '9')
            break;
        v = v * 10 + (c - '0');
    }
    return v;
}
} // namespace

int ReplyParser::replyEtxPos(const QString& cmd, int n)
{
    const ReplyShape* s = shapeOf(cmd);
    if (!s)
        return 0;
    return n == 0 ? s->eAll : s->eOne;
}

int ReplyParser::replyNeedsForN(const QString& cmd)
{
    const ReplyShape* s = shapeOf(cmd);
    return s ? s->needsForN : 0;
}

int ReplyParser::replyNPos(const QString& cmd)
{
    const ReplyShape* s = shapeOf(cmd);
    return s ? s->nPos : 0;
}

// Positions 2 to 4 must hold ASCII digits, codes 48 to 57.
bool ReplyParser::IsAddrDigits() const
{
    for (int p = 2; p <= 4; ++p)
        if (m_buf.at(p) < 48 || m_buf.at(p) > 57)
            return false;
    return true;
}

QString ReplyParser::GetReplyCmd() const
{
    return QString::fromLatin1(m_buf.mid(5, 3));
}

// ETX, CR and LF must sit at e to e+2. With a frame sum, the buffer is first cut to keep the two
// sum bytes after LF for VerifyFrameSum. It is then cut again, so the kept frame ends at LF either
// way.
bool ReplyParser::CheckFrameTail(int e, bool useFrameSum)
{
    if (m_buf.at(e) != 3 || m_buf.at(e + 1) != 13 || m_buf.at(e + 2) != 10)
        return false;
    if (!useFrameSum) {
        m_buf.TruncateBuffer(e + 3);
        return true;
    }
    m_buf.TruncateBuffer(e + 5);
    const bool ok = Frame::VerifyFrameSum(m_buf.bytes());
    m_buf.TruncateBuffer(e + 3);
    return ok;
}

// Buffer position i+1 is compared with head index i, skipping the STX. Only as many bytes as both
// hold are compared, so an empty head counts as awaited.
bool ReplyParser::headAwaited() const
{
    const int n = int(qMin<qsizetype>(m_awaitedHead.size(), m_buf.count()));
    for (int i = 1; i < n; ++i)
        if (m_buf.at(i + 1) != quint8(m_awaitedHead.at(i)))
            return false;
    return true;
}

int ReplyParser::ParseReply(bool useFrameSum)
{
    // x counts the two frame-sum bytes that follow LF.
    const int x = useFrameSum ? 2 : 0;
    // Nothing is examined until at least 14 bytes have arrived, even if there is no STX among
    // them.
    if (m_buf.count() <= 13)
        return Incomplete;
    for (;;) {
        const int p = m_buf.FindStx(1);
        if (p == 0)
            return NoStx;
        if (p > 1) {
            m_buf.DropHeadCols(p - 1);
            continue;
        }
        // A head that is still arriving and cannot become the awaited reply
        // would hold the buffer until its full length: it is passed over.
        const auto passOver = [this] {
            if (headAwaited())
                return false;
            m_buf.DropHeadCols(1);
            return true;
        };
        if (m_buf.count() < 4) {
            if (passOver())
                continue;
            return Incomplete;
        }
        // With bad address digits, the STX and the three positions after it are dropped.
        if (!IsAddrDigits()) {
            m_buf.DropHeadCols(4);
            continue;
        }
        if (m_buf.count() < 11) {
            if (passOver())
                continue;
            return Incomplete;
        }
        const QString cmd = GetReplyCmd();
        // Only replies with ",OK," at positions 8 to 11 are parsed; any other 11-byte head is
        // dropped.
        if (m_buf.mid(8, 4) != ",OK,") {
            m_buf.DropHeadCols(11);
            continue;
        }
        // WHO is reported as soon as its head is in, with no tail check.
        if (cmd == QLatin1String("WHO")) {
            m_replyCmd = cmd;
            return Complete;
        }
        const ReplyShape* s = shapeOf(cmd);
        if (!s) {
            m_buf.DropHeadCols(11);
            continue;
        }
        int e = s->eOne;
        if (s->needsForN > 0) {
            if (m_buf.count() < s->needsForN + x) {
                if (passOver())
                    continue;
                return Incomplete;
            }
            const int n = fourDigits(m_buf, s->nPos);
            e = n == 0 ? s->eAll : s->eOne;
        }
        // l is the full frame length: ETX, CR, LF and the sum. For example, RRP with item 0 and a
        // frame sum needs 51 + 2 + 2 = 55 bytes.
        const int l = e + 2 + x;
        const bool picture = cmd == QLatin1String("RCS") || cmd == QLatin1String("RLG");
        if (m_buf.count() < l) {
            if (passOver())
                continue;
            if (picture && onProgress)
                onProgress(int(qint64(m_buf.count()) * 100 / l));
            return Incomplete;
        }
        if (CheckFrameTail(e, useFrameSum)) {
            m_replyCmd = cmd;
            if (picture && onProgress)
                onProgress(100);
            return Complete;
        }
        // When the tail check fails, the whole supposed frame is dropped and the scan goes on.
        m_buf.DropHeadCols(qMin(l, m_buf.count()));
    }
}
