#pragma once
// A serial control without a device: records what the engine writes and
// delivers the bytes a test (or its responder) hands back.

#include "SerialControl.h"

#include <QByteArray>
#include <QList>
#include <QTimer>
#include <functional>

class ScriptedPort : public SerialControl {
public:
    using SerialControl::SerialControl;

    // Answers a written frame with the blocks to deliver (each block one
    // receive event, `gapMs` apart).
    std::function<QList<QByteArray>(const QByteArray& frame)> responder;
    int gapMs = 0;
    bool refuseOpen = false;

    QList<QByteArray> written;

    bool setPortOpen(bool open) override
    {
        if (open && refuseOpen) {
            setError(ErrPortOpen, QStringLiteral("Port already open"));
            return false;
        }
        m_open = open;
        return true;
    }
    bool PortOpen() const override { return m_open; }
    int InBufferCount() const override { return int(m_in.size()); }
    void clearInBuffer() override { m_in.clear(); }
    void Output(const QByteArray& bytes) override
    {
        written.append(bytes);
        if (!responder)
            return;
        const QList<QByteArray> blocks = responder(bytes);
        int at = 0;
        for (const QByteArray& b : blocks) {
            QTimer::singleShot(at, this, [this, b] { deliver(b); });
            at += gapMs;
        }
    }
    QByteArray Input() override
    {
        QByteArray out = m_in;
        m_in.clear();
        return out;
    }
    void deliver(const QByteArray& bytes)
    {
        if (!m_open)
            return;
        m_in.append(bytes);
        notifyReceived();
    }

    // Frames written with the given command letters.
    int countOf(const char* cmd) const
    {
        int n = 0;
        for (const QByteArray& f : written)
            if (f.mid(4, 3) == cmd)
                ++n;
        return n;
    }

private:
    bool m_open = false;
    QByteArray m_in;
};
