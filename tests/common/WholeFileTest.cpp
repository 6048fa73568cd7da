#include "WholeFile.h"

#include "FaultInjection.h"
#include "HeldFolder.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Every name in the folder, hidden ones too.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const QByteArray kOld = "earlier\r\ncontent\r\n";
const QByteArray kNew = QByteArray(40000, 'n') + "\r\n";

struct WriteCase {
    const char* name;
    faultfs::Fault fault;
    const char* reason;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WholeFileFault : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WholeFileFault, KeepsTheEarlierFileAndGivesTheReason)
{
    ASSERT_TRUE(faultfs::loaded());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Run.INI"));
    ASSERT_TRUE(writeFile(path, kOld));
    faultfs::Fault fault = GetParam().fault;
    if (fault.readOnlyDir == QLatin1String("*")) // the test's own folder
        fault.readOnlyDir = dir.path();
    QString reason;
    {
        faultfs::Scope scope(fault);
        EXPECT_FALSE(WholeFile::write(path, kNew, &reason));
    }
    EXPECT_EQ(readFile(path), kOld);
    EXPECT_EQ(reason, QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("Run.INI")});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WholeFileFault,
    ::testing::Values(
        WriteCase{"FullAtOnce", {"write", "Run.INI", "ENOSPC"}, "No space left on device"},
        WriteCase{"FullAfterSomeBytes", {"write", "Run.INI", "ENOSPC", 5}, "No space left on device"},
        WriteCase{"FullInTheLastBytes", {"write", "Run.INI", "ENOSPC", 39990}, "No space left on device"},
        WriteCase{"SyncFails", {"fdatasync", "Run.INI", "EIO"}, "Input/output error"},
        WriteCase{"CloseFails", {"close", "Run.INI", "EDQUOT"}, "Disk quota exceeded"},
        WriteCase{"RenameRefused", {"rename", "Run.INI", "EPERM"}, "Operation not permitted"},
        WriteCase{"CreateRefused", {"open", "Run.INI", "EACCES"}, "Permission denied"},
        WriteCase{"ReadOnlyFolder", faultfs::Fault::readOnly(QStringLiteral("*")), "Read-only file system"}),
    [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

TEST(WholeFile, ReplacesTheFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Run.INI"));
    ASSERT_TRUE(writeFile(path, kOld));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    QString reason = QStringLiteral("untouched");
    EXPECT_TRUE(WholeFile::write(path, kNew, &reason));
    EXPECT_EQ(readFile(path), kNew);
    EXPECT_EQ(reason, QStringLiteral("untouched"));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("Run.INI")});
}

TEST(WholeFile, ANewFileThatFailsLeavesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Run.INI"));
    faultfs::Scope full({"write", "Run.INI", "ENOSPC", 3});
    EXPECT_FALSE(WholeFile::write(path, kNew));
    EXPECT_TRUE(namesIn(dir.path()).isEmpty());
}

