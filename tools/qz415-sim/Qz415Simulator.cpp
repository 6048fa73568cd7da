/*
 * Simulates a set of devices behind a pseudo-terminal whose slave side is reached through a
 * symbolic link. Bytes read from the master side collect in m_in, where parseInput cuts out whole
 * request frames by a length that depends on the command, and checks their fixed bytes and
 * optional sum. handleFrame records and logs each frame; for a present, non-silent device,
 * replyFor builds the answer from that device's state. sendReply then applies the configured
 * faults and timing and queues chunks, which pump writes out at the simulated baud rate. start
 * must succeed before any traffic; closeAll clears the queues, the link and the descriptors.
 * Device state can be dumped and loaded as text images.
 */
#include "Qz415Simulator.h"

#include "Frame.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int StaleInputMs = 1000; // a frame head without its rest is dropped after this

// Also false when b is too short, e.g. size 10 with from 8 and count 4 needs 12 bytes.
bool isDigits(const QByteArray& b, int from, int count)
{
    if (b.size() < from + count)
        return false;
    for (int i = from; i < from + count; ++i)
        if (b.at(i) < '0' || b.at(i) > '9')
            return false;
    return true;
}

// Does no checking of its own, so callers test the bytes with isDigits first; "0042" gives 42.
int numberAt(const QByteArray& b, int from, int count)
{
    int v = 0;
    for (int i = from; i < from + count; ++i)
        v = v * 10 + (b.at(i) - '0');
    return v;
}

// Data words of the request, high byte first, from offset0.
quint16 dataWord(const QByteArray& frame, int offset0, int j)
{
    // j counts words of two bytes each, so j = 3 from offset 13 reads bytes 19 and 20.
    return Frame::wordAt(frame, offset0 + 2 * j);
}

QByteArray d4(int v) { return Frame::digits(v, 4); }

// Another command for the "wrongcmd" fault: one with the same reply layout where there is one.
QByteArray otherCommand(const QByteArray& cmd)
{
    // Searched in order; any command not in the first column, unknown ones included, becomes
    // "XXX".
    static const char* const pairs[][2] = {
        {"WRP", "WUP"}, {"WUP", "WRP"}, {"WTD", "WUP"}, {"RRP", "RUP"}, {"RUP", "RRP"},
        {"RCS", "RLG"}, {"RLG", "RCS"}, {"RSP", "RCS"}, {"WHO", "RCV"}, {"RCV", "WHO"},
        {"RPD", "RSD"}, {"RSD", "RPD"}, {"WPD", "WSD"}, {"WSD", "WPD"}, {"WLG", "WSP"},
        {"RTD", "RCV"}};
    for (const auto& p : pairs)
        if (cmd == p[0])
            return p[1];
    return "XXX";
}

} // namespace

// Devices get one map entry per number, so a number listed twice yields one device; the process
// timer runs only once start is called with a positive interval.
Qz415Simulator::Qz415Simulator(const SimOptions& options, QObject* parent)
    : QObject(parent), m_options(options)
{
    for (int n : m_options.devices)
        m_devices[n] = std::make_unique<SimDevice>(n);
    m_staleTimer.setSingleShot(true);
    m_staleTimer.setInterval(StaleInputMs);
    // When a partial frame sits too long, only its first byte is dropped and parsing resumes, so
    // the next STX in the buffer can start a frame and a cut request does not block later ones.
    connect(&m_staleTimer, &QTimer::timeout, this, [this] {
        if (!m_in.isEmpty()) {
            m_in.remove(0, 1);
            parseInput();
        }
    });
    m_pumpTimer.setSingleShot(true);
    m_pumpTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_pumpTimer, &QTimer::timeout, this, &Qz415Simulator::pump);
    connect(&m_processTimer, &QTimer::timeout, this, [this] {
        for (auto& d : m_devices)
            d.second->tick();
    });
    // Started here so that elapsed() is valid before start; start restarts it, so log times count
    // from there.
    m_clock.start();
}

Qz415Simulator::~Qz415Simulator() { stop(); }

// Null for a number not configured; the pointer stays valid because loadImage copies into existing
// devices instead of replacing them.
SimDevice* Qz415Simulator::device(int number)
{
    auto it = m_devices.find(number);
    return it == m_devices.end() ? nullptr : it->second.get();
}

