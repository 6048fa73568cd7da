// Parameter file transfer end to end: receive all of one simulated
// controller into a file set, send the set to a second one and compare the
// two controllers; the file set's failures leave store and disk as they were.

#include "ErrLog.h"
#include "FaultInjection.h"
#include "HeldFolder.h"
#include "Frame.h"
#include "GradientLabel.h"
#include "MessageBoxes.h"
#include "ParameterFileSet.h"
#include "ProgramFixture.h"
#include "ProgramModel.h"
#include "WholeFile.h"
#include "frmQZ415Prg_PTN.h"
#include "frmQZ415_P_Recv.h"
#include "frmQZ415_P_Send.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::readFile;
using testsupport::waitFor;
using testsupport::writeFile;
namespace PM = ProgramModel;

namespace {

void fillController(SimDevice& d)
{
    for (int n = 1; n <= 392; ++n)
        d.setUserParam(n, quint16((n * 977) % 65536));
    d.setUserParam(253, 1234);
    d.setText(12, Cp949::field(QStringLiteral("첫 패턴")));
    for (int p = 1; p <= 300; ++p) {
        const int count = p == 7 ? 12 : p % 3;
        d.setPatternItem(p, 1, quint16(count));
        for (int k = 2; k <= 81; ++k)
            d.setPatternItem(p, k, quint16((p * 131 + k * 7) % 65536));
        for (int s = 1; s <= count; ++s)
            for (int k = 1; k <= 29; ++k)
                d.setSegmentItem(p, s, k, quint16((p * 1000 + s * 31 + k) % 65536));
    }
}

// The lines of a dump that a transfer moves.
QByteArray transferred(const QByteArray& dump)
{
    QByteArray out;
    for (const QByteArray& line : dump.split('\n'))
        if (line.startsWith("up ") || line.startsWith("td ") || line.startsWith("pd ") || line.startsWith("sd "))
            out += line + '\n';
    return out;
}

class ParameterFiles : public ProgramFixture {
protected:
    QTemporaryDir files;
    QString base() const { return QDir(files.path()).filePath("back"); }
    QString errLog() const { return Cp949::decode(readFile(ErrLog::filePath(dir.path()))); }

