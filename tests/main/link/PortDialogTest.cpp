// Port settings dialog: the probe of a port and the file its OK writes.

#include "AccessibleNames.h"
#include "KeyboardSweep.h"
#include "CutTexts.h"
#include "MessageBoxes.h"
#include "TestSupport.h"
#include "WholeFile.h"
#include "frmQZ415_Set_Port.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair; the slave path stands for a free serial port.
struct Pty {
    // Master end of the pseudo-terminal pair. It stays -1 when openpty fails, so the destructor
    // closes only a descriptor that was really opened.
    int master = -1;
    // Filled by openpty and closed again in the constructor. After construction it keeps a closed
    // descriptor number and must not be used.
    int slave = -1;
    // Device path of the slave end as openpty reports it. It is empty when openpty fails, so each
    // test asserts it is non-empty before probing.
    QString path;
    Pty()
    {
        // openpty writes the slave's name into this buffer; zero-filling it keeps it terminated
        // even if nothing is written.
        char name[256] = {};
        // The null arguments keep the default terminal settings and window size. On failure master
        // and slave stay -1 and path stays empty.
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
        // Only the master stays open: the slave is the port to probe.
        if (slave >= 0)
            ::close(slave);
    }
    // After construction the object owns only the master, so that is the one descriptor released
    // here.
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
    }
};

using State = frmQZ415_Set_Port::PortState;

// A device path the test expects to be absent, so that probing it yields Unusable.
const char kMissing[] = "/dev/qz415-no-such-port";

} // namespace

// A port is Usable when nothing holds it. It is Busy while a QSerialPort in this process holds it,
// or while the engine callback claims it. Names that cannot be opened are Unusable.
TEST(SetPortProbe, FreeBusyAndMissingPorts)
{
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    // The empty second argument means no engine is asked, so only the port itself is tried.
    EXPECT_EQ(frmQZ415_Set_Port::probePort(pty.path, {}), State::Usable);
    // The probe closes the port again: a second probe finds it free.
    EXPECT_EQ(frmQZ415_Set_Port::probePort(pty.path, {}), State::Usable);

    {
        // held lives only in this block; destroying it closes the port, so the probe after the
        // block finds it Usable again.
        QSerialPort held;
        held.setPortName(pty.path);
        ASSERT_TRUE(held.open(QIODevice::ReadWrite)) << held.errorString().toStdString();
        EXPECT_EQ(frmQZ415_Set_Port::probePort(pty.path, {}), State::Busy);
    }
    EXPECT_EQ(frmQZ415_Set_Port::probePort(pty.path, {}), State::Usable);

    // The engine tells that it holds the port; it is asked by device path.
    QString asked;
    // Claims every port and records the path it was asked about. This lets the test check that
    // probePort passes the device path on unchanged.
    auto engine = [&](const QString& devicePath) {
        asked = devicePath;
        return true;
    };
    EXPECT_EQ(frmQZ415_Set_Port::probePort(pty.path, engine), State::Busy);
    EXPECT_EQ(asked, pty.path);

    // Even though the engine claims every port, each of these names is Unusable. So the engine's
    // claim never turns a name that cannot be opened into Busy, and that includes the empty
    // string.
    for (const char* text : {kMissing, "COM200", "", "ttyUSB0", "COMx"})
        EXPECT_EQ(frmQZ415_Set_Port::probePort(QString::fromLatin1(text), engine), State::Unusable) << text;
}

TEST(SetPortProbe, APortThisUserMayNotOpenIsToldSo)
{
    // Root bypasses file permissions, so the chmod below would not make the open fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may open any device file";
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    // Mode 0 removes every permission bit from the slave device node, so this user's open is
    // refused for lack of permission.
    ASSERT_EQ(::chmod(QFile::encodeName(pty.path).constData(), 0), 0);
    EXPECT_EQ(frmQZ415_Set_Port::probePort(pty.path, {}), State::NoPermission);
    // The verdict text is the path, then " : ", then the text for the state.
    EXPECT_EQ(frmQZ415_Set_Port::verdictText(pty.path, State::NoPermission),
              pty.path + QStringLiteral(" : 사용 권한이 없는 포트"));
}

