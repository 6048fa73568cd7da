/*
 * Holds the controllers' values as text grids and lays over them the entries of requests that are
 * still pending, so a window sees what it asked for before the controller confirms it. Entries sit
 * in one hash keyed by grid, cell and device, each holding a map ordered by posting sequence.
 * addEntries and removeEntries bracket a request with the same device, sequence and cells, and
 * shown() returns the highest-sequence entry for the followed device. acknowledge writes the
 * confirmed word into the grid and counts pattern-cell changes for the cache save.
 */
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
    // Shrinking to zero columns first drops every old value, so no column keeps a value from a
    // device that used to sit at that index.
    for (Spread* g : {&sprdRRP, &sprdRCV}) {
        g->setMaxCols(0);
        g->setMaxCols(devices.count());
        for (int i = 0; i < devices.count(); ++i)
            g->setText(i + 1, 0, QString::number(devices.DeviceNumbers[i]));
    }
}

quint64 ParameterStore::cellKey(StoreGrid g, int col, int row)
{
    // Packs the grid into the top 8 bits, the low 16 bits of the column at bit 40 and the low 16
    // bits of the row at bit 24, leaving bits 0..23 free for deviceKey.
    return (quint64(quint8(g)) << 56) | (quint64(quint32(col) & 0xFFFF) << 40) | (quint64(quint32(row) & 0xFFFF) << 24);
}

namespace {
// ORs the low 24 bits of the device into the free bits; column 3, row 5, device 7 gives grid<<56 |
// 3<<40 | 5<<24 | 7.
quint64 deviceKey(quint64 cell, int device) { return cell | (quint64(quint32(device)) & 0xFFFFFF); }
} // namespace

Spread& ParameterStore::grid(StoreGrid g)
{
    // Shares the const lookup so the two overloads cannot map a grid differently.
    return const_cast<Spread&>(std::as_const(*this).grid(g));
}

const Spread& ParameterStore::grid(StoreGrid g) const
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
    // UP, and any value not listed above, resolves to sprdUP.
    return sprdUP;
}

QString ParameterStore::shown(StoreGrid g, int col, int row) const
{
    if (!m_entries.isEmpty() && shownDevice() != 0) {
        const auto it = m_entries.constFind(deviceKey(cellKey(g, col, row), shownDevice()));
        // A QMap is ordered by key, so last() is the entry with the highest sequence, the latest
        // one posted.
        if (it != m_entries.constEnd() && !it->isEmpty())
            return it->last();
    }
    return grid(g).text(col, row);
}

void ParameterStore::addEntries(int device, quint64 seq, const QList<StoreCell>& cells)
{
    for (const StoreCell& c : cells)
        m_entries[deviceKey(cellKey(c.grid, c.col, c.row), device)].insert(seq, c.entry);
}

bool ParameterStore::removeEntries(int device, quint64 seq, const QList<StoreCell>& cells)
{
    bool removed = false;
    for (const StoreCell& c : cells) {
        const auto it = m_entries.find(deviceKey(cellKey(c.grid, c.col, c.row), device));
        if (it == m_entries.end())
            continue;
        // remove() is evaluated before the ||, so every cell drops its entry even after an earlier
        // cell has already set removed.
        removed = it->remove(seq) > 0 || removed;
        // Empty maps are erased so that a cell with nothing pending has no key in the hash.
        if (it->isEmpty())
            m_entries.erase(it);
    }
    return removed;
}

void ParameterStore::acknowledge(StoreGrid g, int col, int row, const QString& text)
{
    Spread& s = grid(g);
    // An unchanged cell returns here, so the pattern counter is not bumped and the cache is not
    // saved again.
    if (s.text(col, row) == text)
        return;
    s.setText(col, row, text);
    if (isPatternCell(g, row))
        patternCellsChanged();
}

bool ParameterStore::isPatternCell(StoreGrid g, int row)
{
    // For TD, only the rows from TextCount − PatternCount + 1 to the end count; these are the
    // pattern names.
    return g == StoreGrid::PD || g == StoreGrid::SD || (g == StoreGrid::TD && row >= Frame::TextCount - Frame::PatternCount + 1);
}
