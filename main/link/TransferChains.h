#pragma once
// The parameter transfer chains of the engine: the receive of all parameters
// of the current device into the store (51 user parameters, 52 texts, 53 a
// pattern, 54 a segment) for frmQZ415_P_Recv, the fetch of the pattern names
// and patterns not yet received (52-54) for frmQZ415_PTN_Recv, and the send
// of a parameter set to the device (151-154) for frmQZ415_P_Send: the set is
// the one the request carries (the send window's, as read from its files; the
// store's, taken at the post, for a send posted without one), and each block the device
// acknowledged is what the store then shows (when it holds that device). Steps 52-54 go
// the receive window's way or the fetch box's way by ActiveFormName; any
// other name ends them at once. Progress texts and button states go to the
// registered window when it is the one the chain reports to (TransferView).
//
// A pattern counts as received only when its last segment has arrived, so
// that a stopped fetch fetches it again. A segment count outside 0..100,
// from the device or from the store, stops the chain as a bad reply or a
// refused write.

#include <QString>

class LinkEngine;
class ParameterStore;
struct ParameterSetWords;
class RequestSteps;
class TransferView;

class TransferChains {
public:
    TransferChains(RequestSteps& steps, LinkEngine& engine);

    // The set a send writes, as the four grids of `store` hold it (a file's
    // set read into grids of the store's shape, or the store's own for a send
    // posted without its set).
    static ParameterSetWords takeSet(const ParameterStore& store);

private:
    void installReceive();
    void installSend();

    // "All parts" as the window's hidden type label says; while the window is
    // gone, what it said last.
    bool allParts(LinkEngine& e, const QString& formName);
    void receiveButtonsIdle(TransferView* v);
    void sendButtonsIdle(TransferView* v);
    void endOfReceive(LinkEngine& e);
    void endOfFetch(LinkEngine& e);
    void endOfSend(LinkEngine& e);
    // Saves the pattern cache; a failure is logged and told by the window formName.
    void saveCache(LinkEngine& e, const QString& formName);
    // The patterns of the fetch: next missing after p, or the end of the fetch.
    void fetchNextPattern(LinkEngine& e, int after);

    RequestSteps& m_steps;
    LinkEngine& m_engine;
    bool m_recvAll = true;
    bool m_sendAll = true;
};
