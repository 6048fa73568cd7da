#include "mdlQZ415_Protocol.h"

#include "Frame.h"
#include "LinkSettings.h"
#include "LogLine.h"
#include "ReplyParser.h"
#include "SerialControl.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <vector>

mdlQZ415_Protocol::mdlQZ415_Protocol(QString programFolder) : m_folder(std::move(programFolder)) {}

void mdlQZ415_Protocol::LoadWriteLogFlag() { WriteLogOn = LinkSettings::LoadWriteLogFlag(m_folder); }

void mdlQZ415_Protocol::ResetWriteLogFlag() { LinkSettings::ResetWriteLogFlag(m_folder); }

void mdlQZ415_Protocol::send(const QByteArray& frame)
{
    // An empty frame is a refused one (device or field out of range): nothing goes out.
    if (frame.isEmpty())
        return;
    TraceFrame(frame);
    if (!m_port)
        return;
    m_port->setRThreshold(1);
    if (!m_port->PortOpen())
        return;
    m_port->Output(frame);
    ++m_written;
    m_last = frame;
    m_awaitedPasswordHead = passwordReplyHead(frame);
    if (m_recvErr)
        m_recvErr->start();
}

void mdlQZ415_Protocol::SendWHO(int device) { send(Frame::WHO(device, UseFrameSum)); }
void mdlQZ415_Protocol::SendRCV(int device) { send(Frame::RCV(device, UseFrameSum)); }
void mdlQZ415_Protocol::SendRCS(int device) { send(Frame::RCS(device, UseFrameSum)); }
void mdlQZ415_Protocol::SendRRP(int device, int n) { send(Frame::RRP(device, n, UseFrameSum)); }
void mdlQZ415_Protocol::SendRUP(int device, int n) { send(Frame::RUP(device, n, UseFrameSum)); }
void mdlQZ415_Protocol::SendRTD(int device, int n) { send(Frame::RTD(device, n, UseFrameSum)); }
void mdlQZ415_Protocol::SendRPD(int device, int p, int n) { send(Frame::RPD(device, p, n, UseFrameSum)); }
void mdlQZ415_Protocol::SendRSD(int device, int p, int s, int n) { send(Frame::RSD(device, p, s, n, UseFrameSum)); }
void mdlQZ415_Protocol::SendWRP(int device, int n, const QByteArray& data)
{
    send(Frame::WRP(device, n, data, UseFrameSum));
}
void mdlQZ415_Protocol::SendWUP(int device, int n, const QByteArray& data)
{
    send(Frame::WUP(device, n, data, UseFrameSum));
}
void mdlQZ415_Protocol::SendWTD(int device, int n, const QByteArray& text29)
{
    send(Frame::WTD(device, n, text29, UseFrameSum));
}
void mdlQZ415_Protocol::SendWPD(int device, int p, int n, const QByteArray& data)
{
    send(Frame::WPD(device, p, n, data, UseFrameSum));
}
void mdlQZ415_Protocol::SendWSD(int device, int p, int s, int n, const QByteArray& data)
{
    send(Frame::WSD(device, p, s, n, data, UseFrameSum));
}

namespace {
constexpr int kPasswordFirst = 253;
constexpr int kPasswordLast = 256;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The four-digit item number at `at`. One that cannot be read (a byte spoilt on the line) is taken for 0, all
// items: a reply that may carry the password, both where a reply is placed and where the password is masked.
int itemNumber(const QByteArray& all, qsizetype at)
{
    int n = 0;
    for (qsizetype k = at; k < at + 4; ++k) {
        if (!isDigit(all[k]))
            return 0;
        n = n * 10 + (all[k] - '0');
    }
    return n;
}

// Marks the bytes of `all` that carry user parameters 253..256: the data of
// WUP requests (STX ddd "WUP," nnnn "," data) and the body of RUP replies
// (STX ddd "RUP,OK," nnnn "," data). With the frame sum on, the two sum bytes
// after ETX CR LF of such a frame are marked too: the sum less the bytes shown
// would give the hidden bytes back.
std::vector<bool> passwordBytes(const QByteArray& all, bool frameSum)
{
    std::vector<bool> mask(size_t(all.size()), false);
    for (qsizetype h = all.indexOf(Frame::STX); h >= 0; h = all.indexOf(Frame::STX, h + 1)) {
        if (h + 4 > all.size() || !isDigit(all[h + 1]) || !isDigit(all[h + 2]) || !isDigit(all[h + 3]))
            continue;
        qsizetype nAt = -1;
        if (all.mid(h + 4, 4) == "WUP,")
            nAt = h + 8;
        else if (all.mid(h + 4, 7) == "RUP,OK,")
            nAt = h + 11;
        if (nAt < 0)
            continue;
        if (nAt + 5 > all.size()) {
            // The item number has not arrived yet: hide whatever follows, it
            // may be a password word.
            for (qsizetype k = nAt; k < all.size(); ++k)
                mask[size_t(k)] = true;
            continue;
        }
        const int n = itemNumber(all, nAt);
        const qsizetype data = nAt + 5;
        qsizetype from = -1, to = -1;
        const qsizetype words = n == 0 ? 392 : 1;
        if (n == 0) {
            from = data + 2 * (kPasswordFirst - 1);
            to = data + 2 * kPasswordLast - 1;
        } else if (n >= kPasswordFirst && n <= kPasswordLast) {
            from = data;
            to = data + 1;
        }
        if (from < 0)
            continue;
        for (qsizetype k = from; k <= to && k < all.size(); ++k)
            mask[size_t(k)] = true;
        // The sum follows the data words and ETX CR LF.
        const qsizetype sum = data + 2 * words + 3;
        for (qsizetype k = sum; frameSum && k <= sum + 1 && k < all.size(); ++k)
            mask[size_t(k)] = true;
    }
    return mask;
}

// The trace text of `bytes`: decimal values, "*" where mask (which starts `offset` bytes before them) is set.
QByteArray traceBytes(const QByteArray& bytes, const std::vector<bool>& mask, qsizetype offset)
{
    QByteArray text;
    text.reserve(bytes.size() * 4);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        if (mask[size_t(offset + k)]) {
            text.append('*');
        } else {
            const int v = static_cast<quint8>(bytes[k]);
            if (v < 10)
                text.append('0');
            text.append(QByteArray::number(v));
        }
        text.append(',');
    }
    return text;
}
} // namespace

