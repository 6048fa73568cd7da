// The reply parser of QZ415 and Lumasend's reply packet over arbitrary
// bytes arriving in arbitrary blocks. The first byte chooses the frame-sum
// mode and the block size; the rest is the line's bytes.

#include "ReplyPacket.h"
#include "ReplyParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool sum = data[0] & 1;
    const size_t block = 1 + (data[0] >> 1);
    const QByteArray line(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    ReceiveBuffer buffer;
    ReplyParser parser(buffer);
    int progress = 0;
    parser.onProgress = [&](int share) {
        if (share < 0 || share > 100)
            std::abort();
        progress = share;
    };
    for (qsizetype at = 0; at < line.size(); at += qsizetype(block)) {
        buffer.append(line.mid(at, qsizetype(block)));
        for (;;) {
            const int before = buffer.count();
            const int result = parser.ParseReply(sum);
            if (result == ReplyParser::Complete) {
                // A complete reply stands alone from STX on, its command known.
                if (buffer.at(1) != 2 || parser.ReplyCmd().size() != 3)
                    std::abort();
                buffer.clear(); // as the engine does after handling it
                continue;
            }
            if (result == ReplyParser::NoStx)
                buffer.clear();
            else if (buffer.count() > before)
                std::abort(); // the parser only ever drops bytes
            break;
        }
    }

    ReplyPacket packet;
    packet.setStartString(QByteArray(1, '\x02'));
    packet.setEndString(QByteArray("\x03\r\n", 3));
    packet.setMaxSize(76814);
    packet.setOkSize(sum ? 76814 : 18);
    int packets = 0;
    packet.setHandler([&](const QByteArray& p) {
        if (p.size() > 76814)
            std::abort();
        ++packets;
        packet.arm();
    });
    packet.arm();
    for (qsizetype at = 0; at < line.size(); at += qsizetype(block))
        packet.feed(line.mid(at, qsizetype(block)));
    return 0;
}
