#pragma once
// Shared state of the device link: the requests that windows post, the state
// of the step under way, and the values the decoders keep besides the grids.
//
// A window posts a request with post(): the request carries all its own
// fields, the device it is for and what it writes, fixed when it is posted.
// Requests wait in order and the engine carries them out one after the other,
// each to the end of its steps; only the engine reads a request's fields.
//
// Every request ends once, in one RequestOutcome, and the engine reports it
// in one place (requestEnded): every outcome but Written is told once, in the
// window that posted the request while it is open, else in the status bar.

#include "StoreCell.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

// A whole parameter set that a send writes (user parameters, texts,
// patterns and their segments), taken from the store when the send is posted;
// -1 stands for a cell that held no word 0..65535.
struct ParameterSetWords {
    QList<int> user;     // user parameters 1..392
    QStringList texts;   // text rows 1..311
    QList<int> patterns; // 81 items of each pattern, pattern 1 first
    QList<QList<int>> segments; // per pattern: its segments 1..count (item 1), 29 words each
    // Item 1 of pattern p when it is a segment count 0..100; -1 otherwise.
    int segmentCount(int p) const
    {
        const int v = patterns.value((p - 1) * 81, -1);
        return v >= 0 && v <= 100 ? v : -1;
    }
};

// How a request ended.
enum class RequestOutcome {
    Written,   // carried out to its end (written and read back, or read)
    Refused,   // not taken when posted (too many wait), or held nothing that can be sent
    Abandoned, // by its own window's stop or close
    GivenUp,   // the device did not answer its third send
    Cancelled, // the port was closed or lost, no device answered, or the device list was made again
};

struct LinkRequest {
    int code = 0;     // a CommStepCode
    int index = 0;    // first item, row or name number
    int endIndex = 0; // last item or row of a range request
    std::array<quint8, 2> data{0, 0}; // one-word write value, [0] high byte
    int pattern = 0;
    int segment = 0;
    int segCount = 0;
    int device = 0; // device NUMBER; 0 when posted: the current device (when taken, if none yet)
    // A read the window repeats on its own (a name for the screen): merged
    // with an equal request that already waits.
    bool background = false;
    // What a write sends besides `data`, fixed when it is posted: the words
    // of its items in the order they go out (-1: the cell held no word
    // 0..65535, and that write is refused when its turn comes) and the text
    // of a text write. A write posted without them (`carried` false) takes
    // them when it is posted: the user's entries where it has them, else the
    // controller's words as the store holds them (taken again from the store
    // when the frame is sent, while the store holds the request's device).
    QList<int> words;
    QString text;
    // The set a parameter send writes (151).
    std::shared_ptr<const ParameterSetWords> set;
    bool carried = false;
    // The store cells the user's entry gives, with their texts: shown over
    // the controller's values while the request waits or is under way, and
    // gone when it ends. Only an acknowledged frame puts words into the store.
    QList<StoreCell> entries;
    // A segment count write (203): the count the store held when it was posted (-1: none).
    int knownSegCount = -1;
    // Order of posting (set by post); later requests have greater numbers.
    quint64 seq = 0;
    // The window that posted it: told how it ended (empty: the status bar).
    QPointer<QObject> from;

    // Gives the request the user's entry for a store cell (a later one for the same cell replaces it).
    LinkRequest& give(StoreGrid g, int col, int row, const QString& entry)
    {
        for (StoreCell& c : entries)
            if (c.grid == g && c.col == col && c.row == row) {
                c.entry = entry;
                return *this;
            }
        entries.append(StoreCell{g, col, row, entry});
        return *this;
    }
    // The user's entry for a cell, when the request gives one.
    const StoreCell* entryFor(StoreGrid g, int col, int row) const
    {
        for (const StoreCell& c : entries)
            if (c.grid == g && c.col == col && c.row == row)
                return &c;
        return nullptr;
    }

    bool sameAs(const LinkRequest& o) const
    {
        return code == o.code && index == o.index && endIndex == o.endIndex && data == o.data && pattern == o.pattern
               && segment == o.segment && segCount == o.segCount && device == o.device && words == o.words
               && text == o.text && set == o.set && carried == o.carried;
    }