    void receiveAll(frmQZ415_P_Recv& w)
    {
        QTest::mouseClick(w.btnRecvALL, Qt::LeftButton);
        EXPECT_FALSE(w.btnRecvALL->isEnabled());
        EXPECT_TRUE(w.btnRecvStop->isEnabled());
        ASSERT_TRUE(waitFor([&] { return w.btnFileSave->isEnabled(); }, kWait));
        ASSERT_TRUE(idle());
    }
    // Fills the store from the simulated controller through a receive window.
    void receiveIntoStore()
    {
        frmQZ415_P_Recv w(*ctx);
        w.show();
        receiveAll(w);
    }
    // Reads a set in the send window as the user does: the button, then the file in the dialog.
    void readSet(frmQZ415_P_Send& w, const QString& name)
    {
        MessageBoxes::TestAnswers answers;
        answers.paths << name;
        QTest::mouseClick(w.btnFileRead, Qt::LeftButton);
    }
    // The program's own timings against the controller paced at 9600 baud;
    // every pattern name and pattern counts as fetched (the controller's
    // factory state is all zeros, as the empty store reads).
    void startPaced()
    {
        startPacedLink({1});
        ctx = std::make_unique<ProgramContext>(store, *engine, *common);
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
        engine->NameReceived.fill(true);
        engine->PatternReceived.fill(true);
    }
    void saveSet(const QString& name)
    {
        frmQZ415_P_Recv w(*ctx);
        w.btnFileSave->setEnabled(true);
        MessageBoxes::TestAnswers answers;
        answers.paths << name;
        QTest::mouseClick(w.btnFileSave, Qt::LeftButton);
    }
};

TEST_F(ParameterFiles, ReceiveAllIntoASetAndSendItToAnotherController)
{
    startLink(fillController);
    frmQZ415_P_Recv recv(*ctx);
    recv.show();
    EXPECT_EQ(engine->ActiveFormName, QStringLiteral("frmQZ415_P_Recv"));
    receiveAll(recv);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(recv.lblSTS[size_t(i)]->text(), QStringLiteral("수신 완료")) << i;
    EXPECT_TRUE(recv.btnRecvALL->isEnabled());
    EXPECT_EQ(recv.lblRecvType->text(), QStringLiteral("0"));
    EXPECT_EQ(store.sprdUP.text(1, 253), QStringLiteral("1234"));

    {
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        QTest::mouseClick(recv.btnFileSave, Qt::LeftButton);
        EXPECT_TRUE(answers.asked.size() == 1); // the dialog only: nothing to overwrite
    }
    recv.close();
    for (const char* suffix : ParameterFileSet::Suffixes) {
        const QString f = base() + suffix;
        ASSERT_TRUE(QFileInfo::exists(f)) << suffix;
        // The set holds the user password: its owner alone may read it.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
        EXPECT_TRUE(readFile(f).startsWith("QZ415-GRIDFILE 1 data\nsize ")) << suffix;
    }
    EXPECT_EQ(QDir(files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 4);
    const QByteArray source = transferred(sim->dumpImage());

    // A second, factory-fresh controller on the line.
    port.setPortOpen(false);
    engine->portClosed();
    sim->stop();
    startSim({}, QStringLiteral("ttySIM2"));
    ASSERT_NE(transferred(sim->dumpImage()), source);
    store.sprdUP.clear();
    openPort(sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));

    frmQZ415_P_Send send(*ctx);
    send.show();
    EXPECT_FALSE(send.btnSendALL->isEnabled());
    {
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        QTest::mouseClick(send.btnFileRead, Qt::LeftButton);
    }
    EXPECT_EQ(send.lblFName->text(), base() + ".???");
    // The set is the window's; the store keeps what it held.
    ASSERT_TRUE(send.loadedSet());
    EXPECT_EQ(send.loadedSet()->user.value(252), 1234);
    EXPECT_EQ(store.sprdUP.text(1, 253), QString());
    ASSERT_TRUE(send.btnSendALL->isEnabled());
    QTest::mouseClick(send.btnSendALL, Qt::LeftButton);
    EXPECT_TRUE(send.btnSendStop->isEnabled());
    ASSERT_TRUE(waitFor([&] { return send.lblSTS[3]->text() == QStringLiteral("송신 완료"); }, kWait));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(send.btnSendALL->isEnabled());
    EXPECT_FALSE(send.btnSendStop->isEnabled());
    EXPECT_EQ(transferred(sim->dumpImage()), source);
}

// The program's own timings at 9600 baud. Six pattern names and repeat
// counts typed in the pattern editor, closed at once; a set is loaded in the
// send window while they still go out, and 송신 pressed once their read-backs
// have landed in the store: the frames on the wire carry the file's names and
// patterns, and the controller ends with them; the store then shows what was
// sent.
TEST_F(ParameterFiles, TheSendWritesTheFileAsLoadedWhateverLandsInTheStoreBeforeIt)
{
    startPaced();
    const auto name = [](const char* stem, int p) { return QStringLiteral("%1%2").arg(stem).arg(p, 2, 10, QChar(u'0')); };
    ParameterStore file;
    for (int n = 1; n <= ParameterStore::UserParams; ++n)
        file.sprdUP.setText(1, n, QString::number(1000 + n));
    for (int p = 1; p <= 6; ++p) {
        file.sprdTD.setText(1, p + 11, name("FILE", p));
        file.sprdPD.setText(PM::ItemRepeat, p, QString::number(20 + p));
    }
    ASSERT_TRUE(ParameterFileSet::save(file, base()).ok);
    {
        auto editor = openWindow<frmQZ415Prg_PTN>();
        for (int p = 1; p <= 6; ++p) {
            typeIn(editor->sprdPattern, 1, p, name("TYPED", p));
            typeIn(editor->sprdPattern, 8, p, QString::number(40 + p));
        }
        QTest::mouseClick(editor->btnClose, Qt::LeftButton);
    }
    frmQZ415_P_Send send(*ctx);
    send.show();
    readSet(send, base() + ".UUP");
    ASSERT_TRUE(send.btnSendALL->isEnabled());
    ASSERT_FALSE(engine->waitingRequests().isEmpty()); // the typed entries still go out
    ASSERT_TRUE(idle());
    // Their read-backs have landed since the load.
    ASSERT_EQ(store.sprdTD.text(1, 17), name("TYPED", 6));
    ASSERT_EQ(store.sprdPD.text(PM::ItemRepeat, 6), QStringLiteral("46"));
    sim->clearReceivedFrames();
    QTest::mouseClick(send.btnSendALL, Qt::LeftButton);
    // Checked once pattern 6 went out: the rest of the set goes the same way.
    const QByteArray seventh = Frame::WPD(1, 7, 0, QByteArray(2 * PM::PatternItems, '\0'));
    ASSERT_TRUE(waitFor([&] { return requestFrames().contains(seventh); }, 4 * kWait));
    QTest::mouseClick(send.btnSendStop, Qt::LeftButton);
    ASSERT_TRUE(idle());
    const QList<QByteArray> frames = requestFrames();
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(frames.contains(Frame::WTD(1, p + 11, Cp949::field(name("FILE", p)))));
        QByteArray items(2 * PM::PatternItems, '\0');
        items[2 * (PM::ItemRepeat - 1) + 1] = char(20 + p);
        EXPECT_TRUE(frames.contains(Frame::WPD(1, p, 0, items)));
        EXPECT_EQ(dev().text(p + 11), Cp949::field(name("FILE", p)));
        EXPECT_EQ(dev().patternItem(p, PM::ItemRepeat), 20 + p);
        EXPECT_EQ(store.sprdTD.text(1, p + 11), name("FILE", p));
        EXPECT_EQ(store.sprdPD.text(PM::ItemRepeat, p), QString::number(20 + p));
    }
    EXPECT_EQ(dev().userParam(392), 1392);
}

