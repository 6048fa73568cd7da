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
    const quint64 key = (quint64(quint8(g)) << 48) | (quint64(quint32(col)) << 24) | quint64(quint32(row) & 0xFFFFFF);
    const auto it = m_entryAt.constFind(key);
    if (it != m_entryAt.constEnd()) {
        m_entries[*it].entry = text;
        return;
    }
    m_entryAt.insert(key, m_entries.size());
    m_entries.append(cell);
}

QList<StoreCell> ParameterStore::takeEntries()
{
    m_entryAt.clear();
    return std::exchange(m_entries, {});
}