QByteArray mdlQZ415_Protocol::traceText(const QByteArray& context, const QByteArray& bytes, bool frameSum)
{
    return traceBytes(bytes, passwordBytes(context + bytes, frameSum), context.size());
}

QByteArray mdlQZ415_Protocol::passwordReplyHead(const QByteArray& request)
{
    // STX ddd "RUP," nnnn: all user parameters (0000) or one of the password words.
    if (request.size() < 12 || request.mid(4, 4) != "RUP,")
        return {};
    bool ok = false;
    const int n = request.mid(8, 4).toInt(&ok);
    if (!ok || (n != 0 && (n < kPasswordFirst || n > kPasswordLast)))
        return {};
    return request.left(4) + "RUP,OK,";
}

namespace {
// Where the reply that starts at `all[h]` (an STX) ends: one past its last byte, all.size() while it is still
// arriving; -1 when no reply can start there. A reply of a known layout ends where its layout says; the
// identity (WHO) and a refusal (",NG,") at their first ETX CR LF. An ",OK," reply of a command that no layout
// knows (its command spoilt on the line) is placed nowhere: what it carries cannot be told.
qsizetype replyEnd(const QByteArray& all, qsizetype h, bool frameSum)
{
    const qsizetype size = all.size();
    for (qsizetype k = h + 1; k < h + 4 && k < size; ++k)
        if (!isDigit(all[k]))
            return -1;
    if (size < h + 11)
        return size;
    const QString cmd = QString::fromLatin1(all.mid(h + 4, 3));
    const int tail = 3 + (frameSum ? 2 : 0);
    const int nPos = ReplyParser::replyNPos(cmd);
    if (all.mid(h + 7, 4) == ",OK," && ReplyParser::replyEtxPos(cmd, 1) > 0) {
        int n = 1;
        if (nPos > 0) {
            if (size < h + nPos + 3)
                return size;
            n = itemNumber(all, h + nPos - 1);
        }
        return qMin(size, h + ReplyParser::replyEtxPos(cmd, n) - 1 + tail);
    }
    for (qsizetype k = h + 4; k < h + 7; ++k)
        if (all[k] < 'A' || all[k] > 'Z')
            return -1;
    if (all.mid(h + 7, 4) == ",OK," ? cmd != QLatin1String("WHO") : all.mid(h + 7, 4) != ",NG,")
        return -1;
    const qsizetype etx = all.indexOf(QByteArray("\x03\r\n", 3), h + 11);
    return etx < 0 ? size : qMin(size, etx + tail);
}
} // namespace

QByteArray mdlQZ415_Protocol::receivedTraceText(const QByteArray& held, const QByteArray& block,
                                                const QByteArray& awaitedPasswordHead, bool frameSum)
{
    // Only bytes placed in a reply are shown (the password masked in it as in a request). Bytes that no reply
    // head in the buffer accounts for, such as the rest of a reply whose head a time-out dropped, may carry the
    // password and are masked; and while a reply that carries it is awaited, so is every byte outside that reply.
    const QByteArray all = held + block;
    std::vector<bool> mask(size_t(all.size()), true);
    for (qsizetype h = all.indexOf(Frame::STX); h >= 0; h = all.indexOf(Frame::STX, h + 1)) {
        const qsizetype end = replyEnd(all, h, frameSum);
        if (end < 0)
            continue;
        const QByteArray frame = all.mid(h, end - h);
        if (!awaitedPasswordHead.isEmpty() && !awaitedPasswordHead.startsWith(frame.left(awaitedPasswordHead.size())))
            continue;
        const std::vector<bool> inner = passwordBytes(frame, frameSum);
        for (qsizetype k = 0; k < frame.size(); ++k)
            mask[size_t(h + k)] = inner[size_t(k)];
        h = end - 1;
    }
    return traceBytes(block, mask, held.size());
}

void mdlQZ415_Protocol::appendTraceLine(const QByteArray& text)
{
    LogLine::append(QDir(m_folder).filePath(QStringLiteral("CommData.Mon")),
                    LogLine::stamped(QDateTime::currentDateTime(), ',', text));
}

void mdlQZ415_Protocol::TraceFrame(const QByteArray& bytes)
{
    if (WriteLogOn)
        appendTraceLine(traceText({}, bytes, UseFrameSum));
}

void mdlQZ415_Protocol::TraceReceived(const QByteArray& held, const QByteArray& block)
{
    if (WriteLogOn)
        appendTraceLine(receivedTraceText(held, block, m_awaitedPasswordHead, UseFrameSum));
}