TEST(SetPortDialog, ShowsTheVerdictOnThePortInUseAndOnAChosenEntry)
{
    Pty pty;
    ASSERT_FALSE(pty.path.isEmpty());
    QTemporaryDir dir;
    // A device path with PortNumber 0, matching the OK test, where only COMn names give a non-zero
    // number.
    LinkSettings::PortSettings current;
    current.PortText = pty.path;
    current.PortNumber = 0;
    bool engineHolds = false;
    // The arguments are the current settings, the folder for CommPort.CFG, the engine callback and
    // an empty OK callback. The label already shows a verdict right after construction.
    // engineHolds is captured by reference so later changes reach the callback.
    frmQZ415_Set_Port dlg(current, dir.path(), [&](const QString&) { return engineHolds; }, {});
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("PC통신포트 설정"));
    EXPECT_EQ(dlg.lblMsg->text(), pty.path + QStringLiteral(" : 사용 가능 포트"));

    // The lists: COM1 to COM16 first, the texts of the current settings shown.
    ASSERT_GE(dlg.cmbPort->count(), 16);
    // The fixed COM1..COM16 entries take indexes 0..15; the current port text is still shown in
    // the box, which is editable.
    EXPECT_EQ(dlg.cmbPort->itemText(0), QStringLiteral("COM1"));
    EXPECT_EQ(dlg.cmbPort->itemText(15), QStringLiteral("COM16"));
    EXPECT_EQ(dlg.cmbPort->currentText(), pty.path);
    EXPECT_TRUE(dlg.cmbPort->isEditable());
    EXPECT_EQ(dlg.cmbBaud->currentText(), QStringLiteral("115200"));
    EXPECT_EQ(dlg.cmbProtocol->currentText(), QStringLiteral("PC Link"));

    // The engine holds the port of the main window: the same port is busy.
    engineHolds = true;
    // A second dialog is built so that its construction-time probe runs with the engine now
    // claiming the current port.
    frmQZ415_Set_Port again(current, dir.path(), [&](const QString&) { return engineHolds; }, {});
    EXPECT_EQ(again.lblMsg->text(), pty.path + QStringLiteral(" : 이미 사용중인 포트"));

    // Choosing an entry probes it.
    engineHolds = false;
    // The Unusable verdict for COM16 is only checked on hosts without /dev/ttyS15.
    if (!QFile::exists(QStringLiteral("/dev/ttyS15"))) {
        // Emitting activated directly stands in for the user picking index 15 (COM16), and this
        // triggers a probe without opening the popup.
        emit dlg.cmbPort->activated(15);
        EXPECT_EQ(dlg.lblMsg->text(), QStringLiteral("COM16 : 사용할 수 없는 포트"));
    }
}

