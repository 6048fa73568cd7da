/*
 * Reads picture files by their extension and turns them into logos. load() decides the kind from
 * the suffix alone, refuses unknown types and metafiles before opening the file, applies the size
 * limit, then reads icons with Qt's reader, BMPs with LogoPictures::readBmp and JPEGs with
 * Jpeg::decode. importAsLogo() loads with the logo size as the JPEG cover size and passes the
 * picture to LogoPictures::convertToLogo().
 */
#include "PictureFile.h"

#include "Jpeg.h"
#include "LogoPictures.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace PictureFile {

Kind kindOf(const QString& path)
{
    // Lowered, so "PIC.JPG" counts as Jpeg; only the text after the last dot is looked at, so
    // "a.bmp.txt" is Unknown.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("bmp"))
        return Kind::Bmp;
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return Kind::Jpeg;
    if (ext == QLatin1String("ico"))
        return Kind::Icon;
    if (ext == QLatin1String("emf") || ext == QLatin1String("wmf"))
        return Kind::Metafile;
    return Kind::Unknown;
}

Loaded load(const QString& path, QSize cover)
{
    Loaded out;
    out.kind = kindOf(path);
    // Drops any image already read and returns a copy of out, so every failure still reports the
    // kind alongside its reason.
    auto fail = [&out](const QString& why) {
        out.image = QImage();
        out.error = why;
        return out;
    };
    if (out.kind == Kind::Unknown)
        return fail(QStringLiteral("unknown picture type"));
    if (out.kind == Kind::Metafile)
        return fail(QStringLiteral("metafiles cannot be read on this system"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    // Checked before anything is read, so an oversized file is never loaded into memory.
    if (f.size() > MaxFileBytes)
        return fail(QStringLiteral("file too large"));
    if (out.kind == Kind::Icon) {
        QImageReader reader(&f, "ico");
        out.image = reader.read();
        if (out.image.isNull())
            return fail(reader.errorString());
        return out;
    }
    const QByteArray bytes = f.readAll();
    if (out.kind == Kind::Bmp) {
        LogoPictures::Bmp bmp = LogoPictures::readBmp(bytes);
        if (bmp.image.isNull())
            return fail(bmp.error);
        out.image = bmp.image;
        return out;
    }
    // Only a Jpeg gets here: Unknown and Metafile returned early, and Icon and Bmp each return
    // above.
    Jpeg::Decoded jpeg = Jpeg::decode(bytes, cover);
    if (jpeg.image.isNull())
        return fail(jpeg.error);
    out.image = jpeg.image;
    return out;
}

Imported importAsLogo(const QString& path)
{
    Imported out;
    // With a 320 x 240 cover, a 2560 x 1920 JPEG can come back at 1/8 scale before resampling.
    Loaded picture = load(path, QSize(LogoPictures::Width, LogoPictures::Height));
    out.kind = picture.kind;
    out.error = picture.error;
    if (picture.image.isNull())
        return out;
    out.logo = LogoPictures::convertToLogo(picture.image);
    // A failed conversion replaces load's empty error and leaves source null; source is kept only
    // beside a valid logo.
    if (out.logo.isNull())
        out.error = QStringLiteral("the picture cannot be converted");
    else
        out.source = picture.image;
    return out;
}

QString openFilter()
{
    return QStringLiteral("그림 파일 (*.bmp *.jpg *.jpeg *.ico *.emf *.wmf);;비트맵 (*.bmp);;JPEG (*.jpg *.jpeg);;"
                          "아이콘 (*.ico);;메타파일 (*.emf *.wmf)");
}

QString bitmapFilter() { return QStringLiteral("비트맵 (*.bmp)"); }

QString metafileRefusal()
{
    return QStringLiteral("메타파일(emf, wmf)은 이 시스템에서 읽을 수 없습니다.\n"
                          "BMP나 JPEG 파일로 바꾼 후 가져오십시오.");
}

} // namespace PictureFile
