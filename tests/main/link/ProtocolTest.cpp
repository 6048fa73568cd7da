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

// The words of all user parameters, the password 4711 in 253..256, and where its bytes lie in the reply.
QList<int> wordsWithPassword()
{
    QList<int> w(392, 0x0101);
    const QByteArray password("4711");
    for (int k = 0; k < 4; ++k)
        w[252 + k] = password[k];
    return w;
}
constexpr qsizetype kPasswordAt = 16 + 2 * 252;

// The trace of a reply received in the blocks that `cuts` mark, one token a byte; `found` tells whether the
// awaited reply was shown.
QStringList receivedTokens(const QByteArray& reply, const QList<qsizetype>& cuts, const QByteArray& awaited, bool sum,
                           bool* found = nullptr)
{
    QStringList tokens;
    for (qsizetype k = 0; k + 1 < cuts.size(); ++k) {
        bool shown = false;
        tokens += QString::fromLatin1(mdlQZ415_Protocol::receivedTraceText(
                                          reply.left(cuts[k]), reply.mid(cuts[k], cuts[k + 1] - cuts[k]), awaited, sum, &shown))
                      .split(u',', Qt::SkipEmptyParts);
        if (found)
            *found = *found || shown;
    }
    return tokens;
}

// A byte as the trace shows it in the clear.
QString clearToken(char c) { return QStringLiteral("%1").arg(int(quint8(c)), 2, 10, QLatin1Char('0')); }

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
    // The awaited reply, whole in one block; then again, cut into blocks inside the header, inside the password
    // words and after them.
    proto.SendRUP(1, 0);
    proto.TraceReceived({}, reply);
    proto.SendRUP(1, 0);
    const int cuts[] = {0, 9, 200, 522, 526, int(reply.size())};
    QByteArray held;
    for (int k = 0; k + 1 < 6; ++k) {
        const QByteArray block = reply.mid(cuts[k], cuts[k + 1] - cuts[k]);
        proto.TraceReceived(held, block);
        held += block;
    }

    const QStringList lines = traceBodies();
    ASSERT_EQ(lines.size(), 3 + 2 + 5 + 1);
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
    // The whole reply: without the frame sum nothing proves it intact, so it shows its head and the number it
    // echoes, none of its data; "57" (the digit 9) never appears.
    const QStringList whole = lines[4].split(',', Qt::SkipEmptyParts);
    ASSERT_EQ(whole.size(), reply.size());
    EXPECT_EQ(whole.count(QStringLiteral("*")), reply.size() - 16);
    EXPECT_FALSE(whole.contains(QStringLiteral("57")));
    for (qsizetype k = 0; k < 16; ++k)
        EXPECT_EQ(whole[k], clearToken(reply[k])) << k;
    // The cut reply: the blocks before it is whole show its head once it is whole, nothing of its data; the
    // last block shows nothing either.
    QStringList received;
    for (int k = 6; k < lines.size(); ++k)
        received += lines[k].split(',', Qt::SkipEmptyParts);
    ASSERT_EQ(received.size(), reply.size());
    for (qsizetype k = 0; k < reply.size(); ++k) {
        const bool shown = k >= 9 && k < 11;
        EXPECT_EQ(received[k], shown ? clearToken(reply[k]) : QStringLiteral("*")) << k;
    }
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
        proto.SendRUP(1, 0);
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
    ASSERT_EQ(lines.size(), 2 * (4 + 1 + 3) + 1);
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(253 + k);
        EXPECT_EQ(lines[k], QStringLiteral("02,48,48,49,87,85,80,44,48,%1,%2,%3,44,*,*,03,13,10,*,*,")
                                .arg(int(n[0].toLatin1()))
                                .arg(int(n[1].toLatin1()))
                                .arg(int(n[2].toLatin1())))
            << k;
    }
    // 4711 and 9999 leave the same trace, requests and reply alike.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(lines[k], lines[8 + k]) << k;
    EXPECT_EQ(lines[7], QStringLiteral("*,")); // the last sum byte, alone in its block
    const QByteArray plain = Frame::WUP(1, 252, QByteArray("\x12\x34", 2), true);
    EXPECT_EQ(lines[16], QString::fromLatin1(mdlQZ415_Protocol::requestTraceText(plain, true)));
    EXPECT_EQ(lines[16].count(u'*'), 0);
    EXPECT_EQ(lines[16].split(u',', Qt::SkipEmptyParts).size(), 20);
}

