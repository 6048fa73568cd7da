#pragma once
// The logo picture and its conversions.
//
// A logo is 320 x 240 pixels of 8 bits with a palette (QImage::Format_Indexed8).
// A picture received from the controller becomes a logo whose palette is the
// fixed logo palette: entry b is the colour that the controller's byte b stands
// for (red (b AND 0xE0) + 31, green ((b AND 0x1C) << 3) + 31, blue
// ((b AND 0x03) << 6) + 63), so each pixel's index is the received byte and a
// received logo written back packs to the very same bytes. Other pictures are
// resampled to 320 x 240 (Mitchell filter) and mapped to that palette with
// error diffusion.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace LogoPictures {

constexpr int Width = 320;
constexpr int Height = 240;
constexpr int Dpi = 72;

// The 256 colours of the logo palette.
const QList<QRgb>& logoPalette();

// A logo from a 76,800-byte screen picture (bottom row first); null for any other size.
QImage decodeScreenPicture(const QByteArray& rgb332);

// One pixel packed into a screen byte.
quint8 packPixel(QRgb colour);
// The picture's pixels packed into screen bytes, bottom row first, each row
// left to right: 76,800 bytes for a 320 x 240 picture.
QByteArray packRgb332(const QImage& picture);

// Resamples a picture of any size to width x height with the Mitchell filter
// (B = C = 1/3), without keeping the proportions; the result is opaque RGB32.
QImage resampleMitchell(const QImage& source, int width, int height);
// A picture of any size converted into a logo: resampled to 320 x 240 and
// mapped to the logo palette with Floyd-Steinberg error diffusion.
QImage convertToLogo(const QImage& source);

// BMP files.
struct Bmp {
    QImage image;       // null when the file is not a usable BMP
    int bitsPerPixel = 0;
    QString error;
};
// Reads a BMP file held in memory. Every size the header declares is checked
// against the file before pixel memory is taken; a file that lies is refused.
// An 8-bit file comes back as Indexed8 with its own palette, pixel for pixel.
Bmp readBmp(const QByteArray& file);
// The file of an 8-bit picture with its palette (padded to 256 entries), rows
// bottom up, dpi in both resolution fields as pixels per metre (72 -> 2835).
// Empty when the picture is not Indexed8.
QByteArray writeBmp(const QImage& indexed8, int dpi = Dpi);
// Writes writeBmp() through a temporary file and a rename.
bool saveBmp(const QImage& indexed8, const QString& path, int dpi = Dpi, QString* reason = nullptr);

} // namespace LogoPictures