// The program killed in the middle of writing a file: the earlier file stays under its name, byte for byte.
TEST(WholeFile, AKillInTheMiddleOfTheWriteKeepsTheEarlierFile)
{
    if (faultfs::inChild()) {
        WholeFile::write(faultfs::childValue("PATH"), kNew);
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Run.INI"));
    ASSERT_TRUE(writeFile(path, kOld));
    const faultfs::ChildResult child =
        faultfs::runChild({"write", "Run.INI", "ENOSPC", 20000, {}, true}, {{"PATH", path}});
    ASSERT_TRUE(child.killed) << child.output.constData();
    EXPECT_EQ(readFile(path), kOld);
    // The next write removes the temporary the killed one left.
    EXPECT_TRUE(WholeFile::write(path, "next\r\n"));
    EXPECT_EQ(namesIn(dir.path()), QStringList{QStringLiteral("Run.INI")});
}

// Names the file system takes, in UTF-8, up to its limit of 255 bytes (the 244 bytes of 80 Hangul syllables and
// ".bmp" among them, and names that end inside what a cut would have to keep whole).
struct LongName {
    const char* name;
    QString fileName;
};

void PrintTo(const LongName& c, std::ostream* os) { *os << c.name; }

class WholeFileLongName : public ::testing::TestWithParam<LongName> {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

// Each is saved, replacing the earlier file; a save killed in the middle keeps the earlier file, and its temporary
// goes at the next save; a set of two such files is replaced whole.
TEST_P(WholeFileLongName, IsSavedBesideItsTemporary)
{
    const QString name = GetParam().fileName;
    if (faultfs::inChild()) {
        WholeFile::write(faultfs::childValue("PATH"), QByteArray(30000, 'c'));
        return;
    }
    ASSERT_LE(QFile::encodeName(name).size(), 255);
    ASSERT_TRUE(writeFile(path(name), kOld));
    QString reason;
    EXPECT_TRUE(WholeFile::write(path(name), kNew, &reason)) << reason.toStdString();
    EXPECT_EQ(readFile(path(name)), kNew);
    EXPECT_EQ(namesIn(dir.path()), QStringList{name});

    const faultfs::ChildResult child =
        faultfs::runChild({"write", ".qz415-tmp.", "ENOSPC", 20000, {}, true}, {{"PATH", path(name)}});
    ASSERT_TRUE(child.killed) << child.output.constData();
    EXPECT_EQ(readFile(path(name)), kNew);
    EXPECT_EQ(namesIn(dir.path()).size(), 2) << "the killed save's temporary";
    EXPECT_TRUE(WholeFile::write(path(name), kOld));
    EXPECT_EQ(readFile(path(name)), kOld);
    EXPECT_EQ(namesIn(dir.path()), QStringList{name});

    const QString other = QStringLiteral("B") + name.mid(name.at(0).isHighSurrogate() ? 2 : 1);
    WholeFile::Set set;
    set.add(path(name), "set 1");
    set.add(path(other), "set 2");
    const WholeFile::Set::Result r = set.commit();
    EXPECT_TRUE(r.ok) << r.reason.toStdString();
    EXPECT_EQ(readFile(path(name)), "set 1");
    EXPECT_EQ(readFile(path(other)), "set 2");
    QStringList both{name, other};
    both.sort();
    EXPECT_EQ(namesIn(dir.path()), both);
}

INSTANTIATE_TEST_SUITE_P(
    Names, WholeFileLongName,
    ::testing::Values(
        LongName{"Hangul80Bmp244", QStringLiteral("가").repeated(80) + QStringLiteral(".bmp")},
        LongName{"Hangul85Of255", QStringLiteral("한").repeated(85)},
        LongName{"Ascii237", QStringLiteral("a").repeated(233) + QStringLiteral(".INI")},
        LongName{"Ascii238", QStringLiteral("a").repeated(234) + QStringLiteral(".INI")},
        LongName{"Ascii255", QStringLiteral("a").repeated(251) + QStringLiteral(".INI")},
        LongName{"MixedOf255", QStringLiteral("a") + QStringLiteral("데").repeated(84) + QStringLiteral(".x")},
        LongName{"FourByteCharactersOf255", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(63) + QStringLiteral(".ab")}),
    [](const ::testing::TestParamInfo<LongName>& i) { return std::string(i.param.name); });

// A parameter set of four files, its earlier bytes and its new ones.
struct SetFixture {
    QTemporaryDir dir;
    QStringList names{QStringLiteral("A.UPD"), QStringLiteral("A.USD"), QStringLiteral("A.UUP"),
                      QStringLiteral("A.UTD")};
    QString path(int i) const { return dir.filePath(names[i]); }
    QByteArray oldBytes(int i) const { return "old " + names[i].toLatin1(); }
    QByteArray newBytes(int i) const { return QByteArray(3000 + i, char('a' + i)); }
    void writeOld()
    {
        for (int i = 0; i < names.size(); ++i)
            writeFile(path(i), oldBytes(i));
    }
    WholeFile::Set::Result save()
    {
        WholeFile::Set set;
        for (int i = 0; i < names.size(); ++i)
            set.add(path(i), newBytes(i));
        return set.commit();
    }
    void expectOld()
    {
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(readFile(path(i)), oldBytes(i)) << names[i].toStdString();
        QStringList sorted = names;
        sorted.sort();
        EXPECT_EQ(namesIn(dir.path()), sorted);
    }
};

struct SetCase {
    const char* name;
    faultfs::Fault fault;
    const char* failed; // the file the result names
    const char* reason;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

class WholeFileSetFault : public ::testing::TestWithParam<SetCase> {};

TEST_P(WholeFileSetFault, KeepsTheWholeEarlierSet)
{
    SetFixture s;
    s.writeOld();
    faultfs::Fault fault = GetParam().fault;
    if (fault.readOnlyDir == QLatin1String("*"))
        fault.readOnlyDir = s.dir.path();
    WholeFile::Set::Result r;
    {
        faultfs::Scope scope(fault);
        r = s.save();
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.rolledBack);
    EXPECT_EQ(r.failedPath, s.dir.filePath(QString::fromLatin1(GetParam().failed)));
    EXPECT_EQ(r.reason, QString::fromUtf8(GetParam().reason));
    s.expectOld();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WholeFileSetFault,
    ::testing::Values(SetCase{"ThirdRenameRefused", {"rename", "A.UUP", "EPERM"}, "A.UUP", "Operation not permitted"},
                      SetCase{"LastRenameRefused", {"rename", "A.UTD", "EPERM"}, "A.UTD", "Operation not permitted"},
                      SetCase{"FullWhileWriting", {"write", "", "ENOSPC", 7000}, "A.UUP", "No space left on device"},
                      SetCase{"FullInOneFile", {"write", "A.USD", "ENOSPC", 100}, "A.USD", "No space left on device"},
                      SetCase{"SyncFails", {"fdatasync", "", "EIO"}, "A.UPD", "Input/output error"},
                      SetCase{"ReadOnlyFolder", faultfs::Fault::readOnly(QStringLiteral("*")), "A.UPD",
                              "Read-only file system"}),
    [](const ::testing::TestParamInfo<SetCase>& i) { return std::string(i.param.name); });

TEST(WholeFileSet, ReplacesTheSetAndLeavesNoHiddenFolder)
{
    SetFixture s;
    s.writeOld();
    const WholeFile::Set::Result r = s.save();
    EXPECT_TRUE(r.ok);
    for (int i = 0; i < s.names.size(); ++i)
        EXPECT_EQ(readFile(s.path(i)), s.newBytes(i));
    EXPECT_EQ(namesIn(s.dir.path()).size(), 4);
}

TEST(WholeFileSet, ANewSetThatFailsLeavesNothing)
{
    SetFixture s;
    faultfs::Scope refused({"rename", "A.UTD", "EPERM"});
    EXPECT_FALSE(s.save().ok);
    EXPECT_TRUE(namesIn(s.dir.path()).isEmpty());
}

// A kill between the renames of a set (the third file's rename) leaves a mix on disk; recovery, run by the
// next reader or writer, puts the earlier set back and removes the hidden folder.
TEST(WholeFileSet, AKillBetweenRenamesIsPutBack)
{
    if (faultfs::inChild()) {
        SetFixture s;
        s.dir.setAutoRemove(false);
        const QString folder = faultfs::childValue("DIR");
        WholeFile::Set set;
        for (int i = 0; i < s.names.size(); ++i)
            set.add(QDir(folder).filePath(s.names[i]), s.newBytes(i));
        set.commit();
        return;
    }
    SetFixture s;
    s.writeOld();
    const faultfs::ChildResult child =
        faultfs::runChild({"rename", "A.UUP", "ENOSPC", -1, {}, true}, {{"DIR", s.dir.path()}});
    ASSERT_TRUE(child.killed) << child.output.constData();
    EXPECT_EQ(readFile(s.path(0)), s.newBytes(0)); // the mix the kill left
    EXPECT_TRUE(WholeFile::Set::recover(s.dir.path()).whole);
    s.expectOld();
}

// The folder turns read-only half-way through the renames (as ext4 does after an error): the set cannot be
// put back, the result says so, and recovery reports the set's files until the folder is writable again.
TEST(WholeFileSet, ARollbackStoppedByAReadOnlyFolderIsReported)
{
    SetFixture s;
    s.writeOld();
    faultfs::Fault readOnlyLater("rename", "", "EROFS");
    readOnlyLater.skip = 2; // the first file is moved aside and the new one in
    {
        faultfs::Scope scope(readOnlyLater);
        const WholeFile::Set::Result r = s.save();
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.rolledBack);
        EXPECT_EQ(r.failedPath, s.path(1));
        EXPECT_EQ(r.reason, QStringLiteral("Read-only file system"));
    }
    EXPECT_EQ(readFile(s.path(0)), s.newBytes(0));
    EXPECT_EQ(readFile(s.path(1)), s.oldBytes(1));
    {
        faultfs::Scope still(faultfs::Fault("rename", "", "EROFS"));
        const WholeFile::Set::Recovery stuck = WholeFile::Set::recover(s.dir.path());
        EXPECT_FALSE(stuck.whole);
        EXPECT_EQ(stuck.reason, QStringLiteral("Read-only file system"));
        EXPECT_TRUE(stuck.holdsAny({s.path(2)}));
        EXPECT_FALSE(stuck.holdsAny({s.dir.filePath(QStringLiteral("B.UUP"))}));
        // A new save of the set is refused: it would write over what is still to be put back.
        const WholeFile::Set::Result refused = s.save();
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.rolledBack);
        EXPECT_EQ(refused.reason, QStringLiteral("Read-only file system"));
    }
    EXPECT_TRUE(WholeFile::Set::recover(s.dir.path()).whole);
    s.expectOld();
}

// Only the writer's own temporaries carry its marker; a user's hidden copies beside a file survive saves.
TEST(WholeFile, SavesLeaveAUsersHiddenCopiesAlone)
{
    QTemporaryDir dir;
    const QStringList users{QStringLiteral(".chart.bmp.backup"), QStringLiteral(".chart.bmp.v2copy"),
                            QStringLiteral(".A.UUP.backup"), QStringLiteral(".A.UPD.v2copy")};
    for (const QString& name : users)
        ASSERT_TRUE(writeFile(dir.filePath(name), "the user's " + name.toUtf8()));
    // What a killed write left: removed by the next write of that file.
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral(".chart.bmp.qz415-tmp.Ab12Cd")), "left"));
    EXPECT_TRUE(WholeFile::write(dir.filePath(QStringLiteral("chart.bmp")), kNew));
    EXPECT_TRUE(WholeFile::write(dir.filePath(QStringLiteral("chart.bmp")), kOld));
    SetFixture s;
    WholeFile::Set set;
    for (int i = 0; i < s.names.size(); ++i)
        set.add(dir.filePath(s.names[i]), s.newBytes(i));
    EXPECT_TRUE(set.commit().ok);
    for (const QString& name : users)
        EXPECT_EQ(readFile(dir.filePath(name)), "the user's " + name.toUtf8());
    QStringList expected = users + s.names;
    expected << QStringLiteral("chart.bmp");
    expected.sort();
    EXPECT_EQ(namesIn(dir.path()), expected);
}

