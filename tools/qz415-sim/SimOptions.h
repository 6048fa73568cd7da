#pragma once
// Settings of one simulator run: devices, framing, pacing and injected faults.

#include <QList>
#include <QString>

struct SimOptions {
    QList<int> devices{1};   // device numbers that answer
    bool frameSum = false;   // "PC Link + crc": requests checked, replies summed
    int baud = 0;            // 0: replies at once; else paced at 10 bits a byte
    QString logPath;         // one line per received request frame
    int processIntervalMs = 1000; // one process second; 0 stops the process

    // Faults. "Every Nth" counts the replies of the simulator, 1-based.
    QList<int> silentDevices;
    int dropEvery = 0;
    bool split = false;      // each reply in three writes, splitGapMs apart
    int splitGapMs = 20;
    bool noise = false;      // 1..8 random bytes, never STX, before every other reply (1st, 3rd, ...)
    int badSumEvery = 0;     // wrong frame sum; without the sum the reply's ETX is spoilt instead
    int ngEvery = 0;         // ",NG," in place of ",OK,"
    int wrongCmdEvery = 0;   // another command, of the same reply layout where there is one
    int wrongAddrEvery = 0;  // another controller's address (the asked number + 1, 999 gives 000)
    int logoAckDigits = -1;  // 0..9999: a logo block's acknowledgement carries these digits, not the block's
    int logoAckDelayMs = 0;  // each logo block's acknowledgement leaves this long after its block arrived
    int logoIgnoreFirst = 0; // 1..300: the first copy of this logo block is neither stored nor acknowledged
    int pictureReplyCut = 0; // > 0: RLG, RCS and RSP replies break off after this many bytes
    int pauseAfter = 0;      // > 0: the first reply longer than this stops after this many bytes ...
    int pauseMs = 0;         // ... for this long, then the rest follows
};

// Applies one "--fault KIND[=ARG]" value; false (with a message) when it is not understood.
bool applyFaultOption(const QString& option, SimOptions& options, QString* error);
// Parses "1,2,5"; false when a number is outside 0..999 or the list is empty.
bool parseDeviceList(const QString& text, QList<int>& devices);
