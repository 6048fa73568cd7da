#include "kwComm_MOD.h"

#include "Cp949.h"
#include "Frame.h"
#include "LogoPictures.h"
#include "MessageBoxes.h"
#include "SerialControl.h"
#include "kwComPortOption_FRM.h"
#include "kwWLGThread.h"

#include <cmath>

namespace {

const QByteArray kEnd("\x03\r\n", 3);

const QString kSendFailed = QStringLiteral("전송 실패");

} // namespace

bool TkwCommModule::PortSettings::operator==(const PortSettings& o) const
{
    return port == o.port && baud == o.baud && parity == o.parity && dataBits == o.dataBits
           && stopBits == o.stopBits && flowDtrDsr == o.flowDtrDsr && flowRtsCts == o.flowRtsCts
           && softwareSend == o.softwareSend && softwareReceive == o.softwareReceive && xonChar == o.xonChar
           && xoffChar == o.xoffChar;
}

TkwCommModule::TkwCommModule(QObject* parent, int replyTimeoutMs)
    : QObject(parent), m_port(new SerialControl(this)), m_replyTimeoutMs(replyTimeoutMs)
{
    // DataModuleCreate
    SetDefaultComPort();
    m_tmResponse.setSingleShot(true);
    connect(&m_tmResponse, &QTimer::timeout, this, &TkwCommModule::tmResponseTimer);
    connect(m_port, &SerialControl::OnComm, this, [this](int) { ComPortTriggerAvail(); });
    connect(m_port, &SerialControl::PortLost, this, &TkwCommModule::ComPortLost);

    m_whoPacket.setMaxSize(WhoReplyMaxBytes);
    m_rlgPacket.setOkSize(PictureReplyBytes);
    m_rlgPacket.setMaxSize(PictureReplyBytes);
    m_rcsPacket.setOkSize(PictureReplyBytes);
    m_rcsPacket.setMaxSize(PictureReplyBytes);
    m_wlgPacket.setMaxSize(AckBytes);
    for (ReplyPacket* p : {&m_whoPacket, &m_rlgPacket, &m_rcsPacket, &m_wlgPacket})
        p->setEndString(kEnd);
    m_whoPacket.setHandler([this](const QByteArray& d) { WHOPacketPacket(d); });
    m_rlgPacket.setHandler([this](const QByteArray& d) { PicturePacket(CodeRLG, m_rlgPacket, d); });
    m_rcsPacket.setHandler([this](const QByteArray& d) { PicturePacket(CodeRCS, m_rcsPacket, d); });
    m_wlgPacket.setHandler([this](const QByteArray& d) { WLGPacketPacket(d); });
    m_deviceNo = m_wantedDeviceNo = 1;
    UpdatePacketFrames();
}

TkwCommModule::~TkwCommModule()
{
    // DataModuleDestroy: the writer is stopped and joined before the port goes.
    OnResponse = nullptr;
    OnProgress = nullptr;
    OnFinish = nullptr;
    if (m_logoThread) {
        m_logoThread->disconnect(this);
        m_logoThread->RequestStop();
        m_logoThread->wait();
        delete m_logoThread.data();
    }
    if (!m_port->setPortOpen(false))
        MessageBoxes::critical(nullptr, QStringLiteral("오류"),
                              QStringLiteral("연결 해제 도중 오류가 발생하였습니다.\n"
                                             "프로그램을 종료하고 다시 실행하십시오."));
}

void TkwCommModule::SetDefaultComPort()
{
    // COM1, 115200 baud, no parity, 8 data bits, 1 stop bit, no flow control, closed.
    ComPort = PortSettings();
}

bool TkwCommModule::OpenPort()
{
    static const char parities[] = {'N', 'O', 'E', 'M', 'S'};
    const PortSettings& s = ComPort;
    m_port->setPortName(s.port);
    m_port->setSettings(QStringLiteral("%1,%2,%3,%4")
                            .arg(s.baud)
                            .arg(QLatin1Char(parities[qBound(0, s.parity, 4)]))
                            .arg(s.dataBits)
                            .arg(s.stopBits));
    m_port->setFlowControl(s.flowRtsCts || s.flowDtrDsr           ? SerialControl::FlowHardware
                           : s.softwareSend || s.softwareReceive ? SerialControl::FlowSoftware
                                                                  : SerialControl::FlowNone);
    m_port->setRThreshold(1);
    const bool ok = m_port->setPortOpen(true);
    emit StateChanged();
    return ok;
}