const SimDevice* Qz415Simulator::device(int number) const
{
    auto it = m_devices.find(number);
    return it == m_devices.end() ? nullptr : it->second.get();
}

QList<int> Qz415Simulator::deviceNumbers() const
{
    QList<int> out;
    for (const auto& d : m_devices)
        out.append(d.first);
    return out;
}

bool Qz415Simulator::start(const QString& linkPath, QString* error)
{
    auto fail = [&](const QString& why) {
        closeAll();
        if (error)
            *error = why;
        return false;
    };
    if (isRunning())
        return fail(QStringLiteral("already running"));
    // grantpt and unlockpt must succeed before the slave named by ptsname_r can be opened.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail(QStringLiteral("posix_openpt: %1").arg(qt_error_string(errno)));
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail(QStringLiteral("grantpt/unlockpt: %1").arg(qt_error_string(errno)));
    char name[128] = {};
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        return fail(QStringLiteral("ptsname: %1").arg(qt_error_string(errno)));
    m_slavePath = QString::fromLocal8Bit(name);
    // Held open so that the line stays up while clients close and reopen it.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0)
        return fail(QStringLiteral("open %1: %2").arg(m_slavePath, qt_error_string(errno)));
    // Raw mode passes every byte through unchanged, with no echo or line editing; the master
    // becomes non-blocking so onReadable's read loop ends on an empty line and pump's writes fail
    // instead of blocking when the line is full.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail(QStringLiteral("tcgetattr: %1").arg(qt_error_string(errno)));
    ::cfmakeraw(&tio);
    ::tcsetattr(m_slave, TCSANOW, &tio);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // A link left at the path is replaced, but a regular file or directory there is refused.
    const QByteArray link = QFile::encodeName(linkPath);
    const QFileInfo info(linkPath);
    if (info.isSymLink()) {
        ::unlink(link.constData());
    } else if (info.exists()) {
        return fail(QStringLiteral("%1 exists and is not a symbolic link").arg(linkPath));
    }
    if (::symlink(name, link.constData()) != 0)
        return fail(QStringLiteral("symlink %1: %2").arg(linkPath, qt_error_string(errno)));
    m_linkPath = linkPath;
    // Kept after closeAll clears m_linkPath, and set only after the link was made, so replug can
    // reopen at the same path.
    m_lastLinkPath = linkPath;

    if (!m_options.logPath.isEmpty()) {
        m_log.setFileName(m_options.logPath);
        if (!m_log.open(QIODevice::WriteOnly | QIODevice::Append))
            return fail(QStringLiteral("cannot open log %1").arg(m_options.logPath));
    }

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &Qz415Simulator::onReadable);
    if (m_options.processIntervalMs > 0)
        m_processTimer.start(m_options.processIntervalMs);
    m_clock.restart();
    return true;
}

void Qz415Simulator::stop() { closeAll(); }

// Gives "never started" unless some start reached the link; otherwise it reruns start with the
// previous path.
bool Qz415Simulator::replug(QString* error)
{
    if (m_lastLinkPath.isEmpty()) {
        if (error)
            *error = QStringLiteral("never started");
        return false;
    }
    return start(m_lastLinkPath, error);
}

// Timers stop before the descriptors close, so no pump or tick runs on a closed line.
void Qz415Simulator::closeAll()
{
    m_processTimer.stop();
    m_pumpTimer.stop();
    m_staleTimer.stop();
    delete m_readNotifier;
    m_readNotifier = nullptr;
    if (!m_linkPath.isEmpty()) {
        // Only our own link is removed.
        const QByteArray link = QFile::encodeName(m_linkPath);
        // A target of 256 or more bytes is read cut short, so it cannot match m_slavePath and the
        // link is left alone.
        char target[256] = {};
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n > 0 && QString::fromLocal8Bit(target, int(n)) == m_slavePath)
            ::unlink(link.constData());
        m_linkPath.clear();
    }
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
    m_out.clear();
    m_outPos = 0;
    m_headStartedAt = -1;
    m_in.clear();
    if (m_log.isOpen())
        m_log.close();
}

