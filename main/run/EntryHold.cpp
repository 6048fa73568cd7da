#include "EntryHold.h"

#include "LinkEngine.h"
#include "MyText.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {
// Swallows Enter in a box that holds nothing typed since its last commit.
class TypedEnterOnly : public QObject {
public:
    explicit TypedEnterOnly(MyText* box) : QObject(box), m_box(box) { box->lineEdit()->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_box->hasPendingEntry())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    MyText* m_box;
};
} // namespace

EntryHold::EntryHold(LinkEngine& engine, QObject* parent) : QObject(parent), m_engine(engine)
{
    // Connected after the engine's own send tick: the frame of the tick has gone out.
    connect(&engine.tmrSend, &QTimer::timeout, this, &EntryHold::frameSent);
    connect(&engine, &LinkEngine::requestOutcome, this, &EntryHold::requestEnded);
    m_frames = engine.protocol().framesWritten();
}

void EntryHold::enterEndsTypedEntriesOnly(MyText* box)
{
    // Installed after the box's own filter, so it sees the key first.
    new TypedEnterOnly(box);
}

bool EntryHold::post(int key, const LinkRequest& request, Read read, QObject* from)
{
    if (!m_engine.post(request, from))
        return false;
    m_held.insert(key, Held{m_engine.lastWaiting(), read});
    return true;
}

bool EntryHold::holds(int key) const { return portOpen() && m_held.contains(key); }

bool EntryHold::portOpen() const { return m_engine.port() && m_engine.port()->PortOpen(); }

int EntryHold::readStep(Read read)
{
    switch (read) {
    case Read::RunItems:
        return LinkEngine::StepReadRunParams;
    case Read::CurrentValues:
        return LinkEngine::StepReadCurrentValues;
    case Read::UserParams:
        return LinkEngine::StepReadUserParams;
    }
    return 0;
}

EntryHold::Sent EntryHold::sentNow() const
{
    const int step = m_engine.CommStep;
    if (step == LinkEngine::StepReadRunParams || step == LinkEngine::StepReadCurrentValues)
        return {step, m_engine.polledDevice()};
    if (step == LinkEngine::StepReadUserParams)
        return {step, m_engine.CurrentDevice};
    return {step, m_engine.RequestDevice};
}

void EntryHold::requestEnded(const LinkRequest& request, RequestOutcome outcome)
{
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (it->written || !it->request.sameAs(request))
            continue;
        if (outcome == RequestOutcome::Written) {
            it->written = true;
            return;
        }
        // Not written (given up, cancelled): the box shows the controller's value again.
        const int key = it.key();
        m_held.erase(it);
        emit released(key);
        return;
    }
}

void EntryHold::frameSent()
{
    const quint64 frames = m_engine.protocol().framesWritten();
    if (frames == m_frames)
        return; // nothing went out at this tick
    m_frames = frames;
    const Sent now = sentNow();
    // The frame sent before this one was answered (or given up) unless this is it again.
    const bool resent = m_last && *m_last == now && m_engine.RetryCount > 0;
    m_last = now;
    QList<int> done;
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        Held& h = it.value();
        if (h.reading && !resent) {
            done << it.key();
            continue;
        }
        if (h.written && now.step == readStep(h.read) && now.device == h.request.device)
            h.reading = true;
    }
    for (int key : done) {
        m_held.remove(key);
        emit released(key);
    }
}
