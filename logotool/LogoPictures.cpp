/*
 * Converts between pictures and the logo's screen format (one byte per pixel, bottom row first,
 * red in the top three bits, green in the next three and blue in the low two), and reads and
 * writes the BMP files around it. convertToLogo() scales any picture to Width x Height with a
 * Mitchell filter and dithers it onto logoPalette() with serpentine Floyd-Steinberg; makeTaps()
 * precomputes each axis's weights and resampleMitchell() applies them horizontally, then
 * vertically. decodeScreenPicture() and packRgb332() turn screen bytes into an indexed picture and
 * back. readBmp() validates the BMP headers itself, decodes 8-bit and RLE data directly and hands
 * other sound files to Qt; writeBmp() and saveBmp() write an 8-bit indexed BMP through WholeFile.
 */
#include "LogoPictures.h"
#include "WholeFile.h"

#include "Rgb332.h"

#include <cerrno>

#include <algorithm>
#include <cmath>
#include <vector>

namespace LogoPictures {

// Built once, on the first call: entry b is the colour Rgb332::widen gives byte b, so a screen
// byte is directly an index into this table.
const QList<QRgb>& logoPalette()
{
    static const QList<QRgb> palette = [] {
        QList<QRgb> p;
        p.reserve(256);
        for (int b = 0; b < 256; ++b) {
            const Rgb332::Rgb c = Rgb332::widen(quint8(b));
            p.append(qRgb(c.r, c.g, c.b));
        }
        return p;
    }();
    return palette;
}

QImage decodeScreenPicture(const QByteArray& rgb332)
{
    // Anything but exactly Width * Height bytes gives a null picture.
    if (rgb332.size() != Width * Height)
        return {};
    QImage logo(Width, Height, QImage::Format_Indexed8);
    logo.setColorTable(logoPalette());
    const auto* src = reinterpret_cast<const uchar*>(rgb332.constData());
    // The first byte is the bottom-left pixel.
    for (int row = Height - 1; row >= 0; --row) {
        std::copy(src, src + Width, logo.scanLine(row));
        src += Width;
    }
    return logo;
}

// Keeps the top three bits of red in bits 7-5, green's top three in bits 4-2 and blue's top two in
// bits 1-0: (255, 128, 64) gives 0xE0 | 0x10 | 0x01 = 0xF1.
quint8 packPixel(QRgb c)
{
    return quint8((qRed(c) & 0xE0) | ((qGreen(c) >> 3) & 0x1C) | (qBlue(c) >> 6));
}

QByteArray packRgb332(const QImage& picture)
{
    if (picture.isNull())
        return {};
    QByteArray out;
    out.reserve(qsizetype(picture.width()) * picture.height());
    // An indexed picture is packed through its colour table; indices past the table's end pack as
    // 0.
    if (picture.format() == QImage::Format_Indexed8) {
        quint8 table[256] = {};
        const QList<QRgb> colours = picture.colorTable();
        for (int i = 0; i < 256 && i < colours.size(); ++i)
            table[i] = packPixel(colours.at(i));
        // Rows go out bottom first, the order decodeScreenPicture() reads them.
        for (int row = picture.height() - 1; row >= 0; --row) {
            const uchar* px = picture.constScanLine(row);
            for (int x = 0; x < picture.width(); ++x)
                out.append(char(table[px[x]]));
        }
        return out;
    }
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int row = rgb.height() - 1; row >= 0; --row) {
        const auto* px = reinterpret_cast<const QRgb*>(rgb.constScanLine(row));
        for (int x = 0; x < rgb.width(); ++x)
            out.append(char(packPixel(px[x])));
    }
    return out;
}

namespace {

// Mitchell-Netravali cubic with B = C = 1/3, zero from distance 2 on and 8/9 at 0; makeTaps()
// normalises the weights, so their raw sum does not matter.
double mitchell(double x)
{
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    x = std::fabs(x);
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) / 6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x + (8 * B + 24 * C))
               / 6.0;
    return 0.0;
}

// The source taps of each destination pixel along one axis: a first index and
// normalised weights; taps past the edges fall on the edge pixel.
struct Taps {
    // first[i] is the first source index of destination i, count[i] how many taps follow,
    // offset[i] where their weights start.
    std::vector<int> first;
    std::vector<int> count;
    std::vector<float> weights; // count[i] weights from offset[i]
    std::vector<int> offset;
};

