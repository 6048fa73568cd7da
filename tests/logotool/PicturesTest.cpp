// Logo pictures: the palette that widens each screen byte, packing, BMP files
// as bytes, JPEG import through libjpeg, conversion, and damaged files.

#include "Jpeg.h"
#include "LogoPictures.h"
#include "PictureFile.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace LogoPictures;

namespace {

// Builds a screen picture of 76800 random bytes, one for each pixel of the 320 x 240 logo. A fixed
// seed gives the same bytes on every run, so a failure can be repeated exactly.
QByteArray randomPicture(quint32 seed)
{
    QRandomGenerator rng(seed);
    QByteArray p(76800, '\0');
    for (int i = 0; i < p.size(); ++i)
        p[i] = char(rng.bounded(256));
    return p;
}

// Reads four bytes starting at offset at as a little-endian unsigned value, which is the byte
// order of BMP header fields. The caller must leave at least four bytes after at.
quint32 u32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

// Writes v as four little-endian bytes over the bytes already at offset at; it never grows the
// array.
void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Takes file by value, so the change lands on a copy and each damaged case starts from the
// unchanged original.
QByteArray changed(QByteArray file, const std::function<void(QByteArray&)>& change)
{
    change(file);
    return file;
}

struct Damaged {
    const char* name;
    QByteArray file;
};
// N comes from the array's own length, so every case in the list is checked. A case passes only if
// readBmp returns both a null image and an error message.
template <size_t N>
void expectRefused(const Damaged (&cases)[N])
{
    for (const Damaged& c : cases) {
        const Bmp b = readBmp(c.file);
        EXPECT_TRUE(b.image.isNull()) << c.name;
        EXPECT_FALSE(b.error.isEmpty()) << c.name;
    }
}

// Pixels with x below w / 2 get left and the rest get right. For example, with w = 40, columns 0
// to 19 are left and 20 to 39 are right.
QImage twoColours(int w, int h, QRgb left, QRgb right)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, x < w / 2 ? left : right);
    return img;
}

} // namespace

