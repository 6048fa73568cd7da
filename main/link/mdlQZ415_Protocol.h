#pragma once
// Device frames on the main program's port: the Send* builders build a
// request, write it to the communication trace, set the port's receive
// threshold, and when the port is open write it and start the reply
// time-out. The trace CommData.Mon (switched by WriteLog.INI) holds one line
// per request and per received block. It masks when in doubt: bytes are shown
// only where they are known to carry no secret, so the controller's user
// password (user parameters 253..256) and the sum of a frame that carries it
// never reach it.

#include <QByteArray>
#include <QPointer>
#include <QString>

class QTimer;
#include "SerialControl.h"

class mdlQZ415_Protocol {
public:
    explicit mdlQZ415_Protocol(QString programFolder);

    // CommPortRef and RecvErrTimerRef.
    void setPort(SerialControl* port) { m_port = port; }
    void setRecvErrTimer(QTimer* timer) { m_recvErr = timer; }

    bool UseFrameSum = false;
    bool WriteLogOn = false;

    void LoadWriteLogFlag();
    void ResetWriteLogFlag();

    void SendWHO(int device);
    void SendRCV(int device);
    void SendRCS(int device);
    void SendRRP(int device, int n);
    void SendRUP(int device, int n);
    void SendRTD(int device, int n);
    void SendRPD(int device, int p, int n);
    void SendRSD(int device, int p, int s, int n);
    void SendWRP(int device, int n, const QByteArray& data);
    void SendWUP(int device, int n, const QByteArray& data);
    void SendWTD(int device, int n, const QByteArray& text29);
    void SendWPD(int device, int p, int n, const QByteArray& data);
    void SendWSD(int device, int p, int s, int n, const QByteArray& data);

    // One trace line for a request frame.
    void TraceFrame(const QByteArray& bytes);
    // One trace line for a received block; `held` is what the receive buffer
    // held before the block (it tells where a reply stands). The reply to the
    // request last written is shown once it is whole and intact; other bytes
    // are masked from their data on (see receivedTraceText).
    void TraceReceived(const QByteArray& held, const QByteArray& block);

    // The trace masks when in doubt: a byte is shown only where it is known
    // to carry no secret, else it is written as "*". Public for tests.
    // A request: its head (STX, address, command); when it is a whole and
    // intact frame of a known command, all of it but the password words of a
    // user-parameter write and then its sum.
    static QByteArray requestTraceText(const QByteArray& frame, bool frameSum);
    // A received block: every whole reply head (STX, address, command, ",OK,"
    // or ",NG,"), and the reply to `awaitedRequest` when it is whole and
    // intact in held + block (its head and echoed number fields, its length,
    // its ETX CR LF and with the sum on its sum) but the password words of a
    // user-parameter reply and then its sum; without the sum, a reply that
    // covers the password words shows only its head and echoed numbers, as
    // its length alone cannot prove it intact. Damaged, shifted, cut, split or
    // late replies, refusals and unknown frames are masked from their data on.
    // awaitedReplyShown tells whether the awaited reply was found.
    static QByteArray receivedTraceText(const QByteArray& held, const QByteArray& block,
                                        const QByteArray& awaitedRequest, bool frameSum,
                                        bool* awaitedReplyShown = nullptr);

    // Counts frames written to the port; the engine learns from it that a
    // request is on its way.
    quint64 framesWritten() const { return m_written; }
    const QByteArray& lastFrame() const { return m_last; }

private:
    void send(const QByteArray& frame);
    void appendTraceLine(const QByteArray& text);

    QString m_folder;
    QPointer<SerialControl> m_port;
    QPointer<QTimer> m_recvErr;
    quint64 m_written = 0;
    QByteArray m_last;
    QByteArray m_awaited; // the request whose reply is awaited; emptied once its reply is shown
};