// Drains everything available; the non-blocking read ends the loop with EAGAIN, or with zero
// bytes.
void Qz415Simulator::onReadable()
{
    char buf[4096];
    bool got = false;
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_in.append(buf, int(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EIO) {
            // No slave side open: cannot happen while we hold it, but never spin on it.
            m_readNotifier->setEnabled(false);
            // Re-enabled after 50 ms, but only if closeAll has not deleted the notifier meanwhile.
            QTimer::singleShot(50, this, [this] {
                if (m_readNotifier)
                    m_readNotifier->setEnabled(true);
            });
        }
        break;
    }
    // The stale timer restarts with each arrival, so a partial frame is dropped only after a full
    // second with no new bytes.
    if (got) {
        parseInput();
        if (!m_in.isEmpty())
            m_staleTimer.start();
    }
}

// Returns 0 when more bytes are needed to tell, -1 when the head is no known request, else the
// frame length without a sum. For example RCV is 10 bytes (STX, three address digits, three
// letters, ETX CR LF), and each ",nnnn" field adds 5, giving 15 for RRP and 20 for RPD. WLG's 272
// is 13 head bytes, 256 data bytes and the 3-byte tail.
int Qz415Simulator::requestLength(const QByteArray& h)
{
    if (h.size() < 7)
        return 0;
    const QByteArray cmd = h.mid(4, 3);
    if (cmd == "WHO" || cmd == "RCV" || cmd == "RCS" || cmd == "RLG" || cmd == "RSP")
        return 10;
    if (cmd == "RRP" || cmd == "RUP" || cmd == "RTD")
        return 15;
    if (cmd == "RPD")
        return 20;
    if (cmd == "RSD")
        return 25;
    if (cmd == "WTD")
        return 45;
    if (cmd == "WLG")
        return 272;
    // Writes whose length follows from the item number (0: the whole group).
    struct W { const char* cmd; int nAt; int base; int group; };
    // nAt is the offset of the item number and base is the data offset plus the 3-byte tail, e.g.
    // WPD data starts at 18 and base is 21.
    static const W writes[] = {{"WRP", 8, 16, Frame::RunParamCount},
                               {"WUP", 8, 16, Frame::UserParamCount},
                               {"WPD", 13, 21, Frame::PatternItemCount},
                               {"WSD", 18, 26, Frame::SegmentItemCount}};
    for (const W& w : writes) {
        if (cmd != w.cmd)
            continue;
        if (h.size() < w.nAt + 4)
            return 0;
        if (!isDigits(h, w.nAt, 4))
            return -1;
        return w.base + 2 * Frame::wordCount(numberAt(h, w.nAt, 4), w.group);
    }
    return -1;
}

// Loops until the buffer holds no STX, or holds only the start of a frame that still lacks bytes.
// Any unusable head loses just its STX, so a real frame starting inside it is still found.
void Qz415Simulator::parseInput()
{
    for (;;) {
        const int stx = int(m_in.indexOf(Frame::STX));
        if (stx < 0) {
            m_in.clear();
            return;
        }
        if (stx > 0)
            m_in.remove(0, stx);
        // A non-digit address means this STX starts no frame.
        if (m_in.size() >= 4 && !isDigits(m_in, 1, 3)) {
            m_in.remove(0, 1);
            continue;
        }
        const int base = requestLength(m_in);
        if (base == 0)
            return;
        if (base < 0) {
            m_in.remove(0, 1);
            continue;
        }
        const QByteArray cmd = m_in.mid(4, 3);
        // WLG frames never carry a sum, in either direction.
        const bool withSum = m_options.frameSum && cmd != "WLG";
        const int len = base + (withSum ? 2 : 0);
        if (m_in.size() < len)
            return;
        // The frame's fixed bytes: commas before fields and data, and its tail.
        bool ok = m_in.at(base - 3) == Frame::ETX && m_in.at(base - 2) == Frame::CR
                  && m_in.at(base - 1) == Frame::LF;
        // Each field is a comma and four digits at 7, 12 and 17; 10-byte requests have none.
        const int fields = (cmd == "RPD" || cmd == "WPD") ? 2 : (cmd == "RSD" || cmd == "WSD") ? 3
                           : base == 10                  ? 0
                                                         : 1;
        for (int i = 0; ok && i < fields; ++i)
            ok = m_in.at(7 + 5 * i) == ',' && isDigits(m_in, 8 + 5 * i, 4);
        // For a one-field write, this is the comma at 12 before the data at 13.
        if (ok && cmd.at(0) == 'W' && cmd != "WHO")
            ok = m_in.at(7 + 5 * fields) == ',';
        // A wrong sum may also be a frame sent without one: skip only the STX.
        if (ok && withSum)
            ok = Frame::VerifyFrameSum(m_in.left(len));
        if (!ok) {
            m_in.remove(0, 1);
            continue;
        }
        const QByteArray frame = m_in.left(len);
        m_in.remove(0, len);
        handleFrame(frame);
    }
}