TEST(SetPortDialog, OkWritesCommPortCfgAndHandsOverTheSettings)
{
    const struct {
        const char* port;
        const char* baud;
        const char* parity;
        const char* data;
        const char* stop;
        const char* protocol;
        int portNumber;
        // Expected UseFrameSum. Only the exact text "PC Link + crc" gives true; the lower-case and
        // double-space variants give false, yet the file keeps them as typed.
        bool frameSum;
    } cases[] = {
        {"COM7", "4800", "E", "7", "2", "PC Link + crc", 7, true},
        {"/dev/ttyUSB0", "115200", "N", "8", "1", "pc link + crc", 0, false}, // case counts, also on Enter
        {"com5", "38400", "e", "8", "1", "PC Link  + crc", 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        QTemporaryDir dir;
        // The OK callback records how often it ran and the settings and status panels it was
        // handed.
        int calls = 0;
        LinkSettings::PortSettings got;
        frmQZ415_Set_Port::StatusPanels panels;
        frmQZ415_Set_Port dlg(LinkSettings::PortSettings{}, dir.path(), {},
                              [&](const LinkSettings::PortSettings& s, const frmQZ415_Set_Port::StatusPanels& p) {
                                  ++calls;
                                  got = s;
                                  panels = p;
                              });
        // The dialog must be shown for the visibility checks and for key events to reach its line
        // edits.
        dlg.show();
        // Typed as a user types them; Enter in a box presses no button, 확인 does.
        const std::pair<QComboBox*, const char*> typed[] = {
            {dlg.cmbPort, c.port}, {dlg.cmbBaud, c.baud}, {dlg.cmbParity, c.parity},
            {dlg.cmbData, c.data}, {dlg.cmbStop, c.stop}, {dlg.cmbProtocol, c.protocol},
        };
        // Each box is cleared and then typed into key by key, so the dialog sees user input rather
        // than a programmatic setCurrentText.
        for (const auto& [box, text] : typed) {
            box->lineEdit()->clear();
            QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
        }
        // Return in the last box must not accept the dialog: it stays visible and the callback has
        // not run.
        QTest::keyClick(dlg.cmbProtocol->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(calls, 0);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);

        EXPECT_FALSE(dlg.isVisible());
        // Six CRLF-ended lines in box order, each exactly as typed.
        const QByteArray expected = QByteArray(c.port) + "\r\n" + c.baud + "\r\n" + c.parity + "\r\n" + c.data
                                    + "\r\n" + c.stop + "\r\n" + c.protocol + "\r\n";
        EXPECT_EQ(testsupport::readFile(QDir(dir.path()).filePath(QStringLiteral("CommPort.CFG"))), expected);
        // Hidden files are listed too, so no temporary or side file may remain next to
        // CommPort.CFG.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("CommPort.CFG")});

        ASSERT_EQ(calls, 1);
        EXPECT_EQ(got.PortText, QString::fromLatin1(c.port));
        EXPECT_EQ(got.PortNumber, c.portNumber);
        EXPECT_EQ(got.BaudText, QString::fromLatin1(c.baud));
        EXPECT_EQ(got.ParityText, QString::fromLatin1(c.parity));
        EXPECT_EQ(got.DataBitsText, QString::fromLatin1(c.data));
        EXPECT_EQ(got.StopBitsText, QString::fromLatin1(c.stop));
        EXPECT_EQ(got.UseFrameSum, c.frameSum);
        EXPECT_EQ(panels.panel1, QString::fromLatin1(c.port));
        // Example for the first case: panel 2 reads "4800,E,7,2".
        EXPECT_EQ(panels.panel2, QStringLiteral("%1,%2,%3,%4").arg(c.baud, c.parity, c.data, c.stop));
        EXPECT_EQ(panels.panel6, QString::fromLatin1(c.protocol));
    }
}

// The dialog saves only what the next start reads back as it was shown; anything else is refused with the
// reason before a file is touched, and the dialog stays open on the box to mend.
TEST(SetPortDialog, TakesExactlyWhatTheNextStartReads)
{
    const struct {
        const char* port;
        const char* baud;
        const char* parity;
        const char* data;
        const char* stop;
        const char* refusal;     // "": saved
        const char* savedPort;   // line 1 of the file
        const char* savedBaud;   // line 2
        const char* readPort;    // panel 1 after the next start
        int timeoutMs;           // the reply time-out of the next start
    } cases[] = {
        {"ttyUSB0", "9600", "N", "8", "1", "통신포트는", "", "", "", 0},
        {"COM0", "9600", "N", "8", "1", "통신포트는", "", "", "", 0},
        {"COM", "9600", "N", "8", "1", "통신포트는", "", "", "", 0},
        {"COM3", "9600 ", "N", "8", "1", "", "COM3", "9600", "COM3", 1200},
        {" /dev/ttyUSB0 ", " 4800", "E ", " 7", "2 ", "", "/dev/ttyUSB0", "4800", "/dev/ttyUSB0", 1000},
        {"com12", "57600", "o", "8", "1.5", "", "com12", "57600", "COM12", 600},
        {"COM3", "96OO", "N", "8", "1", "통신속도는", "", "", "", 0},
        {"COM3", "", "N", "8", "1", "통신속도는", "", "", "", 0},
        {"COM3", "9600", "X", "8", "1", "패리티비트는", "", "", "", 0},
        {"COM3", "9600", "N", "9", "1", "데이터비트는", "", "", "", 0},
        {"COM3", "9600", "N", "8", "3", "스톱비트는", "", "", "", 0},
    };
    // Odd cases press 확인 by its access key and even cases by the mouse, so both paths meet every
    // kind of input.
    int k = 0;
    for (const auto& c : cases) {
        // The brackets make leading and trailing spaces visible in failure output.
        SCOPED_TRACE(::testing::Message() << "[" << c.port << "] [" << c.baud << "]");
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath(QStringLiteral("CommPort.CFG"));
        // The warnings the dialog raises are read back from answers.asked, with their kind and
        // text.
        MessageBoxes::TestAnswers answers;
        int calls = 0;
        frmQZ415_Set_Port dlg(LinkSettings::PortSettings{}, dir.path(), {},
                              [&](const LinkSettings::PortSettings&, const frmQZ415_Set_Port::StatusPanels&) {
                                  ++calls;
                              });
        dlg.show();
        dlg.activateWindow();
        // The window must be active so that focus-based key events and the Alt access key reach
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        const std::pair<QComboBox*, const char*> typed[] = {
            {dlg.cmbPort, c.port}, {dlg.cmbBaud, c.baud}, {dlg.cmbParity, c.parity},
            {dlg.cmbData, c.data}, {dlg.cmbStop, c.stop},
        };
        for (const auto& [box, text] : typed) {
            box->lineEdit()->setFocus();
            // Ctrl+A followed by Backspace empties the box the way a user would, before typing.
            QTest::keyClick(box->lineEdit(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box->lineEdit(), Qt::Key_Backspace);
            QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
        }
        // 확인 by its access key (the button clicks a moment later), or by the mouse.
        if (++k % 2)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        else
            QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        // The access-key path clicks only later, so the test polls for up to 5000 ms until a
        // warning appears or the dialog closes.
        ASSERT_TRUE(testsupport::waitFor([&] { return !answers.asked.empty() || !dlg.isVisible(); }, 5000));

        // A refused case raises exactly one warning beginning with its refusal text. It writes no
        // file, does not call the callback and leaves the dialog open.
        if (*c.refusal) {
            ASSERT_EQ(answers.asked.size(), 1u);
            EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::Warning);
            EXPECT_TRUE(answers.asked[0].text.startsWith(QString::fromUtf8(c.refusal)))
                << answers.asked[0].text.toStdString();
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(calls, 0);
            EXPECT_FALSE(QFile::exists(file));
            continue;
        }
        EXPECT_TRUE(answers.asked.empty());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(calls, 1);
        // Port and baud are saved trimmed. The protocol line is "PC Link" because the protocol box
        // keeps its initial text in this test.
        EXPECT_EQ(testsupport::readFile(file), QByteArray(c.savedPort) + "\r\n" + c.savedBaud + "\r\n"
                                                   + QByteArray(c.parity).trimmed() + "\r\n"
                                                   + QByteArray(c.data).trimmed() + "\r\n"
                                                   + QByteArray(c.stop).trimmed() + "\r\nPC Link\r\n");
        // The next start reads back what was saved, and logs nothing.
        const LinkSettings::PortSettings read = LinkSettings::LoadCommPortCfg(dir.path());
        // The file keeps com12 as typed, but the loaded settings show it in panel 1 as COM12.
        EXPECT_EQ(read.portPanelText(), QString::fromLatin1(c.readPort));
        EXPECT_EQ(read.BaudText, QString::fromLatin1(c.savedBaud));
        // The expected reply time-out comes from the saved baud: 1200 ms at 9600, 1000 at 4800 and
        // 600 at 57600.
        EXPECT_EQ(LinkSettings::replyTimeoutMs(read.BaudText, 0), c.timeoutMs);
        EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Err.LOG"))));
    }
}

TEST(SetPortDialog, CancelChangesNothing)
{
    QTemporaryDir dir;
    int calls = 0;
    frmQZ415_Set_Port dlg(LinkSettings::PortSettings{}, dir.path(), {},
                          [&](const LinkSettings::PortSettings&, const frmQZ415_Set_Port::StatusPanels&) { ++calls; });
    dlg.show();
    // setCurrentText changes the boxes without typing, so Cancel has edits it could wrongly save.
    dlg.cmbPort->setCurrentText(QStringLiteral("COM9"));
    dlg.cmbBaud->setCurrentText(QStringLiteral("9600"));
    dlg.btnCancel->click();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("CommPort.CFG"))));
}

