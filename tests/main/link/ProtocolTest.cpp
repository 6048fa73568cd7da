// Send* builders on the port and the communication trace.

#include "Frame.h"
#include "Replies.h"
#include "ScriptedPort.h"
#include "TestSupport.h"
#include "mdlQZ415_Protocol.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::hex;
using testsupport::readFile;

namespace {

class Protocol : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPort port;
    QTimer recvErr;
    mdlQZ415_Protocol proto{dir.path()};

    void SetUp() override
    {
        recvErr.setSingleShot(true);
        recvErr.setInterval(100000);
        proto.setPort(&port);
        proto.setRecvErrTimer(&recvErr);
    }
    QString trace() const { return QString::fromLatin1(readFile(QDir(dir.path()).filePath("CommData.Mon"))); }
    // Trace lines without their time stamps.
    QStringList traceBodies() const
    {
        QStringList out;
        const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d,"));
        for (const QString& l : trace().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            EXPECT_TRUE(stamp.match(l).hasMatch()) << l.toStdString();
            out << l.mid(20);
        }
        return out;
    }
};

TEST_F(Protocol, OpenPortGetsTheFrameAndTheTimeOutStarts)
{
    port.setPortOpen(true);
    proto.SendRRP(5, 0);
    ASSERT_EQ(port.written.size(), 1);
    EXPECT_EQ(port.written[0], hex("02 30 30 35 52 52 50 2C 30 30 30 30 03 0D 0A"));
    EXPECT_TRUE(recvErr.isActive());
    EXPECT_EQ(port.RThreshold(), 1);

    proto.UseFrameSum = true;
    proto.SendWHO(1);
    EXPECT_EQ(port.written[1], hex("02 30 30 31 57 48 4F 03 0D 0A 01 9B"));
    EXPECT_EQ(proto.framesWritten(), 2u);
}

TEST_F(Protocol, ClosedPortTracesButSendsNothing)
{
    proto.WriteLogOn = true;
    proto.UseFrameSum = true;
    proto.SendWHO(1);
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_FALSE(recvErr.isActive());
    EXPECT_EQ(traceBodies(), QStringList{QStringLiteral("02,48,48,49,87,72,79,03,13,10,01,155,")});
}

TEST_F(Protocol, TraceOffTouchesNoFile)
{
    port.setPortOpen(true);
    proto.SendRCV(1);
    proto.TraceReceived({}, replies::rcv(1));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath("CommData.Mon")));
}

TEST_F(Protocol, WtdWithoutRowSendsNothing)
{
    port.setPortOpen(true);
    proto.WriteLogOn = true;
    proto.SendWTD(1, 0, QByteArray(29, 'a'));
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_TRUE(trace().isEmpty());
}

// Ruling 7: the user password (user parameters 253..256) never reaches the
// trace in the clear, neither in requests nor in replies, however the reply
// is cut into blocks.
TEST_F(Protocol, UserPasswordIsMaskedInTheTrace)
{
    port.setPortOpen(true);
    proto.WriteLogOn = true;

    proto.SendWUP(1, 254, QByteArray("\x12\x34", 2));
    proto.SendWUP(1, 252, QByteArray("\x12\x34", 2));
    QByteArray all;
    for (int j = 1; j <= 392; ++j) {
        all.append(char(j >> 8));
        all.append(char(j & 0xFF));
    }
    proto.SendWUP(1, 0, all);

    QList<int> w;
    for (int j = 1; j <= 392; ++j)
        w << (j >= 253 && j <= 256 ? 0x3939 : 0x0101);
    const QByteArray reply = replies::rup(1, w);
    // Blocks cut inside the header, inside the password words and after them.
    const int cuts[] = {0, 9, 200, 522, 526, int(reply.size())};
    QByteArray held;
    for (int k = 0; k + 1 < 6; ++k) {
        const QByteArray block = reply.mid(cuts[k], cuts[k + 1] - cuts[k]);
        proto.TraceReceived(held, block);
        held += block;
    }

    const QStringList lines = traceBodies();
    ASSERT_EQ(lines.size(), 3 + 5);
    EXPECT_EQ(lines[0], QStringLiteral("02,48,48,49,87,85,80,44,48,50,53,52,44,*,*,03,13,10,"));
    EXPECT_EQ(lines[1], QStringLiteral("02,48,48,49,87,85,80,44,48,50,53,50,44,18,52,03,13,10,"));
    const QStringList full = lines[2].split(',', Qt::SkipEmptyParts);
    ASSERT_EQ(full.size(), 800);
    for (int j = 1; j <= 392; ++j) {
        const int at = 13 + 2 * (j - 1);
        const bool secret = j >= 253 && j <= 256;
        EXPECT_EQ(full[at] == "*", secret) << j;
        EXPECT_EQ(full[at + 1] == "*", secret) << j;
    }
    // The reply: 8 password bytes masked, nothing else; "57" (the digit 9) never appears.
    QStringList received;
    for (int k = 3; k < lines.size(); ++k)
        received += lines[k].split(',', Qt::SkipEmptyParts);
    ASSERT_EQ(received.size(), reply.size());
    EXPECT_EQ(received.count(QStringLiteral("*")), 8);
    EXPECT_FALSE(received.contains(QStringLiteral("57")));
    EXPECT_EQ(received.mid(16 + 2 * 252, 8), QStringList(8, QStringLiteral("*")));
}

} // namespace

