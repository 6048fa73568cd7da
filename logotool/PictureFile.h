#pragma once
// Picture files that Lumasend imports, by their extension: BMP (our own checked
// reader), JPEG (libjpeg), icons (Qt's reader). Metafiles (emf, wmf) have no
// reader on Linux and are refused with their own message.

#include <QImage>
#include <QSize>
#include <QString>

namespace PictureFile {

enum class Kind { Bmp, Jpeg, Icon, Metafile, Unknown };

Kind kindOf(const QString& path);

struct Loaded {
    QImage image;   // null on failure
    Kind kind = Kind::Unknown;
    QString error;  // why it failed (for the error log)
};

// Largest file read at all.
constexpr qint64 MaxFileBytes = 256LL * 1024 * 1024;

// Loads a picture. A JPEG is decoded at the smallest DCT scale that still
// covers `cover`, when one is given.
Loaded load(const QString& path, QSize cover = QSize());

// A picture file turned into a logo, as the import does: loaded (a JPEG at
// the smallest scale that covers the logo), resampled to 320 x 240 and mapped
// to the logo palette. logo is null on failure.
struct Imported {
    QImage source;
    QImage logo;
    Kind kind = Kind::Unknown;
    QString error;
};
Imported importAsLogo(const QString& path);

// File-dialog filter of every readable type, and of bitmaps only.
QString openFilter();
QString bitmapFilter();

// Shown when a metafile is chosen.
QString metafileRefusal();

} // namespace PictureFile
