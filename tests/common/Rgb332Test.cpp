/*
 * Checks Rgb332 on a 320 by 240 picture of one byte per pixel: each byte widened to 8-bit red,
 * green and blue, the picture turned into a 24-bit BMP, and SaveScreenBmp keeping the last good
 * file when a save is refused or fails.
 */
#include "FaultInjection.h"
#include "Rgb332.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Reads four bytes at off as a little-endian value, folding in the byte at off + 3 first.
quint32 le32(const QByteArray& b, int off)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b.at(off + i));
    return v;
}
} // namespace

TEST(Rgb332, WidensEachComponent)
{
    struct {
        quint8 byte;
        int r, g, b;
    } cases[] = {{0, 31, 31, 63}, {255, 255, 255, 255}, {28, 31, 255, 63}, {224, 255, 31, 63}, {3, 31, 31, 255}};
    for (const auto& c : cases) {
        const Rgb332::Rgb w = Rgb332::widen(c.byte);
        EXPECT_EQ(w.r, c.r) << int(c.byte);
        EXPECT_EQ(w.g, c.g) << int(c.byte);
        EXPECT_EQ(w.b, c.b) << int(c.byte);
    }
}

TEST(Rgb332, BitmapHeaderAndPixels)
{
    QByteArray picture(Rgb332::PictureBytes, '\0');
    picture[0] = char(28);       // first byte: bottom-left pixel
    picture[76799] = char(255);  // last byte: top-right pixel
    const QByteArray bmp = Rgb332::toBmp(picture);
    // 54 header bytes + 320 × 240 × 3 pixel bytes = 230454; a row is 960 bytes, a multiple of
    // four, so no row padding.
    ASSERT_EQ(bmp.size(), 230454);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    struct {
        int offset;
        quint32 value;
    } fields[] = {{2, 230454}, {6, 0}, {10, 54}, {14, 40}, {18, 320}, {22, 240},
                  {30, 0},     {34, 230400}, {38, 2835}, {42, 2835}, {46, 0}, {50, 0}};
    for (const auto& f : fields)
        EXPECT_EQ(le32(bmp, f.offset), f.value) << f.offset;
    EXPECT_EQ(bmp.mid(26, 4).toHex(), QByteArray("01001800")); // planes 1, 24 bits
    // Rows are stored bottom-up with blue first, so picture byte 0 is written first.
    EXPECT_EQ(bmp.mid(54, 3).toHex(), QByteArray("3fff1f"));   // blue, green, red of byte 28
    EXPECT_EQ(bmp.mid(57, 3).toHex(), QByteArray("3f1f1f"));   // byte 0
    EXPECT_EQ(bmp.right(3).toHex(), QByteArray("ffffff"));

    // A picture that is not exactly 76800 bytes gives an empty result.
    EXPECT_TRUE(Rgb332::toBmp(QByteArray(100, 0)).isEmpty());
}

TEST(Rgb332, SaveScreenBmpReportsFailureAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("DispScr.BMP"));
    ASSERT_TRUE(Rgb332::SaveScreenBmp(QByteArray(Rgb332::PictureBytes, '\0'), path));
    const QByteArray first = testsupport::readFile(path);
    EXPECT_EQ(first.size(), 230454);
    // A picture of the wrong size is refused and the last good file stays.
    EXPECT_FALSE(Rgb332::SaveScreenBmp(QByteArray(10, '\0'), path));
    EXPECT_EQ(testsupport::readFile(path), first);
    EXPECT_FALSE(Rgb332::SaveScreenBmp(QByteArray(Rgb332::PictureBytes, '\0'),
                                       QDir(dir.path()).filePath(QStringLiteral("no/such/DispScr.BMP"))));

    // A disk that fills in the last few KB, or a read-only folder: the last good file stays, the reason is given.
    for (const faultfs::Fault& fault : {faultfs::Fault("write", "DispScr.BMP", "ENOSPC", 230454 - 3000),
                                        faultfs::Fault::readOnly(dir.path())}) {
        QString reason;
        {
            faultfs::Scope scope(fault);
            EXPECT_FALSE(Rgb332::SaveScreenBmp(QByteArray(Rgb332::PictureBytes, '\x55'), path, &reason));
        }
        EXPECT_EQ(reason, fault.readOnlyDir.isEmpty() ? QStringLiteral("No space left on device")
                                                      : QStringLiteral("Read-only file system"));
        EXPECT_EQ(testsupport::readFile(path), first);
        // Hidden files are listed too, so no temporary may remain beside the file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"DispScr.BMP"});
    }
}