bool TkwCommModule::ClosePort()
{
    if (!m_port->setPortOpen(false))
        return false;
    ComPortPortClose();
    return true;
}

bool TkwCommModule::PortOpen() const { return m_port->PortOpen(); }

QString TkwCommModule::PortError() const { return m_port->lastErrorDescription(); }

void TkwCommModule::ComPortPortClose()
{
    if (m_writingLogo)
        StopLogoWrite();
    m_tmResponse.stop();
    SetBusy(false);
    emit StateChanged();
}

void TkwCommModule::ComPortLost()
{
    // Closed as any close is; unlike a close by the user, the request under
    // way fails with its report (the logo write reports when its thread ends).
    const bool requestFailed = m_busy;
    ComPortPortClose();
    m_resendCount = 0;
    if (requestFailed && OnFinish)
        OnFinish(m_commandCode, kSendFailed);
    emit PortLost(ComPort.port);
}

void TkwCommModule::EditComPortOptions(QWidget* parent)
{
    if (PortOpen()) {
        MessageBoxes::warning(parent, QStringLiteral("경고"), QStringLiteral("통신 중에는 설정을 변경할 수 없습니다."));
        return;
    }
    TkwComPortOptionForm dialog(parent);
    dialog.SetComPort(ComPort);
    dialog.ShowTapiDevices = false;
    if (dialog.ExecuteDialog())
        ComPort = dialog.GetComPort();
}

void TkwCommModule::UpdatePacketFrames()
{
    const QByteArray digits = Frame::digits(m_deviceNo, 3);
    auto start = [&digits](const char* cmd) { return QByteArray(1, Frame::STX) + digits + cmd; };
    m_whoPacket.setStartString(start("WHO"));
    m_rlgPacket.setStartString(start("RLG"));
    m_rcsPacket.setStartString(start("RCS"));
    // The acknowledgement of a logo block starts with whatever byte comes first.
    m_wlgPacket.setStartString(QByteArray());
}

void TkwCommModule::SetDeviceNo(int n)
{
    if (n < 1 || n > 999)
        return;
    m_wantedDeviceNo = n;
    if (!m_busy && !m_writingLogo)
        ApplyWantedDeviceNo();
}

void TkwCommModule::ApplyWantedDeviceNo()
{
    if (m_wantedDeviceNo == m_deviceNo)
        return;
    m_deviceNo = m_wantedDeviceNo;
    UpdatePacketFrames();
}

void TkwCommModule::SetBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit StateChanged();
}

void TkwCommModule::StartRequest(void (TkwCommModule::*transmit)())
{
    if (m_busy || m_writingLogo)
        return;
    ApplyWantedDeviceNo();
    // A write that ended unacknowledged must not take this reply's bytes.
    m_wlgPacket.disarm();
    m_resendCount = 0;
    SetBusy(true);
    (this->*transmit)();
}

void TkwCommModule::RequestWHO() { StartRequest(&TkwCommModule::TransmitWHO); }
void TkwCommModule::RequestRLG() { StartRequest(&TkwCommModule::TransmitRLG); }
void TkwCommModule::RequestRCS() { StartRequest(&TkwCommModule::TransmitRCS); }

void TkwCommModule::TransmitWHO() { Transmit(CodeWHO, "WHO", m_whoPacket); }
void TkwCommModule::TransmitRLG() { Transmit(CodeRLG, "RLG", m_rlgPacket); }
void TkwCommModule::TransmitRCS() { Transmit(CodeRCS, "RCS", m_rcsPacket); }

void TkwCommModule::Transmit(int code, const char* command, ReplyPacket& packet)
{
    if (code != CodeWHO)
        m_receivedBytes = 0;
    m_commandCode = code;
    packet.disarm();
    FlushPortBuffers();
    packet.arm();
    // STX, three device digits, the command, ETX CR LF: no comma, no frame sum.
    m_port->Output(Frame::buildRequest(command, m_deviceNo, {}));
    m_tmResponse.start(ResponseTimeout(m_commandCode));
}

