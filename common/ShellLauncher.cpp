/*
 * Every process start goes through start(), which uses an installed Starter or else
 * QProcess::startDetached. Every failure goes through fallback(), which uses an installed Fallback
 * or else a line on standard error. ShellOpenFile hands an existing file to xdg-open,
 * ShellStartProgram runs an executable file, and OpenHomePage opens only http or https addresses.
 */
#include "ShellLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <cstdio>

namespace {
ShellLauncher::Starter g_starter;
ShellLauncher::Fallback g_fallback;

bool start(const QString& program, const QStringList& args, const QString& workDir)
{
    // An installed starter replaces the real start, so no process is run.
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

// Hands the file to the desktop's opener. The opener tells only by its exit
// status that no program handles the file, so that status is awaited on the
// event loop and a failure goes to the fallback.
void openWithDesktop(const QString& file, const QString& workDir)
{
    // With a starter installed, only the starter's result is known, so an opener that starts but
    // then exits with a failure reaches no fallback.
    if (g_starter) {
        if (!g_starter(QStringLiteral("xdg-open"), {file}, workDir))
            fallback(file);
        return;
    }
    // No parent owns the process; deleteLater in either handler frees it once it finishes or fails
    // to start.
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({file});
    opener->setWorkingDirectory(workDir);
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(opener, &QProcess::finished, opener, [opener, file](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            fallback(file);
        opener->deleteLater();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, file](QProcess::ProcessError error) {
        // Only a failed start is handled here, since that emits no finished signal; other errors
        // are left to the finished handler.
        if (error != QProcess::FailedToStart)
            return;
        fallback(file);
        opener->deleteLater();
    });
    opener->start();
}
} // namespace

namespace ShellLauncher {
void setStarter(Starter starter) { g_starter = std::move(starter); }
void setFallback(Fallback fb) { g_fallback = std::move(fb); }

QString fallbackText(const QString& file)
{
    const QString path = QDir::toNativeSeparators(file);
    if (!QFileInfo::exists(file))
        return QStringLiteral("파일을 찾을 수 없습니다.\n") + path;
    return QStringLiteral("이 파일을 열 수 있는 프로그램이 없습니다.\n") + path;
}
} // namespace ShellLauncher

void ShellOpenFile(const QString& verb, const QString& file, const QString& /*parameters*/, const QString& folder,
                   int /*showMode*/)
{
    const QFileInfo info(file);
    // Any verb other than OPEN, in any case, goes straight to the fallback, just like a missing
    // file.
    if (verb.compare(QLatin1String("OPEN"), Qt::CaseInsensitive) != 0 || !info.exists()) {
        fallback(file);
        return;
    }
    openWithDesktop(info.absoluteFilePath(), folder);
}

void ShellStartProgram(const QString& program, const QString& parameters, const QString& folder)
{
    const QFileInfo info(program);
    // The start is tried only for an existing executable file; the fallback gets the program path
    // as given.
    if (!info.isFile() || !info.isExecutable()
        || !start(info.absoluteFilePath(), QProcess::splitCommand(parameters), folder))
        fallback(program);
}

bool OpenHomePage(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        || url.host().isEmpty())
        return false;
    return start(QStringLiteral("xdg-open"), {url.toString()}, QString());
}
