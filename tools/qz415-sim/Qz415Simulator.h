#pragma once
// A QZ415 controller line on a pseudo-terminal.
//
// start() opens a pseudo-terminal, puts its slave side in raw mode, links
// linkPath to the slave device and answers the request frames that arrive on
// it for every configured device, with the reply layouts of the device
// protocol. Requests are found by STX, three address digits, the command and
// the command's fixed request length (data bytes may hold any value).
// Item numbers outside a group are refused with ",NG,". Lumasend's requests are
// answered too: bare WHO, RCS, RLG and RSP (RSP reads the logo, like RLG), and the
// 272-byte WLG logo blocks, which never carry a frame sum and whose 18-byte
// acknowledgements carry none either. Run parameter 1 starts (> 0) and stops (0)
// a run: a fixed run at run parameters 12/13 when user parameter 1 is not 0,
// else a program run of pattern run parameter 8 from segment run parameter 9.
//
// Image text (dumpImage/loadImage), one value per line, '#' starts a comment:
//   dev N              a device block; a load starts it from an all-zero image
//   up n v             user parameter n (1..392), all written
//   rp n v             run parameter n (1..17), all written
//   td n HEX           text n (1..311), its 29 bytes in hex; empty texts omitted
//   pd p k v           pattern p item k, all written
//   sd p s k v         pattern p segment s item k; items that are 0 omitted
//   scr r HEX          screen row r (0..239, as stored: row 0 is the bottom row), 320 bytes
//   logo r HEX         logo picture row r, likewise
//   cv r v             current-value row r (1..27): live values that the running
//                      process changes; a comparison of two dumps skips "cv" lines
// Everything but the "cv" lines is deterministic.

#include "SimDevice.h"
#include "SimOptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <QString>
#include <QTimer>
#include <map>
#include <memory>

class QSocketNotifier;

class Qz415Simulator : public QObject {
    Q_OBJECT
public:
    explicit Qz415Simulator(const SimOptions& options = {}, QObject* parent = nullptr);
    ~Qz415Simulator() override;

    const SimOptions& options() const { return m_options; }
    // A device falls silent (or answers again) from the next frame on, as a
    // controller that is switched off in the middle of a transfer.
    void setSilent(int device, bool silent);
    // From the next frame on, write requests (every W command but WHO) are
    // neither carried out nor answered, as a controller that stopped taking
    // writes; reads are answered as before.
    void setIgnoreWrites(bool ignore) { m_ignoreWrites = ignore; }
    // From now on the first copy of this logo block (1..300, 0 none) is neither stored nor acknowledged.
    void setLogoIgnoreFirst(int block);
    // From now on the first copy of this logo block (1..300) is not stored and is answered with an
    // acknowledgement whose block digits are ackDigits (a controller that missed the block and names another).
    void setLogoMissFirst(int block, int ackDigits);

    // Opens the pseudo-terminal and links linkPath to it. An existing symbolic
    // link at linkPath is replaced; any other file there is left alone and fails.
    bool start(const QString& linkPath, QString* error = nullptr);
    // Closes the pseudo-terminal and removes the link: to the other end, an
    // adapter pulled out (its line hangs up). The images and frames received stay.
    void stop();
    // A fresh line at the link of the last start, as the adapter plugged in again.
    bool replug(QString* error = nullptr);
    bool isRunning() const { return m_master >= 0; }
    QString linkPath() const { return m_linkPath; }
    QString slavePath() const { return m_slavePath; }

    // The image of a configured device; nullptr for any other number.
    SimDevice* device(int number);
    const SimDevice* device(int number) const;
    QList<int> deviceNumbers() const;

    // Well-formed request frames as received (frame sum included), oldest first,
    // those for other devices too; a frame with a wrong sum is skipped, not kept.
    // The --log file holds the same frames.
    const QList<QByteArray>& receivedFrames() const { return m_frames; }
    void clearReceivedFrames() { m_frames.clear(); }
    // Bytes put on the line once, just before the next reply (a cut reply,
    // line noise), paced like the reply.
    void prefixNextReply(const QByteArray& bytes) { m_nextReplyPrefix = bytes; }
    // Bytes put on the line once in place of the next reply (a garbled
    // reply), paced like it.
    void replaceNextReply(const QByteArray& bytes) { m_nextReplyReplacement = bytes; }
    // Replies produced so far (the count the "every Nth" faults go by).
    int replyCount() const { return m_replyNo; }

    QByteArray dumpImage() const;
    // Loads device blocks of configured devices (others are skipped). All or
    // nothing: on any bad line the images stay unchanged and false is returned.
    bool loadImage(const QByteArray& text, QString* error = nullptr);
    bool dumpToFile(const QString& path, QString* error = nullptr) const;
    bool loadFromFile(const QString& path, QString* error = nullptr);

    // Answers one well-formed request frame as the controller would: a write
    // changes the image. Returns the reply before faults and frame sum (empty: none).
    QByteArray replyFor(const QByteArray& frame);

    // Request length for a command from the bytes at hand: -1 not a command,
    // 0 more bytes needed to tell. Frame sum not included.
    static int requestLength(const QByteArray& head);

signals:
    void frameReceived(const QByteArray& frame);

private:
    struct Chunk {
        QByteArray bytes;
        int gapMs = 0;
    };

    void onReadable();
    void parseInput();
    void handleFrame(const QByteArray& frame);
    void sendReply(QByteArray reply, const QByteArray& cmd);
    void enqueue(const QByteArray& bytes, int gapMs);
    void pump();
    void closeAll();

    SimOptions m_options;
    std::map<int, std::unique_ptr<SimDevice>> m_devices;
    int m_master = -1;
    int m_slave = -1;
    QString m_linkPath;
    QString m_lastLinkPath;
    QString m_slavePath;
    QSocketNotifier* m_readNotifier = nullptr;
    QByteArray m_in;
    QByteArray m_nextReplyReplacement;
    QList<QByteArray> m_frames;
    QFile m_log;
    QElapsedTimer m_clock;
    QTimer m_staleTimer;
    QTimer m_pumpTimer;
    QTimer m_processTimer;
    QList<Chunk> m_out;
    int m_outPos = 0;
    qint64 m_headReadyAt = 0;  // when the head chunk may start
    qint64 m_headStartedAt = -1;
    int m_replyNo = 0;
    bool m_logoCopyIgnored = false;
    std::map<int, int> m_logoMisses; // block -> digits of the acknowledgement of its missed first copy
    bool m_pauseDone = false;
    bool m_ignoreWrites = false;
    QByteArray m_nextReplyPrefix;
    QRandomGenerator m_random{415};
};
