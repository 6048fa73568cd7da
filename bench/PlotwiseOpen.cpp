// Opens a data file the way Plotwise's window does when the user picks it
// (the window's own load), draws the chart once at 1600 x 900 into an
// offscreen image and prints: lines=N ms=T peak_rss_mb=M
// T counts from the start of the load to the end of the drawing.

#include "ChartView.h"
#include "frmQZ415_GraphView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: plotwise-open FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir programFolder; // settings files of a first start
    frmQZ415_GraphView window(programFolder.path(), programFolder.path());
    window.ChartFX1->resize(1600, 900);
    QImage image(1600, 900, QImage::Format_RGB32);

    QElapsedTimer timer;
    timer.start();
    if (!window.LoadDataFile(path)) {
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
    std::printf("lines=%d ms=%lld peak_rss_mb=%.1f\n", window.data().count(), static_cast<long long>(ms),
                usage.ru_maxrss / 1024.0);
    return 0;
}