// Every parsed frame is recorded, logged as milliseconds since start with its bytes in hex, and
// emitted, even when no reply follows.
void Qz415Simulator::handleFrame(const QByteArray& frame)
{
    m_frames.append(frame);
    if (m_log.isOpen()) {
        m_log.write(QByteArray::number(m_clock.elapsed()) + '\t' + frame.toHex() + '\n');
        m_log.flush();
    }
    emit frameReceived(frame);
    const QByteArray cmd = frame.mid(4, 3);
    const int dev = numberAt(frame, 1, 3);
    if (!device(dev) || m_options.silentDevices.contains(dev))
        return;
    // While writes are ignored, WHO is still answered, since it is classed with the reads.
    if (m_ignoreWrites && cmd.startsWith('W') && cmd != "WHO")
        return;
    QByteArray reply = replyFor(frame);
    if (!reply.isEmpty())
        sendReply(reply, cmd);
}

// Removing first keeps each device in the list at most once.
void Qz415Simulator::setSilent(int device, bool silent)
{
    m_options.silentDevices.removeAll(device);
    if (silent)
        m_options.silentDevices.append(device);
}

// Rearms the fault: the next WLG for this block gets no reply, once.
void Qz415Simulator::setLogoIgnoreFirst(int block)
{
    m_options.logoIgnoreFirst = block;
    m_logoCopyIgnored = false;
}

// One-shot: the next acknowledgement for this block echoes ackDigits and its data is not stored,
// and then the entry is erased.
void Qz415Simulator::setLogoMissFirst(int block, int ackDigits)
{
    m_logoMisses[block] = ackDigits;
}