int TkwCommModule::ResponseTimeout(int code) const
{
    if (code != CodeWLG)
        return m_replyTimeoutMs;
    switch (ComPort.baud) {
    case 300: return 10000;
    case 600: return 5000;
    case 1200: return 2500;
    case 2400: return 1500;
    case 4800: return 750;
    case 9600: return 500;
    case 19200: return 250;
    case 38400: return 125;
    case 57600: return 75;
    default: return 50;
    }
}

void TkwCommModule::FlushPortBuffers()
{
    if (!m_port->PortOpen())
        return;
    m_port->clearInBuffer();
    m_port->clearOutBuffer();
}

void TkwCommModule::ComPortTriggerAvail()
{
    const QByteArray bytes = m_port->Input();
    if (bytes.isEmpty())
        return;
    const qint64 count = bytes.size();
    if (m_commandCode == CodeRLG || m_commandCode == CodeRCS) {
        // Each chunk restarts the timer: it bounds the silence, not the transfer.
        if (m_tmResponse.isActive())
            m_tmResponse.start(ResponseTimeout(m_commandCode));
        m_receivedBytes += count;
        if (OnProgress)
            OnProgress(m_commandCode, int(std::lround(m_receivedBytes * 100.0 / PictureReplyBytes)));
    } else if (m_commandCode == CodeWLG) {
        m_receivedBytes += count;
        if (OnProgress)
            OnProgress(CodeWLG,
                       int(std::lround(m_receivedBytes * 100.0 / (AckBytes * TkwWLGThread::BlockCount))));
    }
    for (ReplyPacket* p : {&m_whoPacket, &m_rlgPacket, &m_rcsPacket, &m_wlgPacket})
        if (p->armed())
            p->feed(bytes);
}

void TkwCommModule::WHOPacketPacket(const QByteArray& packet)
{
    m_tmResponse.stop();
    m_whoPacket.disarm();
    SetBusy(false);
    // STX, the device digits, "WHO", ",OK,", the device text, ETX CR LF.
    const bool ok = packet.size() >= 14 && packet.mid(7, 4) == ",OK," && packet.endsWith(kEnd);
    if (!ok) {
        // A refusal or a damaged reply identifies nothing.
        if (OnFinish)
            OnFinish(CodeWHO, kSendFailed);
        return;
    }
    m_deviceText = Cp949::decode(packet.mid(11, packet.size() - 14));
    if (OnResponse)
        OnResponse(CodeWHO);
}

void TkwCommModule::PicturePacket(int code, ReplyPacket& packet, const QByteArray& data)
{
    m_tmResponse.stop();
    packet.disarm();
    SetBusy(false);
    // STX, digits, command, ",OK," (the comma at offset 7 is not tested), the
    // picture, ETX CR LF. Anything else ends the request without a report.
    const bool valid = data.size() == PictureReplyBytes && data.mid(8, 3) == "OK," && data.endsWith(kEnd);
    if (!valid)
        return;
    m_receivedImage = data.mid(11, PictureReplyBytes - 14);
    if (OnResponse)
        OnResponse(code);
}

void TkwCommModule::tmResponseTimer()
{
    m_tmResponse.stop();
    ++m_resendCount;
    if (m_resendCount > 3) {
        SetBusy(false);
        m_resendCount = 0;
        if (OnFinish)
            OnFinish(m_commandCode, kSendFailed);
        return;
    }
    switch (m_commandCode) {
    case CodeWHO: TransmitWHO(); break;
    case CodeRLG: TransmitRLG(); break;
    case CodeRCS: TransmitRCS(); break;
    default: break;
    }
}