// With the frame sum on, the sum of a frame that carries a masked byte is
// masked too: the sum less the visible bytes would give the hidden digits
// back. Traces of writes and replies that differ only in the password are
// the same text, so no digit can be worked back from them.
TEST_F(Protocol, FrameSumOfAFrameWithThePasswordIsMasked)
{
    port.setPortOpen(true);
    proto.WriteLogOn = true;
    proto.UseFrameSum = true;

    // One password digit per write, typed 4711 and then 9999; and one reply
    // per password, cut inside the password words and inside the sum.
    QList<int> w(392, 0x0101);
    const auto reply = [&](const QByteArray& digits) {
        for (int k = 0; k < 4; ++k)
            w[252 + k] = digits[k];
        return replies::rup(1, w, true);
    };
    for (const QByteArray& digits : {QByteArray("4711"), QByteArray("9999")}) {
        for (int k = 0; k < 4; ++k)
            proto.SendWUP(1, 253 + k, QByteArray(1, '\0') + digits[k]);
        const QByteArray r = reply(digits);
        const int cuts[] = {0, 521, int(r.size()) - 1, int(r.size())};
        QByteArray held;
        for (int k = 0; k + 1 < 4; ++k) {
            const QByteArray block = r.mid(cuts[k], cuts[k + 1] - cuts[k]);
            proto.TraceReceived(held, block);
            held += block;
        }
    }
    // A frame without the password keeps its sum.
    proto.SendWUP(1, 252, QByteArray("\x12\x34", 2));

    const QStringList lines = traceBodies();
    ASSERT_EQ(lines.size(), 2 * (4 + 3) + 1);
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(253 + k);
        EXPECT_EQ(lines[k], QStringLiteral("02,48,48,49,87,85,80,44,48,%1,%2,%3,44,*,*,03,13,10,*,*,")
                                .arg(int(n[0].toLatin1()))
                                .arg(int(n[1].toLatin1()))
                                .arg(int(n[2].toLatin1())))
            << k;
    }
    // 4711 and 9999 leave the same trace, requests and reply alike.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(lines[k], lines[7 + k]) << k;
    EXPECT_EQ(lines[6], QStringLiteral("*,")); // the last sum byte, alone in its block
    const QByteArray plain = Frame::WUP(1, 252, QByteArray("\x12\x34", 2), true);
    EXPECT_EQ(lines[14], QString::fromLatin1(mdlQZ415_Protocol::traceText({}, plain, true)));
    EXPECT_EQ(lines[14].count(u'*'), 0);
    EXPECT_EQ(lines[14].split(u',', Qt::SkipEmptyParts).size(), 20);
}