// Returns an empty array for a command it does not answer, which means no reply. Otherwise the
// body echoes the request's numbers, and a number outside its range sets good false without
// touching the device. Item 0 means the whole group.
QByteArray Qz415Simulator::replyFor(const QByteArray& frame)
{
    const int dev = numberAt(frame, 1, 3);
    SimDevice* d = device(dev);
    if (!d || frame.size() < 10)
        return {};
    const QByteArray cmd = frame.mid(4, 3);
    auto field = [&frame](int i) { return numberAt(frame, 8 + 5 * i, 4); };
    const int dataAt = [&] {
        if (cmd == "WPD")
            return 18;
        if (cmd == "WSD")
            return 23;
        return 13;
    }();

    QByteArray body;
    bool good = true;
    auto words = [&](int count, const std::function<quint16(int)>& at) {
        QList<quint16> w;
        for (int i = 1; i <= count; ++i)
            w.append(at(i));
        body.append(Frame::wordsToBytes(w));
    };

    if (cmd == "WHO") {
        body = "QZ415 SIMULATOR V1.00";
    } else if (cmd == "RCV") {
        body = d->currentValueBytes();
    } else if (cmd == "RCS") {
        body = d->screen();
    } else if (cmd == "RLG" || cmd == "RSP") {
        // RSP reads the start picture, which is the logo.
        body = d->logo();
    } else if (cmd == "RRP" || cmd == "RUP") {
        const int group = cmd == "RRP" ? SimDevice::RunParams : SimDevice::UserParams;
        const int n = field(0);
        // Read replies end the echo with a comma before the data words; write replies carry the
        // echo alone.
        body = d4(n) + ',';
        good = n <= group;
        auto get = [&](int i) { return cmd == "RRP" ? d->runParam(i) : d->userParam(i); };
        if (good) {
            if (n == 0)
                words(group, get);
            else
                words(1, [&](int) { return get(n); });
        }
    } else if (cmd == "RTD") {
        const int n = field(0);
        body = d4(n) + ',';
        good = n >= 1 && n <= SimDevice::Texts;
        if (good)
            body.append(d->text(n));
    } else if (cmd == "RPD") {
        const int p = field(0), n = field(1);
        body = d4(p) + ',' + d4(n) + ',';
        good = p >= 1 && p <= SimDevice::Patterns && n <= SimDevice::PatternItems;
        if (good) {
            if (n == 0)
                words(SimDevice::PatternItems, [&](int k) { return d->patternItem(p, k); });
            else
                words(1, [&](int) { return d->patternItem(p, n); });
        }
    } else if (cmd == "RSD") {
        const int p = field(0), s = field(1), n = field(2);
        body = d4(p) + ',' + d4(s) + ',' + d4(n) + ',';
        good = p >= 1 && p <= SimDevice::Patterns && s >= 1 && s <= SimDevice::Segments
               && n <= SimDevice::SegmentItems;
        if (good) {
            if (n == 0)
                words(SimDevice::SegmentItems, [&](int k) { return d->segmentItem(p, s, k); });
            else
                words(1, [&](int) { return d->segmentItem(p, s, n); });
        }
    } else if (cmd == "WRP" || cmd == "WUP") {
        const bool run = cmd == "WRP";
        const int group = run ? SimDevice::RunParams : SimDevice::UserParams;
        const int n = field(0);
        body = d4(n);
        good = n <= group;
        auto set = [&](int i, quint16 v) { run ? d->setRunParam(i, v) : d->setUserParam(i, v); };
        if (good && n != 0) {
            set(n, dataWord(frame, dataAt, 0));
        } else if (good) {
            // The run state goes last, so that a run starts with the new values in place.
            for (int i = group; i >= 1; --i)
                set(i, dataWord(frame, dataAt, i - 1));
        }
    } else if (cmd == "WTD") {
        const int n = field(0);
        body = d4(n);
        good = n >= 1 && n <= SimDevice::Texts;
        if (good)
            d->setText(n, frame.mid(dataAt, SimDevice::TextBytes));
    } else if (cmd == "WPD") {
        const int p = field(0), n = field(1);
        body = d4(p) + ',' + d4(n);
        good = p >= 1 && p <= SimDevice::Patterns && n <= SimDevice::PatternItems;
        if (good && n != 0)
            d->setPatternItem(p, n, dataWord(frame, dataAt, 0));
        else if (good)
            for (int k = 1; k <= SimDevice::PatternItems; ++k)
                d->setPatternItem(p, k, dataWord(frame, dataAt, k - 1));
    } else if (cmd == "WSD") {
        const int p = field(0), s = field(1), n = field(2);
        body = d4(p) + ',' + d4(s) + ',' + d4(n);
        good = p >= 1 && p <= SimDevice::Patterns && s >= 1 && s <= SimDevice::Segments
               && n <= SimDevice::SegmentItems;
        if (good && n != 0)
            d->setSegmentItem(p, s, n, dataWord(frame, dataAt, 0));
        else if (good)
            for (int k = 1; k <= SimDevice::SegmentItems; ++k)
                d->setSegmentItem(p, s, k, dataWord(frame, dataAt, k - 1));
    } else if (cmd == "WLG") {
        const int b = field(0);
        if (b == m_options.logoIgnoreFirst && !m_logoCopyIgnored) {
            m_logoCopyIgnored = true;
            return {};
        }
        const auto miss = m_logoMisses.find(b);
        const bool missed = miss != m_logoMisses.end();
        // Echoes the miss's digits first, then the configured acknowledgement digits when not
        // negative, else the block number.
        body = d4(missed ? miss->second : m_options.logoAckDigits >= 0 ? m_options.logoAckDigits : b);
        if (missed)
            m_logoMisses.erase(miss);
        good = b >= 1 && b <= 300;
        // Block b fills logo bytes (b - 1) * 256 onward, so block 2 replaces bytes 256 to 511 with
        // frame bytes 13 to 268.
        if (good && !missed)
            d->logo().replace((b - 1) * 256, 256, frame.mid(13, 256));
    } else {
        return {};
    }

    // The layout is STX, address at 1 to 3, command at 4 to 6 and ",OK," or ",NG," at 7 to 10;
    // sendReply's fault replacements rely on these offsets.
    QByteArray reply;
    reply.reserve(body.size() + 16);
    reply.append(Frame::STX);
    reply.append(Frame::digits(dev, 3));
    reply.append(cmd);
    // Numbers outside the group get a refusal that echoes the request's numbers.
    reply.append(good ? ",OK," : ",NG,");
    reply.append(body);
    reply.append(Frame::ETX);
    reply.append(Frame::CR);
    reply.append(Frame::LF);
    return reply;
}

