#pragma once
// Opens a file or starts a program the way the desktop does, always with an
// argument list (never a command line built from strings). When nothing can
// open the file, the fallback is told; the windows install one that offers
// the user a message, and tests install one that records.

#include <QString>
#include <QStringList>
#include <functional>

namespace ShellLauncher {

// Starts a program detached; returns false when it could not be started.
using Starter = std::function<bool(const QString& program, const QStringList& args, const QString& workDir)>;
// Told when the file cannot be opened (missing, or no program handles it).
using Fallback = std::function<void(const QString& file)>;

void setStarter(Starter starter);     // empty: the real QProcess starter
void setFallback(Fallback fallback);  // empty: a line on standard error

// What a fallback tells the user about `file`: that it is missing, or that no
// program opens it; with its path.
QString fallbackText(const QString& file);

// The only address the About box opens: the maker's home page. The
// placeholder under the reserved .example name is replaced for a release.
inline const char* const HomePageUrl = "https://www.qz415.example/";

} // namespace ShellLauncher

// Verb "OPEN" (any case): the file goes to the desktop's opener (xdg-open) as
// one argument; it is never run itself, whatever its mode bits say (files
// copied from a FAT or NTFS stick are usually executable). A missing file, or
// an opener that fails or ends with a failure (no program for the file), goes
// to the fallback; the last is told later, from the event loop. parameters and
// showMode are accepted for the callers' sake; the desktop decides how a
// window shows.
void ShellOpenFile(const QString& verb, const QString& file, const QString& parameters, const QString& folder,
                   int showMode);

// Starts a program (the graph viewer) with `parameters` (split like a shell
// would, without a shell) in `folder`. A file that is missing or not
// executable, or a failed start, goes to the fallback.
void ShellStartProgram(const QString& program, const QString& parameters, const QString& folder);

// Opens an http or https address in the browser; anything else is refused
// (returns false) so that a changed label can never start a program.
bool OpenHomePage(const QString& address);