TEST_F(ParameterFiles, SavingAsksBeforeOverwritingAndCutsOnlyAFinalSuffix)
{
    startLink(fillController);
    store.sprdUP.setText(1, 1, QStringLiteral("11"));
    // Only the ".UTD" of the set exists: still asked; No writes nothing.
    writeFile(base() + ".UTD", "old");
    {
        frmQZ415_P_Recv w(*ctx);
        w.btnFileSave->setEnabled(true);
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        answers.answerYes = false;
        QTest::mouseClick(w.btnFileSave, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[1].title, QStringLiteral("덮어쓰기 확인"));
        EXPECT_EQ(answers.asked[1].text, QStringLiteral("동일한 명칭이 존재합니다. 덮어쓸까요?"));
    }
    EXPECT_EQ(readFile(base() + ".UTD"), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(base() + ".UUP"));

    // A name that merely holds ".UUP" is the base itself; a lower-case suffix is cut.
    saveSet(QDir(files.path()).filePath("my.UUP.backup"));
    EXPECT_TRUE(QFileInfo::exists(QDir(files.path()).filePath("my.UUP.backup.USD")));
    saveSet(QDir(files.path()).filePath("low.uup"));
    EXPECT_TRUE(QFileInfo::exists(QDir(files.path()).filePath("low.UPD")));
    EXPECT_FALSE(QFileInfo::exists(QDir(files.path()).filePath("low.uup.UUP")));
}