void TkwCommModule::StartLogoWrite(const QImage& picture, int waitMs, int maxSendsPerBlock)
{
    if (m_writingLogo || m_busy || !PortOpen())
        return;
    const QByteArray image = LogoPictures::packRgb332(picture);
    if (image.size() != TkwWLGThread::BlockCount * TkwWLGThread::BlockBytes)
        return;
    ApplyWantedDeviceNo();
    m_receivedBytes = 0;
    m_expectedBlock = 1;
    m_unacknowledgedBlock = 0;
    auto* thread = new TkwWLGThread(TkwWLGThread::FrameHead(m_deviceNo), image,
                                    waitMs != 0 ? waitMs : ResponseTimeout(CodeWLG), maxSendsPerBlock);
    m_logoThread = thread;
    connect(thread, &TkwWLGThread::SendFrame, this, &TkwCommModule::SendLogoFrame, Qt::QueuedConnection);
    connect(thread, &TkwWLGThread::DiscardBuffers, this, &TkwCommModule::FlushPortBuffers, Qt::QueuedConnection);
    connect(thread, &QThread::finished, this, &TkwCommModule::LogoWriteTerminated, Qt::QueuedConnection);
    m_commandCode = CodeWLG;
    FlushPortBuffers();
    m_writingLogo = true;
    thread->start(QThread::TimeCriticalPriority);
    emit StateChanged();
}

void TkwCommModule::StopLogoWrite()
{
    if (m_writingLogo && m_logoThread)
        m_logoThread->RequestStop();
}

int TkwCommModule::LogoBlockNo() const { return m_logoThread ? m_logoThread->Tag() : m_lastLogoBlock; }

void TkwCommModule::SendLogoFrame(const QByteArray& frame)
{
    // A frame handed over after a stop (or after the port closed) is not sent.
    if (!m_writingLogo || !m_logoThread || m_logoThread->StopRequested() || !PortOpen())
        return;
    m_wlgPacket.arm();
    m_port->Output(frame);
}

int TkwCommModule::AckBlockNo(const QByteArray& packet, int deviceNo)
{
    // STX, this device's digits, "WLG,OK,", four block digits, ETX CR LF; a
    // garbled or foreign packet of the same length is no acknowledgement.
    static const QByteArray end("\x03\r\n", 3);
    if (packet.size() != AckBytes || packet.at(0) != Frame::STX || packet.mid(1, 3) != Frame::digits(deviceNo, 3)
        || packet.mid(4, 7) != "WLG,OK," || !packet.endsWith(end))
        return -1;
    int block = 0;
    for (int i = 11; i < 15; ++i) {
        if (packet.at(i) < '0' || packet.at(i) > '9')
            return -1;
        block = block * 10 + (packet.at(i) - '0');
    }
    return block;
}

void TkwCommModule::WLGPacketPacket(const QByteArray& packet)
{
    m_wlgPacket.disarm();
    if (!m_writingLogo || !m_logoThread)
        return;
    m_tmResponse.stop();
    const int block = AckBlockNo(packet, m_deviceNo);
    if (block < 0)
        return; // counts as none: the writer sends the block again
    // Only the number of the block last sent counts, or 0000 from a controller
    // that does not echo block numbers. A block that went twice is acknowledged
    // twice; the second answer may come after the next block is on the line,
    // and a stopped write's answers may come while a new write's first blocks
    // are: such an answer, digits naming no block (0301, 9999) and a second
    // acknowledgement before the next block went (tag not yet moved on) are
    // passed over, and the packet waits for the answer to the block last sent.
    // Without it the block goes again.
    const int tag = m_logoThread->Tag();
    if (tag != m_expectedBlock || (block != tag && block != 0)) {
        m_wlgPacket.arm();
        return;
    }
    m_logoThread->SetAcknowledged(tag);
    m_expectedBlock = tag + 1;
    if (OnResponse)
        OnResponse(CodeWLG);
}

void TkwCommModule::LogoWriteTerminated()
{
    auto* thread = qobject_cast<TkwWLGThread*>(sender());
    if (!thread)
        return;
    m_lastLogoBlock = thread->Tag();
    thread->deleteLater();
    if (thread != m_logoThread)
        return;
    m_logoThread = nullptr;
    m_writingLogo = false;
    m_wlgPacket.disarm();
    m_unacknowledgedBlock = thread->UnacknowledgedBlock();
    emit StateChanged();
    // Done only when the controller acknowledged every block.
    const bool done = m_expectedBlock > TkwWLGThread::BlockCount;
    if (OnFinish)
        OnFinish(m_commandCode, done                       ? QStringLiteral("로고 보내기 완료")
                                : m_unacknowledgedBlock > 0 ? QStringLiteral("로고 보내기 실패")
                                                            : QStringLiteral("로고 보내기 중단"));
}