// Two programs save into one folder at once: one of them (a child process) is held up in the middle of its
// save while the other saves. Each save ends whole and is kept until a later save of the same files; none is
// undone and none fails.
struct TwoSavers {
    const char* name;
    const char* first;       // what the held-up program saves: "set A", "set B" or "settings"
    faultfs::Fault hold;     // where it is held up
    const char* second;      // what the other saves meanwhile
};

void PrintTo(const TwoSavers& c, std::ostream* os) { *os << c.name; }

class WholeFileTwoPrograms : public ::testing::TestWithParam<TwoSavers> {};

// Saves `what` into `folder` with content tagged `tag`; true when the save said it succeeded.
bool saveInto(const QString& folder, const QString& what, const QByteArray& tag)
{
    if (what == QLatin1String("settings"))
        return WholeFile::write(QDir(folder).filePath(QStringLiteral("Run.INI")), "settings " + tag);
    const QString base = what.right(1);
    WholeFile::Set set;
    for (const char* suffix : {".UPD", ".USD", ".UUP", ".UTD"})
        set.add(QDir(folder).filePath(base + QLatin1String(suffix)), QByteArray(2000, 'x') + suffix + tag);
    return set.commit().ok;
}

// What `what` holds when its last save was tagged `tag`.
void expectSaved(const QString& folder, const QString& what, const QByteArray& tag)
{
    if (what == QLatin1String("settings")) {
        EXPECT_EQ(readFile(QDir(folder).filePath(QStringLiteral("Run.INI"))), "settings " + tag);
        return;
    }
    for (const char* suffix : {".UPD", ".USD", ".UUP", ".UTD"}) {
        const QByteArray bytes = readFile(QDir(folder).filePath(what.right(1) + QLatin1String(suffix)));
        EXPECT_TRUE(bytes.startsWith(QByteArray(2000, 'x'))) << suffix;
        EXPECT_EQ(bytes.mid(2000).toStdString(), (suffix + tag).toStdString());
    }
}