TEST(SetPortDialog, AFileThatCannotBeWrittenIsToldAndTheSettingsStillCount)
{
    QTemporaryDir dir;
    // A regular file passed as the settings folder, so CommPort.CFG beneath it cannot be created.
    // The system error text "Not a directory" then ends the warning.
    const QString notAFolder = QDir(dir.path()).filePath(QStringLiteral("file"));
    testsupport::writeFile(notAFolder, "x");
    MessageBoxes::TestAnswers answers;
    int calls = 0;
    frmQZ415_Set_Port dlg(LinkSettings::PortSettings{}, notAFolder, {},
                          [&](const LinkSettings::PortSettings&, const frmQZ415_Set_Port::StatusPanels&) { ++calls; });
    dlg.show();
    dlg.cmbPort->setCurrentText(QStringLiteral("COM3"));
    // click() returns only after the OK handler has run, so the warning can be checked at once.
    dlg.btnOK->click();
    ASSERT_EQ(answers.asked.size(), 1u);
    EXPECT_EQ(answers.asked[0].kind, MessageBoxes::Kind::Warning);
    EXPECT_EQ(answers.asked[0].text,
              WholeFile::failureText(QStringLiteral("통신포트 설정을 파일에 저장하지 못했습니다."),
                                     QDir(notAFolder).filePath(QStringLiteral("CommPort.CFG")),
                                     QStringLiteral("Not a directory")));
    // Even when the write fails, the settings are handed over once and the dialog closes.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dlg.isVisible());
}

