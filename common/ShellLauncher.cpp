#include "ShellLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cstdio>

namespace {
ShellLauncher::Starter g_starter;
ShellLauncher::Fallback g_fallback;

bool start(const QString& program, const QStringList& args, const QString& workDir)
{
    if (g_starter)
        return g_starter(program, args, workDir);
    return QProcess::startDetached(program, args, workDir);
}

void fallback(const QString& file)
{
    if (g_fallback) {
        g_fallback(file);
        return;
    }
    std::fprintf(stderr, "No program can open %s\n", file.toLocal8Bit().constData());
}
} // namespace

namespace ShellLauncher {
void setStarter(Starter starter) { g_starter = std::move(starter); }
void setFallback(Fallback fb) { g_fallback = std::move(fb); }
} // namespace ShellLauncher

void ShellOpenFile(const QString& verb, const QString& file, const QString& parameters, const QString& folder,
                   int /*showMode*/)
{
    const QFileInfo info(file);
    bool started = false;
    if (verb.compare(QLatin1String("OPEN"), Qt::CaseInsensitive) == 0 && info.exists()) {
        if (info.isFile() && info.isExecutable())
            started = start(info.absoluteFilePath(), QProcess::splitCommand(parameters), folder);
        else
            started = start(QStringLiteral("xdg-open"), {info.absoluteFilePath()}, folder);
    }
    if (!started)
        fallback(file);
}

bool OpenHomePage(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty())
        return false;
    return start(QStringLiteral("xdg-open"), {url.toString()}, QString());
}