TEST_P(WholeFileTwoPrograms, BothSavesEndWhole)
{
    const TwoSavers& c = GetParam();
    if (faultfs::inChild()) {
        EXPECT_TRUE(saveInto(faultfs::childValue("DIR"), QString::fromLatin1(c.first), "first"));
        return;
    }
    ASSERT_TRUE(faultfs::loaded());
    QTemporaryDir dir;
    for (const char* what : {"set A", "set B", "settings"})
        ASSERT_TRUE(saveInto(dir.path(), QString::fromLatin1(what), "earlier"));
    faultfs::Child first(c.hold, {{"DIR", dir.path()}});
    // Wait until the first program is at work: its set folder or its temporary is there.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            return !QDir(dir.path())
                        .entryList({QStringLiteral(".qz415-*"), QStringLiteral(".Run.INI.qz415-tmp.*")},
                                   QDir::AllEntries | QDir::Hidden)
                        .isEmpty();
        },
        60000));
    EXPECT_TRUE(saveInto(dir.path(), QString::fromLatin1(c.second), "second"));
    const faultfs::ChildResult r = first.wait();
    EXPECT_EQ(r.exitCode, 0) << r.output.constData();
    EXPECT_FALSE(r.killed);
    for (const char* what : {"set A", "set B", "settings"}) {
        SCOPED_TRACE(what);
        const QByteArray tag = QLatin1String(what) == QLatin1String(c.second) ? "second"
                               : QLatin1String(what) == QLatin1String(c.first) ? "first"
                                                                               : "earlier";
        expectSaved(dir.path(), QString::fromLatin1(what), tag);
    }
    QStringList names = namesIn(dir.path());
    EXPECT_TRUE(names.filter(QStringLiteral(".qz415")).isEmpty()) << names.join(u' ').toStdString();
}