TEST_F(ParameterFiles, ASaveThatFailsLeavesNoHalfSet)
{
    startLink(fillController);
    // The third file's place is taken by a folder; a missing folder: nothing is written.
    writeFile(base() + ".UUP", "old");
    QDir(files.path()).mkdir("back.UPD");
    const QString missing = QDir(files.path()).filePath("none/back.UUP");
    for (const QString& name : {base() + ".UUP", missing}) {
        frmQZ415_P_Recv w(*ctx);
        w.btnFileSave->setEnabled(true);
        MessageBoxes::TestAnswers answers;
        answers.paths << name;
        QTest::mouseClick(w.btnFileSave, Qt::LeftButton);
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked.back().kind, MessageBoxes::Kind::Warning);
    }
    EXPECT_EQ(readFile(base() + ".UUP"), QByteArray("old"));
    EXPECT_EQ(QDir(files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"back.UPD", "back.UUP"}));
    EXPECT_TRUE(errLog().contains("btnFileSave_Click"));

    // A read-only folder (the superuser may write into it anyway).
    QDir(files.path()).mkdir("ro");
    const QString ro = QDir(files.path()).filePath("ro");
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (!QFileInfo(ro).isWritable()) {
        frmQZ415_P_Recv w(*ctx);
        w.btnFileSave->setEnabled(true);
        MessageBoxes::TestAnswers answers;
        answers.paths << QDir(ro).filePath("back.UUP");
        QTest::mouseClick(w.btnFileSave, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[1].kind, MessageBoxes::Kind::Warning);
        EXPECT_TRUE(QDir(ro).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Hidden names in a folder: a set folder or a temporary left behind.
QStringList hiddenIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter(QRegularExpression("^\\."));
}

// A full disk, a refused rename of the third file (another user's file in a shared sticky folder), a failed
// flush or a read-only folder while the set is saved over an earlier one: the earlier four files stay byte
// for byte, nothing hidden is left, the user is told which file failed and why.
TEST_F(ParameterFiles, ASaveThatFailsKeepsTheWholeEarlierSet)
{
    startLink(fillController);
    receiveIntoStore();
    const char* suffixes[] = {".UUP", ".UTD", ".UPD", ".USD"};
    struct Case {
        const char* label;
        faultfs::Fault fault; // readOnlyDir "*": the folder of the set
        const char* failed;
        const char* reason;
    };
    const Case cases[] = {
        {"third rename refused", {"rename", "back.UPD", "EPERM"}, ".UPD", "Operation not permitted"},
        {"last rename refused", {"rename", "back.USD", "EPERM"}, ".USD", "Operation not permitted"},
        {"disk full in the segments", {"write", "back.USD", "ENOSPC", 1000}, ".USD", "No space left on device"},
        {"flush fails", {"fdatasync", "back.UTD", "EIO"}, ".UTD", "Input/output error"},
        {"read-only folder", faultfs::Fault::readOnly(QStringLiteral("*")), ".UUP", "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* suffix : suffixes)
            writeFile(base() + suffix, QByteArray("earlier ") + suffix);
        faultfs::Fault fault = c.fault;
        if (fault.readOnlyDir == QLatin1String("*"))
            fault.readOnlyDir = files.path();
        frmQZ415_P_Recv w(*ctx);
        w.btnFileSave->setEnabled(true);
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        {
            faultfs::Scope scope(fault);
            QTest::mouseClick(w.btnFileSave, Qt::LeftButton);
        }
        for (const char* suffix : suffixes)
            EXPECT_EQ(readFile(base() + suffix), QByteArray("earlier ") + suffix) << suffix;
        EXPECT_EQ(hiddenIn(files.path()), QStringList());
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked.back().kind, MessageBoxes::Kind::Warning);
        EXPECT_EQ(answers.asked.back().text,
                  WholeFile::failureText(QStringLiteral("파일을 저장하지 못했습니다. 저장된 파일은 없습니다."),
                                         base() + c.failed, QString::fromUtf8(c.reason)))
            << answers.asked.back().text.toStdString();
        if (fault.readOnlyDir.isEmpty()) {
            EXPECT_TRUE(errLog().contains(QString::fromUtf8(c.reason))) << errLog().toStdString();
        }
    }
    EXPECT_TRUE(errLog().contains("btnFileSave_Click"));
}

// The program killed between the renames of a save leaves new and earlier files side by side; the next
// load in that folder puts the earlier set back whole and removes the hidden folder.
TEST(ParameterFileSetKill, AKillBetweenRenamesLoadsTheEarlierSet)
{
    // The marks are numbers: a number cell holding text is a damaged set.
    auto storeWith = [](const QString& mark) {
        auto s = std::make_unique<ParameterStore>();
        s->sprdPD.setText(PM::ItemSegCount, 1, QStringLiteral("1"));
        s->sprdUP.setText(1, 1, mark);
        s->sprdTD.setText(1, 12, mark);
        s->sprdPD.setText(2, 1, mark);
        s->sprdSD.setText(1, 1, mark);
        return s;
    };
    if (faultfs::inChild()) {
        ParameterFileSet::save(*storeWith(QStringLiteral("2002")), faultfs::childValue("BASE"));
        return;
    }
    QTemporaryDir dir;
    const QString base = QDir(dir.path()).filePath("back");
    ASSERT_TRUE(ParameterFileSet::save(*storeWith(QStringLiteral("1001")), base).ok);
    QMap<QString, QByteArray> earlier;
    for (const char* suffix : ParameterFileSet::Suffixes)
        earlier[suffix] = readFile(base + suffix);

    faultfs::Fault kill("rename", "back.UPD");
    kill.kill = true;
    const faultfs::ChildResult child = faultfs::runChild(kill, {{"BASE", base}});
    ASSERT_TRUE(child.killed) << child.output.constData();
    ASSERT_NE(readFile(base + ".UUP"), earlier[".UUP"]); // the kill left a mix

    const ParameterFileSet::Result r = ParameterFileSet::load(base);
    ASSERT_TRUE(r.ok);
    ASSERT_TRUE(r.set);
    EXPECT_EQ(r.set->user.value(0), 1001);
    EXPECT_EQ(r.set->texts.value(11), QStringLiteral("1001"));
    EXPECT_EQ(r.set->segments.value(0).value(0), 1001);
    for (const char* suffix : ParameterFileSet::Suffixes)
        EXPECT_EQ(readFile(base + suffix), earlier[suffix]) << suffix;
    EXPECT_EQ(hiddenIn(dir.path()), QStringList());
}

// The folder turns read-only half-way through the renames of a save (as ext4 does after an error): the user is
// told that only some files changed, and a load of that set while it cannot be put back is refused and told,
// so the mix is never sent. Once the folder is writable again the earlier set is back and loads.
TEST_F(ParameterFiles, ASaveWhoseRollbackStopsIsToldAndTheMixIsNotRead)
{
    startLink();
    store.sprdUP.setText(1, 1, QStringLiteral("1001"));
    saveSet(base() + ".UUP");
    QMap<QString, QByteArray> earlier;
    for (const char* suffix : ParameterFileSet::Suffixes)
        earlier[suffix] = readFile(base() + suffix);
    store.sprdUP.setText(1, 1, QStringLiteral("2002"));
    {
        frmQZ415_P_Recv w(*ctx);
        w.btnFileSave->setEnabled(true);
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        faultfs::Fault readOnlyLater("rename", "back.", "EROFS");
        readOnlyLater.skip = 2; // the user file is moved aside and the new one in, then the folder is read-only
        faultfs::Scope scope(readOnlyLater);
        QTest::mouseClick(w.btnFileSave, Qt::LeftButton);
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked.back().kind, MessageBoxes::Kind::Warning);
        EXPECT_EQ(answers.asked.back().text,
                  WholeFile::failureText(
                      QStringLiteral("파일을 저장하지 못했습니다. 일부 파일만 바뀌어, 되돌릴 때까지 이 파일들은 읽지 않습니다."),
                      base() + ".UTD", QStringLiteral("Read-only file system")));
    }
    EXPECT_NE(readFile(base() + ".UUP"), earlier[".UUP"]); // the mix on disk
    store.sprdUP.setText(1, 1, QStringLiteral("3003"));
    {
        frmQZ415_P_Send w(*ctx);
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        faultfs::Scope still(faultfs::Fault("rename", "back.", "EROFS"));
        QTest::mouseClick(w.btnFileRead, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_EQ(answers.asked[1].kind, MessageBoxes::Kind::Warning);
        EXPECT_EQ(answers.asked[1].text,
                  WholeFile::failureText(
                      QStringLiteral("파일을 읽지 않았습니다. 중단된 저장을 되돌리지 못해 파일들이 서로 맞지 않습니다."),
                      base() + ".UUP", QStringLiteral("Read-only file system")));
        EXPECT_FALSE(w.btnSendALL->isEnabled());
        EXPECT_FALSE(w.loadedSet());
        EXPECT_EQ(store.sprdUP.text(1, 1), QStringLiteral("3003"));
    }
    EXPECT_TRUE(errLog().contains("btnFileRead_Click"));
    frmQZ415_P_Send w(*ctx);
    readSet(w, base() + ".UUP");
    EXPECT_TRUE(w.btnSendALL->isEnabled());
    ASSERT_TRUE(w.loadedSet());
    EXPECT_EQ(w.loadedSet()->user.value(0), 1001);
    for (const char* suffix : ParameterFileSet::Suffixes)
        EXPECT_EQ(readFile(base() + suffix), earlier[suffix]) << suffix;
    EXPECT_EQ(hiddenIn(files.path()), QStringList());
}

// A kill right after the first rename of a save has moved the set's .UUP aside: the open dialog's folder is
// put back before the dialog lists it, so the earlier set is listed and loads.
TEST_F(ParameterFiles, AKillAfterTheFirstRenameLeavesTheEarlierSetListed)
{
    if (faultfs::inChild()) {
        ParameterStore later;
        later.sprdUP.setText(1, 1, QStringLiteral("2002"));
        ParameterFileSet::save(later, faultfs::childValue("BASE"));
        return;
    }
    startLink();
    // The cut set lies in the folder the dialog starts in, or in one the user moves to.
    for (const bool movesThere : {false, true}) {
        SCOPED_TRACE(movesThere ? "a folder the user moves to" : "the folder the dialog starts in");
        store.sprdUP.setText(1, 1, QStringLiteral("1001"));
        saveSet(base() + ".UUP");
        faultfs::Fault kill("rename", "back.UUP");
        kill.skip = 1; // the earlier .UUP is moved aside; the move of the new one in kills
        kill.kill = true;
        const faultfs::ChildResult child = faultfs::runChild(kill, {{"BASE", base()}});
        ASSERT_TRUE(child.killed) << child.output.constData();
        ASSERT_FALSE(QFileInfo::exists(base() + ".UUP")); // what the kill left: no set to list
        QTemporaryDir elsewhere;
        if (movesThere) // the dialog now starts in the folder of this later save
            saveSet(QDir(elsewhere.path()).filePath("other.UUP"));

        store.sprdUP.setText(1, 1, QStringLiteral("3003"));
        frmQZ415_P_Send w(*ctx);
        QStringList listed;
        MessageBoxes::setHandler([&](const MessageBoxes::Request& r) {
            MessageBoxes::Reply reply;
            if (r.kind == MessageBoxes::Kind::OpenFile) {
                EXPECT_EQ(r.dir, movesThere ? elsewhere.path() : files.path());
                if (movesThere && r.folderEntered)
                    r.folderEntered(files.path());
                listed = QDir(files.path()).entryList({QStringLiteral("*.UUP")}, QDir::Files);
                reply.path = listed.isEmpty() ? QString() : QDir(files.path()).filePath(listed.first());
            }
            return reply;
        });
        QTest::mouseClick(w.btnFileRead, Qt::LeftButton);
        MessageBoxes::setHandler({});
        EXPECT_EQ(listed, QStringList{QStringLiteral("back.UUP")});
        EXPECT_TRUE(w.btnSendALL->isEnabled());
        ASSERT_TRUE(w.loadedSet());
        EXPECT_EQ(w.loadedSet()->user.value(0), 1001);
        EXPECT_EQ(w.lblFName->text(), base() + ".???");
        EXPECT_EQ(hiddenIn(files.path()), QStringList());
    }
}

// A load that fails changes nothing: a window with no set keeps 송신 off; a
// window holding a set loaded before keeps it (its name, 송신, and what 송신
// then writes); the store and the received marks stay as they were.
TEST_F(ParameterFiles, ALoadThatFailsLeavesTheSetLoadedBeforeStoreAndMarksAsTheyWere)
{
    startLink(fillController);
    receiveIntoStore();
    saveSet(base() + ".UUP");
    const QByteArray usd = readFile(base() + ".USD");
    // The set loaded before: values the controller does not hold.
    const QString earlier = QDir(files.path()).filePath("earlier");
    {
        ParameterStore set;
        set.sprdUP.setText(1, 1, QStringLiteral("4321"));
        set.sprdTD.setText(1, 12, QStringLiteral("EARLIER"));
        set.sprdPD.setText(PM::ItemRepeat, 2, QStringLiteral("77"));
        ASSERT_TRUE(ParameterFileSet::save(set, earlier).ok);
    }
    // The store now differs from the sets; the marks are set.
    store.sprdUP.setText(1, 1, QStringLiteral("STORE"));
    store.sprdPD.setText(2, 5, QStringLiteral("STORE"));
    engine->PatternReceived[4] = false;

    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* failed;
    } cases[] = {
        {"damaged fourth file", [&] { writeFile(base() + ".USD", usd.left(usd.size() / 2)); }, ".USD"},
        {"missing file", [&] { QFile::remove(base() + ".UPD"); }, ".UPD"},
    };
    std::unique_ptr<frmQZ415_P_Send> w;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        w = std::make_unique<frmQZ415_P_Send>(*ctx);
        w->show();
        const auto failingLoad = [&] {
            MessageBoxes::TestAnswers answers;
            answers.paths << base() + ".UUP";
            QTest::mouseClick(w->btnFileRead, Qt::LeftButton);
            ASSERT_EQ(answers.asked.size(), 2u);
            EXPECT_TRUE(answers.asked[1].text.contains(base() + c.failed));
            EXPECT_EQ(store.sprdUP.text(1, 1), QStringLiteral("STORE"));
            EXPECT_EQ(store.sprdPD.text(2, 5), QStringLiteral("STORE"));
            EXPECT_FALSE(engine->PatternReceived[4]);
            EXPECT_TRUE(engine->PatternReceived[5]);
        };
        failingLoad();
        EXPECT_FALSE(w->btnSendALL->isEnabled());
        EXPECT_EQ(w->lblFName->text(), QString());
        EXPECT_FALSE(w->loadedSet());

        readSet(*w, earlier + ".UUP");
        ASSERT_TRUE(w->loadedSet());
        const auto held = w->loadedSet();
        failingLoad();
        EXPECT_TRUE(w->btnSendALL->isEnabled());
        EXPECT_EQ(w->lblFName->text(), earlier + ".???");
        EXPECT_EQ(w->loadedSet(), held);
        EXPECT_TRUE(errLog().contains("btnFileRead_Click"));
    }
    // 송신 after the failed loads writes the set loaded before them.
    QTest::mouseClick(w->btnSendALL, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return w->lblSTS[3]->text() == QStringLiteral("송신 완료"); }, kWait));
    ASSERT_TRUE(idle());
    EXPECT_EQ(dev().userParam(1), 4321);
    EXPECT_EQ(dev().userParam(2), 0);
    EXPECT_EQ(dev().text(12), Cp949::field(QStringLiteral("EARLIER")));
    EXPECT_EQ(dev().patternItem(2, PM::ItemRepeat), 77);
    EXPECT_EQ(dev().patternItem(7, PM::ItemSegCount), 0);
}