TEST(LogoPalette, WidensEachScreenByte)
{
    // The expected values fit three red bits, three green bits and two blue bits, each widened to
    // its top step. For example, 0x92 splits into 4, 4 and 2, which give 4 * 32 + 31 = 159 for red
    // and green and 2 * 64 + 63 = 191 for blue. Byte 0x00 still maps to (31, 31, 63), not to
    // black.
    const struct {
        int byte;
        int r, g, b;
    } cases[] = {{0x00, 31, 31, 63},    {0xE0, 255, 31, 63},   {0x1C, 31, 255, 63},
                 {0x03, 31, 31, 255},   {0x92, 159, 159, 191}, {0xFF, 255, 255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(logoPalette().at(c.byte), qRgb(c.r, c.g, c.b)) << c.byte;
}

TEST(LogoPalette, PacksColoursIntoScreenBytes)
{
    // The expected bytes fit taking the top bits of each channel. Grey 128 keeps 4, 4 and 2, which
    // pack to 0x92, so packing and then widening does not return the original colour.
    const struct {
        QRgb colour;
        int byte;
    } cases[] = {{qRgb(255, 255, 255), 0xFF}, {qRgb(255, 0, 0), 0xE0}, {qRgb(0, 255, 0), 0x1C},
                 {qRgb(0, 0, 255), 0x03},     {qRgb(128, 128, 128), 0x92}};
    for (const auto& c : cases)
        EXPECT_EQ(packPixel(c.colour), c.byte) << c.byte;
}

TEST(ScreenPicture, DecodesBottomRowFirstAndPacksBackByteForByte)
{
    // Byte 0 maps to pixel (0, 239) and byte 76799 to pixel (319, 0), so the bytes run from the
    // bottom row upwards, left to right within each row.
    QByteArray bytes(76800, '\0');
    bytes[0] = char(0xE0);     // bottom-left pixel
    bytes[76799] = char(0x03); // top-right pixel
    const QImage logo = decodeScreenPicture(bytes);
    ASSERT_EQ(logo.format(), QImage::Format_Indexed8);
    EXPECT_EQ(logo.pixel(0, 239), qRgb(255, 31, 63));
    EXPECT_EQ(logo.pixel(319, 0), qRgb(31, 31, 255));
    EXPECT_EQ(logo.pixel(100, 100), qRgb(31, 31, 63)); // all-zero bytes elsewhere
    // A picture one byte short of 76800 must decode to a null image rather than a partial one.
    EXPECT_TRUE(decodeScreenPicture(bytes.left(76799)).isNull());

    // Decoding and then packing random bytes must return the same bytes, which checks every one of
    // the 256 byte values in both directions.
    const QByteArray random = randomPicture(11);
    EXPECT_EQ(packRgb332(decodeScreenPicture(random)), random);
}

TEST(BmpFile, WritesAnEightBitLogoAsBytes)
{
    const QByteArray screen = randomPicture(12);
    const QByteArray file = writeBmp(decodeScreenPicture(screen));
    // The size is a 14-byte file header, a 40-byte info header, 256 palette entries of 4 bytes,
    // and one byte per pixel. Rows of 320 bytes are already a multiple of four, so no padding is
    // added.
    ASSERT_EQ(file.size(), 14 + 40 + 1024 + 76800);
    EXPECT_EQ(file.left(2), QByteArray("BM"));
    EXPECT_EQ(u32(file, 2), quint32(file.size()));
    // The pixel data starts at offset 1078, which is 14 + 40 + 1024, straight after the palette.
    EXPECT_EQ(u32(file, 10), 1078u);
    EXPECT_EQ(u32(file, 14), 40u);
    EXPECT_EQ(u32(file, 18), 320u);
    EXPECT_EQ(u32(file, 22), 240u);
    // One plane and 8 bits per pixel; the next field, compression, must be 0 for uncompressed
    // data.
    EXPECT_EQ(file.mid(26, 4), QByteArray::fromHex("01000800"));
    EXPECT_EQ(u32(file, 30), 0u);
    EXPECT_EQ(u32(file, 38), 2835u);
    EXPECT_EQ(u32(file, 42), 2835u);
    // Palette entry 0x92 is (159, 159, 191) as B, G, R, 0.
    EXPECT_EQ(file.mid(54 + 4 * 0x92, 4), QByteArray::fromHex("bf9f9f00"));
    // Rows from the bottom up: the pixel bytes are the screen bytes themselves.
    EXPECT_EQ(file.mid(1078), screen);
    // An image that is not 8-bit indexed is refused with an empty result, not converted.
    EXPECT_TRUE(writeBmp(QImage(320, 240, QImage::Format_RGB32)).isEmpty());
}

TEST(BmpFile, ReadsBackPixelAndPaletteExactly)
{
    // A width of 7 forces each stored row to be padded to 8 bytes, so the reader must skip one
    // padding byte per row. Each pixel index x * 30 + y is different, so any shift between rows
    // would be caught.
    QImage img(7, 3, QImage::Format_Indexed8); // rows padded to 8 bytes
    QList<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, 255 - i, (i * 3) & 0xFF));
    img.setColorTable(table);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            img.setPixel(x, y, uint(x * 30 + y));
    // The round trip must keep all 256 palette entries and every index unchanged, not just the
    // colours they show.
    const Bmp back = readBmp(writeBmp(img));
    ASSERT_FALSE(back.image.isNull()) << back.error.toStdString();
    EXPECT_EQ(back.bitsPerPixel, 8);
    EXPECT_EQ(back.image.colorTable(), table);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(back.image.pixelIndex(x, y), x * 30 + y);
}

TEST(BmpFile, ReadsOtherDepthsThroughTheirHeader)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // Qt writes its own BMP, here 24 bits per pixel, so readBmp must take the depth from the
    // header rather than assume 8 bits.
    twoColours(40, 20, qRgb(255, 0, 0), qRgb(0, 0, 255)).save(&buffer, "BMP");
    const Bmp read = readBmp(bmp);
    ASSERT_FALSE(read.image.isNull()) << read.error.toStdString();
    EXPECT_EQ(read.bitsPerPixel, 24);
    EXPECT_EQ(read.image.size(), QSize(40, 20));
}

