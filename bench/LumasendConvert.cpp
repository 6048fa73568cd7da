// lumasend-convert FILE: converts a picture file into a logo exactly as
// Lumasend's import does (decode, at the smallest JPEG scale that covers the
// logo; resample to 320 x 240; map to the logo palette with error diffusion)
// and prints "ms=T peak_rss_mb=M".
// lumasend-convert --make W H FILE: writes a W x H JPEG photo-like picture
// (smooth shading, edges and fine noise, quality 90) to try it on.

#include "Jpeg.h"
#include "PictureFile.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

int make(int w, int h, const char* path)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(415);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w, v = double(y) / h;
            const int n = int(rng.bounded(24)) - 12;
            const bool disc = (u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4) < 0.05;
            const int r = int(120 + 100 * std::sin(6.0 * u + 2.0 * v)) + n;
            const int g = disc ? 220 + n : int(90 + 80 * std::cos(4.0 * v - u)) + n;
            const int b = int(60 + 60 * std::sin(9.0 * u * v)) + ((x / 40 + y / 40) % 2 ? 30 : 0) + n;
            row[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    const QByteArray jpeg = Jpeg::encode(img, 90);
    QFile f(QString::fromLocal8Bit(path));
    if (jpeg.isEmpty() || !f.open(QIODevice::WriteOnly) || f.write(jpeg) != jpeg.size())
        return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--make") == 0)
        return make(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumasend-convert FILE | lumasend-convert --make W H FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const PictureFile::Imported imported = PictureFile::importAsLogo(QString::fromLocal8Bit(argv[1]));
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (imported.logo.isNull()) {
        std::fprintf(stderr, "lumasend-convert: %s: %s\n", argv[1], qPrintable(imported.error));
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("ms=%.1f peak_rss_mb=%.1f\n", ms, usage.ru_maxrss / 1024.0);
    return 0;
}