Taps makeTaps(int srcSize, int dstSize)
{
    Taps t;
    // When reducing, the kernel and its support are stretched by the ratio, so every source pixel
    // contributes; when enlarging, scale stays 1 and support 2.
    const double ratio = double(srcSize) / dstSize;
    const double scale = std::max(1.0, ratio); // widen the kernel when reducing
    const double support = 2.0 * scale;
    t.first.resize(size_t(dstSize));
    t.count.resize(size_t(dstSize));
    t.offset.resize(size_t(dstSize));
    std::vector<double> w;
    for (int i = 0; i < dstSize; ++i) {
        // Maps destination pixel centres onto source coordinates. For 640 to 320: ratio 2, support
        // 4; i = 0 has centre 0.5 and taps -3..4, the four taps -3..0 all fold onto source 0, so a
        // = 0 and b = 4.
        const double centre = (i + 0.5) * ratio - 0.5;
        const int lo = int(std::ceil(centre - support));
        const int hi = int(std::floor(centre + support));
        const int a = std::clamp(lo, 0, srcSize - 1);
        const int b = std::clamp(hi, 0, srcSize - 1);
        w.assign(size_t(b - a + 1), 0.0);
        double sum = 0.0;
        for (int j = lo; j <= hi; ++j) {
            const double k = mitchell((j - centre) / scale);
            // A tap outside the picture adds its weight to the edge pixel, which repeats the edge
            // outward.
            w[size_t(std::clamp(j, 0, srcSize - 1) - a)] += k;
            sum += k;
        }
        t.first[size_t(i)] = a;
        t.count[size_t(i)] = b - a + 1;
        t.offset[size_t(i)] = int(t.weights.size());
        for (double v : w)
            t.weights.push_back(float(sum != 0.0 ? v / sum : 0.0));
    }
    return t;
}

// Rounds to nearest and clamps to 0..255, needed because the cubic's negative lobes can overshoot
// either end.
inline uchar clampByte(float v) { return uchar(v <= 0.f ? 0 : v >= 255.f ? 255 : int(v + 0.5f)); }

} // namespace

QImage resampleMitchell(const QImage& source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    // Converted to RGB32 so every row can be read as QRgb values.
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    const int sw = src.width(), sh = src.height();
    const Taps tx = makeTaps(sw, width);
    const Taps ty = makeTaps(sh, height);

    // Horizontal pass over the source rows that the vertical taps use.
    const int rowFirst = ty.first.front();
    // first never decreases with i, so the first and last destinations bound every source row the
    // vertical taps read.
    const int rowLast = ty.first.back() + ty.count.back() - 1;
    // Intermediate sums stay unclamped floats, three per pixel, so overshoot from the horizontal
    // pass reaches the vertical one intact.
    std::vector<float> mid(size_t(rowLast - rowFirst + 1) * size_t(width) * 3);
    for (int y = rowFirst; y <= rowLast; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        float* out = &mid[size_t(y - rowFirst) * size_t(width) * 3];
        for (int x = 0; x < width; ++x) {
            const float* w = &tx.weights[size_t(tx.offset[size_t(x)])];
            const QRgb* p = in + tx.first[size_t(x)];
            float r = 0, g = 0, b = 0;
            for (int k = 0; k < tx.count[size_t(x)]; ++k) {
                r += w[k] * float(qRed(p[k]));
                g += w[k] * float(qGreen(p[k]));
                b += w[k] * float(qBlue(p[k]));
            }
            out[3 * x] = r;
            out[3 * x + 1] = g;
            out[3 * x + 2] = b;
        }
    }

    QImage result(width, height, QImage::Format_RGB32);
    std::vector<float> acc(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        std::fill(acc.begin(), acc.end(), 0.f);
        const float* w = &ty.weights[size_t(ty.offset[size_t(y)])];
        for (int k = 0; k < ty.count[size_t(y)]; ++k) {
            // Each output row is the weighted sum of the filtered rows its taps name, found in mid
            // by subtracting rowFirst.
            const float* row = &mid[size_t(ty.first[size_t(y)] + k - rowFirst) * size_t(width) * 3];
            const float wk = w[k];
            for (int i = 0; i < width * 3; ++i)
                acc[size_t(i)] += wk * row[i];
        }
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x)
            out[x] = qRgb(clampByte(acc[size_t(3 * x)]), clampByte(acc[size_t(3 * x + 1)]),
                          clampByte(acc[size_t(3 * x + 2)]));
    }
    return result;
}