TEST(BmpFile, RefusesDamagedFiles)
{
    const QByteArray good = writeBmp(decodeScreenPicture(randomPicture(13)));
    // Each lambda below patches one header field in a copy of good. The offsets are standard BMP
    // fields: 10 is the pixel offset, 14 the info header size, 18 the width, 22 the height, 28 the
    // bit depth, 30 the compression and 46 the colours used.
    auto with = [&good](const std::function<void(QByteArray&)>& change) { return changed(good, change); };
    const Damaged cases[] = {
        {"empty", QByteArray()},
        {"pixels cut short", good.left(good.size() - 1)},
        {"header only", good.left(54)},
        {"width that lies", with([](QByteArray& b) { put32(b, 18, 100000); })},
        {"height that lies", with([](QByteArray& b) { put32(b, 22, 2400); })},
        {"negative width", with([](QByteArray& b) { put32(b, 18, quint32(-320)); })},
        {"zero height", with([](QByteArray& b) { put32(b, 22, 0); })},
        {"pixels past the end", with([](QByteArray& b) { put32(b, 10, quint32(b.size() + 10)); })},
        {"palette over the pixels", with([](QByteArray& b) { put32(b, 10, 100); })},
        {"more colours than the depth", with([](QByteArray& b) { put32(b, 46, 257); })},
        {"odd bit depth", with([](QByteArray& b) { b[28] = 7; })},
        {"unknown compression", with([](QByteArray& b) { put32(b, 30, 9); })},
        {"huge header size", with([](QByteArray& b) { put32(b, 14, 0x7FFFFFFF); })},
        {"not a bitmap", QByteArray("GIF89a") + good.mid(6)},
    };
    expectRefused(cases);
    // No cut of the file reads past its data.
    for (int n = 0; n < good.size(); n += 997)
        EXPECT_TRUE(readBmp(good.left(n)).image.isNull()) << n;
}

namespace {

// A 320 x 240 RLE8 file written by ImageMagick (convert ... -compress RLE bmp3:).
QByteArray rle8Fixture()
{
    return testsupport::readFile(testsupport::fixtureDir() + QStringLiteral("/logotool/fixtures/logo-rle8.bmp"));
}

// Offsets of the codes of RLE8 data from the pixel offset on: encoded runs,
// ends of line and the end-of-bitmap mark.
struct RleCodes {
    // runs and endsOfLine hold offsets into the file where an encoded run or an end-of-line code
    // starts.
    QList<int> runs, endsOfLine;
    // Stays -1 when the data ends without an end-of-bitmap code.
    int end = -1;
};
RleCodes rleCodes(const QByteArray& file)
{
    RleCodes c;
    int at = int(u32(file, 10));
    // Steps over the data one code at a time and needs two bytes to read each code. A literal or
    // delta that runs past the end of the file simply ends the loop.
    while (at + 1 < file.size()) {
        const int count = quint8(file[at]), value = quint8(file[at + 1]);
        if (count > 0) {
            c.runs.append(at);
            at += 2;
        } else if (value == 0) {
            c.endsOfLine.append(at);
            at += 2;
        } else if (value == 1) {
            c.end = at;
            break;
        } else if (value == 2) {
            // A delta is the escape pair plus two bytes of horizontal and vertical offset, so four
            // bytes in all.
            at += 4;
        } else {
            // A literal of value bytes is padded to an even length. For example, value 3 takes 2 +
            // 4 = 6 bytes, and value 4 takes 2 + 4 = 6 bytes as well.
            at += 2 + ((value + 1) & ~1);
        }
    }
    return c;
}

} // namespace

