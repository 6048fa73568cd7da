#pragma once
// The parameter store: what the controllers said, as grids of text cells (raw
// values as decimal text). Only the engine changes the grids: the reply
// decoders, and an acknowledged write with the words its frame carried.
//
// Beside the grids the engine keeps the entries of the requests that still
// wait or are under way, per device: a window shows a cell as shown() gives
// it, the controller's value with the latest entry for the device whose data
// the store holds over it. An entry leaves when its request ends.

#include "Frame.h"
#include "Spread.h"
#include "StoreCell.h"

#include <QHash>
#include <QList>
#include <QMap>

class DeviceList;

class ParameterStore {
public:
    static constexpr int UserParams = Frame::UserParamCount;
    static constexpr int RunParams = Frame::RunParamCount;
    static constexpr int CurrentValueRows = 27;
    static constexpr int PatternItems = Frame::PatternItemCount;
    static constexpr int Patterns = Frame::PatternCount;
    static constexpr int SegmentItems = Frame::SegmentItemCount;
    static constexpr int Segments = Frame::SegmentCount;
    static constexpr int Texts = Frame::TextCount;

    ParameterStore();

    Spread sprdUP;     // (1, n): user parameter n of CurrentDevice
    Spread sprdUP_DT;  // (1, 12..23): clock and reserved start to be written
    Spread sprdRRP;    // (i + 1, n): run parameter n of device index i; header row 0: device number
    Spread sprdRCV;    // (i + 1, n): current value n of device index i
    Spread sprdPD;     // (k, p): pattern item k of pattern p
    Spread sprdSD;     // ((s - 1) * 29 + k, p): segment item k of segment s of pattern p
    Spread sprdTD;     // (1, n): text n (1..8 D/I names, 9..11 user texts, 12..311 pattern names)
    Spread sprdStatus; // (1, i + 1): device number; (2, i + 1): link state
    Spread sprdSysPass; // (1, 1): lock password record

    // One fresh, empty column per device in sprdRRP and sprdRCV, headed by
    // the device number.
    void rebuildRunGrids(const DeviceList& devices);

    Spread& grid(StoreGrid g);
    const Spread& grid(StoreGrid g) const;

    // --- What windows show ---
    // The cell as a window shows it: the latest entry still waiting for it
    // for the device whose data the store holds, else the controller's value.
    QString shown(StoreGrid g, int col, int row) const;

    // --- The engine's side ---
    // The device whose data the store holds (0: none): the engine's current device.
    int shownDevice() const { return m_shownDevice ? *m_shownDevice : 0; }
    void followDevice(const int* current) { m_shownDevice = current; }
    // The entries of a request posted for `device` (order `seq`) are shown
    // until removeEntries() with the same arguments; false when none was shown.
    void addEntries(int device, quint64 seq, const QList<StoreCell>& cells);
    bool removeEntries(int device, quint64 seq, const QList<StoreCell>& cells);
    void clearEntries() { m_entries.clear(); }
    // An acknowledged write of the store's device: the cell takes the word its frame carried.
    void acknowledge(StoreGrid g, int col, int row, const QString& text);

    // Counts the changes of pattern cells (patterns, segments, pattern names)
    // that a reply or an acknowledgement made; the pattern cache is saved
    // when it differs from the count its last save or load saw.
    void patternCellsChanged() { ++m_patternChanges; }
    bool patternCellsUnsaved() const { return m_patternChanges != m_patternChangesSaved; }
    void patternCellsSaved() const { m_patternChangesSaved = m_patternChanges; }
    // The store holds every pattern and name of its device (the cache was
    // loaded, or a fetch or receive ended whole): only then is a cache saved
    // from it. A change of device empties the patterns and clears it.
    bool patternsWhole() const { return m_patternsWhole; }
    void setPatternsWhole(bool whole) { m_patternsWhole = whole; }
    static bool isPatternCell(StoreGrid g, int row);

private:
    static quint64 cellKey(StoreGrid g, int col, int row);
    // (device, cell) -> the entries waiting for it, by order of posting.
    QHash<quint64, QMap<quint64, QString>> m_entries;
    const int* m_shownDevice = nullptr;
    quint64 m_patternChanges = 0;
    mutable quint64 m_patternChangesSaved = 0;
    bool m_patternsWhole = false;
};
