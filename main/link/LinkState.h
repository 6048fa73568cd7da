#pragma once
// Shared state of the device link: the requests that windows post, the state
// of the step under way, and the values the decoders keep besides the grids.
//
// A window posts a request with post(): the request carries all its own
// fields and the device it is for, fixed when it is posted. Requests wait in
// order and the engine carries them out one after the other, each to the end
// of its steps; only the engine reads a request's fields.

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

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

    bool sameAs(const LinkRequest& o) const
    {
        return code == o.code && index == o.index && endIndex == o.endIndex && data == o.data && pattern == o.pattern
               && segment == o.segment && segCount == o.segCount && device == o.device;
    }
};

struct LinkState {
    // The stop of a transfer or screen read: drops what waits and abandons
    // the request under way.
    static constexpr int StopCode = 1;
    // Requests that may wait at once; a post past it is refused.
    static constexpr int MaxWaiting = 64;

    virtual ~LinkState() = default;

    // Posts a request. False when it was refused (no code, or too many wait):
    // nothing of it will go out.
    bool post(LinkRequest request)
    {
        if (request.code <= 0)
            return false;
        if (request.code == StopCode) {
            m_waiting.clear();
            stopPosted();
            return true;
        }
        if (request.device == 0)
            request.device = CurrentDevice;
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

    QList<LinkRequest> m_waiting;
};
