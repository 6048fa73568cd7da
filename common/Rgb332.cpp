/*
 * Turns the one-byte-per-pixel screen picture into a 24-bit bitmap file. widen maps each byte to
 * three 8-bit channels, toBmp writes the 54-byte header and the pixels, and SaveScreenBmp writes
 * the result through WholeFile.
 */
#include "Rgb332.h"

#include "WholeFile.h"

namespace Rgb332 {

Rgb widen(quint8 b)
{
    // Each channel's bits move to the top and the low bits are filled with ones, so every
    // channel's top level is 255: for example, 224 + 31 for red and 3 * 64 + 63 for blue.
    return Rgb{quint8((b & 224) + 31), quint8(((b >> 2) & 7) * 32 + 31), quint8((b & 3) * 64 + 63)};
}

namespace {
void put16(QByteArray& out, int offset, quint16 v)
{
    out[offset] = char(v & 0xFF);
    out[offset + 1] = char(v >> 8);
}
void put32(QByteArray& out, int offset, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = char((v >> (8 * i)) & 0xFF);
}
} // namespace

QByteArray toBmp(const QByteArray& picture)
{
    if (picture.size() != PictureBytes)
        return {};
    QByteArray out(BmpFileBytes, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, BmpFileBytes);
    put32(out, 10, 54);
    put32(out, 14, 40);
    put32(out, 18, Width);
    // A positive height means rows are stored bottom-up, matching the picture's order. A row of
    // 320 * 3 bytes needs no padding.
    put32(out, 22, Height);
    put16(out, 26, 1);
    put16(out, 28, 24);
    put32(out, 30, 0);
    put32(out, 34, PictureBytes * 3);
    put32(out, 38, 2835);
    put32(out, 42, 2835);
    char* px = out.data() + 54;
    for (int i = 0; i < PictureBytes; ++i) {
        const Rgb c = widen(quint8(picture.at(i)));
        *px++ = char(c.b);
        *px++ = char(c.g);
        *px++ = char(c.r);
    }
    return out;
}

bool SaveScreenBmp(const QByteArray& picture, const QString& path, QString* reason)
{
    const QByteArray bmp = toBmp(picture);
    if (bmp.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("not a screen picture");
        return false;
    }
    return WholeFile::write(path, bmp, reason);
}

} // namespace Rgb332