faultfs::Fault heldUp(QByteArray call, QByteArray file)
{
    faultfs::Fault f(std::move(call), std::move(file));
    f.stallMs = 2500;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Timings, WholeFileTwoPrograms,
    ::testing::Values(
        TwoSavers{"OtherSetWhileTheFirstRenameWaits", "set A", heldUp("rename", "A.UPD"), "set B"},
        TwoSavers{"OtherSetWhileTheJournalStays", "set A", heldUp("unlink", "journal"), "set B"},
        TwoSavers{"SameSetWhileTheLastRenameWaits", "set A", heldUp("rename", "A.UTD"), "set A"},
        TwoSavers{"SettingsWhileASetIsWritten", "set A", heldUp("fdatasync", "A.USD"), "settings"},
        TwoSavers{"SameSettingsWhileTheirRenameWaits", "settings", heldUp("rename", "Run.INI"), "settings"},
        TwoSavers{"SetWhileSettingsAreWritten", "settings", heldUp("fdatasync", "Run.INI"), "set B"}),
    [](const ::testing::TestParamInfo<TwoSavers>& i) { return std::string(i.param.name); });

} // namespace

// Another program stopped while it holds the folder's lock (a child process that takes it and waits): a save
// there waits without stopping the program's event loop (its timers fire all along), then fails with the
// reason that another program is saving in the folder; the earlier file stays, and a reader of a set is told
// the same, not that a save could not be put back. Inside a PlainWait the wait sleeps.
TEST(WholeFile, AFolderHeldByAnotherProgramKeepsTheLoopRunningAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Run.INI"));
    ASSERT_TRUE(WholeFile::write(path, kOld));
    testsupport::HeldFolder other(dir.path());
    ASSERT_TRUE(other.held());

    WholeFile::setLockWaitMs(1000);
    int fired = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++fired; });
    timer.start(50);
    QString reason;
    EXPECT_FALSE(WholeFile::write(path, kNew, &reason));
    EXPECT_EQ(reason, WholeFile::busyReason());
    EXPECT_GE(fired, 5);

    WholeFile::Set set;
    set.add(path, kNew);
    const WholeFile::Set::Result r = set.commit();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, WholeFile::busyReason());
    const WholeFile::Set::Recovery back = WholeFile::Set::recover(dir.path());
    EXPECT_TRUE(back.busy);
    EXPECT_EQ(back.reason, WholeFile::busyReason());
    EXPECT_EQ(readFile(path), kOld);

    // A temporary of one's own is not made in the held folder either: busy, and no file appears.
    const QString part = dir.filePath(QStringLiteral("A.DAT.qz415-part"));
    errno = 0;
    EXPECT_EQ(WholeFile::openHeld(part), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_FALSE(QFile::exists(part));

    fired = 0;
    {
        const WholeFile::PlainWait plain;
        EXPECT_FALSE(WholeFile::write(path, kNew, &reason));
    }
    EXPECT_EQ(fired, 0);

    WholeFile::setLockWaitMs(30000);
    other.release();
    EXPECT_TRUE(WholeFile::write(path, kNew));
    EXPECT_EQ(readFile(path), kNew);
}

