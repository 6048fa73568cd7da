// qz415-sim: a QZ415 controller line on a pseudo-terminal.
//
//   qz415-sim --link PATH [--devices 1,2,5] [--frame-sum] [--baud N] [--log FILE]
//             [--image FILE] [--dump FILE] [--fault KIND[=ARG]]...
//
// Prints "ready PATH" once the link exists and serves until SIGTERM or SIGINT;
// then writes the dump, removes the link and exits 0.

#include "Qz415Simulator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes one byte to end 1, and the event loop watches end 0. Both stay -1
// until socketpair fills them.
int g_signalPipe[2] = {-1, -1};

// This runs in signal context, so it only calls write(), which is async-signal-safe. Its result is
// ignored.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Exit code 2 marks a usage or setup error; a failed dump at exit gives 1 instead.
int usageError(const QString& text)
{
    std::fprintf(stderr, "qz415-sim: %s\n", qPrintable(text));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("qz415-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("QZ415 controller simulator on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption linkOpt(QStringLiteral("link"), QStringLiteral("Path of the link to the line."),
                                     QStringLiteral("PATH"));
    const QCommandLineOption devicesOpt(QStringLiteral("devices"), QStringLiteral("Device numbers, e.g. 1,2,5."),
                                        QStringLiteral("LIST"), QStringLiteral("1"));
    const QCommandLineOption sumOpt(QStringLiteral("frame-sum"), QStringLiteral("Frames carry the frame sum."));
    const QCommandLineOption baudOpt(QStringLiteral("baud"), QStringLiteral("Pace replies at this baud rate."),
                                     QStringLiteral("N"));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Log received requests."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption imageOpt(QStringLiteral("image"), QStringLiteral("Load the parameter image."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption dumpOpt(QStringLiteral("dump"), QStringLiteral("Write the parameter image on exit."),
                                     QStringLiteral("FILE"));
    const QCommandLineOption faultOpt(
        QStringLiteral("fault"),
        QStringLiteral("silent=DEV, drop=N, split, noise, badsum=N, ng=N, wrongcmd=N, wrongaddr=N; may be repeated."),
        QStringLiteral("KIND"));
    parser.addOptions({linkOpt, devicesOpt, sumOpt, baudOpt, logOpt, imageOpt, dumpOpt, faultOpt});
    // process() handles --help and option errors itself and exits before the checks below.
    parser.process(app);

    if (!parser.isSet(linkOpt) || parser.value(linkOpt).isEmpty())
        return usageError(QStringLiteral("--link PATH is required"));
    SimOptions options;
    // --devices defaults to "1", so without the option only device 1 answers.
    if (!parseDeviceList(parser.value(devicesOpt), options.devices))
        return usageError(QStringLiteral("bad --devices list"));
    options.frameSum = parser.isSet(sumOpt);
    if (parser.isSet(baudOpt)) {
        bool ok = false;
        // Only a positive integer is accepted. The unpaced value 0 comes from leaving --baud out.
        options.baud = parser.value(baudOpt).toInt(&ok);
        if (!ok || options.baud <= 0)
            return usageError(QStringLiteral("bad --baud"));
    }
    options.logPath = parser.value(logOpt);
    // Faults are applied in command-line order, and the first one not understood ends the program
    // with its message.
    for (const QString& f : parser.values(faultOpt)) {
        QString why;
        if (!applyFaultOption(f, options, &why))
            return usageError(why);
    }

    Qz415Simulator sim(options);
    QString error;
    // The image is loaded before start(), so the first request served already sees it.
    if (parser.isSet(imageOpt) && !sim.loadFromFile(parser.value(imageOpt), &error))
        return usageError(error);

    // The pair exists before the handlers are installed, so onSignal never writes to -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return usageError(QStringLiteral("socketpair failed"));
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(g_signalPipe[0], &c, 1);
        // Disabling the notifier after the first byte stops later signals from reaching this
        // lambda again.
        signalNotifier.setEnabled(false);
        app.quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);

    const QString link = parser.value(linkOpt);
    if (!sim.start(link, &error))
        return usageError(error);
    // Printed only after start() succeeded, and flushed at once, so a program reading a pipe sees
    // it without waiting for exit.
    std::printf("ready %s\n", qPrintable(link));
    std::fflush(stdout);

    app.exec();

    int rc = 0;
    // The dump is written after the loop ends and before stop(). A failed dump still reaches
    // stop() and exits with 1.
    if (parser.isSet(dumpOpt) && !sim.dumpToFile(parser.value(dumpOpt), &error)) {
        std::fprintf(stderr, "qz415-sim: %s\n", qPrintable(error));
        rc = 1;
    }
    sim.stop();
    return rc;
}