// A set holding a cell the send cannot carry as it stands is refused whole
// when it is read: the message names the file, row and column, the store
// keeps its values, the send stays off and nothing reaches the controller.
TEST_F(ParameterFiles, ASetWithACellTheSendCannotCarryIsRefusedAndNothingIsSent)
{
    startLink();
    const struct {
        const char* suffix;
        Spread ParameterStore::*grid;
        int col, row;
        QString text;
    } cases[] = {
        {".UUP", &ParameterStore::sprdUP, 1, 5, QStringLiteral("70000")},
        {".UUP", &ParameterStore::sprdUP, 1, 6, QStringLiteral("-1")},
        {".UUP", &ParameterStore::sprdUP, 1, 7, QStringLiteral("1e9")},
        {".UUP", &ParameterStore::sprdUP, 1, 8, QStringLiteral("abc")},
        {".UPD", &ParameterStore::sprdPD, 3, 2, QStringLiteral("99999")},
        {".USD", &ParameterStore::sprdSD, 4, 1, QStringLiteral("12x")},
        {".UTD", &ParameterStore::sprdTD, 1, 3, QStringLiteral("이름\U0001F600")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix + (" " + c.text).toStdString());
        ParameterStore set;
        set.sprdUP.setText(1, 1, QStringLiteral("300"));
        set.sprdPD.setText(PM::ItemSegCount, 1, QStringLiteral("1"));
        set.sprdTD.setText(1, 12, QStringLiteral("첫 패턴"));
        (set.*c.grid).setText(c.col, c.row, c.text);
        ASSERT_TRUE(ParameterFileSet::save(set, base()).ok);
        store.sprdUP.setText(1, 1, QStringLiteral("STORE"));

        frmQZ415_P_Send w(*ctx);
        w.show();
        sim->clearReceivedFrames();
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        QTest::mouseClick(w.btnFileRead, Qt::LeftButton);
        ASSERT_EQ(answers.asked.size(), 2u);
        EXPECT_TRUE(answers.asked[1].text.contains(base() + c.suffix)) << answers.asked[1].text.toStdString();
        EXPECT_TRUE(answers.asked[1].text.contains(QStringLiteral("%1행 %2열").arg(c.row).arg(c.col)))
            << answers.asked[1].text.toStdString();
        EXPECT_EQ(store.sprdUP.text(1, 1), QStringLiteral("STORE"));
        EXPECT_FALSE(w.btnSendALL->isEnabled());
        QTest::mouseClick(w.btnSendALL, Qt::LeftButton);
        // Two more polls: a send started by the click would have gone out before them.
        ASSERT_TRUE(waitFor([&] { return sim->receivedFrames().count(Frame::RCV(1)) >= 2; }, kWait));
        EXPECT_TRUE(requestFrames().isEmpty()) << requestFrames().first().left(12).constData();
    }
}

