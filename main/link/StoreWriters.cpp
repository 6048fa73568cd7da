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

std::optional<quint16> StoreWriters::cellWord(const QString& text)
{
    const auto v = Num::Scaled(text, 0);
    if (!v || *v < 0 || *v > 65535)
        return std::nullopt;
    return quint16(*v);
}

bool StoreWriters::refuseNumber(const char* proc) const
{
    m_common.WriteErrLog(ErrSubscript, QStringLiteral("Subscript out of range: no such item, nothing sent"),
                         QLatin1String(proc));
    return false;
}

bool StoreWriters::appendWord(QByteArray& data, const Spread& grid, const char* gridName, int col, int row,
                              const char* proc) const
{
    const auto w = cellWord(grid.text(col, row));
    if (!w) {
        m_common.WriteErrLog(ErrOverflow,
                             QStringLiteral("Overflow: %1 (%2, %3) holds no word 0..65535, nothing sent")
                                 .arg(QLatin1String(gridName))
                                 .arg(col)
                                 .arg(row),
                             QLatin1String(proc));
        return false;
    }
    data.append(char(*w >> 8));
    data.append(char(*w & 0xFF));
    return true;
}

bool StoreWriters::SendUPFromGrid(int device, int n)
{
    if (n < 0 || n > ParameterStore::UserParams)
        return refuseNumber("SendUPFromGrid");
    QByteArray data;
    if (n != 0) {
        if (!appendWord(data, m_store.sprdUP, "sprdUP", 1, n, "SendUPFromGrid"))
            return false;
    } else {
        for (int r = 1; r <= ParameterStore::UserParams; ++r)
            if (!appendWord(data, m_store.sprdUP, "sprdUP", 1, r, "SendUPFromGrid"))
                return false;
    }
    m_protocol.SendWUP(device, n, data);
    return true;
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
    m_protocol.SendWTD(device, n, Cp949::field(m_store.sprdTD.text(1, n), Frame::TextFieldBytes));
    return true;
}

bool StoreWriters::SendPDFromGrid(int device, int p)
{
    if (p < 1 || p > ParameterStore::Patterns)
        return refuseNumber("SendPDFromGrid");
    QByteArray data;
    for (int k = 1; k <= ParameterStore::PatternItems; ++k)
        if (!appendWord(data, m_store.sprdPD, "sprdPD", k, p, "SendPDFromGrid"))
            return false;
    m_protocol.SendWPD(device, p, 0, data);
    return true;
}

bool StoreWriters::SendSDFromGrid(int device, int p, int s)
{
    if (p < 1 || p > ParameterStore::Patterns || s < 1 || s > ParameterStore::Segments)
        return refuseNumber("SendSDFromGrid");
    QByteArray data;
    const int first = (s - 1) * ParameterStore::SegmentItems;
    for (int k = 1; k <= ParameterStore::SegmentItems; ++k)
        if (!appendWord(data, m_store.sprdSD, "sprdSD", first + k, p, "SendSDFromGrid"))
            return false;
    m_protocol.SendWSD(device, p, s, 0, data);
    return true;
}
