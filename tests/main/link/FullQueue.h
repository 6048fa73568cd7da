#pragma once
// A slow controller for the window tests: the engine's queue is kept full of
// other writes while the user types, what the user is told is recorded, and
// which entries of one request code were refused.

#include "LinkEngine.h"
#include "MessageBoxes.h"

#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <vector>

class FullQueue {
public:
    FullQueue(LinkEngine& engine, int code) : m_engine(engine)
    {
        MessageBoxes::setHandler([this](const MessageBoxes::Request& r) {
            told.push_back(r);
            return MessageBoxes::Reply{};
        });
        QObject::connect(&engine, &LinkEngine::requestOutcome, &m_timer,
                         [this, code](const LinkRequest& r, RequestOutcome o, const QString&) {
                             if (o == RequestOutcome::Refused && r.code == code)
                                 refused.append(r.index);
                         });
        QObject::connect(&m_timer, &QTimer::timeout, [this] { fill(); });
        m_timer.start(20);
        fill();
    }
    ~FullQueue() { MessageBoxes::setHandler({}); }
    FullQueue(const FullQueue&) = delete;
    FullQueue& operator=(const FullQueue&) = delete;

    // The controller catches up: the queue drains.
    void stop() { m_timer.stop(); }
    // Everything told, in boxes titled `title` (anything else fails the test).
    QString said(const QString& title) const
    {
        QString all;
        for (const MessageBoxes::Request& r : told) {
            EXPECT_EQ(r.title, title);
            all += r.text;
        }
        return all;
    }

    std::vector<MessageBoxes::Request> told;
    QList<int> refused; // request index of each refused entry

private:
    void fill()
    {
        while (m_engine.waitingRequests().size() < LinkState::MaxWaiting)
            m_engine.post(LinkRequest::userWrite(44, int(m_engine.waitingRequests().size())));
    }

    LinkEngine& m_engine;
    QTimer m_timer;
};