namespace {

// Another program holds the folder while this program asks saves into it from its timers (the serial link, a
// window's timer) during the first one's wait.
struct HeldWhileAsked {
    // A save waits up to waitMs for the folder.
    explicit HeldWhileAsked(int waitMs) { WholeFile::setLockWaitMs(waitMs); }
    QTemporaryDir dir;
    testsupport::HeldFolder other{dir.path()};
    QStringList log; // what happened, in order
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    const QString path = file("Run.INI");
    // The folder is held, and Run.INI holds `bytes`.
    bool heldWith(const QByteArray& bytes) const { return other.held() && writeFile(path, bytes); }
    // A Done that logs "<name> ok" or "<name> <reason>".
    WholeFile::Done told(const QString& name)
    {
        return [this, name](bool ok, const QString& reason) {
            log << name + QLatin1Char(' ') + (ok ? QStringLiteral("ok") : reason);
        };
    }
    // Runs `what` after `ms` (during a wait, from inside it).
    void at(int ms, std::function<void()> what) { QTimer::singleShot(ms, qApp, std::move(what)); }
    ~HeldWhileAsked() { WholeFile::setLockWaitMs(30000); }
};

} // namespace

// A save asked while another one waits for the folder does not start inside that wait: it runs after it, in
// the order asked, under the lock the first one took; the later content of a file wins, and each caller is told
// its own outcome, in that order. A save that would have to wait inside another's wait is refused at once.
TEST(WholeFileQueue, ASaveAskedDuringAWaitRunsAfterItAndTheLaterContentWins)
{
    HeldWhileAsked h(20000);
    ASSERT_TRUE(h.heldWith(kOld));
    const QString& path = h.path;
    bool refusedAtOnce = false;
    h.at(100, [&] {
        h.log << QStringLiteral("second asked");
        WholeFile::write(path, "second\r\n", nullptr, h.told(QStringLiteral("second")));
        WholeFile::Set set;
        set.add(h.file("A.UPD"), "set");
        set.add(h.file("A.USD"), "set");
        set.commit(nullptr, [&](const WholeFile::Set::Result& r) { h.log << (r.ok ? "set ok" : "set " + r.reason); });
        QString reason;
        refusedAtOnce = !WholeFile::write(h.file("Other.INI"), "x", &reason) && reason == WholeFile::busyReason();
    });
    h.at(300, [&] {
        h.log << QStringLiteral("let go");
        h.other.release();
    });
    WholeFile::write(path, "first\r\n", nullptr, h.told(QStringLiteral("first")));
    ASSERT_TRUE(testsupport::waitFor([&] { return h.log.size() >= 5; }, 20000)) << h.log.join(u',').toStdString();
    EXPECT_EQ(h.log, QStringList({"second asked", "let go", "first ok", "second ok", "set ok"}));
    EXPECT_EQ(readFile(path), "second\r\n");
    EXPECT_EQ(readFile(h.file("A.USD")), "set");
    EXPECT_TRUE(refusedAtOnce);
    EXPECT_FALSE(QFile::exists(h.file("Other.INI")));
}

// A rewrite's edit: the content without the line "old 1".
std::optional<QByteArray> withoutOld1(const QByteArray& file)
{
    QByteArray out = file;
    out.replace("old 1\r\n", "");
    return out;
}

// The lines of `file` that begin with `prefix`.
QList<QByteArray> linesOf(const QByteArray& file, const QByteArray& prefix)
{
    QList<QByteArray> out;
    for (const QByteArray& line : file.split('\n'))
        if (line.startsWith(prefix))
            out.append(line + '\n');
    return out;
}

// Another program's appends to a line file while a test runs: a thread of its own, with its own descriptor and
// lock, appends "other k" every `everyMs` until stopped.
struct OtherAppender {
    QString path;
    int everyMs;
    std::atomic<bool> stop{false};
    std::atomic<int> count{0};
    QList<QByteArray> lines; // what it appended, read after stop()
    std::thread thread;
    OtherAppender(QString path, int everyMs) : path(std::move(path)), everyMs(everyMs), thread([this] { run(); }) {}
    ~OtherAppender() { finish(); }
    void run()
    {
        for (int k = 1; !stop; ++k) {
            const QByteArray line = "other " + QByteArray::number(k) + "\r\n";
            if (WholeFile::appendLines(path, line))
                lines.append(line);
            ++count;
            std::this_thread::sleep_for(std::chrono::milliseconds(everyMs));
        }
    }
    void finish()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
};

