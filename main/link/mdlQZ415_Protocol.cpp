#include "mdlQZ415_Protocol.h"

#include "Frame.h"
#include "LinkSettings.h"
#include "LogLine.h"
#include "ReplyParser.h"
#include "SerialControl.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <optional>
#include <utility>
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
    m_awaited = frame;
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
constexpr qsizetype kRequestHeadBytes = 7; // STX, address, command
constexpr qsizetype kReplyHeadBytes = 11;  // STX, address, command, ",OK," or ",NG,"

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isCapital(char c) { return c >= 'A' && c <= 'Z'; }

// STX, three address digits and three command letters at `h`.
bool requestHeadAt(const QByteArray& all, qsizetype h)
{
    if (h + kRequestHeadBytes > all.size() || all[h] != Frame::STX)
        return false;
    for (qsizetype k = h + 1; k < h + 4; ++k)
        if (!isDigit(all[k]))
            return false;
    for (qsizetype k = h + 4; k < h + 7; ++k)
        if (!isCapital(all[k]))
            return false;
    return true;
}

// A whole reply head at `h`: a request head followed by ",OK," or ",NG,".
bool replyHeadAt(const QByteArray& all, qsizetype h)
{
    if (h + kReplyHeadBytes > all.size() || !requestHeadAt(all, h))
        return false;
    const QByteArray status = all.mid(h + 7, 4);
    return status == ",OK," || status == ",NG,";
}

// The number fields of each request and, for a write, its data: groupSize words (one when its item is not 0),
// or textBytes bytes.
struct CommandShape {
    const char* cmd;
    int fields;
    int groupSize;
    int textBytes;
    bool write() const { return groupSize > 0 || textBytes > 0; }
};
const CommandShape kCommands[] = {
    {"WHO", 0, 0, 0},
    {"RCV", 0, 0, 0},
    {"RCS", 0, 0, 0},
    {"RRP", 1, 0, 0},
    {"RUP", 1, 0, 0},
    {"RTD", 1, 0, 0},
    {"RPD", 2, 0, 0},
    {"RSD", 3, 0, 0},
    {"WRP", 1, Frame::RunParamCount, 0},
    {"WUP", 1, Frame::UserParamCount, 0},
    {"WTD", 1, 0, Frame::TextFieldBytes},
    {"WPD", 2, Frame::PatternItemCount, 0},
    {"WSD", 3, Frame::SegmentItemCount, 0},
};

// A request frame taken apart; valid only when the frame is whole and intact.
struct Request {
    const CommandShape* shape = nullptr;
    QList<int> fields;
    int item = 0;         // the last number field: the item (0: all items of the group)
    qsizetype dataAt = 0; // where a write's data starts
};

// The request `frame` is, when it is a whole and intact frame of a known command: built again from its parts,
// it gives the same bytes (its length, its ETX CR LF, and with `frameSum` its sum).
std::optional<Request> wholeRequest(const QByteArray& frame, bool frameSum)
{
    if (!requestHeadAt(frame, 0))
        return std::nullopt;
    Request r;
    for (const CommandShape& c : kCommands)
        if (frame.mid(4, 3) == c.cmd)
            r.shape = &c;
    if (!r.shape)
        return std::nullopt;
    for (int f = 0; f < r.shape->fields; ++f) {
        const qsizetype at = kRequestHeadBytes + 5 * f;
        if (at + 5 > frame.size() || frame[at] != ',')
            return std::nullopt;
        int v = 0;
        for (qsizetype k = at + 1; k < at + 5; ++k) {
            if (!isDigit(frame[k]))
                return std::nullopt;
            v = v * 10 + (frame[k] - '0');
        }
        r.fields << v;
    }
    r.item = r.fields.isEmpty() ? 0 : r.fields.last();
    QByteArray data;
    if (r.shape->write()) {
        r.dataAt = kRequestHeadBytes + 5 * r.shape->fields + 1;
        data = frame.mid(r.dataAt, r.shape->textBytes > 0 ? r.shape->textBytes
                                                          : 2 * Frame::wordCount(r.item, r.shape->groupSize));
    }
    const QByteArray device = frame.mid(1, 3);
    const QByteArray rebuilt = Frame::buildRequest(r.shape->cmd, device.toInt(), r.fields, data, r.shape->write(),
                                                   frameSum);
    if (rebuilt != frame)
        return std::nullopt;
    return r;
}