// Received bytes are shown only where they are known to carry no secret: a whole reply head, and the awaited
// reply once it is whole and intact. Noise, the rest of a reply whose head is gone, a reply that is not the
// awaited one, and the data of a reply still arriving are masked.
TEST_F(Protocol, ReceivedBytesOutsideTheAwaitedReplyAreMasked)
{
    port.setPortOpen(true);
    proto.WriteLogOn = true;
    proto.UseFrameSum = true;
    const QByteArray rrp = replies::rrp(1, {}, true);
    const QByteArray noise("\x11\x7f", 2);
    const auto shown = [](const QByteArray& bytes) {
        QByteArray out;
        for (const char c : bytes)
            out += QByteArray::number(int(quint8(c))).rightJustified(2, '0') + ',';
        return out;
    };
    const auto masked = [](qsizetype n) {
        QByteArray out;
        for (qsizetype k = 0; k < n; ++k)
            out += "*,";
        return out;
    };

    proto.SendRRP(1, 0);
    proto.TraceReceived({}, noise + rrp + noise); // the awaited reply whole: shown; the noise masked
    proto.TraceReceived({}, rrp);                 // once more: no longer awaited
    proto.SendRUP(1, 0);
    const QByteArray rup = replies::rup(1, QList<int>(392, 0x0034), true);
    proto.TraceReceived({}, rup.mid(300)); // a reply's rest without its head
    proto.TraceReceived({}, rrp);          // another reply than the awaited one
    proto.TraceReceived({}, rup.left(20)); // the awaited reply's start

    const QStringList lines = traceBodies();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[1].toLatin1(), masked(2) + shown(rrp) + masked(2));
    EXPECT_EQ(lines[2].toLatin1(), shown(rrp.left(11)) + masked(rrp.size() - 11));
    EXPECT_EQ(lines[4].toLatin1(), masked(rup.size() - 300));
    EXPECT_EQ(lines[5].toLatin1(), shown(rrp.left(11)) + masked(rrp.size() - 11));
    EXPECT_EQ(lines[6].toLatin1(), shown(rup.left(11)) + masked(9));
}

// A full user-parameter reply with one byte of its head changed on the line (STX, the address, the command,
// ",OK,", the item number or the comma after it), each bit in turn and "_": whether the reply comes while it
// is awaited or late (another reply awaited), in one block or in several, with the frame sum on or off, the
// password's words and the reply's sum are never shown.
TEST(ProtocolTrace, AReplyWithOneByteOfItsHeadDamagedShowsNoPassword)
{
    for (const bool sum : {false, true}) {
        const QByteArray good = replies::rup(1, wordsWithPassword(), sum);
        for (const bool late : {false, true}) {
            const QByteArray awaited = late ? Frame::RRP(1, 0, sum) : Frame::RUP(1, 0, sum);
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
                        const QStringList shown = receivedTokens(reply, cuts, awaited, sum);
                        ASSERT_EQ(shown.size(), reply.size());
                        EXPECT_EQ(shown.mid(kPasswordAt, 8), QStringList(8, QStringLiteral("*")));
                        if (sum) {
                            EXPECT_EQ(shown.mid(reply.size() - 2), QStringList(2, QStringLiteral("*")));
                        }
                    }
                }
            }
        }
    }
}