    // --- Requests by what they ask ---
    // A plain request: a transfer's start (51, 151), a poll step.
    static LinkRequest of(int code)
    {
        LinkRequest r;
        r.code = code;
        return r;
    }
    // The stop of a transfer or of the screen read: abandons their requests,
    // waiting and under way, and nothing else.
    static LinkRequest stop();
    // 101: run parameter `item` := word.
    static LinkRequest runWrite(int item, int word) { return withWord(101, item, word); }
    // 102: user parameter `item` := word.
    static LinkRequest userWrite(int item, int word)
    {
        return withWord(102, item, word).give(StoreGrid::UP, 1, item, QString::number(word));
    }
    // 4: text rows first..last read into the store.
    static LinkRequest textRead(int first, int last)
    {
        LinkRequest r = of(4);
        r.index = first;
        r.endIndex = last;
        return r;
    }
    // 103: text row `row` (a D/I name, an information line, a pattern name)
    // := text, then read back.
    static LinkRequest nameWrite(int row, const QString& text)
    {
        LinkRequest r = of(103);
        r.index = row;
        r.text = text;
        r.carried = true;
        r.give(StoreGrid::TD, 1, row, text);
        return r;
    }
    // 201: item of a pattern := word, then read back.
    static LinkRequest patternItemWrite(int pattern, int item, int word)
    {
        LinkRequest r = withWord(201, item, word);
        r.pattern = pattern;
        r.give(StoreGrid::PD, item, pattern, QString::number(word));
        return r;
    }
    // 202: segment items first..last of a segment, then the last read back.
    // The items the user gave are the request's entries (give()); the others
    // go out as the controller holds them when their frame is sent.
    static LinkRequest segmentItemsWrite(int pattern, int segment, int first, int last)
    {
        LinkRequest r = of(202);
        r.pattern = pattern;
        r.segment = segment;
        r.index = first;
        r.endIndex = last;
        return r;
    }
    // 203: pattern item 1 := count, then segments fromSegment..lastSegment
    // as given (give()), then the count and the last segment read back.
    static LinkRequest segmentCountWrite(int pattern, int count, int fromSegment, int lastSegment)
    {
        LinkRequest r = withWord(203, 1, count);
        r.pattern = pattern;
        r.segment = fromSegment;
        r.segCount = lastSegment;
        r.give(StoreGrid::PD, 1, pattern, QString::number(count));
        return r;
    }
    // 205: a whole pattern record as given (a reset).
    static LinkRequest patternRecordWrite(int pattern)
    {
        LinkRequest r = of(205);
        r.pattern = pattern;
        return r;
    }
    // 211: a whole pattern and its segments 1..segCount as given (a copy), read back whole.
    static LinkRequest patternCopyWrite(int pattern, int segCount)
    {
        LinkRequest r = of(211);
        r.pattern = pattern;
        r.segment = 1;
        r.segCount = segCount;
        return r;
    }

private:
    static LinkRequest withWord(int code, int index, int word)
    {
        LinkRequest r = of(code);
        r.index = index;
        r.data = {quint8((word >> 8) & 0xFF), quint8(word & 0xFF)};
        return r;
    }
};

struct LinkState {
    // The stop of a transfer or screen read: abandons their requests, waiting
    // and under way.
    static constexpr int StopCode = 1;
    // Requests that may wait at once; a post past it is refused.
    static constexpr int MaxWaiting = 64;

    virtual ~LinkState() = default;

    // The steps of a transfer (receive, fetch, send) and of the screen read:
    // the work a stop abandons.
    static bool stoppable(int code) { return code == 11 || (code >= 51 && code <= 54) || (code >= 151 && code <= 154); }

