#pragma once
// TkwCommModule: Lumasend's link to one controller.
//
// Owns the serial port, the reply packets and the reply timer, all on the main
// thread. It sends WHO (identify), RLG (read the logo) and RCS (read the current
// screen), each a bare 10-byte request frame without a frame sum, takes their
// replies, sends an unanswered request again (at most four sends, the reply
// timer apart), and reports through three callbacks that the main window sets
// while it is connected. It also starts and stops the logo write
// (TkwWLGThread), whose acknowledgements arrive through its port.
//
// Rules that matter:
// - A picture reply is complete at exactly 76,814 bytes; picture bytes that
//   read ETX CR LF never end it early. Every packet is capped at its
//   command's size.
// - A WHO reply without ",OK," is a failure, never an identified device.
// - A device number changed while a request or a logo write runs takes effect
//   at the next request; the running one keeps its number.
// - A logo write is done only when every block was acknowledged. Only an
//   acknowledgement naming the block last sent counts, or one of 0000 (a
//   controller that does not echo block numbers); any other digits (the late
//   answer to a block that went twice, 0301, 9999) are passed over, and the
//   block goes again.
// - The acknowledgement packet is armed only while a write runs: it is
//   disarmed when the write ends and when a request starts.
// Lumasend keeps no settings: each start uses COM1, 115200 baud, 8N1, device 1.

#include "ReplyPacket.h"
#include "kwWLGThread.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class SerialControl;
class QWidget;

class TkwCommModule : public QObject {
    Q_OBJECT
public:
    enum Code { CodeWHO = 0, CodeRLG = 7, CodeRCS = 9, CodeWLG = 16 };
    static constexpr int PictureReplyBytes = 76814;
    static constexpr int AckBytes = 18;
    static constexpr int WhoReplyMaxBytes = 256;
    static constexpr int DefaultReplyTimeoutMs = 2000;

    // The port's settings, as the settings dialog shows them.
    struct PortSettings {
        QString port = QStringLiteral("COM1"); // "COMn" (/dev/ttyS(n-1)) or an absolute device path
        int baud = 115200;
        int parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
        int dataBits = 8;
        int stopBits = 1;
        bool flowDtrDsr = false;
        bool flowRtsCts = false;
        bool softwareSend = false;
        bool softwareReceive = false;
        int xonChar = 17;
        int xoffChar = 19;
        bool operator==(const PortSettings& o) const;
    };

    // replyTimeoutMs: the reply timer of WHO, RLG and RCS (a test runs it shorter).
    explicit TkwCommModule(QObject* parent = nullptr, int replyTimeoutMs = DefaultReplyTimeoutMs);
    ~TkwCommModule() override;

    // Port.
    PortSettings ComPort;
    void SetDefaultComPort();
    bool OpenPort();  // false with the reason in PortError()
    bool ClosePort(); // ends a running request silently, asks a logo write to stop
    bool PortOpen() const;
    QString PortError() const;
    // The settings dialog; refused while the port is open.
    void EditComPortOptions(QWidget* parent);

    // Requests.
    void RequestWHO();
    void RequestRLG();
    void RequestRCS();
    void TransmitWHO();
    void TransmitRLG();
    void TransmitRCS();
    int ResponseTimeout(int code) const;
    void FlushPortBuffers();
    void UpdatePacketFrames();

    // The number used from the next request on (1..999).
    void SetDeviceNo(int n);
    int DeviceNo() const { return m_deviceNo; }

    bool IsBusy() const { return m_busy; }
    bool IsWritingLogo() const { return m_writingLogo; }
    int CommandCode() const { return m_commandCode; }
    int ResendCount() const { return m_resendCount; }
    QString DeviceText() const { return m_deviceText; }
    // The 76,800 picture bytes of the last valid RLG or RCS reply; empty when none.
    const QByteArray& ReceivedImage() const { return m_receivedImage; }

    // Logo write: a copy of the picture is packed at the start; waitMs 0 takes
    // the per-baud wait of ResponseTimeout(16); a block goes at most
    // maxSendsPerBlock times.
    void StartLogoWrite(const QImage& picture, int waitMs = 0,
                        int maxSendsPerBlock = TkwWLGThread::MaxSendsPerBlock);
    void StopLogoWrite();
    // The number of the logo block last sent (0 before the first).
    int LogoBlockNo() const;
    int ExpectedBlock() const { return m_expectedBlock; }
    // The block that the last write gave up on, unanswered after
    // maxSendsPerBlock sends; 0 when it did not give up.
    int UnacknowledgedBlock() const { return m_unacknowledgedBlock; }
    // The block number of a logo block's acknowledgement from device deviceNo,
    // or -1 when the packet is none.
    static int AckBlockNo(const QByteArray& packet, int deviceNo);

    // Callbacks, set by the main window while connected.
    std::function<void(int code)> OnResponse;
    std::function<void(int code, int percent)> OnProgress;
    std::function<void(int code, const QString& text)> OnFinish;

    SerialControl& port() { return *m_port; }

signals:
    // The port opened or closed, or a request or logo write began or ended.
    void StateChanged();
    // The open port went away (an adapter pulled out) and is closed now; a
    // request under way has had its failure report, a logo write is stopping.
    void PortLost(const QString& portName);

private:
    void ComPortTriggerAvail();
    void ComPortPortClose();
    void ComPortLost();
    void WHOPacketPacket(const QByteArray& packet);
    void PicturePacket(int code, ReplyPacket& packet, const QByteArray& data);
    void WLGPacketPacket(const QByteArray& packet);
    void tmResponseTimer();
    void LogoWriteTerminated();
    void SendLogoFrame(const QByteArray& frame);
    void StartRequest(void (TkwCommModule::*transmit)());
    void Transmit(int code, const char* command, ReplyPacket& packet);
    void ApplyWantedDeviceNo();
    void SetBusy(bool busy);

    SerialControl* m_port;
    ReplyPacket m_whoPacket;
    ReplyPacket m_rlgPacket;
    ReplyPacket m_rcsPacket;
    ReplyPacket m_wlgPacket;
    QTimer m_tmResponse;
    int m_replyTimeoutMs;

    int m_deviceNo = 1;
    int m_wantedDeviceNo = 1;
    int m_commandCode = CodeWHO;
    int m_resendCount = 0;
    bool m_busy = false;
    bool m_writingLogo = false;
    qint64 m_receivedBytes = 0;
    int m_expectedBlock = 0;
    QString m_deviceText;
    QByteArray m_receivedImage;
    QPointer<TkwWLGThread> m_logoThread;
    int m_lastLogoBlock = 0;
    int m_unacknowledgedBlock = 0;
};
