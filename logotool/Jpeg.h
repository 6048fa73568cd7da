#pragma once
// JPEG pictures through the IJG libjpeg API (libjpeg-turbo).
//
// Decoding never ends the program: libjpeg's fatal errors come back as an
// error text, and a stream that libjpeg reports as damaged (cut short, bad
// codes, a premature end of a segment) is refused rather than shown half grey.
// Declared sizes are checked before any pixel memory is taken.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace Jpeg {

struct Decoded {
    QImage image;      // Format_RGB32; null on failure
    QString error;     // why it failed
    QSize fullSize;    // the size the file declares
    int scaleEighths = 8; // the DCT scale used: scaleEighths / 8
};

// Decodes a whole JPEG file held in memory. With a non-empty cover size the
// picture is decoded at the smallest DCT scale (1/8 to 8/8) whose output still
// covers it in both directions, which makes a large photo cheap to read.
Decoded decode(const QByteArray& file, QSize cover = QSize());

// The largest picture decoded, in pixels as the file declares them; larger
// files are refused before decoding.
constexpr qint64 MaxPixels = 120'000'000;
// The most memory libjpeg may take for its own buffers while decoding.
constexpr long MaxDecoderBytes = 1L << 30;

// Encodes a picture as a baseline JPEG (quality 1..100); empty on failure.
QByteArray encode(const QImage& picture, int quality = 90);

} // namespace Jpeg