TEST(SetPortDialog, ALongDevicePathShowsWhole)
{
    QTemporaryDir dir;
    LinkSettings::PortSettings current;
    // A long by-id path; the tooltip carries the full text wherever the box cuts it.
    current.PortText = QStringLiteral("/dev/serial/by-id/usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0");
    frmQZ415_Set_Port dlg(current, dir.path(), {}, {});
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QLineEdit* edit = dlg.cmbPort->lineEdit();
    EXPECT_EQ(dlg.cmbPort->toolTip(), current.PortText);
    const QString usual = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The line edit is at least as wide as a typical by-id path in its own font, so such a path
    // shows uncut.
    EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(usual));

    // Typing over the selection replaces the text, and the tooltip follows the edited text.
    edit->selectAll();
    QTest::keyClicks(edit, "/dev/ttyUSB0");
    EXPECT_EQ(dlg.cmbPort->toolTip(), QStringLiteral("/dev/ttyUSB0"));
    // Each helper's report must be empty: no unnamed controls, no cut texts, and a dialog no
    // larger than 1280x720.
    EXPECT_EQ(testsupport::unnamedControls(&dlg), "");
    EXPECT_EQ(testsupport::cutTexts(&dlg), "");
    EXPECT_EQ(testsupport::largerThan(&dlg, 1280, 720), "");
    EXPECT_EQ(dlg.cmbPort->accessibleName(), QStringLiteral("통신포트"));
}

// Keyboard sweep: no default button, Enter in each box presses nothing.
TEST(SetPortDialog, KeyboardSweepFindsNothing)
{
    QTemporaryDir dir;
    frmQZ415_Set_Port dlg(LinkSettings::PortSettings{}, dir.path(), {}, {});
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // An empty sweep report, with no CommPort.CFG written, shows that no key the sweep pressed
    // accepted the dialog.
    EXPECT_EQ(testsupport::keyboardSweep(&dlg), "");
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("CommPort.CFG"))));
}

// The dialog opened and the wheel turned at once over each list, the first
// one holding the focus the dialog gave it: no list changes, and 확인 writes
// CommPort.CFG as it was.
TEST(SetPortDialog, TheWheelAtOnceChangesNoList)
{
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("CommPort.CFG"));
    // A complete six-line file, which after 확인 must come back byte for byte.
    const QByteArray before = "COM1\r\n115200\r\nN\r\n8\r\n1\r\nPC Link\r\n";
    testsupport::writeFile(file, before);
    frmQZ415_Set_Port dlg(LinkSettings::PortSettings{}, dir.path(), {}, {});
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // The six lists are port, baud, parity, data bits, stop bits and protocol.
    ASSERT_EQ(testsupport::listsOf(&dlg).size(), 6);
    EXPECT_EQ(testsupport::wheelAtOnceOverEveryList(&dlg), "");
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(testsupport::readFile(file), before);
}