QImage convertToLogo(const QImage& source)
{
    // Whatever the source's aspect, it is stretched to Width x Height.
    const QImage rgb = resampleMitchell(source, Width, Height);
    if (rgb.isNull())
        return {};
    QImage logo(Width, Height, QImage::Format_Indexed8);
    logo.setColorTable(logoPalette());
    // The palette is a grid: eight red and green levels 31 + 32k, four blue
    // levels 63 + 64k, so the nearest colour is found channel by channel.
    auto level = [](float v, int base, int step, int top, int* k) {
        *k = std::clamp(int(std::lround((v - base) / step)), 0, top);
        return float(base + step * *k);
    };
    // Floyd-Steinberg on alternating row directions; two rows of carried error.
    std::vector<float> cur(size_t(Width + 2) * 3, 0.f), next(size_t(Width + 2) * 3, 0.f);
    for (int y = 0; y < Height; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = logo.scanLine(y);
        // Even rows run left to right, odd rows right to left; dir points to the next pixel in
        // scan order.
        const bool ltr = (y % 2) == 0;
        const int dir = ltr ? 1 : -1;
        std::fill(next.begin(), next.end(), 0.f);
        for (int i = 0; i < Width; ++i) {
            const int x = ltr ? i : Width - 1 - i;
            const size_t e = size_t(x + 1) * 3;
            const float want[3] = {float(qRed(in[x])) + cur[e], float(qGreen(in[x])) + cur[e + 1],
                                   float(qBlue(in[x])) + cur[e + 2]};
            int kr, kg, kb;
            const float got[3] = {level(want[0], 31, 32, 7, &kr), level(want[1], 31, 32, 7, &kg),
                                  level(want[2], 63, 64, 3, &kb)};
            // The index packs the levels as packPixel() packs a colour: red in bits 7-5, green
            // 4-2, blue 1-0.
            out[x] = uchar((kr << 5) | (kg << 2) | kb);
            for (int c = 0; c < 3; ++c) {
                const float err = want[c] - got[c];
                // The error goes 7/16 to the next pixel in this row, and 3/16, 5/16 and 1/16 to
                // the pixels behind, below and ahead in the next row.
                cur[size_t(x + 1 + dir) * 3 + size_t(c)] += err * 7.f / 16.f;
                next[size_t(x + 1 - dir) * 3 + size_t(c)] += err * 3.f / 16.f;
                next[e + size_t(c)] += err * 5.f / 16.f;
                next[size_t(x + 1 + dir) * 3 + size_t(c)] += err * 1.f / 16.f;
            }
        }
        // The next row's carried error becomes current; the old buffer is cleared at the top of
        // the following row.
        std::swap(cur, next);
    }
    return logo;
}

