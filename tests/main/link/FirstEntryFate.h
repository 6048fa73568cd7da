#pragma once
// Two entries on one cell or box, for the window tests: the fate of the first
// entry (written; refused at a full queue; given up by a controller that takes
// no writes until it has ended) is set up and awaited here; the test types and
// ends both entries itself. The second entry is always to be written.

#include "FullQueue.h"
#include "Qz415Simulator.h"
#include "TestSupport.h"

#include <QTest>

#include <functional>
#include <memory>
#include <string>

class FirstEntryFate {
public:
    enum class Fate { Written, Refused, GivenUp };
    static constexpr Fate All[] = {Fate::Written, Fate::Refused, Fate::GivenUp};

    static std::string name(Fate fate)
    {
        return fate == Fate::Written ? "first written" : fate == Fate::Refused ? "first refused" : "first given up";
    }

    // `watched` picks the requests that carry the cell's entries.
    FirstEntryFate(LinkEngine& engine, Qz415Simulator& sim, Fate fate,
                   const std::function<bool(const LinkRequest&)>& watched)
        : m_engine(engine), m_sim(sim), m_fate(fate)
    {
        MessageBoxes::setHandler([](const MessageBoxes::Request&) { return MessageBoxes::Reply{}; });
        QObject::connect(&engine, &LinkEngine::requestOutcome, &m_scope,
                         [this, watched](const LinkRequest& r, RequestOutcome o, const QString&) {
                             if (!watched(r))
                                 return;
                             outcomes.append(o);
                             // The controller takes writes again once the first has ended.
                             m_sim.setIgnoreWrites(false);
                         });
        if (fate == Fate::Refused)
            m_full = std::make_unique<FullQueue>(engine, 0);
        if (fate == Fate::GivenUp)
            sim.setIgnoreWrites(true);
    }
    ~FirstEntryFate()
    {
        m_full.reset();
        m_sim.setIgnoreWrites(false);
        MessageBoxes::setHandler({});
    }
    FirstEntryFate(const FirstEntryFate&) = delete;
    FirstEntryFate& operator=(const FirstEntryFate&) = delete;

    // Just before the first entry is committed: when it is to be refused, the
    // queue is full the moment it is posted.
    void aboutToCommit()
    {
        while (m_full && m_engine.waitingRequests().size() < LinkState::MaxWaiting)
            m_engine.post(LinkRequest::userWrite(44, 0));
    }
    // After the first entry was committed: a refused one is awaited and the
    // queue drained (`drained` waits for the engine's idle); otherwise a moment
    // passes, so that the second follows while the first waits or is under way.
    bool firstEnded(const std::function<bool()>& drained, int waitMs)
    {
        if (!m_full) {
            QTest::qWait(150);
            return true;
        }
        if (!testsupport::waitFor([&] { return !outcomes.isEmpty(); }, waitMs))
            return false;
        m_full->stop();
        return drained();
    }
    // After the second was committed: both requests have ended.
    bool bothEnded(int waitMs)
    {
        return testsupport::waitFor([&] { return outcomes.size() >= 2; }, waitMs);
    }
    // The first ended as its fate says; the second was written.
    void expectOutcomes() const
    {
        ASSERT_FALSE(outcomes.isEmpty());
        EXPECT_EQ(outcomes.first() == RequestOutcome::Written, m_fate == Fate::Written);
        EXPECT_EQ(outcomes.last(), RequestOutcome::Written);
    }

    QList<RequestOutcome> outcomes; // of the watched requests, in order

private:
    LinkEngine& m_engine;
    Qz415Simulator& m_sim;
    Fate m_fate;
    QObject m_scope; // the watch lasts as long as this object
    std::unique_ptr<FullQueue> m_full;
};
