#pragma once
// The logo writer: sends a logo as 300 LogoBlockFrames, one at a time, and
// after each waits for the controller's acknowledgement; an unacknowledged
// block is sent again after the port's buffers are discarded.
//
// The writer runs on its own thread at time-critical priority so that its
// waits are not stretched by the window. It shares with the main thread only
// atomic words: the number of the block last sent (the tag), the number of the
// block last acknowledged, the stop request and, once it has given up, the
// block that went unanswered. The serial port stays on the main thread: the
// writer hands each frame, and each request to discard the buffers, to the
// main thread as a queued signal and never touches the port. The writer
// stores the tag before it hands a frame over; the main thread acknowledges
// by block number, so an acknowledgement can only mark the block that was
// last sent, and one that comes while the writer decides to send its block
// again is not lost.

#include <QByteArray>
#include <QThread>

#include <atomic>

class TkwWLGThread : public QThread {
    Q_OBJECT
public:
    static constexpr int BlockCount = 300;
    static constexpr int BlockBytes = 256;
    static constexpr int FrameLength = 272;
    // A block is sent at most this many times; then the write ends as stopped.
    static constexpr int MaxSendsPerBlock = 10;

    // frameHead: STX, the three device digits and "WLG,"; imageData: the
    // 76,800 bytes of the screen picture; blockWaitMs: the wait after each send;
    // maxSends: how often one block is sent before the write ends.
    TkwWLGThread(const QByteArray& frameHead, const QByteArray& imageData, int blockWaitMs,
                 int maxSends = MaxSendsPerBlock, QObject* parent = nullptr);
    ~TkwWLGThread() override;

    // STX, the device digits, "WLG,", the block number in four digits, ",",
    // the 256 picture bytes and ETX CR LF: 272 bytes. Empty for a bad block.
    static QByteArray LogoBlockFrame(const QByteArray& frameHead, int blockNo, const QByteArray& blockBytes);
    static QByteArray FrameHead(int deviceNo);

    // Shared words (any thread).
    int Tag() const { return m_tag.load(); }
    // Block `block` (the tag when the acknowledgement was taken) is acknowledged.
    void SetAcknowledged(int block) { m_acknowledgedBlock.store(block); }
    void RequestStop() { m_stop.store(true); }
    bool StopRequested() const { return m_stop.load(); }
    // The block sent MaxSendsPerBlock times without an acknowledgement, when
    // the write gave up on it; 0 otherwise.
    int UnacknowledgedBlock() const { return m_unacknowledgedBlock.load(); }

signals:
    // Delivered on the main thread: arm the acknowledgement packet, then send.
    void SendFrame(const QByteArray& frame);
    // Delivered on the main thread: discard the port's input and output.
    void DiscardBuffers();

protected:
    void run() override; // Execute

private:
    std::atomic<int> m_tag{0};
    std::atomic<int> m_acknowledgedBlock{0};
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_unacknowledgedBlock{0};
    const QByteArray m_head;
    const QByteArray m_image;
    const int m_waitMs;
    const int m_maxSends;
};