// The trace masks when in doubt. A user-parameter reply that lost or gained bytes before the password (at the
// number, in the data, just before the password), one with ",NG," in place of ",OK,", and any of these late
// (while the run parameters are awaited): whole in one block or split, with the frame sum on or off, each shows
// its head alone (once the head is whole), nothing from its data on. The intact awaited reply shows all but
// the password's words and then its sum; without the sum, which alone could prove it intact, its head and
// echoed number alone.
TEST(ProtocolTrace, ADamagedRefusedOrLateReplyIsMaskedFromItsDataOn)
{
    struct Shape {
        QString name;
        std::function<void(QByteArray&)> spoil; // none: the intact reply
    };
    QList<Shape> shapes{{QStringLiteral("intact"), nullptr},
                        {QStringLiteral("NG"), [](QByteArray& r) { r.replace(7, 4, ",NG,"); }}};
    for (const qsizetype at : {11, 12, 16, 100, 300, 510, 519}) {
        for (const int n : {1, 2, 10})
            shapes.append({QStringLiteral("lost %1 at %2").arg(n).arg(at), [at, n](QByteArray& r) { r.remove(at, n); }});
        for (const int n : {1, 3, 10})
            shapes.append({QStringLiteral("gained %1 at %2").arg(n).arg(at),
                           [at, n](QByteArray& r) { r.insert(at, QByteArray(n, '\x01')); }});
    }
    for (const bool sum : {false, true}) {
        for (const Shape& shape : shapes) {
            QByteArray reply = replies::rup(1, wordsWithPassword(), sum);
            if (shape.spoil)
                shape.spoil(reply);
            for (const bool late : {false, true}) {
                const QByteArray awaited = late ? Frame::RRP(1, 0, sum) : Frame::RUP(1, 0, sum);
                for (const bool split : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << shape.name.toStdString() << ", sum " << sum << ", late "
                                                      << late << ", split " << split);
                    const QList<qsizetype> cuts = split ? QList<qsizetype>{0, 9, 300, kPasswordAt + 3, reply.size() - 1, reply.size()}
                                                        : QList<qsizetype>{0, reply.size()};
                    bool found = false;
                    const QStringList tokens = receivedTokens(reply, cuts, awaited, sum, &found);
                    ASSERT_EQ(tokens.size(), reply.size());
                    const bool intact = !shape.spoil && !late;
                    EXPECT_EQ(found, intact);
                    for (qsizetype k = 0; k < reply.size(); ++k) {
                        // The head, once it is whole; the intact reply, in the block that makes it whole.
                        bool clear = k < 11 && !(split && k < 9);
                        if (intact && sum) {
                            const bool secret = (k >= kPasswordAt && k < kPasswordAt + 8) || k >= reply.size() - 2;
                            clear = !secret && (clear || !split || k >= reply.size() - 1);
                        } else if (intact) {
                            clear = clear || (!split && k < 16); // its head and echoed number alone
                        }
                        EXPECT_EQ(tokens[k], clear ? clearToken(reply[k]) : QStringLiteral("*")) << "byte " << k;
                    }
                }
            }
        }
    }
}

// What is sent follows the same rule: an intact frame is shown but for the password's words and then its sum;
// a frame that is not one (cut, with a byte too many, a wrong sum) shows its head alone.
TEST(ProtocolTrace, ARequestIsShownWholeOnlyWhenItIsAnIntactFrame)
{
    QByteArray all;
    for (int j = 1; j <= 392; ++j)
        all += QByteArray(1, char(j >> 8)) + char(j & 0xFF);
    for (const bool sum : {false, true}) {
        const QByteArray wup = Frame::WUP(1, 0, all, sum);
        const QByteArray rrp = Frame::RRP(1, 0, sum);
        QByteArray wrongSum = wup;
        wrongSum[wrongSum.size() - 1] = char(wrongSum.back() ^ 1);
        const struct {
            const char* name;
            QByteArray frame;
            bool intact;
        } cases[] = {
            {"all user parameters", wup, true},
            {"run parameters", rrp, true},
            {"cut", wup.left(wup.size() - 10), false},
            {"a byte too many", wup.left(100) + '\x01' + wup.mid(100), false},
            {"a wrong sum or ETX", sum ? wrongSum : wup.left(wup.size() - 3) + "\x04\r\n", false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", sum " << sum);
            const QStringList tokens =
                QString::fromLatin1(mdlQZ415_Protocol::requestTraceText(c.frame, sum)).split(u',', Qt::SkipEmptyParts);
            ASSERT_EQ(tokens.size(), c.frame.size());
            const bool carries = c.frame.mid(4, 3) == "WUP";
            for (qsizetype k = 0; k < c.frame.size(); ++k) {
                const bool secret = carries && ((k >= 13 + 2 * 252 && k < 13 + 2 * 256) || (sum && k >= c.frame.size() - 2));
                const bool clear = k < 7 || (c.intact && !secret);
                EXPECT_EQ(tokens[k], clear ? clearToken(c.frame[k]) : QStringLiteral("*")) << "byte " << k;
            }
        }
    }
}