// m_replyNo counts every reply, dropped ones included, so with dropEvery 3 replies 3, 6 and 9
// vanish. An every of 0 or less never fires. A replacement stands in for one whole reply.
void Qz415Simulator::sendReply(QByteArray reply, const QByteArray& cmd)
{
    const int n = ++m_replyNo;
    auto nth = [n](int every) { return every > 0 && n % every == 0; };
    if (nth(m_options.dropEvery))
        return;
    if (!m_nextReplyReplacement.isEmpty()) {
        enqueue(m_nextReplyReplacement, 0);
        m_nextReplyReplacement.clear();
        return;
    }
    if (nth(m_options.ngEvery))
        reply.replace(7, 4, ",NG,");
    if (nth(m_options.wrongCmdEvery))
        reply.replace(4, 3, otherCommand(cmd));
    // The address is raised by one modulo 1000, so 999 becomes 000.
    if (nth(m_options.wrongAddrEvery))
        reply.replace(1, 3, Frame::digits((numberAt(reply, 1, 3) + 1) % 1000, 3));
    // The sum is added after the content faults, so those faults alone still give a reply with a
    // matching sum.
    const bool sum = m_options.frameSum && cmd != "WLG";
    if (sum)
        reply = Frame::withSum(reply);
    if (nth(m_options.badSumEvery)) {
        if (sum)
            reply[reply.size() - 1] = static_cast<char>(reply.at(reply.size() - 1) ^ 0x5A);
        else
            reply[reply.size() - 3] = 'X'; // no sum to spoil: the ETX is spoilt instead
    }
    if (m_options.pictureReplyCut > 0 && (cmd == "RLG" || cmd == "RCS" || cmd == "RSP"))
        reply.truncate(m_options.pictureReplyCut);
    if (cmd == "WLG" && m_options.logoAckDelayMs > 0) {
        // Late, each on its own clock: an acknowledgement never waits for an earlier one.
        QTimer::singleShot(m_options.logoAckDelayMs, this, [this, reply] {
            if (m_master >= 0)
                enqueue(reply, 0);
        });
        return;
    }
    // Noise precedes odd-numbered replies: 1 to 8 random bytes with no STX among them, so a reader
    // that skips to the next STX still finds the reply.
    if (m_options.noise && n % 2 == 1) {
        QByteArray junk;
        const int count = 1 + int(m_random.bounded(8));
        for (int i = 0; i < count; ++i) {
            char c;
            do
                c = static_cast<char>(m_random.bounded(256));
            while (c == Frame::STX);
            junk.append(c);
        }
        enqueue(junk, 0);
    }
    if (!m_nextReplyPrefix.isEmpty()) {
        enqueue(m_nextReplyPrefix, 0);
        m_nextReplyPrefix.clear();
    }
    // Only the first reply long enough is paused.
    if (m_options.pauseAfter > 0 && reply.size() > m_options.pauseAfter && !m_pauseDone) {
        m_pauseDone = true;
        enqueue(reply.left(m_options.pauseAfter), 0);
        enqueue(reply.mid(m_options.pauseAfter), m_options.pauseMs);
    } else if (m_options.split && reply.size() >= 3) {
        // A 30-byte reply goes as bytes 0 to 9, then 10 to 19 and 20 to 29, each of the last two
        // after splitGapMs.
        const int a = int(reply.size()) / 3, b = 2 * int(reply.size()) / 3;
        enqueue(reply.left(a), 0);
        enqueue(reply.mid(a, b - a), m_options.splitGapMs);
        enqueue(reply.mid(b), m_options.splitGapMs);
    } else {
        enqueue(reply, 0);
    }
}