// Lines appended to a file while a rewrite of it waits for the folder, by this program (from its timers, with
// and without a callback) and by another (a thread of its own), are on disk at once; the rewrite reads the file
// again when it gets the folder and keeps them all. Held past the limit, the rewrite is told busy and the file
// holds its lines and the new ones.
TEST(WholeFileLines, LinesAppendedWhileARewriteWaitsAreOnDiskAtOnceAndKept)
{
    for (const bool letGo : {true, false}) {
        SCOPED_TRACE(letGo ? "let go" : "held past the limit");
        HeldWhileAsked h(letGo ? 20000 : 1000);
        ASSERT_TRUE(h.heldWith("old 1\r\nold 2\r\n"));
        const QString& path = h.path;
        OtherAppender other(path, 20);
        QList<QByteArray> added;
        int onDisk = 0;
        for (int k = 1; k <= 4; ++k)
            h.at(50 * k, [&, k] {
                const QByteArray line = "added " + QByteArray::number(k) + "\r\n";
                added.append(line);
                if (k % 2)
                    WholeFile::appendLines(path, line, nullptr, h.told("append " + QString::number(k)));
                else
                    EXPECT_TRUE(WholeFile::appendLines(path, line));
                onDisk += readFile(path).contains(line);
            });
        if (letGo)
            h.at(400, [&] { h.other.release(); });
        WholeFile::rewrite(path, withoutOld1, nullptr, h.told(QStringLiteral("rewrite")));
        ASSERT_TRUE(testsupport::waitFor([&] { return h.log.size() >= 3; }, 20000)) << h.log.join(u',').toStdString();
        other.finish();
        const QByteArray file = readFile(path);
        EXPECT_EQ(onDisk, 4);
        EXPECT_EQ(h.log, QStringList({"append 1 ok", "append 3 ok",
                                      letGo ? QStringLiteral("rewrite ok") : "rewrite " + WholeFile::busyReason()}));
        EXPECT_TRUE(file.startsWith(letGo ? QByteArray("old 2\r\n") : QByteArray("old 1\r\nold 2\r\n")));
        EXPECT_EQ(linesOf(file, "added"), added);
        EXPECT_GE(other.lines.size(), 10);
        EXPECT_EQ(linesOf(file, "other"), other.lines);
        EXPECT_EQ(file.count('\n'), (letGo ? 1 : 2) + added.size() + other.lines.size());
    }
}

// Another program rewrites the file on a slow disk: it holds the file's lock for 6.5 s while its new file is
// synced. Lines this program appends meanwhile (every 20 ms, from its event loop) wait behind that lock without
// holding the loop (no call takes more than a moment), and once the other program's file is in place they are
// all in it, in order, each told written; the other program's edit stands.
TEST(WholeFileLines, LinesAppendedWhileAnotherProgramsRewriteHoldsTheFileAreAllKeptWithoutBlocking)
{
    if (faultfs::inChild()) {
        WholeFile::rewrite(faultfs::childValue("PATH"), withoutOld1, nullptr, {});
        return;
    }
    ASSERT_TRUE(faultfs::loaded());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("H001.USE"));
    ASSERT_TRUE(writeFile(path, "old 1\r\nold 2\r\n"));
    faultfs::Fault slowSync("fdatasync", "H001.USE");
    slowSync.stallMs = 6500;
    faultfs::Child other(slowSync, {{"PATH", path}});
    // The other program holds the lock once its new file is there.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !QDir(dir.path()).entryList({QStringLiteral(".H001.USE.qz415-tmp.*")}, QDir::Files | QDir::Hidden).isEmpty(); },
        30000));
    QByteArray appended;
    QStringList told;
    qint64 longestCallMs = 0;
    QTimer link;
    int k = 0;
    QObject::connect(&link, &QTimer::timeout, [&] {
        const QByteArray line = "added " + QByteArray::number(++k) + "\r\n";
        appended += line;
        QElapsedTimer call;
        call.start();
        WholeFile::appendLines(path, line, nullptr,
                               [&](bool ok, const QString& reason) { told << (ok ? QStringLiteral("ok") : reason); });
        longestCallMs = qMax(longestCallMs, call.elapsed());
        if (k == 350)
            link.stop();
    });
    link.start(20);
    ASSERT_TRUE(testsupport::waitFor([&] { return !link.isActive() && told.size() == k; }, 40000)) << told.size();
    const faultfs::ChildResult r = other.wait();
    EXPECT_EQ(r.exitCode, 0) << r.output.constData();
    EXPECT_EQ(told, QStringList(k, QStringLiteral("ok")));
    EXPECT_EQ(readFile(path).toStdString(), ("old 2\r\n" + appended).toStdString());
    EXPECT_LT(longestCallMs, 50);
}

