#pragma once
// What the program windows share: the pattern store, the engine, the common
// routines, and the two flags that pass between the windows
// (PtnFetchStopped: the fetch box was stopped; SegFromPtn: the segment editor
// was opened by the pattern editor). The post* routines post a request for
// the current device, from the window `from`, with what the user gave it.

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

    // 201: one pattern item := word (the user's entry).
    void postPatternItem(int pattern, int item, int word, QWidget* from);
    // 103: one text row := text, then read back; false when it was refused.
    bool postName(int row, const QString& text, QWidget* from);
    // A request that carries the user's entries (LinkRequest's named
    // requests); false when it was refused.
    bool post(const LinkRequest& request, QWidget* from);
    // Any code without arguments (1, 51, 151, ...).
    void post(int code, QWidget* from);

};
