/*
 * Builds controller reply frames byte by byte so tests can feed them to the parser and decoders.
 * Each helper fills or pads its body to a fixed size and passes it to frame(), which adds the
 * header, the OK marker and the end bytes, and adds a sum only when asked.
 */
#pragma once
// Reply frames as a controller sends them, for tests.

#include "Frame.h"

#include <QByteArray>
#include <QList>

namespace replies {

inline QByteArray frame(int device, const char* cmd, const QByteArray& body, bool sum = false)
{
    QByteArray f;
    f.append(Frame::STX);
    f.append(Frame::digits(device, 3));
    // Exactly three bytes are taken, so cmd must have at least three characters.
    f.append(cmd, 3);
    f.append(",OK,");
    f.append(body);
    f.append(Frame::ETX);
    f.append(Frame::CR);
    f.append(Frame::LF);
    return sum ? Frame::withSum(f) : f;
}

// Each value becomes two big-endian bytes, and only its low 16 bits are kept: 258 gives 0x01 0x02.
inline QByteArray words(const QList<int>& values)
{
    QByteArray out;
    for (int v : values) {
        out.append(char((v >> 8) & 0xFF));
        out.append(char(v & 0xFF));
    }
    return out;
}

inline QByteArray who(int device, const QByteArray& text = "QZ415 V2.1", bool sum = false)
{
    return frame(device, "WHO", text, sum);
}

// RRP all: 17 words.
inline QByteArray rrp(int device, QList<int> w = {}, bool sum = false)
{
    // resize pads missing words with 0 and cuts longer lists, so the body is always "0000," and 34
    // bytes.
    w.resize(17);
    return frame(device, "RRP", "0000," + words(w), sum);
}

// RUP all: 392 words.
inline QByteArray rup(int device, QList<int> w = {}, bool sum = false)
{
    w.resize(392);
    return frame(device, "RUP", "0000," + words(w), sum);
}

// RCV: rows 1..12 as words, row 13 mode byte, the rest zero.
inline QByteArray rcv(int device, QList<int> rows = {}, int mode = 0, bool sum = false)
{
    // 12 rows give 24 bytes and the mode byte gives 25, so 20 zero bytes bring the body to 45.
    rows.resize(12);
    QByteArray body = words(rows);
    body.append(char(mode));
    body.append(QByteArray(45 - body.size(), '\0'));
    return frame(device, "RCV", body, sum);
}

} // namespace replies