// Rewrites one after another, without a holder, while another program appends a line every millisecond: every
// line it appended is in the file, in its order, and each rewrite removed what it was asked to.
TEST(WholeFileLines, RewritesWhileAnotherAppendsEveryMillisecondLoseNoLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("H001.USE"));
    ASSERT_TRUE(writeFile(path, ""));
    OtherAppender other(path, 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return other.count > 0; }, 5000));
    int rewritten = 0;
    for (int k = 1; k <= 100; ++k) {
        ASSERT_TRUE(WholeFile::appendLines(path, "drop " + QByteArray::number(k) + "\r\n"));
        WholeFile::rewrite(
            path,
            [](const QByteArray& file) {
                QByteArray out;
                for (const QByteArray& line : file.split('\n'))
                    if (!line.isEmpty() && !line.startsWith("drop"))
                        out += line + '\n';
                return std::optional<QByteArray>(out);
            },
            nullptr, [&](bool ok, const QString&) { rewritten += ok; });
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    other.finish();
    EXPECT_EQ(rewritten, 100);
    const QByteArray file = readFile(path);
    EXPECT_TRUE(linesOf(file, "drop").isEmpty());
    EXPECT_EQ(linesOf(file, "other"), other.lines);
    EXPECT_EQ(file.count('\n'), other.lines.size());
}

// An edit that leaves the file as it is: nothing is written, and the outcome says so with no reason.
TEST(WholeFileLines, AnEditThatKeepsTheFileWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("H001.USE"));
    ASSERT_TRUE(writeFile(path, "line\r\n"));
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QStringList log;
    WholeFile::rewrite(
        path, [](const QByteArray&) { return std::optional<QByteArray>(); }, nullptr,
        [&](bool ok, const QString& reason) { log << (ok ? QStringLiteral("ok") : "kept " + reason); });
    EXPECT_EQ(log, QStringList{QStringLiteral("kept ")});
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(readFile(path), "line\r\n");
}

// Saves asked one after another while the folder stays held: each waits no longer than the limit from the
// first ask, and they are all told busy together with the one they waited behind, before a save asked after
// the limit; that one waits the limit again. The earlier files stay.
TEST(WholeFileQueue, SavesAskedDuringAWaitAreToldBusyAtTheLimitFromTheFirstAsk)
{
    HeldWhileAsked h(1000);
    ASSERT_TRUE(h.heldWith(kOld));
    const QString& path = h.path;
    for (int k = 2; k <= 5; ++k)
        h.at(150 * k, [&, k] {
            const QString name = QStringLiteral("save %1").arg(k);
            if (k == 4) {
                WholeFile::Set set;
                set.add(path, "set");
                set.commit(nullptr, [&h, name](const WholeFile::Set::Result& r) { h.log << name + ' ' + r.reason; });
            } else {
                WholeFile::write(path, name.toLatin1(), nullptr, h.told(name));
            }
        });
    // Past the limit of the first ask, before the limit of the last one asked during it.
    h.at(1500, [&] {
        h.log << QStringLiteral("later asked");
        WholeFile::write(path, "later", nullptr, h.told(QStringLiteral("later")));
    });
    QString reason;
    EXPECT_FALSE(WholeFile::write(path, "save 1", &reason));
    h.log << "save 1 " + reason;
    ASSERT_TRUE(testsupport::waitFor([&] { return h.log.size() >= 7; }, 20000)) << h.log.join(u',').toStdString();
    const QString busy = WholeFile::busyReason();
    EXPECT_EQ(h.log, QStringList({"save 2 " + busy, "save 3 " + busy, "save 4 " + busy, "save 5 " + busy,
                                  "save 1 " + busy, "later asked", "later " + busy}));
    EXPECT_EQ(readFile(path), kOld);
}

// A save of another folder asked during a wait, whose folder is still held when the wait ends, is carried out
// on a later pass of the event loop; a program that quits before that pass carries it out as it quits.
TEST(WholeFileQueue, ASaveLeftQueuedIsCarriedOutWhenTheProgramQuits)
{
    HeldWhileAsked h(20000);
    ASSERT_TRUE(h.heldWith(kOld));
    QTemporaryDir otherDir;
    auto heldToo = std::make_unique<testsupport::HeldFolder>(otherDir.path());
    ASSERT_TRUE(heldToo->held());
    const QString otherFile = otherDir.filePath(QStringLiteral("SaveData.INI"));
    h.at(100, [&] { WholeFile::write(otherFile, "asked during the wait", nullptr, h.told(QStringLiteral("other"))); });
    h.at(300, [&] { h.other.release(); });
    WholeFile::write(h.path, "first", nullptr, h.told(QStringLiteral("first")));
    EXPECT_EQ(h.log, QStringList({"first ok"}));
    EXPECT_FALSE(QFile::exists(otherFile));
    heldToo.reset();
    // The program quits before its event loop runs again.
    ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    EXPECT_EQ(readFile(otherFile), "asked during the wait");
    EXPECT_EQ(h.log, QStringList({"first ok", "other ok"}));
}
