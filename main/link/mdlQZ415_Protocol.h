#pragma once
// Device frames on the main program's port: the Send* builders build a
// request, write it to the communication trace, set the port's receive
// threshold, and when the port is open write it and start the reply
// time-out. The trace CommData.Mon (switched by WriteLog.INI) holds one line
// per request and per received block; the controller's user password (user
// parameters 253..256) is never written there in the clear, nor the frame sum
// of a frame that carries it.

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
    // held before the block (it tells where a reply stands). Bytes that cannot
    // be placed in a reply, and while a reply that can carry the password is
    // awaited every byte outside it, are shown as "*". A reply whose item
    // number cannot be read is taken for all parameters, the password masked
    // in it; an ",OK," reply of an unknown command is placed nowhere.
    void TraceReceived(const QByteArray& held, const QByteArray& block);

    // The trace line body for bytes (with the password bytes masked, and with
    // frameSum the sum of every frame that carries one); public for tests.
    static QByteArray traceText(const QByteArray& context, const QByteArray& bytes, bool frameSum = false);
    // The trace line body for a received block (see TraceReceived); awaitedPasswordHead is the head
    // (STX ddd "RUP,OK,") of the reply awaited when it can carry the password, else empty.
    static QByteArray receivedTraceText(const QByteArray& held, const QByteArray& block,
                                        const QByteArray& awaitedPasswordHead, bool frameSum);
    // The head of the reply to `request` when that reply can carry the password; empty otherwise.
    static QByteArray passwordReplyHead(const QByteArray& request);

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
    QByteArray m_awaitedPasswordHead;
};
