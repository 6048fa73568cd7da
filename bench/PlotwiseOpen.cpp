// plotwise-open FILE: opens a data file the way Plotwise's window does when
// the user picks it (the window's own load, read on other threads while the
// window's event loop runs), draws the chart once at 1600 x 900 into an
// offscreen image and prints: lines=N read_ms=R ms=T peak_rss_mb=M
// R counts from the choice of the file to the chart holding it, T to the end
// of the drawing. A file the window cannot read: its message goes to stderr
// (no message box waits for a click) and the exit code is 1.
// plotwise-open --make N FILE: writes N lines of QZ415's logging, one a
// second from 2026/01/01 00:00:00, CR LF (a year of one-second samples is
// 31,536,000 lines, 2.1 GB).

#include "ChartView.h"
#include "MessageBoxes.h"
#include "frmQZ415_GraphView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Digits of v, zero-padded to `width`, at p; returns the end.
char* digits(char* p, long v, int width)
{
    char* end = p + width;
    for (char* q = end; q > p; v /= 10)
        *--q = char('0' + v % 10);
    return end;
}

// A value with two (or one) decimals, as the logger formats it.
char* fixed(char* p, double v, int whole, int decimals)
{
    const long scale = decimals == 2 ? 100 : 10;
    long n = std::lround(std::fabs(v) * double(scale));
    if (v < 0)
        *p++ = '-';
    p = digits(p, n / scale, whole);
    *p++ = '.';
    return digits(p, n % scale, decimals);
}

int make(long count, const char* path)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f)
        return 1;
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::vector<char> block;
    block.reserve(1 << 22);
    int month = 0, day = 1;
    for (long i = 0; i < count; ++i) {
        const long second = i % 86400;
        if (i > 0 && second == 0 && ++day > monthDays[month]) {
            day = 1;
            month = (month + 1) % 12;
        }
        const double t = 25 + 10 * std::sin(double(i) / 5000);
        const double h = 60 + 20 * std::cos(double(i) / 7000);
        char line[96];
        char* p = digits(line, (i + 1) % 100000000, 8);
        *p++ = '\t';
        p = digits(p, 2026, 4);
        *p++ = '/';
        p = digits(p, month + 1, 2);
        *p++ = '/';
        p = digits(p, day, 2);
        *p++ = '\t';
        p = digits(p, second / 3600, 2);
        *p++ = ':';
        p = digits(p, second / 60 % 60, 2);
        *p++ = ':';
        p = digits(p, second % 60, 2);
        const double values[6] = {t, t + double(i % 7) / 10, 50 + double(i % 13), h, h - double(i % 5) / 10,
                                  30 + double(i % 11)};
        for (int k = 0; k < 6; ++k) {
            *p++ = '\t';
            p = k == 3 || k == 4 ? fixed(p, values[k], 2, 1) : fixed(p, values[k], 3, 2);
        }
        *p++ = '\r';
        *p++ = '\n';
        block.insert(block.end(), line, p);
        if (block.size() > (1 << 22) - 128) {
            if (std::fwrite(block.data(), 1, block.size(), f) != block.size())
                return 1;
            block.clear();
        }
    }
    const bool ok = std::fwrite(block.data(), 1, block.size(), f) == block.size();
    return std::fclose(f) == 0 && ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string_view(argv[1]) == "--make")
        return make(std::atol(argv[2]), argv[3]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: plotwise-open FILE | plotwise-open --make N FILE\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[1]);
    MessageBoxes::TestAnswers answers; // messages are kept, not shown
    QTemporaryDir programFolder;       // settings files of a first start
    frmQZ415_GraphView window(programFolder.path(), programFolder.path());
    window.ChartFX1->resize(1600, 900);
    QImage image(1600, 900, QImage::Format_RGB32);

    QApplication::processEvents(); // the window idle, as when the user picks a file
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    QEventLoop loop;
    QObject::connect(&window, &frmQZ415_GraphView::dataFileLoaded, &loop, [&](const QString&, bool loaded) {
        ok = loaded;
        loop.quit();
    });
    window.LoadDataFile(path);
    loop.exec();
    const qint64 readMs = timer.elapsed();
    if (!ok) {
        for (const MessageBoxes::Request& told : answers.asked)
            std::fprintf(stderr, "%s\n", told.text.toLocal8Bit().constData());
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    {
        QPainter painter(&image);
        window.ChartFX1->paint(&painter, QRectF(image.rect()));
    }
    const qint64 ms = timer.elapsed();

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lines=%d read_ms=%lld ms=%lld peak_rss_mb=%.1f\n", window.data().count(),
                static_cast<long long>(readMs), static_cast<long long>(ms), usage.ru_maxrss / 1024.0);
    return 0;
}
