#include "ParameterStore.h"

#include "DeviceList.h"

#include <utility>

ParameterStore::ParameterStore()
    : sprdUP(1, UserParams),
      sprdUP_DT(1, UserParams),
      sprdRRP(1, RunParams),
      sprdRCV(1, CurrentValueRows),
      sprdPD(PatternItems, Patterns),
      sprdSD(SegmentItems * Segments, Patterns),
      sprdTD(1, Texts),
      sprdStatus(2, 0),
      sprdSysPass(1, 1)
{
}

void ParameterStore::rebuildRunGrids(const DeviceList& devices)
{
    for (Spread* g : {&sprdRRP, &sprdRCV}) {
        g->setMaxCols(0);
        g->setMaxCols(devices.count());
        for (int i = 0; i < devices.count(); ++i)
            g->setText(i + 1, 0, QString::number(devices.DeviceNumbers[i]));
    }
}

namespace {
quint64 entryKey(StoreGrid g, int col, int row)
{
    return (quint64(quint8(g)) << 48) | (quint64(quint32(col)) << 24) | quint64(quint32(row) & 0xFFFFFF);
}
} // namespace

Spread& ParameterStore::grid(StoreGrid g)
{
    switch (g) {
    case StoreGrid::PD:
        return sprdPD;
    case StoreGrid::SD:
        return sprdSD;
    case StoreGrid::TD:
        return sprdTD;
    case StoreGrid::UP:
        break;
    }
    return sprdUP;
}

void ParameterStore::enter(StoreGrid g, int col, int row, const QString& text)
{
    Spread& s = grid(g);
    const StoreCell cell{g, col, row, s.text(col, row), text};
    s.setText(col, row, text);
    const quint64 key = entryKey(g, col, row);
    const auto it = m_entryAt.constFind(key);
    if (it != m_entryAt.constEnd()) {
        m_entries[*it].entry = text;
        return;
    }
    m_entryAt.insert(key, m_entries.size());
    m_entries.append(cell);
}

QList<StoreCell> ParameterStore::takeEntries(const std::function<bool(const StoreCell&)>& writes)
{
    QList<StoreCell> taken, kept;
    for (const StoreCell& c : std::as_const(m_entries))
        (writes(c) ? taken : kept).append(c);
    if (taken.isEmpty())
        return taken;
    m_entries.clear();
    m_entryAt.clear();
    for (const StoreCell& c : std::as_const(kept)) {
        m_entryAt.insert(entryKey(c.grid, c.col, c.row), m_entries.size());
        m_entries.append(c);
    }
    return taken;
}

QList<StoreCell> ParameterStore::takeEntries()
{
    m_entryAt.clear();
    return std::exchange(m_entries, {});
}
