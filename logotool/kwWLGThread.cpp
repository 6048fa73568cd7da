/*
 * Builds the WLG frames and runs the write loop on the writer thread. Each block goes to the main
 * thread through SendFrame, then the loop sleeps and checks the shared acknowledged-block word. A
 * block left unanswered triggers DiscardBuffers and a second, randomly lengthened wait before it
 * is resent. The write ends when the per-block send limit is reached.
 */
#include "kwWLGThread.h"

#include "Frame.h"

#include <QRandomGenerator>

TkwWLGThread::TkwWLGThread(const QByteArray& frameHead, const QByteArray& imageData, int blockWaitMs,
                           int maxSends, QObject* parent)
    : QThread(parent), m_head(frameHead), m_image(imageData), m_waitMs(blockWaitMs), m_maxSends(maxSends)
{
}

TkwWLGThread::~TkwWLGThread()
{
    // Ask the loop to leave and block until run returns, so the loop never outlives the members it
    // reads.
    RequestStop();
    wait();
}

QByteArray TkwWLGThread::FrameHead(int deviceNo)
{
    QByteArray head;
    head.append(Frame::STX);
    head.append(Frame::digits(deviceNo, 3));
    head.append("WLG,");
    return head;
}

QByteArray TkwWLGThread::LogoBlockFrame(const QByteArray& frameHead, int blockNo, const QByteArray& blockBytes)
{
    // A head of 8 bytes (STX, three digits, "WLG,") plus 4 digits, a comma, 256 bytes and ETX CR
    // LF gives 272.
    if (frameHead.size() != 8 || blockNo < 1 || blockNo > 9999 || blockBytes.size() != BlockBytes)
        return {};
    QByteArray frame;
    frame.reserve(FrameLength);
    frame.append(frameHead);
    frame.append(Frame::digits(blockNo, 4));
    frame.append(',');
    frame.append(blockBytes);
    frame.append(Frame::ETX);
    frame.append(Frame::CR);
    frame.append(Frame::LF);
    return frame;
}

void TkwWLGThread::run()
{
    // The image must be 300 × 256 = 76,800 bytes; on bad input nothing is sent and
    // UnacknowledgedBlock stays 0.
    if (m_head.size() != 8 || m_image.size() != BlockCount * BlockBytes || m_waitMs <= 0)
        return;
    int blockNo = 0;
    int sends = 0;
    m_tag.store(0);
    m_acknowledgedBlock.store(0);
    const auto acknowledged = [this](int block) { return m_acknowledgedBlock.load() >= block; };
    while (blockNo < BlockCount && !m_stop.load()) {
        ++blockNo;
        m_tag.store(blockNo);
        ++sends;
        emit SendFrame(LogoBlockFrame(m_head, blockNo, m_image.mid((blockNo - 1) * BlockBytes, BlockBytes)));
        QThread::msleep(ulong(m_waitMs));
        if (acknowledged(blockNo)) {
            sends = 0;
            continue;
        }
        // Not acknowledged in time: discard what came and wait a little longer
        // than the block's wait, with some spread, before the block goes again.
        emit DiscardBuffers();
        QThread::msleep(ulong(m_waitMs) + QRandomGenerator::global()->bounded(50u));
        if (acknowledged(blockNo)) {
            // The acknowledgement came late, while we waited: the block is done.
            sends = 0;
            continue;
        }
        // Step back so the next pass's increment resends the same block.
        --blockNo;
        if (sends >= m_maxSends) {
            // The +1 restores the failed block's number: block 5 unanswered after ten sends stores
            // 5.
            m_unacknowledgedBlock.store(blockNo + 1);
            break;
        }
    }
}
