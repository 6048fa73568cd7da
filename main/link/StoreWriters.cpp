/*
 * Builds the data bytes of write requests and hands them to the protocol's frame builders. The
 * FromGrid writers read the store when they are called; SendUP, SendUPAll, SendPD and SendSD take
 * words already pulled out by rowWords or columnWords. Every writer checks its item, text, pattern
 * or segment number through refuseNumber first. It then appends words through appendPosted, which
 * stops at the first word outside 0..65535. A block reaches the protocol only when it was built in
 * full, so a refusal sends nothing.
 */
#include "StoreWriters.h"

#include <QTimer> // before mdlQZ415_Protocol.h, which holds a QPointer<QTimer>

#include "Cp949.h"
#include "Frame.h"
#include "LeadingNumber.h"
#include "ParameterStore.h"
#include "mdlQZ415_Common.h"
#include "mdlQZ415_Protocol.h"

StoreWriters::StoreWriters(ParameterStore& store, mdlQZ415_Protocol& protocol, const mdlQZ415_Common& common)
    : m_store(store), m_protocol(protocol), m_common(common)
{
}

// Num::Scaled with no decimals turns the text into its number; no number, a negative one or one
// above 65535 gives an empty optional rather than a wrapped value.
std::optional<quint16> StoreWriters::cellWord(const QString& text)
{
    const auto v = Num::Scaled(text, 0);
    if (!v || *v < 0 || *v > 65535)
        return std::nullopt;
    return quint16(*v);
}

// Logs an ErrSubscript line naming the calling writer and returns false, so a writer can refuse
// with a single return.
bool StoreWriters::refuseNumber(const char* proc) const
{
    m_common.WriteErrLog(ErrSubscript, QStringLiteral("Subscript out of range: no such item, nothing sent"),
                         QLatin1String(proc));
    return false;
}

// The cell's text is read now; a cell without a word goes on as -1, so appendPosted logs and
// refuses it under the same cell name.
bool StoreWriters::appendWord(QByteArray& data, const Spread& grid, const char* gridName, int col, int row,
                              const char* proc) const
{
    const auto w = cellWord(grid.text(col, row));
    return appendPosted(data, w ? int(*w) : -1, gridName, col, row, proc);
}

// Every word passes this one range check before it is framed: a -1 from rowWords, columnWords or a
// short list is refused like any other out-of-range value.
bool StoreWriters::appendPosted(QByteArray& data, int word, const char* gridName, int col, int row,
                                const char* proc) const
{
    if (word < 0 || word > 65535) {
        m_common.WriteErrLog(ErrOverflow,
                             QStringLiteral("Overflow: %1 (%2, %3) holds no word 0..65535, nothing sent")
                                 .arg(QLatin1String(gridName))
                                 .arg(col)
                                 .arg(row),
                             QLatin1String(proc));
        return false;
    }
    // High byte first: for word 1000 the bytes are 3 then 232.
    data.append(char(word >> 8));
    data.append(char(word & 0xFF));
    return true;
}

// Yields exactly count entries for a count of 0 or more, each the word of its cell or -1; a
// negative count gives an empty list.
QList<int> StoreWriters::rowWords(const Spread& grid, int row, int firstCol, int count)
{
    QList<int> out;
    out.reserve(qMax(0, count));
    for (int k = 0; k < count; ++k) {
        const auto w = cellWord(grid.text(firstCol + k, row));
        out.append(w ? int(*w) : -1);
    }
    return out;
}

QList<int> StoreWriters::columnWords(const Spread& grid, int col, int firstRow, int count)
{
    QList<int> out;
    out.reserve(qMax(0, count));
    for (int k = 0; k < count; ++k) {
        const auto w = cellWord(grid.text(col, firstRow + k));
        out.append(w ? int(*w) : -1);
    }
    return out;
}

bool StoreWriters::SendUPFromGrid(int device, int n)
{
    if (n < 0 || n > ParameterStore::UserParams)
        return refuseNumber("SendUPFromGrid");
    // Item 0 means every user parameter in one WUP 0 frame, taken from column 1, rows
    // 1..UserParams.
    if (n == 0)
        return SendUPAll(device, columnWords(m_store.sprdUP, 1, 1, ParameterStore::UserParams));
    // value(0) of the one-cell list is that cell's word, or -1 when it holds none.
    return SendUP(device, n, columnWords(m_store.sprdUP, 1, n, 1).value(0), "sprdUP", "SendUPFromGrid");
}