TEST(BmpFile, ReadsRunLengthFilesWholeAsTheirEncoderWroteThem)
{
    const QByteArray file = rle8Fixture();
    ASSERT_EQ(u32(file, 30), 1u) << "RLE8";
    const Bmp b = readBmp(file);
    ASSERT_FALSE(b.image.isNull()) << b.error.toStdString();
    EXPECT_EQ(b.bitsPerPixel, 8);
    ASSERT_EQ(b.image.format(), QImage::Format_Indexed8);
    // Qt's own BMP reader serves as the reference, and the two are compared as RGB32 so that
    // differences in palette layout do not count.
    const QImage reference = QImage::fromData(file, "BMP").convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(b.image.convertToFormat(QImage::Format_RGB32), reference);

    // RLE4, 6 x 3, bottom row first: a run of two nibbles alternating, a
    // literal of three, an end of line, a delta and a run, and the end mark.
    QByteArray rle4 = writeBmp(decodeScreenPicture(randomPicture(1))).left(54);
    const QByteArray palette = QByteArray::fromHex("00000000" "ff000000" "00ff0000" "0000ff00");
    const QByteArray data = QByteArray::fromHex("0312" "0003" "3230" "0000" "00020201" "0221" "0001");
    // Patches the copied 8-bit header into an RLE4 header: pixel data after 16 palette bytes, size
    // 6 x 3, 4 bits per pixel, compression 2, and 4 colours used.
    put32(rle4, 10, 54 + 16);
    put32(rle4, 18, 6);
    put32(rle4, 22, 3);
    rle4[28] = 4;
    put32(rle4, 30, 2);
    put32(rle4, 46, 4);
    rle4 += palette + data;
    const Bmp b4 = readBmp(rle4);
    ASSERT_FALSE(b4.image.isNull()) << b4.error.toStdString();
    EXPECT_EQ(b4.bitsPerPixel, 4);
    const int want[3][6] = {{0, 0, 2, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 2, 1, 3, 2, 3}}; // bottom row last
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(b4.image.pixelIndex(x, y), want[y][x]) << x << "," << y;
    // Each at counts back from the end of the 16 data bytes to the code byte that gets changed, so
    // the run, the literal and the delta each ask for more than the 6 x 3 picture holds.
    for (const auto& [at, value] : {std::pair{16, 7}, {13, 7}, {5, 3}}) { // a run, a literal, a delta too far
        QByteArray bad = rle4;
        bad[bad.size() - at] = char(value);
        EXPECT_TRUE(readBmp(bad).image.isNull()) << at;
    }
}

TEST(BmpFile, RefusesRunLengthFilesWhoseRunsEndEarlyOrOverrun)
{
    const QByteArray good = rle8Fixture();
    const RleCodes codes = rleCodes(good);
    ASSERT_GE(codes.endsOfLine.size(), 240);
    ASSERT_GT(codes.end, 0);
    // Takes the first run whose count is below 255, so adding one to it cannot wrap around to
    // zero.
    int shortRun = -1;
    for (int at : codes.runs)
        if (shortRun < 0 && quint8(good[at]) < 255)
            shortRun = at;
    auto with = [&good](const std::function<void(QByteArray&)>& change) { return changed(good, change); };
    // Each case must still be refused even though its header is intact, so the decoder has to
    // check the runs themselves against the 320 x 240 bounds.
    const Damaged cases[] = {
        {"cut at 20,000 bytes", good.left(20000)},
        {"without the end mark", good.left(codes.end)},
        {"end mark after the first row", with([&](QByteArray& b) { b[codes.endsOfLine.first() + 1] = 1; })},
        {"a run one past its row", with([&](QByteArray& b) { b[shortRun] = char(quint8(b[shortRun]) + 1); })},
        {"a row past the picture", with([&](QByteArray& b) { b.insert(codes.end, QByteArray("\x05\x07", 2)); })},
        {"a delta past the picture", with([&](QByteArray& b) { b.insert(int(u32(b, 10)), QByteArray::fromHex("000200f5")); })},
    };
    expectRefused(cases);
    // Samples every 1009th length from the pixel offset on. Each of these cuts is shorter than the
    // file, so each one must fail.
    for (int n = int(u32(good, 10)); n < good.size(); n += 1009)
        EXPECT_TRUE(readBmp(good.left(n)).image.isNull()) << n;
}