// Received bytes are shown only where a reply head in the buffer places them. The rest of a reply whose head
// is gone is masked, and while a reply that can carry the password is awaited, so is every byte outside it.
TEST_F(Protocol, ReceivedBytesOutsideAPlacedReplyAreMasked)
{
    port.setPortOpen(true);
    proto.WriteLogOn = true;
    proto.UseFrameSum = true;
    const QByteArray rrp = replies::rrp(1, {}, true);
    const QByteArray noise("\x11\x7f", 2);
    const auto shown = [](const QByteArray& bytes) { return mdlQZ415_Protocol::traceText({}, bytes, true); };
    const auto masked = [](qsizetype n) {
        QByteArray out;
        for (qsizetype k = 0; k < n; ++k)
            out += "*,";
        return out;
    };

    proto.SendRRP(1, 0); // no password awaited: noise masked, the reply shown whole
    proto.TraceReceived({}, noise + rrp + noise);
    proto.SendRUP(1, 0);
    const QByteArray rup = replies::rup(1, QList<int>(392, 0x0034), true);
    proto.TraceReceived({}, rup.mid(300)); // a reply's rest without its head
    proto.TraceReceived({}, rrp);          // another reply while the password may come
    proto.TraceReceived({}, rup.left(20)); // the awaited reply's head

    const QStringList lines = traceBodies();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1].toLatin1(), masked(2) + shown(rrp) + masked(2));
    EXPECT_EQ(lines[3].toLatin1(), masked(rup.size() - 300));
    EXPECT_EQ(lines[4].toLatin1(), masked(rrp.size()));
    EXPECT_EQ(lines[5].toLatin1(), shown(rup.left(20)));
}

// A full user-parameter reply with one byte of its head changed on the line (STX, the address, the command,
// ",OK,", the item number or the comma after it), each bit in turn and "_": whether the reply comes while it
// is awaited or late (another reply awaited), in one block or in several, with the frame sum on or off, the
// password's words and the reply's sum are never shown. A number that cannot be read ("0p00", "_000") is
// taken for all parameters both where the reply is placed and where the password in it is masked.
TEST(ProtocolTrace, AReplyWithOneByteOfItsHeadDamagedShowsNoPassword)
{
    QList<int> w(392, 0x0101);
    const QByteArray password("4711");
    for (int k = 0; k < 4; ++k)
        w[252 + k] = password[k];
    const qsizetype passwordAt = 16 + 2 * 252;
    for (const bool sum : {false, true}) {
        const QByteArray good = replies::rup(1, w, sum);
        for (const bool late : {false, true}) {
            const QByteArray awaited = late ? QByteArray() : mdlQZ415_Protocol::passwordReplyHead(Frame::RUP(1, 0, sum));
            for (qsizetype at = 0; at < 16; ++at) {
                QList<char> values{'_'};
                for (int bit = 0; bit < 8; ++bit)
                    values << char(good[at] ^ (1 << bit));
                for (const char v : values) {
                    QByteArray reply = good;
                    reply[at] = v;
                    for (const bool cut : {false, true}) {
                        SCOPED_TRACE(::testing::Message() << "sum " << sum << ", late " << late << ", byte " << at + 1
                                                          << " = " << int(quint8(v)) << ", cut " << cut);
                        const QList<qsizetype> cuts = cut ? QList<qsizetype>{0, 9, 14, 520, reply.size() - 1, reply.size()}
                                                          : QList<qsizetype>{0, reply.size()};
                        QStringList shown;
                        for (qsizetype k = 0; k + 1 < cuts.size(); ++k)
                            shown += QString::fromLatin1(mdlQZ415_Protocol::receivedTraceText(
                                                             reply.left(cuts[k]), reply.mid(cuts[k], cuts[k + 1] - cuts[k]),
                                                             awaited, sum))
                                         .split(u',', Qt::SkipEmptyParts);
                        ASSERT_EQ(shown.size(), reply.size());
                        EXPECT_EQ(shown.mid(passwordAt, 8), QStringList(8, QStringLiteral("*")));
                        if (sum) {
                            EXPECT_EQ(shown.mid(reply.size() - 2), QStringList(2, QStringLiteral("*")));
                        }
                    }
                }
            }
        }
    }
}
