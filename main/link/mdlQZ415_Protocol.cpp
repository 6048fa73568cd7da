#include "mdlQZ415_Protocol.h"

#include "Frame.h"
#include "LinkSettings.h"
#include "LogLine.h"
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
        int n = 0;
        bool digits = true;
        for (int k = 0; k < 4; ++k) {
            if (!isDigit(all[nAt + k]))
                digits = false;
            n = n * 10 + (all[nAt + k] - '0');
        }
        if (!digits)
            continue;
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
} // namespace

QByteArray mdlQZ415_Protocol::traceText(const QByteArray& context, const QByteArray& bytes, bool frameSum)
{
    const QByteArray all = context + bytes;
    const std::vector<bool> mask = passwordBytes(all, frameSum);
    QByteArray text;
    text.reserve(bytes.size() * 4);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        if (mask[size_t(context.size() + k)]) {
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
        appendTraceLine(traceText(held, block, UseFrameSum));
}