TEST(JpegImport, DecodesASmallFileWrittenWithLibjpeg)
{
    const QByteArray file = Jpeg::encode(twoColours(64, 48, qRgb(250, 10, 10), qRgb(10, 10, 250)), 95);
    ASSERT_FALSE(file.isEmpty());
    const Jpeg::Decoded d = Jpeg::decode(file);
    ASSERT_FALSE(d.image.isNull()) << d.error.toStdString();
    EXPECT_EQ(d.image.size(), QSize(64, 48));
    const QColor left = d.image.pixelColor(8, 24), right = d.image.pixelColor(56, 24);
    EXPECT_GT(left.red(), 200);
    EXPECT_LT(left.blue(), 60);
    EXPECT_GT(right.blue(), 200);
    EXPECT_LT(right.red(), 60);
}

TEST(JpegImport, LargePhotoDecodesAtTheSmallestScaleThatCovers)
{
    // At 2600 x 1000, a scale of 1/8 gives 325 x 125, which is too short to cover 240 rows, so 2/8
    // (650 x 250) is the smallest that covers 320 x 240. For a 320 x 100 cover, 1/8 is already
    // enough. An empty cover decodes at full size (8/8).
    const QByteArray file = Jpeg::encode(twoColours(2600, 1000, qRgb(200, 200, 0), qRgb(0, 200, 200)), 80);
    const struct {
        QSize cover;
        int eighths;
        QSize size;
    } cases[] = {{QSize(320, 240), 2, QSize(650, 250)},
                 {QSize(320, 100), 1, QSize(325, 125)},
                 {QSize(), 8, QSize(2600, 1000)}};
    for (const auto& c : cases) {
        const Jpeg::Decoded d = Jpeg::decode(file, c.cover);
        ASSERT_FALSE(d.image.isNull());
        EXPECT_EQ(d.scaleEighths, c.eighths);
        EXPECT_EQ(d.image.size(), c.size);
        EXPECT_EQ(d.fullSize, QSize(2600, 1000));
    }
}

TEST(JpegImport, RefusesDamagedFiles)
{
    const QByteArray good = Jpeg::encode(twoColours(64, 48, qRgb(0, 128, 0), qRgb(128, 0, 0)), 90);
    QByteArray badHeader = good;
    // Overwrites 40 bytes from offset 20 with 0xFF, which damages the start of the file's header
    // segments.
    badHeader.replace(20, 40, QByteArray(40, '\xFF'));
    const struct {
        const char* name;
        QByteArray file;
    } cases[] = {
        {"cut in the middle", good.left(good.size() / 2)},
        {"only the start marker", good.left(2)},
        {"not a JPEG", QByteArray("hello, world")},
        {"damaged header", badHeader},
    };
    for (const auto& c : cases) {
        const Jpeg::Decoded d = Jpeg::decode(c.file);
        EXPECT_TRUE(d.image.isNull()) << c.name;
        EXPECT_FALSE(d.error.isEmpty()) << c.name;
    }
    for (int n = 0; n < good.size(); n += 37)
        EXPECT_TRUE(Jpeg::decode(good.left(n)).image.isNull()) << n;
}

TEST(JpegImport, RefusesADeclaredSizeBeyondTheConversionBeforeDecoding)
{
    // A 633-byte progressive file written by ImageMagick; its frame header
    // (SOF2) then declares another size.
    const QByteArray small =
        testsupport::readFile(testsupport::fixtureDir() + QStringLiteral("/logotool/fixtures/progressive-64x48.jpg"));
    // Finds the progressive frame marker. The two height bytes and then the two width bytes follow
    // it at offsets 5 to 8, high byte first.
    const int sof = int(small.indexOf("\xFF\xC2"));
    ASSERT_GT(sof, 0);
    auto declaring = [&](int w, int h) {
        QByteArray f = small;
        f[sof + 5] = char(h >> 8);
        f[sof + 6] = char(h & 0xFF);
        f[sof + 7] = char(w >> 8);
        f[sof + 8] = char(w & 0xFF);
        return f;
    };
    ASSERT_FALSE(Jpeg::decode(small, QSize(320, 240)).image.isNull());
    // Both sizes must be refused from the header alone. fullSize still reports the declared size,
    // and the error names it in width x height form.
    for (const QSize size : {QSize(65000, 65000), QSize(11000, 11000)}) {
        const Jpeg::Decoded d = Jpeg::decode(declaring(size.width(), size.height()), QSize(320, 240));
        EXPECT_TRUE(d.image.isNull());
        EXPECT_EQ(d.fullSize, size);
        EXPECT_TRUE(d.error.contains(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())))
            << d.error.toStdString();
    }
}

