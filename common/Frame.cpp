/*
 * Builds request frames for the controller protocol and computes and checks their 16-bit byte sum.
 * buildRequest does all assembly after its range checks; each command builder only picks the
 * letters, the number fields and, for writes, data that fitted cuts or pads to the length the item
 * number implies. wordsToBytes and wordAt convert between 16-bit words and the high-byte-first
 * runs that frames carry.
 */
#include "Frame.h"

namespace Frame {

quint16 CalcFrameSum(const QByteArray& bytes)
{
    quint32 sum = 0;
    // Each byte counts as unsigned, so 0xFF adds 255 rather than -1; bytes 0xFF and 0x02 sum to
    // 0x0101.
    for (char c : bytes)
        sum += static_cast<quint8>(c);
    return static_cast<quint16>(sum & 0xFFFF);
}

bool VerifyFrameSum(const QByteArray& bytes)
{
    // Anything shorter than the two sum bytes cannot carry a sum and fails.
    if (bytes.size() < 2)
        return false;
    const quint16 sum = CalcFrameSum(bytes.left(bytes.size() - 2));
    const quint16 given = static_cast<quint16>(static_cast<quint8>(bytes.at(bytes.size() - 2)) * 256
                                               + static_cast<quint8>(bytes.at(bytes.size() - 1)));
    return sum == given;
}

QByteArray withSum(const QByteArray& frame)
{
    const quint16 s = CalcFrameSum(frame);
    QByteArray out = frame;
    out.append(static_cast<char>(s >> 8));
    out.append(static_cast<char>(s & 0xFF));
    return out;
}

QByteArray digits(int value, int width)
{
    QByteArray out(width, '0');
    // Digits fill from the right; a value wider than width keeps only its low digits, so
    // digits(1234, 3) gives "234", which is why buildRequest checks ranges first.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out;
}

QByteArray buildRequest(const char* cmd, int device, const QList<int>& fields, const QByteArray& data,
                        bool hasData, bool frameSum)
{
    // A frame must never name another device than the one asked for.
    if (device < 0 || device > 999)
        return {};
    for (int f : fields)
        if (f < 0 || f > 9999)
            return {};
    QByteArray frame;
    frame.reserve(32 + data.size());
    frame.append(STX);
    frame.append(digits(device, 3));
    // Exactly three bytes of cmd are copied, so every caller must pass at least three letters.
    frame.append(cmd, 3);
    for (int f : fields) {
        frame.append(',');
        frame.append(digits(f, 4));
    }
    // hasData lets a write carry its comma even when its data is empty.
    if (hasData || !data.isEmpty()) {
        frame.append(',');
        frame.append(data);
    }
    frame.append(ETX);
    frame.append(CR);
    frame.append(LF);
    return frameSum ? withSum(frame) : frame;
}

namespace {
QByteArray fitted(const QByteArray& data, int size)
{
    QByteArray out = data.left(size);
    // Short data is zero-padded and long data cut, so the frame length always matches the item
    // count.
    if (out.size() < size)
        out.append(QByteArray(size - out.size(), '\0'));
    return out;
}
} // namespace

QByteArray WHO(int device, bool frameSum) { return buildRequest("WHO", device, {}, {}, false, frameSum); }
QByteArray RCV(int device, bool frameSum) { return buildRequest("RCV", device, {}, {}, false, frameSum); }
QByteArray RCS(int device, bool frameSum) { return buildRequest("RCS", device, {}, {}, false, frameSum); }
QByteArray RRP(int device, int n, bool frameSum) { return buildRequest("RRP", device, {n}, {}, false, frameSum); }
QByteArray RUP(int device, int n, bool frameSum) { return buildRequest("RUP", device, {n}, {}, false, frameSum); }
QByteArray RTD(int device, int n, bool frameSum) { return buildRequest("RTD", device, {n}, {}, false, frameSum); }
QByteArray RPD(int device, int p, int n, bool frameSum)
{
    return buildRequest("RPD", device, {p, n}, {}, false, frameSum);
}
QByteArray RSD(int device, int p, int s, int n, bool frameSum)
{
    return buildRequest("RSD", device, {p, s, n}, {}, false, frameSum);
}
QByteArray WRP(int device, int n, const QByteArray& data, bool frameSum)
{
    // With n 0 the data covers all 17 run parameters, 34 bytes; any other n carries one word, 2
    // bytes.
    return buildRequest("WRP", device, {n}, fitted(data, 2 * wordCount(n, RunParamCount)), true, frameSum);
}
QByteArray WUP(int device, int n, const QByteArray& data, bool frameSum)
{
    return buildRequest("WUP", device, {n}, fitted(data, 2 * wordCount(n, UserParamCount)), true, frameSum);
}
QByteArray WTD(int device, int n, const QByteArray& text29, bool frameSum)
{
    if (n == 0)
        return {};
    return buildRequest("WTD", device, {n}, fitted(text29, TextFieldBytes), true, frameSum);
}
QByteArray WPD(int device, int p, int n, const QByteArray& data, bool frameSum)
{
    return buildRequest("WPD", device, {p, n}, fitted(data, 2 * wordCount(n, PatternItemCount)), true,
                        frameSum);
}
QByteArray WSD(int device, int p, int s, int n, const QByteArray& data, bool frameSum)
{
    return buildRequest("WSD", device, {p, s, n}, fitted(data, 2 * wordCount(n, SegmentItemCount)), true,
                        frameSum);
}

QByteArray wordsToBytes(const QList<quint16>& words)
{
    QByteArray out;
    out.reserve(words.size() * 2);
    for (quint16 w : words) {
        out.append(static_cast<char>(w >> 8));
        out.append(static_cast<char>(w & 0xFF));
    }
    return out;
}

quint16 wordAt(const QByteArray& bytes, int offset0)
{
    // offset0 and offset0 + 1 must both lie inside bytes; bytes 0x12, 0x34 read as the word
    // 0x1234.
    return static_cast<quint16>(static_cast<quint8>(bytes.at(offset0)) * 256
                                + static_cast<quint8>(bytes.at(offset0 + 1)));
}

} // namespace Frame
