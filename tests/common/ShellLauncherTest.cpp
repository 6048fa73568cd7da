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

TEST(ShellLauncher, ProgramsStartDirectlyAndFilesGoToTheOpener)
{
    QTemporaryDir dir;
    const QString program = QDir(dir.path()).filePath(QStringLiteral("Plotwise"));
    QFile p(program);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    p.close();
    p.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A file name with shell characters stays one argument.
    const QString help = QDir(dir.path()).filePath(QStringLiteral("QZ415 V211; rm -rf x.chm"));
    QFile h(help);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.close();

    Recorder r;
    ShellOpenFile(QStringLiteral("OPEN"), program, QString(), dir.path(), 10);
    ShellOpenFile(QStringLiteral("OPEN"), help, QString(), dir.path(), 10);
    ASSERT_EQ(r.calls.size(), 2);
    EXPECT_EQ(r.calls[0], program + QStringLiteral("||") + dir.path());
    EXPECT_EQ(r.calls[1], QStringLiteral("xdg-open|") + help + u'|' + dir.path());
    EXPECT_TRUE(r.fallbacks.isEmpty());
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