// A chunk's gap counts from when it becomes the head: now for an empty queue, otherwise when pump
// has finished the chunk before it.
void Qz415Simulator::enqueue(const QByteArray& bytes, int gapMs)
{
    if (m_out.isEmpty()) {
        m_headReadyAt = m_clock.elapsed() + gapMs;
        m_headStartedAt = -1;
        m_outPos = 0;
    }
    m_out.append({bytes, gapMs});
    pump();
}

// Writes as much of the head as its timing allows, re-arming the pump timer whenever it must wait,
// then moves on to the next chunk.
void Qz415Simulator::pump()
{
    while (!m_out.isEmpty() && m_master >= 0) {
        const qint64 now = m_clock.elapsed();
        if (now < m_headReadyAt) {
            m_pumpTimer.start(int(m_headReadyAt - now));
            return;
        }
        if (m_headStartedAt < 0)
            m_headStartedAt = m_headReadyAt;
        const Chunk& head = m_out.first();
        qint64 allowed = head.bytes.size() - m_outPos;
        if (m_options.baud > 0) {
            // 10 bits a byte on the wire; the first byte goes at once.
            const qint64 onWire = (now - m_headStartedAt) * m_options.baud / 10000 + 1;
            allowed = qMin(allowed, onWire - m_outPos);
            if (allowed <= 0) {
                m_pumpTimer.start(2);
                return;
            }
        }
        const ssize_t n = ::write(m_master, head.bytes.constData() + m_outPos, size_t(allowed));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m_pumpTimer.start(2); // the line is full: try again shortly
            return;
        }
        m_outPos += int(n);
        if (m_outPos < head.bytes.size()) {
            m_pumpTimer.start(m_options.baud > 0 ? 2 : 1);
            return;
        }
        m_out.removeFirst();
        m_outPos = 0;
        m_headStartedAt = -1;
        if (!m_out.isEmpty())
            m_headReadyAt = m_clock.elapsed() + m_out.first().gapMs;
    }
}

// Devices are written each after the version header; loadImage skips that header as a comment.
QByteArray Qz415Simulator::dumpImage() const
{
    QByteArray out = "# qz415-sim image 1\n";
    for (const auto& d : m_devices)
        d.second->dump(out);
    return out;
}

// All or nothing: devices are built apart and copied in only when every line parsed. Each is
// cleared first, so values missing from the text end up cleared. A "dev" section for an
// unconfigured number is skipped whole. A data line before any "dev" fails. Empty text changes
// nothing and succeeds.
bool Qz415Simulator::loadImage(const QByteArray& text, QString* error)
{
    std::map<int, std::unique_ptr<SimDevice>> staged;
    SimDevice* current = nullptr;
    bool skipping = false;
    int lineNo = 0;
    for (const QByteArray& raw : text.split('\n')) {
        ++lineNo;
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.simplified().split(' ');
        bool ok = true;
        if (f.at(0) == "dev") {
            const int n = f.size() == 2 ? f.at(1).toInt(&ok) : -1;
            ok = ok && n >= 0 && n <= 999;
            if (ok) {
                skipping = !device(n);
                current = nullptr;
                if (!skipping) {
                    auto fresh = std::make_unique<SimDevice>(n);
                    fresh->clearAll();
                    current = fresh.get();
                    staged[n] = std::move(fresh);
                }
            }
        } else if (skipping) {
            ok = true;
        } else {
            ok = current && current->applyLine(f);
        }
        if (!ok) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(lineNo).arg(QString::fromLatin1(line.left(60)));
            return false;
        }
    }
    // Copied into place so that pointers handed out by device() stay valid.
    for (auto& s : staged)
        *m_devices[s.first] = *s.second;
    return true;
}

bool Qz415Simulator::dumpToFile(const QString& path, QString* error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(dumpImage()) < 0 || !f.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

// Errors about the content come from loadImage with the line number and at most 60 characters of
// the line.
bool Qz415Simulator::loadFromFile(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    return loadImage(f.readAll(), error);
}
