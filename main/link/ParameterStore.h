#pragma once
// The parameter store: what the program last read from the controllers and
// what it is about to write to them, as grids of text cells (raw values as
// decimal text). Windows read and write these grids; the reply decoders fill
// them.

#include "Frame.h"
#include "Spread.h"
#include "StoreCell.h"

#include <QHash>
#include <QList>

#include <functional>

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
    // A window's entry into a store cell, before it posts the request that
    // writes it: the cell takes `text`, and what it held before the first
    // entry since the last post is kept, so that the engine can put it back
    // when the request ends unwritten.
    void enter(StoreGrid g, int col, int row, const QString& text);
    // The entries since the last post, oldest first; the next post takes them.
    QList<StoreCell> takeEntries();
    // Takes the entries that `writes` selects (the cells a request writes).
    QList<StoreCell> takeEntries(const std::function<bool(const StoreCell&)>& writes);

private:
    QList<StoreCell> m_entries;
    QHash<quint64, qsizetype> m_entryAt; // cell -> index in m_entries
};