namespace {

// Little-endian reads; readBmp's 54-byte minimum keeps every header field it reads (last byte at
// 49) inside the file.
quint32 u32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}
quint16 u16(const QByteArray& b, int at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

// Little-endian writes into bytes already present in b.
void put16(QByteArray& b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Decodes the RLE8 (bpp 8) or RLE4 (bpp 4) pixel data data[0..size) into
// img (Indexed8, filled with index 0 beforehand), rows bottom up. Pixels that an
// end of line or a delta passes over keep index 0. False when the data ends
// before its end-of-bitmap mark, the mark comes before the last row is reached,
// or a run, a delta or literal pixels go past a row or the picture.
bool decodeRle(const uchar* data, qint64 size, int bpp, QImage& img)
{
    const int width = img.width(), height = img.height();
    qint64 at = 0;
    int x = 0, y = 0; // y counts rows from the bottom
    // Writes one index at x on row y counted from the bottom and advances x; every caller checks
    // the bounds first.
    auto put = [&](int index) { img.scanLine(height - 1 - y)[x++] = uchar(index); };
    while (at + 2 <= size) {
        const int count = data[at], value = data[at + 1];
        at += 2;
        // Encoded run: for RLE4 the two nibbles of value alternate, high first, so count 3 with
        // value 0x12 gives 1, 2, 1.
        if (count > 0) { // a run of count pixels
            if (y >= height || x + count > width)
                return false;
            for (int i = 0; i < count; ++i)
                put(bpp == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++y;
            break;
        case 1: // end of bitmap: every row must have been reached
            // Accepts once row height - 1 or beyond has been reached.
            return y >= height - 1;
        case 2: { // delta
            if (at + 2 > size)
                return false;
            x += data[at];
            y += data[at + 1];
            at += 2;
            // A delta may land on the top edge (y == height) only at column 0, where no pixel
            // would be written.
            if (x > width || y > height || (y == height && x > 0))
                return false;
            break;
        }
        default: { // value literal pixels, padded to a whole word
            // RLE4 literals hold two pixels per byte, so 5 pixels take 3 bytes; the read position
            // then advances by an even count, 3 becoming 4.
            const qint64 bytes = bpp == 8 ? value : (value + 1) / 2;
            if (y >= height || x + value > width || at + bytes > size)
                return false;
            for (int i = 0; i < value; ++i)
                put(bpp == 8 ? data[at + i] : (i % 2 == 0 ? data[at + i / 2] >> 4 : data[at + i / 2] & 0x0F));
            at += (bytes + 1) & ~qint64(1);
            break;
        }
        }
    }
    return false; // the data ended without its end-of-bitmap mark
}

constexpr int FileHeader = 14;
// Limits on a BMP's sides and pixel count, checked before any image is allocated.
constexpr qint64 MaxSide = 32768;
constexpr qint64 MaxBmpPixels = 100'000'000;

} // namespace

Bmp readBmp(const QByteArray& file)
{
    Bmp out;
    // Discards anything filled in so far and returns a result holding only the error text.
    auto refuse = [&out](const char* why) {
        out = Bmp();
        out.error = QString::fromLatin1(why);
        return out;
    };
    const qint64 size = file.size();
    // 54 bytes cover the file header and the smallest (40-byte) info header, so the fixed fields
    // read below lie inside the file.
    if (size < FileHeader + 40 || file[0] != 'B' || file[1] != 'M')
        return refuse("not a BMP file");
    const quint32 pixelsAt = u32(file, 10);
    const quint32 infoSize = u32(file, 14);
    if (infoSize < 40 || infoSize > 1024 || FileHeader + qint64(infoSize) > size)
        return refuse("unknown BMP header");
    const qint64 width = qint32(u32(file, 18));
    const qint64 rawHeight = qint32(u32(file, 22));
    // A negative height marks rows stored top down.
    const qint64 height = rawHeight < 0 ? -rawHeight : rawHeight;
    const int planes = u16(file, 26);
    const int bpp = u16(file, 28);
    const quint32 compression = u32(file, 30);
    const quint32 coloursUsed = u32(file, 46);
    if (planes != 1 || width <= 0 || height <= 0 || width > MaxSide || height > MaxSide
        || width * height > MaxBmpPixels)
        return refuse("BMP sizes out of range");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return refuse("BMP bit depth not supported");
    // RLE8 is only accepted at 8 bits and RLE4 only at 4; bitfields (compression 3) only at 16 or
    // 32 bits.
    const bool rle = (compression == 1 && bpp == 8) || (compression == 2 && bpp == 4);
    const bool plain = compression == 0 || (compression == 3 && (bpp == 16 || bpp == 32));
    if (!rle && !plain)
        return refuse("BMP compression not supported");
    if (rle && rawHeight < 0)
        return refuse("top-down RLE BMP");
    // The palette lies between the headers and the pixels.
    qint64 colours = 0;
    if (bpp <= 8) {
        // A zero colours-used field means the full 2^bpp palette; more entries than the depth can
        // index are refused.
        colours = coloursUsed ? qint64(coloursUsed) : (qint64(1) << bpp);
        if (colours > (qint64(1) << bpp))
            return refuse("BMP palette larger than its bit depth");
    }
    // A 40-byte header with bitfields is followed by three 4-byte masks before any palette.
    const qint64 paletteAt = FileHeader + qint64(infoSize) + (compression == 3 && infoSize == 40 ? 12 : 0);
    if (paletteAt + colours * 4 > qint64(pixelsAt) || pixelsAt >= size)
        return refuse("BMP palette or pixels outside the file");
    // Rows are padded to whole 32-bit words: 100 pixels at 24 bits give (2400 + 31) / 32 * 4 = 300
    // bytes.
    const qint64 stride = ((width * bpp + 31) / 32) * 4;
    if (plain && qint64(pixelsAt) + stride * height > size)
        return refuse("BMP pixels cut short");

    // 8-bit uncompressed and both RLE forms are decoded here into an indexed image; every other
    // accepted kind goes to Qt below.
    if ((bpp == 8 && compression == 0) || rle) {
        QImage img(int(width), int(height), QImage::Format_Indexed8);
        if (img.isNull())
            return refuse("out of memory");
        // 16 or 256 entries by depth; entries the file does not list stay black.
        QList<QRgb> table(bpp == 8 ? 256 : 16, qRgb(0, 0, 0));
        for (qint64 i = 0; i < colours; ++i) {
            const qint64 at = paletteAt + 4 * i;
            // Palette entries are stored blue, green, red, then a reserved byte.
            table[int(i)] = qRgb(quint8(file[at + 2]), quint8(file[at + 1]), quint8(file[at]));
        }
        img.setColorTable(table);
        const auto* pixels = reinterpret_cast<const uchar*>(file.constData()) + pixelsAt;
        if (rle) {
            // Pixels the runs skip keep index 0, as decodeRle() expects.
            img.fill(0);
            if (!decodeRle(pixels, size - qint64(pixelsAt), bpp, img))
                return refuse("BMP runs do not fill the picture");
        } else {
            for (qint64 row = 0; row < height; ++row) {
                // File row 0 is the bottom row unless the height was negative.
                const qint64 y = rawHeight < 0 ? row : height - 1 - row;
                std::copy_n(pixels + row * stride, width, img.scanLine(int(y)));
            }
        }
        out.image = img;
        out.bitsPerPixel = bpp;
        return out;
    }
    // Other kinds, now known to be sound, are decoded by Qt's reader.
    QImage img = QImage::fromData(file, "BMP");
    // Qt's result must have the size the header declares, or it is refused.
    if (img.isNull() || img.width() != width || img.height() != height)
        return refuse("BMP pixels cannot be decoded");
    out.image = img;
    out.bitsPerPixel = bpp;
    return out;
}

QByteArray writeBmp(const QImage& picture, int dpi)
{
    // Only 8-bit indexed pictures are written; anything else gives empty bytes.
    if (picture.format() != QImage::Format_Indexed8 || picture.isNull())
        return {};
    const int w = picture.width(), h = picture.height();
    const int stride = ((w * 8 + 31) / 32) * 4;
    // File header, 40-byte info header and a full 256-entry palette: 14 + 40 + 1024 = 1078.
    const int pixelsAt = FileHeader + 40 + 256 * 4;
    QByteArray out(pixelsAt + stride * h, '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, quint32(out.size()));
    put32(out, 10, quint32(pixelsAt));
    put32(out, 14, 40);
    put32(out, 18, quint32(w));
    put32(out, 22, quint32(h));
    put16(out, 26, 1);
    put16(out, 28, 8);
    put32(out, 30, 0);
    put32(out, 34, quint32(stride * h));
    // Resolution is stored in pixels per metre: 96 dpi gives lround(3779.53) = 3780.
    const quint32 ppm = quint32(std::lround(dpi * 39.370079));
    put32(out, 38, ppm);
    put32(out, 42, ppm);
    put32(out, 46, 256);
    const QList<QRgb> colours = picture.colorTable();
    // Palette entries past the picture's colour table stay zero.
    for (int i = 0; i < 256 && i < colours.size(); ++i) {
        const int at = FileHeader + 40 + 4 * i;
        out[at] = char(qBlue(colours.at(i)));
        out[at + 1] = char(qGreen(colours.at(i)));
        out[at + 2] = char(qRed(colours.at(i)));
    }
    // The file's first row is the picture's bottom row.
    for (int row = 0; row < h; ++row)
        std::copy_n(picture.constScanLine(h - 1 - row), w, out.data() + pixelsAt + row * stride);
    return out;
}

bool saveBmp(const QImage& picture, const QString& path, int dpi, QString* reason)
{
    const QByteArray bytes = writeBmp(picture, dpi);
    if (bytes.isEmpty()) {
        // writeBmp() only fails on a null or non-indexed picture, reported as an invalid argument.
        if (reason)
            *reason = WholeFile::systemReason(EINVAL);
        return false;
    }
    // On failure the earlier file at path stays as it was and reason holds the system's text.
    return WholeFile::write(path, bytes, reason);
}

} // namespace LogoPictures