// Where user parameters 253..256 lie in the data of a user-parameter frame whose data starts at `dataAt`:
// [from, to); empty when the frame carries none of them.
std::pair<qsizetype, qsizetype> passwordBytes(int item, qsizetype dataAt)
{
    if (item == 0)
        return {dataAt + 2 * (kPasswordFirst - 1), dataAt + 2 * kPasswordLast};
    if (item >= kPasswordFirst && item <= kPasswordLast)
        return {dataAt, dataAt + 2};
    return {0, 0};
}

// What the reply to a request must be to be shown: its head with the echoed number fields, where its ETX
// stands (0: at its first ETX CR LF, the identity), and where it carries the password.
struct ExpectedReply {
    QByteArray head;
    qsizetype etx = 0;
    std::pair<qsizetype, qsizetype> password{0, 0};
};

std::optional<ExpectedReply> expectedReply(const QByteArray& request, bool frameSum)
{
    const std::optional<Request> r = wholeRequest(request, frameSum);
    if (!r)
        return std::nullopt;
    ExpectedReply e;
    const QString cmd = QString::fromLatin1(r->shape->cmd);
    e.head = request.left(kRequestHeadBytes) + ",OK,";
    if (r->shape->fields > 0)
        e.head += request.mid(kRequestHeadBytes + 1, 5 * r->shape->fields - 1);
    if (!r->shape->write() && r->shape->fields > 0)
        e.head += ','; // the data follows the echoed fields
    if (cmd != QLatin1String("WHO")) {
        e.etx = ReplyParser::replyEtxPos(cmd, r->item) - 1;
        if (e.etx < e.head.size())
            return std::nullopt;
    }
    if (cmd == QLatin1String("RUP"))
        e.password = passwordBytes(r->item, e.head.size());
    return e;
}

// The length of the reply at `h` when it is the expected one, whole and intact: its head, its length, ETX CR LF
// and with `frameSum` its sum; 0 otherwise (also while it is still arriving).
qsizetype wholeReplyLength(const QByteArray& all, qsizetype h, const ExpectedReply& e, bool frameSum)
{
    if (all.mid(h, e.head.size()) != e.head)
        return 0;
    qsizetype etx = e.etx;
    if (etx == 0) {
        // The identity: its text up to the first ETX CR LF, naming the model.
        const qsizetype at = all.indexOf(QByteArray("\x03\r\n", 3), h + e.head.size());
        if (at < 0 || !all.mid(h + e.head.size(), at - h - e.head.size()).contains("QZ415"))
            return 0;
        etx = at - h;
    }
    const qsizetype length = etx + 3 + (frameSum ? 2 : 0);
    if (h + length > all.size() || all.mid(h + etx, 3) != QByteArray("\x03\r\n", 3))
        return 0;
    if (frameSum && !Frame::VerifyFrameSum(all.mid(h, length)))
        return 0;
    return length;
}

