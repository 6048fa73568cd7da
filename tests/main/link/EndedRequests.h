#pragma once
// The outcome of every request the engine ends, in order, for the link tests.

#include "LinkEngine.h"

#include <QList>
#include <QObject>

#include <utility>

class EndedRequests {
public:
    void watch(LinkEngine& engine)
    {
        QObject::connect(&engine, &LinkEngine::requestOutcome, &m_scope,
                         [this](const LinkRequest& r, RequestOutcome o, const QString&) { m_ended.append({r.code, o}); });
    }
    void clear() { m_ended.clear(); }
    // The outcomes of the requests of one code, in the order they ended.
    QList<RequestOutcome> of(int code) const
    {
        QList<RequestOutcome> out;
        for (const auto& [c, o] : m_ended)
            if (c == code)
                out.append(o);
        return out;
    }

private:
    QObject m_scope; // the watch ends with this object
    QList<std::pair<int, RequestOutcome>> m_ended;
};
