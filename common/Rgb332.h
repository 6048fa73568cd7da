#pragma once
// The controller's screen picture: 320 x 240 bytes, one byte per pixel
// (bits 7-5 red, 4-2 green, 1-0 blue), bottom row first, and its 24-bit
// bitmap file form.

#include <QByteArray>
#include <QString>

namespace Rgb332 {

constexpr int Width = 320;
constexpr int Height = 240;
constexpr int PictureBytes = Width * Height; // 76,800
constexpr int BmpFileBytes = 54 + PictureBytes * 3; // 230,454

struct Rgb {
    quint8 r, g, b;
};

Rgb widen(quint8 pixel);

// The whole bitmap file of a 76,800-byte picture; empty for any other size.
QByteArray toBmp(const QByteArray& picture);

// Writes the bitmap file whole (WholeFile), so that a failed write never leaves
// a partial file in place of the last good one; `reason` says why it failed.
bool SaveScreenBmp(const QByteArray& picture, const QString& path, QString* reason = nullptr);

} // namespace Rgb332
