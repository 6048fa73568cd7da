/*
 * feed() runs a two-phase scan: while not started it hunts for the start string in a sliding
 * buffer, then appends bytes until complete() says the packet is done, hands a copy to the handler
 * and hunts again.
 */
#include "ReplyPacket.h"

void ReplyPacket::arm()
{
    m_armed = true;
    m_started = false;
    m_buf.clear();
}

void ReplyPacket::disarm()
{
    m_armed = false;
    m_started = false;
    m_buf.clear();
}

bool ReplyPacket::complete() const
{
    const qsizetype n = m_buf.size();
    if (m_okSize > 0 && n >= 11 && m_buf.at(8) == 'O' && m_buf.at(9) == 'K' && m_buf.at(10) == ',')
        return n >= m_okSize;
    if (!m_end.isEmpty() && m_buf.endsWith(m_end))
        return true;
    return m_maxSize > 0 && n >= m_maxSize;
}

void ReplyPacket::feed(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && m_armed) {
        if (!m_started) {
            if (m_start.isEmpty()) {
                m_started = true;
                continue;
            }
            // Bytes before the start string are skipped; the search is case-sensitive.
            m_buf.append(bytes.at(i++));
            if (m_buf.endsWith(m_start)) {
                m_buf = m_start;
                m_started = true;
            } else if (m_buf.size() >= m_start.size()) {
                // Keeps only the last start.size() - 1 bytes, the longest tail that could still
                // begin a match.
                m_buf.remove(0, m_buf.size() - (m_start.size() - 1));
            }
            continue;
        }
        m_buf.append(bytes.at(i++));
        if (complete()) {
            const QByteArray packet = m_buf;
            // State is reset before the handler runs, so the handler may disarm; the loop checks
            // m_armed before each byte.
            m_buf.clear();
            m_started = false;
            if (m_handler)
                m_handler(packet);
        }
    }
}
