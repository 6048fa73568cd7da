// The qz415-sim command as other tests use it: through SimProcess.

#include "Frame.h"
#include "PtyClient.h"
#include "Qz415Simulator.h"
#include "SimProcess.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::SimProcess;

TEST(SimCommand, ServesUntilSigtermAndRemovesItsLink)
{
    SimProcess sim;
    // The command gets device addresses 1 and 2 besides the link that start adds.
    const QString link = sim.start({"--devices", "1,2"});
    ASSERT_FALSE(link.isEmpty());
    const QFileInfo info(link);
    EXPECT_TRUE(info.isSymLink());
    // The link must be a symlink to a pseudo-terminal slave.
    EXPECT_TRUE(info.symLinkTarget().startsWith("/dev/pts/"));
    {
        PtyClient client(link);
        ASSERT_TRUE(client.isOpen());
        // Bytes 1 to 10 after the STX hold the address, the command and the OK status.
        EXPECT_EQ(client.exchange(Frame::RRP(2, 15), 21).mid(1, 10), QByteArray("002RRP,OK,"));
    }
    // A client that closes and opens again finds the line still up.
    {
        PtyClient client(link);
        // A second client on the same link shows that the simulator survives a client hanging up.
        EXPECT_EQ(client.exchange(Frame::RCV(1), 59).size(), 59);
    }
    EXPECT_TRUE(sim.stop());
    // exists() follows the link and so misses a dangling one; isSymLink catches that case.
    EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

TEST(SimCommand, ImageLogAndDumpFiles)
{
    QTemporaryDir dir;
    const QString image = dir.filePath("in.txt"), dump = dir.filePath("out.txt"), log = dir.filePath("log.txt");
    {
        SimOptions o;
        // Zero keeps the run process off, so the values set here stay exactly as written.
        o.processIntervalMs = 0;
        Qz415Simulator source(o);
        source.device(1)->setUserParam(300, 4321);
        ASSERT_TRUE(source.dumpToFile(image));
    }
    SimProcess sim;
    const QString link = sim.start({"--frame-sum", "--image", image, "--dump", dump, "--log", log});
    ASSERT_FALSE(link.isEmpty());
    const QByteArray read = Frame::RUP(1, 300, true);
    const QByteArray write = Frame::WTD(1, 50, "WRITTEN", true);
    {
        PtyClient client(link);
        // With sums the RUP reply is 23 bytes, and its one word sits at bytes 16 and 17, after the
        // 11-byte head and the "0300," item field.
        EXPECT_EQ(client.exchange(read, 23).mid(16, 2), Frame::wordsToBytes({4321}));
        // The write acknowledgement is 18 bytes plus the two sum bytes.
        EXPECT_EQ(client.exchange(write, 20).mid(7, 4), QByteArray(",OK,"));
    }
    ASSERT_TRUE(sim.stop());

    // Each logged request is a line of milliseconds, a tab, and the whole frame in hex, sum
    // included.
    const QList<QByteArray> lines = testsupport::readFile(log).split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last LF
    const QByteArray frames[] = {read, write};
    for (int i = 0; i < 2; ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        ASSERT_EQ(f.size(), 2);
        bool ok = false;
        f[0].toLongLong(&ok);
        EXPECT_TRUE(ok) << "milliseconds";
        EXPECT_EQ(f[1], frames[i].toHex());
    }

    Qz415Simulator check;
    ASSERT_TRUE(check.loadFromFile(dump));
    EXPECT_EQ(check.device(1)->userParam(300), 4321);
    // Text fields are stored as 29 bytes, padded with zeros.
    EXPECT_EQ(check.device(1)->text(50), QByteArray("WRITTEN").leftJustified(29, '\0'));
}

TEST(SimCommand, BadArgumentsAreRefused)
{
    // Every case must exit non-zero before it prints its ready line.
    const QStringList cases[] = {
        {},                                           // no --link
        {"--link", "/tmp/x", "--fault", "bogus"},
        {"--link", "/tmp/x", "--devices", "1000"},
        {"--link", "/tmp/x", "--baud", "fast"},
        {"--link", "/nonexistent-dir/x"},
    };
    for (const QStringList& args : cases) {
        QProcess p;
        p.start(testsupport::binDir() + "/qz415-sim", args);
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_NE(p.exitCode(), 0) << args.join(' ').toStdString();
        EXPECT_FALSE(p.readAllStandardOutput().startsWith("ready"));
    }
}

TEST(SimCommand, QSerialPortTalksToTheLink)
{
    SimProcess sim;
    const QString link = sim.start({"--baud", "115200"});
    ASSERT_FALSE(link.isEmpty());
    // The second round checks that QSerialPort can also reopen the link.
    for (int round = 0; round < 2; ++round) { // closed and opened again
        QSerialPort port;
        port.setPortName(link);
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
        port.setBaudRate(115200);
        port.write(Frame::RRP(1, 0));
        QByteArray reply;
        // An RRP for item 0 returns all the run parameters in 53 bytes, which may come over
        // several readAll calls.
        testsupport::waitFor([&] {
            reply += port.readAll();
            return reply.size() >= 53;
        }, 15000);
        EXPECT_EQ(reply.size(), 53);
        EXPECT_EQ(reply.left(11), QByteArray("\x02" "001RRP,OK,"));
    }
    EXPECT_TRUE(sim.stop());
}