// The trace text of `bytes`: decimal values, "*" where `shown` is not set.
QByteArray traceBytes(const QByteArray& bytes, const std::vector<bool>& shown)
{
    QByteArray text;
    text.reserve(bytes.size() * 4);
    for (qsizetype k = 0; k < bytes.size(); ++k) {
        if (!shown[size_t(k)]) {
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

// Marks [from, to) of a run that starts at `offset` in the bytes looked at as shown (or not).
void mark(std::vector<bool>& shown, qsizetype offset, qsizetype from, qsizetype to, bool value)
{
    for (qsizetype k = qMax(from, offset); k < to && k - offset < qsizetype(shown.size()); ++k)
        shown[size_t(k - offset)] = value;
}
} // namespace

QByteArray mdlQZ415_Protocol::requestTraceText(const QByteArray& frame, bool frameSum)
{
    // Shown: the head of a frame; the whole of an intact frame but a user-parameter write's password words and
    // then its sum. Anything else from its data on is masked.
    std::vector<bool> shown(size_t(frame.size()), false);
    if (requestHeadAt(frame, 0))
        mark(shown, 0, 0, kRequestHeadBytes, true);
    if (const std::optional<Request> r = wholeRequest(frame, frameSum)) {
        mark(shown, 0, 0, frame.size(), true);
        if (frame.mid(4, 3) == "WUP") {
            const auto [from, to] = passwordBytes(r->item, r->dataAt);
            mark(shown, 0, from, to, false);
            if (from < to && frameSum)
                mark(shown, 0, frame.size() - 2, frame.size(), false);
        }
    }
    return traceBytes(frame, shown);
}

QByteArray mdlQZ415_Protocol::receivedTraceText(const QByteArray& held, const QByteArray& block,
                                                const QByteArray& awaitedRequest, bool frameSum,
                                                bool* awaitedReplyShown)
{
    // Shown: every whole reply head, and the reply to the awaited request when it is whole and intact here (but
    // the password words of a user-parameter reply, and then its sum; without the sum, none of the data of a
    // reply that covers the password). Every other received byte is masked: a damaged, shifted, cut, split or
    // late reply, a refusal, an unknown frame, from its data on.
    const QByteArray all = held + block;
    const qsizetype offset = held.size();
    std::vector<bool> shown(size_t(block.size()), false);
    for (qsizetype h = all.indexOf(Frame::STX, qMax<qsizetype>(0, offset - kReplyHeadBytes + 1)); h >= 0;
         h = all.indexOf(Frame::STX, h + 1))
        if (replyHeadAt(all, h))
            mark(shown, offset, h, h + kReplyHeadBytes, true);
    if (awaitedReplyShown)
        *awaitedReplyShown = false;
    const std::optional<ExpectedReply> expected = expectedReply(awaitedRequest, frameSum);
    if (!expected)
        return traceBytes(block, shown);
    for (qsizetype h = all.indexOf(Frame::STX); h >= 0; h = all.indexOf(Frame::STX, h + 1)) {
        const qsizetype length = wholeReplyLength(all, h, *expected, frameSum);
        if (length == 0)
            continue;
        const auto [from, to] = expected->password;
        if (from < to && !frameSum) {
            // Without the sum nothing proves this reply intact (bytes lost on one side of the password and as many
            // gained on the other keep its length): it shows its head and echoed numbers, none of its data.
            mark(shown, offset, h, h + expected->head.size(), true);
        } else {
            mark(shown, offset, h, h + length, true);
            mark(shown, offset, h + from, h + to, false);
            if (from < to)
                mark(shown, offset, h + length - 2, h + length, false);
        }
        if (awaitedReplyShown)
            *awaitedReplyShown = true;
        break;
    }
    return traceBytes(block, shown);
}

void mdlQZ415_Protocol::appendTraceLine(const QByteArray& text)
{
    LogLine::append(QDir(m_folder).filePath(QStringLiteral("CommData.Mon")),
                    LogLine::stamped(QDateTime::currentDateTime(), ',', text));
}

void mdlQZ415_Protocol::TraceFrame(const QByteArray& bytes)
{
    if (WriteLogOn)
        appendTraceLine(requestTraceText(bytes, UseFrameSum));
}

void mdlQZ415_Protocol::TraceReceived(const QByteArray& held, const QByteArray& block)
{
    if (!WriteLogOn)
        return;
    bool replyShown = false;
    appendTraceLine(receivedTraceText(held, block, m_awaited, UseFrameSum, &replyShown));
    // One reply per request: a second one (a late duplicate) is not the awaited reply.
    if (replyShown)
        m_awaited.clear();
}
