#include "ShellLauncher.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
struct Recorder {
    QStringList calls;
    QStringList fallbacks;
    bool startResult = true;
    Recorder()
    {
        ShellLauncher::setStarter([this](const QString& program, const QStringList& args, const QString& dir) {
            calls << program + u'|' + args.join(u'|') + u'|' + dir;
            return startResult;
        });
        ShellLauncher::setFallback([this](const QString& file) { fallbacks << file; });
    }
    ~Recorder()
    {
        ShellLauncher::setStarter({});
        ShellLauncher::setFallback({});
    }
};
} // namespace

// A file to open goes to the desktop's opener even when it carries the
// execute bit (as files copied from a FAT or NTFS stick do): it is never run.
// Only ShellStartProgram starts a program, and only an executable one.
TEST(ShellLauncher, FilesGoToTheOpenerAndOnlyProgramsStart)
{
    QTemporaryDir dir;
    const auto make = [&](const char* name, bool executable) {
        const QString path = QDir(dir.path()).filePath(QString::fromUtf8(name));
        EXPECT_TRUE(testsupport::writeFile(path, "#!/bin/sh\ntouch ran\n"));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner
                                        | (executable ? QFile::ExeOwner : QFile::Permissions()));
        return path;
    };
    const QString program = make("Plotwise", true);
    // A file name with shell characters stays one argument.
    const QString help = make("QZ415 V211; rm -rf x.chm", true);
    const QString plainHelp = make("QZ415 V211.chm", false);

    Recorder r;
    ShellOpenFile(QStringLiteral("OPEN"), help, QStringLiteral("--x"), dir.path(), 10);
    ShellOpenFile(QStringLiteral("OPEN"), plainHelp, QString(), dir.path(), 10);
    ShellStartProgram(program, QString(), dir.path());
    EXPECT_EQ(r.calls, QStringList({QStringLiteral("xdg-open|") + help + u'|' + dir.path(),
                                    QStringLiteral("xdg-open|") + plainHelp + u'|' + dir.path(),
                                    program + QStringLiteral("||") + dir.path()}));
    EXPECT_TRUE(r.fallbacks.isEmpty());

    // A file without the execute bit, or a missing one, is no program to start.
    ShellStartProgram(plainHelp, QString(), dir.path());
    ShellStartProgram(QDir(dir.path()).filePath(QStringLiteral("missing")), QString(), dir.path());
    EXPECT_EQ(r.calls.size(), 3);
    EXPECT_EQ(r.fallbacks, QStringList({plainHelp, QDir(dir.path()).filePath(QStringLiteral("missing"))}));
}

TEST(ShellLauncher, MissingFileOrFailedStartGoesToTheFallback)
{
    QTemporaryDir dir;
    Recorder r;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("Help/QZ415 V211.chm"));
    ShellOpenFile(QStringLiteral("OPEN"), missing, QString(), dir.path(), 10);
    EXPECT_TRUE(r.calls.isEmpty());
    EXPECT_EQ(r.fallbacks, QStringList{missing});

    r.startResult = false;
    ShellOpenFile(QStringLiteral("open"), dir.path(), QString(), dir.path(), 10);
    EXPECT_EQ(r.fallbacks.size(), 2);
}

TEST(ShellLauncher, TheUserIsToldAMissingFileAsMissingWithItsPath)
{
    QTemporaryDir dir;
    const QString missing = QDir(dir.path()).filePath(QStringLiteral("Help/ZirovIved V103.chm"));
    EXPECT_EQ(ShellLauncher::fallbackText(missing), QStringLiteral("파일을 찾을 수 없습니다.\n") + missing);
    const QString present = QDir(dir.path()).filePath(QStringLiteral("notes.xyz"));
    ASSERT_TRUE(testsupport::writeFile(present, "x"));
    EXPECT_EQ(ShellLauncher::fallbackText(present),
              QStringLiteral("이 파일을 열 수 있는 프로그램이 없습니다.\n") + present);
}

// The desktop's opener says only by its exit status that no program handles
// the file; that failure reaches the fallback once the opener has ended.
TEST(ShellLauncher, AnOpenerThatFindsNoProgramGoesToTheFallback)
{
    QTemporaryDir dir;
    const QString bin = QDir(dir.path()).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // A stand-in opener: notes the file it was given, fails for *.chm.
    const QString opener = QDir(bin).filePath(QStringLiteral("xdg-open"));
    ASSERT_TRUE(testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$1.opened\"\n"
                                               "case \"$1\" in *.chm) exit 3;; esac\nexit 0\n"));
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);

    QStringList fallbacks;
    ShellLauncher::setFallback([&](const QString& file) { fallbacks << file; });
    const QString text = QDir(dir.path()).filePath(QStringLiteral("notes; x.txt"));
    const QString help = QDir(dir.path()).filePath(QStringLiteral("QZ415 V211.chm"));
    for (const QString& f : {text, help})
        ASSERT_TRUE(testsupport::writeFile(f, "x"));

    ShellOpenFile(QStringLiteral("OPEN"), text, QString(), dir.path(), 10);
    EXPECT_TRUE(testsupport::waitFor([&] { return QFile::exists(text + QStringLiteral(".opened")); }, 30000));
    ShellOpenFile(QStringLiteral("OPEN"), help, QString(), dir.path(), 10);
    EXPECT_TRUE(testsupport::waitFor([&] { return !fallbacks.isEmpty(); }, 30000));

    qputenv("PATH", path);
    ShellLauncher::setFallback({});
    EXPECT_EQ(fallbacks, QStringList{help});
    // The file reached the opener as one argument.
    EXPECT_EQ(testsupport::readFile(text + QStringLiteral(".opened")), QFile::encodeName(text));
}

TEST(ShellLauncher, HomePageOnlyOpensWebAddresses)
{
    Recorder r;
    EXPECT_TRUE(OpenHomePage(QString::fromLatin1(ShellLauncher::HomePageUrl)));
    EXPECT_FALSE(OpenHomePage(QStringLiteral("file:///bin/sh")));
    EXPECT_FALSE(OpenHomePage(QStringLiteral("/usr/bin/xterm")));
    EXPECT_FALSE(OpenHomePage(QStringLiteral("javascript:alert(1)")));
    ASSERT_EQ(r.calls.size(), 1);
    EXPECT_TRUE(r.calls[0].startsWith(QStringLiteral("xdg-open|https://")));
}