    // Posts a request for the window `from`. False when it was refused (no
    // code, a code no step carries out, the port closed or lost, or too many
    // wait): nothing of it will go out and the window is told. A request
    // taken shows its entries until it ends.
    bool post(LinkRequest request, QObject* from = nullptr)
    {
        if (from)
            request.from = from;
        if (request.code <= 0)
            return false;
        if (request.code == StopCode) {
            const QList<LinkRequest> stopped = takeWaiting([](const LinkRequest& w) { return stoppable(w.code); });
            for (const LinkRequest& w : stopped)
                requestEnded(w, RequestOutcome::Abandoned, QString());
            stopPosted();
            return true;
        }
        request.seq = ++m_posted;
        if (!knowsCode(request.code)) {
            requestEnded(request, RequestOutcome::Refused, QString());
            return false;
        }
        if (request.device == 0)
            request.device = CurrentDevice;
        // Nothing is taken that could not go out: the port is closed or lost.
        if (const QString why = notTaken(); !why.isEmpty()) {
            requestEnded(request, RequestOutcome::Refused, why);
            return false;
        }
        if (!request.carried) {
            takeWrites(request);
            request.carried = true;
        }
        if (request.background)
            for (const LinkRequest& w : m_waiting)
                if (w.sameAs(request))
                    return true;
        if (m_waiting.size() >= MaxWaiting) {
            requestEnded(request, RequestOutcome::Refused, QString());
            return false;
        }
        m_waiting.append(request);
        showEntries(m_waiting.last());
        requestPosted();
        return true;
    }
    // The requests not yet taken, oldest first.
    const QList<LinkRequest>& waitingRequests() const { return m_waiting; }
    // The request posted last that still waits; one of code 0 when none waits.
    LinkRequest lastWaiting() const { return m_waiting.isEmpty() ? LinkRequest() : m_waiting.last(); }
    // Drops the waiting requests and their entries; nobody is told.
    void clearWaiting()
    {
        for (const LinkRequest& r : std::exchange(m_waiting, {}))
            hideEntries(r);
    }
    // Takes the waiting requests that `match`, oldest first.
    template <class Match>
    QList<LinkRequest> takeWaiting(Match match)
    {
        QList<LinkRequest> taken;
        for (qsizetype i = 0; i < m_waiting.size();) {
            if (match(m_waiting[i]))
                taken.append(m_waiting.takeAt(i));
            else
                ++i;
        }
        return taken;
    }

    // The request under way as it was posted (what it writes).
    LinkRequest UnderWay;
    // The step under way (the request's fields as the steps advance them).
    int CommStep = 0;
    std::array<quint8, 2> SendData{0, 0};
    int ParamIndex = 0;
    int EndIndex = 0;      // last item or row of the range under way
    int RequestDevice = 0; // device NUMBER the request under way is for
    int PatternNo = 0;
    int SegmentNo = 0;
    int PatternSegCount = 0;
    int PollDevIndex = 0;
    int CurrentDevice = 0; // device NUMBER that single-device requests address

    bool ParamsWritten = false;
    bool RefreshRequested = false;
    bool SettingsFormOpen = false;
    bool ReservationWaiting = false;
    // Refresh timer of the window that registered last; a closed window's
    // timer is gone and its firing has no effect.
    QPointer<QTimer> ActiveRefreshTimer;
    QString ActiveFormName;

    int DecimalPlaces = 0;
    std::array<bool, 300> PatternReceived{};
    std::array<bool, 300> NameReceived{};

    int RetryCount = 0;  // unanswered sends of the frame under way
    int ReplyWaitMs = 0; // wait before reading a reply
    QString ReplyCmd;    // command of the last complete reply

protected:
    // The engine's side of a post.
    virtual void requestPosted() {}
    virtual void stopPosted() {}
    // The one place a request's end is reported; `why` says more than the outcome.
    virtual void requestEnded(const LinkRequest& request, RequestOutcome outcome, const QString& why)
    {
        Q_UNUSED(request);
        Q_UNUSED(outcome);
        Q_UNUSED(why);
    }
    // Whether a step carries out the code.
    virtual bool knowsCode(int code) const
    {
        Q_UNUSED(code);
        return true;
    }
    // Takes from the store what a write posted without it sends.
    virtual void takeWrites(LinkRequest& request) { Q_UNUSED(request); }
    // A request was taken: its entries are shown until it ends (hideEntries).
    virtual void showEntries(const LinkRequest& request) { Q_UNUSED(request); }
    virtual void hideEntries(const LinkRequest& request) { Q_UNUSED(request); }
    // Why no request is taken now (the port is closed or lost); empty when they are.
    virtual QString notTaken() const { return QString(); }

    QList<LinkRequest> m_waiting;
    quint64 m_posted = 0;
};

inline LinkRequest LinkRequest::stop() { return of(LinkState::StopCode); }