bool StoreWriters::SendUPDTFromGrid(int device, int n)
{
    if (n < 1 || n > ParameterStore::UserParams)
        return refuseNumber("SendUPDTFromGrid");
    QByteArray data;
    if (!appendWord(data, m_store.sprdUP_DT, "sprdUP_DT", 1, n, "SendUPDTFromGrid"))
        return false;
    m_protocol.SendWUP(device, n, data);
    return true;
}

bool StoreWriters::SendTDFromGrid(int device, int n)
{
    if (n < 1 || n > ParameterStore::Texts)
        return refuseNumber("SendTDFromGrid");
    // The text is taken from column 1 of row n when the writer is called.
    return SendTD(device, n, m_store.sprdTD.text(1, n));
}

bool StoreWriters::SendPDFromGrid(int device, int p)
{
    if (p < 1 || p > ParameterStore::Patterns)
        return refuseNumber("SendPDFromGrid");
    return SendPD(device, p, rowWords(m_store.sprdPD, p, 1, ParameterStore::PatternItems), 0);
}

bool StoreWriters::SendSDFromGrid(int device, int p, int s)
{
    if (p < 1 || p > ParameterStore::Patterns || s < 1 || s > ParameterStore::Segments)
        return refuseNumber("SendSDFromGrid");
    // The items of all segments lie side by side in the pattern's row: segment s starts at column
    // (s - 1) * SegmentItems + 1, so segment 3 follows the first 2 * SegmentItems columns.
    const int first = (s - 1) * ParameterStore::SegmentItems;
    return SendSD(device, p, s, rowWords(m_store.sprdSD, p, first + 1, ParameterStore::SegmentItems), 0);
}

bool StoreWriters::SendUP(int device, int n, int word, const char* gridName, const char* proc)
{
    if (n < 1 || n > ParameterStore::UserParams)
        return refuseNumber(proc);
    QByteArray data;
    if (!appendPosted(data, word, gridName, 1, n, proc))
        return false;
    m_protocol.SendWUP(device, n, data);
    return true;
}

bool StoreWriters::SendUPAll(int device, const QList<int>& words)
{
    QByteArray data;
    // A list shorter than UserParams makes the missing entries -1, so the write is refused at the
    // first one instead of being padded.
    for (int r = 1; r <= ParameterStore::UserParams; ++r)
        if (!appendPosted(data, words.value(r - 1, -1), "sprdUP", 1, r, "SendUPFromGrid"))
            return false;
    m_protocol.SendWUP(device, 0, data);
    return true;
}

bool StoreWriters::SendTD(int device, int n, const QString& text)
{
    if (n < 1 || n > ParameterStore::Texts)
        return refuseNumber("SendTDFromGrid");
    // Cp949::field fits the text into a field of Frame::TextFieldBytes bytes; n is checked first,
    // so nothing is encoded for a refused number.
    m_protocol.SendWTD(device, n, Cp949::field(text, Frame::TextFieldBytes));
    return true;
}

bool StoreWriters::SendPD(int device, int p, const QList<int>& words, int from)
{
    if (p < 1 || p > ParameterStore::Patterns)
        return refuseNumber("SendPDFromGrid");
    QByteArray data;
    // from is the offset of this pattern's items in a flat list: the send chain passes (p - 1) *
    // PatternItems, and SendPDFromGrid passes 0 with the row's own words.
    for (int k = 1; k <= ParameterStore::PatternItems; ++k)
        if (!appendPosted(data, words.value(from + k - 1, -1), "sprdPD", k, p, "SendPDFromGrid"))
            return false;
    m_protocol.SendWPD(device, p, 0, data);
    return true;
}

bool StoreWriters::SendSD(int device, int p, int s, const QList<int>& words, int from)
{
    if (p < 1 || p > ParameterStore::Patterns || s < 1 || s > ParameterStore::Segments)
        return refuseNumber("SendSDFromGrid");
    QByteArray data;
    const int first = (s - 1) * ParameterStore::SegmentItems;
    // Words are read from offset from onward, but a refusal is logged as column first + k, the
    // store cell in the pattern's row that the word came from.
    for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
        if (!appendPosted(data, words.value(from + k - 1, -1), "sprdSD", first + k, p, "SendSDFromGrid"))
            return false;
    m_protocol.SendWSD(device, p, s, 0, data);
    return true;
}