TEST_F(ParameterFiles, SuffixesMatchInAnyCase)
{
    startLink(fillController);
    receiveIntoStore();
    saveSet(base() + ".UUP");
    for (const char* suffix : {".UUP", ".UTD", ".UPD", ".USD"})
        QFile::rename(base() + suffix, base() + QString::fromLatin1(suffix).toLower());
    frmQZ415_P_Send w(*ctx);
    readSet(w, base() + ".uup");
    EXPECT_TRUE(w.btnSendALL->isEnabled());
    ASSERT_TRUE(w.loadedSet());
    EXPECT_EQ(w.loadedSet()->user.value(252), 1234);
}

TEST_F(ParameterFiles, ClosingATransferWindowStopsItsChain)
{
    startLink(fillController);
    {
        frmQZ415_P_Recv w(*ctx);
        w.show();
        QTest::mouseClick(w.btnRecvALL, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 52 && engine->ParamIndex > 20; }, kWait));
        w.close();
    }
    ASSERT_TRUE(idle());
    sim->clearReceivedFrames();
    ASSERT_TRUE(pollsWentOn());
    EXPECT_TRUE(requestFrames().isEmpty());
    EXPECT_EQ(engine->stepView(), nullptr);

    // The stop button stops a receive; the texts keep their last state.
    frmQZ415_P_Recv w(*ctx);
    w.show();
    QTest::mouseClick(w.btnRecvALL, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 52 && engine->ParamIndex > 20; }, kWait));
    QTest::mouseClick(w.btnRecvStop, Qt::LeftButton);
    EXPECT_TRUE(w.btnRecvALL->isEnabled());
    EXPECT_FALSE(w.btnFileSave->isEnabled());
    ASSERT_TRUE(idle());
    EXPECT_EQ(w.lblSTS[0]->text(), QStringLiteral("수신 완료"));
    EXPECT_TRUE(w.lblSTS[1]->text().endsWith("/311"));
}

