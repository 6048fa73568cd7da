#pragma once
// What the program windows share: the pattern store, the engine, the common
// routines, and the two flags that pass between the windows
// (PtnFetchStopped: the fetch box was stopped; SegFromPtn: the segment editor
// was opened by the pattern editor). The post* routines post a request with
// the fields each request code expects, for the current device, from the
// window `from`; what it writes is taken from the store as the routine is called.

#include <QPointer>
#include <QString>

class LinkEngine;
struct LinkRequest;
class ParameterStore;
class QWidget;
class mdlQZ415_Common;

class ProgramContext {
public:
    ProgramContext(ParameterStore& store, LinkEngine& engine, mdlQZ415_Common& common);

    ParameterStore& store;
    LinkEngine& engine;
    mdlQZ415_Common& common;

    bool PtnFetchStopped = false;
    bool SegFromPtn = false;

    // Loads the pattern cache (LoadLastPData); when it did not load, shows the
    // pattern-fetch box modally over `parent` (after telling why, when the
    // cache was refused as a mix of two saves). True when the window may go on
    // (false: the user stopped the fetch and PtnFetchStopped is set).
    bool loadPatterns(QWidget* parent);
    // Unload step of a program window: the pattern cache is saved unless the
    // fetch was stopped (a failure is told over `window`); PtnFetchStopped is cleared.
    void unloadPatterns(QWidget* window);

    // 201: one pattern item with its store word.
    void postPatternItem(int pattern, int item, QWidget* from);
    // 103: one text row, then read back; false when it was refused.
    bool postName(int row, QWidget* from);
    // 202: segment items first..last, the first with `word`, the rest as the store holds them now.
    void postSegmentItems(int pattern, int segment, int first, int last, int word, QWidget* from);
    // 203: pattern item 1 := count, then segments fromSegment..lastSegment.
    void postSegmentCount(int pattern, int fromSegment, int lastSegment, int count, QWidget* from);
    // 205: the whole pattern record from the store.
    void postPatternRecord(int pattern, QWidget* from);
    // 211: a copied pattern with its segments 1..segCount, read back whole.
    void postPatternCopy(int pattern, int segCount, QWidget* from);
    // Any code without arguments (1, 51, 151, ...).
    void post(int code, QWidget* from);

private:
    // Posts a request of the user's entry in the window `from` (told how it ends).
    bool postEntry(const LinkRequest& request, QWidget* from);
};
