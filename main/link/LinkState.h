#pragma once
// Shared state of the device link: the requests that windows post, the state
// of the step under way, and the values the decoders keep besides the grids.
//
// A window posts a request with post(): the request carries all its own
// fields, the device it is for and what it writes, fixed when it is posted.
// Requests wait in order and the engine carries them out one after the other,
// each to the end of its steps; only the engine reads a request's fields.

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <array>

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
    // them from the store at the post.
    QList<int> words;
    QString text;
    bool carried = false;

    bool sameAs(const LinkRequest& o) const
    {
        return code == o.code && index == o.index && endIndex == o.endIndex && data == o.data && pattern == o.pattern
               && segment == o.segment && segCount == o.segCount && device == o.device && words == o.words
               && text == o.text && carried == o.carried;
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
    static LinkRequest userWrite(int item, int word) { return withWord(102, item, word); }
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
        return r;
    }
    // 201: item of a pattern := word, then read back.
    static LinkRequest patternItemWrite(int pattern, int item, int word)
    {
        LinkRequest r = withWord(201, item, word);
        r.pattern = pattern;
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

    // Posts a request. False when it was refused (no code, a code no step
    // carries out, or too many wait): nothing of it will go out.
    bool post(LinkRequest request)
    {
        if (request.code <= 0)
            return false;
        if (request.code == StopCode) {
            m_waiting.erase(std::remove_if(m_waiting.begin(), m_waiting.end(),
                                           [](const LinkRequest& w) { return stoppable(w.code); }),
                            m_waiting.end());
            stopPosted();
            return true;
        }
        if (!knowsCode(request.code))
            return false;
        if (request.device == 0)
            request.device = CurrentDevice;
        if (!request.carried) {
            takeWrites(request);
            request.carried = true;
        }
        if (request.background)
            for (const LinkRequest& w : m_waiting)
                if (w.sameAs(request))
                    return true;
        if (m_waiting.size() >= MaxWaiting) {
            postRefused(request);
            return false;
        }
        m_waiting.append(request);
        requestPosted();
        return true;
    }
    // The requests not yet taken, oldest first.
    const QList<LinkRequest>& waitingRequests() const { return m_waiting; }
    // The request posted last that still waits; one of code 0 when none waits.
    LinkRequest lastWaiting() const { return m_waiting.isEmpty() ? LinkRequest() : m_waiting.last(); }
    // Drops the waiting requests; nobody is told.
    void clearWaiting() { m_waiting.clear(); }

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
    virtual void postRefused(const LinkRequest& request) { Q_UNUSED(request); }
    // Whether a step carries out the code.
    virtual bool knowsCode(int code) const
    {
        Q_UNUSED(code);
        return true;
    }
    // Takes from the store what a write posted without it sends.
    virtual void takeWrites(LinkRequest& request) { Q_UNUSED(request); }

    QList<LinkRequest> m_waiting;
};

inline LinkRequest LinkRequest::stop() { return of(LinkState::StopCode); }