// The line goes away in the middle of a receive (an adapter pulled out): the
// port closes, the engine stops, the window shows the stage that failed and
// takes a new start; with the line back the same window receives it all.
TEST_F(ParameterFiles, AReceiveWhoseLineGoesAwayEndsAndRunsAgainOnceItIsBack)
{
    startLink(fillController);
    frmQZ415_P_Recv w(*ctx);
    w.show();
    QTest::mouseClick(w.btnRecvALL, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 52 && engine->ParamIndex > 20; }, kWait));
    sim->stop();
    ASSERT_TRUE(waitFor([&] { return !port.PortOpen(); }, kWait));
    EXPECT_EQ(port.lastErrorNumber(), int(SerialControl::ErrPortLost));
    EXPECT_EQ(w.lblSTS[0]->text(), QStringLiteral("수신 완료"));
    EXPECT_EQ(w.lblSTS[1]->text(), QStringLiteral("통신불량"));
    EXPECT_TRUE(w.btnRecvALL->isEnabled());
    EXPECT_FALSE(w.btnRecvStop->isEnabled());
    EXPECT_FALSE(w.btnFileSave->isEnabled());
    EXPECT_FALSE(engine->tmrSend.isActive());
    EXPECT_FALSE(engine->tmrRecvErr.isActive());
    EXPECT_EQ(engine->lastWaiting().code, 0);
    qint64 wallMs = 0;
    const qint64 cpuMs = testsupport::eventLoopCpuMs(600, &wallMs);
    EXPECT_LT(cpuMs, wallMs / 2) << "the UI thread spins";

    ASSERT_TRUE(sim->replug());
    openPort(sim->linkPath());
    ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
    engine->CurrentDevice = 1;
    store.sprdUP.clear();
    receiveAll(w);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.lblSTS[size_t(i)]->text(), QStringLiteral("수신 완료")) << i;
    EXPECT_EQ(store.sprdUP.text(1, 253), QStringLiteral("1234"));
}

} // namespace