TEST(Conversion, StretchesAnyPictureToTheLogoWithoutKeepingProportions)
{
    // A 100 x 50 picture is stretched to 320 x 240 in both directions. Its two colours are exactly
    // palette entries 0xE0 and 0x03, so dithering should leave them unchanged.
    const QImage logo = convertToLogo(twoColours(100, 50, qRgb(255, 31, 63), qRgb(31, 31, 255)));
    ASSERT_EQ(logo.size(), QSize(320, 240));
    ASSERT_EQ(logo.format(), QImage::Format_Indexed8);
    EXPECT_EQ(logo.colorTable(), logoPalette());
    // Column 40 falls in the left half and column 280 in the right half at the top, middle and
    // bottom rows, so the halves are stretched across the whole height.
    for (int y : {0, 120, 239}) {
        EXPECT_EQ(logo.pixelIndex(40, y), 0xE0) << y;
        EXPECT_EQ(logo.pixelIndex(280, y), 0x03) << y;
    }
}

TEST(Conversion, MixedColoursAreDiffusedToTheirMean)
{
    // Mid grey is no palette colour: the mean of the dithered logo stays near it.
    QImage grey(50, 50, QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    const QImage logo = convertToLogo(grey);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const QRgb c = logo.pixel(x, y);
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
    // Averages over all 76800 pixels of the logo. Each channel may be off by at most 2 from the
    // flat grey of 100.
    const double n = 320.0 * 240.0;
    EXPECT_NEAR(r / n, 100, 2);
    EXPECT_NEAR(g / n, 100, 2);
    EXPECT_NEAR(b / n, 100, 2);
}

TEST(PictureFiles, ReadsByExtensionAndRefusesMetafiles)
{
    QTemporaryDir dir;
    // The extension is in capitals, so matching extensions must not depend on case. With a 320 x
    // 240 cover, the 640 x 480 JPEG comes back at 320 x 240.
    const QString jpg = dir.filePath(QStringLiteral("photo.JPG"));
    ASSERT_TRUE(testsupport::writeFile(jpg, Jpeg::encode(twoColours(640, 480, Qt::red, Qt::blue), 85)));
    const PictureFile::Loaded j = PictureFile::load(jpg, QSize(320, 240));
    EXPECT_EQ(j.kind, PictureFile::Kind::Jpeg);
    EXPECT_EQ(j.image.size(), QSize(320, 240));

    const QString ico = dir.filePath(QStringLiteral("icon.ico"));
    ASSERT_TRUE(twoColours(32, 32, Qt::green, Qt::white).save(ico, "ICO"));
    EXPECT_EQ(PictureFile::load(ico).image.size(), QSize(32, 32));

    // The content is filler bytes, so only the extension marks these files as metafiles. They get
    // their own kind but no image.
    for (const char* name : {"logo.wmf", "logo.EMF"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(testsupport::writeFile(path, QByteArray(100, '\x01')));
        const PictureFile::Loaded m = PictureFile::load(path);
        EXPECT_EQ(m.kind, PictureFile::Kind::Metafile) << name;
        EXPECT_TRUE(m.image.isNull()) << name;
    }
    // An extension that names no picture type gives a null image.
    const QString txt = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(testsupport::writeFile(txt, "text"));
    EXPECT_TRUE(PictureFile::load(txt).image.isNull());
}