// Another program stopped while it holds the folder's save lock (a child process that takes it and waits):
// a save and a load in that folder wait without stopping the window's event loop (the link polls on all
// along), then say that another program is saving in that folder; the load does not say that a save could
// not be put back, and nothing changed.
TEST_F(ParameterFiles, AFolderHeldByAnotherProgramIsToldAndTheLinkRunsOnMeanwhile)
{
    startLink();
    store.sprdUP.setText(1, 1, QStringLiteral("1001"));
    saveSet(base() + ".UUP");
    const QByteArray earlier = readFile(base() + ".UUP");
    testsupport::HeldFolder other(files.path());
    ASSERT_TRUE(other.held());
    WholeFile::setLockWaitMs(1500);
    const auto polls = [&] { return sim->receivedFrames().count(Frame::RCV(1)); };

    store.sprdUP.setText(1, 1, QStringLiteral("2002"));
    {
        frmQZ415_P_Recv w(*ctx);
        w.btnFileSave->setEnabled(true);
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        const qsizetype before = polls();
        QTest::mouseClick(w.btnFileSave, Qt::LeftButton);
        EXPECT_GT(polls(), before + 1);
        ASSERT_FALSE(answers.asked.empty());
        EXPECT_EQ(answers.asked.back().kind, MessageBoxes::Kind::Warning);
        EXPECT_TRUE(answers.asked.back().text.startsWith(QStringLiteral("파일을 저장하지 못했습니다. 저장된 파일은 없습니다.")))
            << answers.asked.back().text.toStdString();
        EXPECT_TRUE(answers.asked.back().text.endsWith(WholeFile::busyReason()))
            << answers.asked.back().text.toStdString();
    }
    {
        frmQZ415_P_Send w(*ctx);
        MessageBoxes::TestAnswers answers;
        answers.paths << base() + ".UUP";
        const qsizetype before = polls();
        QTest::mouseClick(w.btnFileRead, Qt::LeftButton);
        EXPECT_GT(polls(), before + 1);
        ASSERT_FALSE(answers.asked.empty());
        const QString told = answers.asked.back().text;
        EXPECT_TRUE(told.contains(WholeFile::busyReason())) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("되돌리지"))) << told.toStdString();
        EXPECT_FALSE(w.btnSendALL->isEnabled());
    }
    WholeFile::setLockWaitMs(30000);
    other.release();
    EXPECT_EQ(readFile(base() + ".UUP"), earlier);
    EXPECT_EQ(store.sprdUP.text(1, 1), QStringLiteral("2002"));
}
