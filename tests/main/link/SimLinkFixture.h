#pragma once
// Base fixture of the end-to-end link tests: the store, the device list and
// the engine's port on one side of a pseudo-terminal, the controller simulator
// on the other. The tests make the engine themselves, with their own timings,
// or with makeSteppedEngine the engine that the windows use.

#include "DeviceList.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "Qz415Simulator.h"
#include "RequestSteps.h"
#include "SerialControl.h"
#include "mdlQZ415_Common.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class SimLinkFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QTemporaryDir simDir;
    ParameterStore store;
    DeviceList devices;
    HistoryWriter history{dir.path()};
    SerialControl port;
    std::unique_ptr<LinkEngine> engine;
    std::unique_ptr<Qz415Simulator> sim;
    std::unique_ptr<mdlQZ415_Common> common; // with makeSteppedEngine

    // A reply wait that a loaded machine does not outlast: the simulator's late
    // reply is not a time-out, so the frames on the wire stay as expected.
    static constexpr int kLongReplyMs = 15000;
    // For the tests whose subject is a reply that never comes.
    static constexpr int kShortReplyMs = 400;

    // No pauses between the steps; a long reply wait unless a test is about time-outs.
    static LinkEngine::Timings fastTimings(int replyTimeoutMs = kLongReplyMs)
    {
        LinkEngine::Timings t;
        t.sendTickMs = 1;
        t.lampMs = 5;
        t.pollWaitMs = 0;
        t.longWaitMs = 0;
        t.replyTimeoutMs = replyTimeoutMs;
        return t;
    }
    // The engine for the device list set, with every request step installed.
    void makeSteppedEngine(const LinkEngine::Timings& t = fastTimings())
    {
        engine = std::make_unique<LinkEngine>(dir.path(), store, devices, history, t);
        common = std::make_unique<mdlQZ415_Common>(dir.path(), store, *engine);
        RequestSteps::install(*engine, *common);
    }

    // The program's own timings, with a reply wait a loaded machine does not
    // outlast unless the test is about time-outs.
    static LinkEngine::Timings programTimings(int replyTimeoutMs = kLongReplyMs)
    {
        LinkEngine::Timings t;
        t.replyTimeoutMs = replyTimeoutMs;
        return t;
    }
    // The simulator paced at 9600 baud for the devices, and the stepped engine
    // on it with the timings; the port is open and the link check under way.
    void startPacedLink(const QList<int>& numbers, const LinkEngine::Timings& t = programTimings())
    {
        SimOptions o;
        o.devices = numbers;
        o.baud = 9600;
        startSim(o);
        setDevices(numbers);
        makeSteppedEngine(t);
        openPort(sim->linkPath());
        engine->BaudText = QStringLiteral("9600");
    }

    void startSim(SimOptions o = {}, const QString& name = QStringLiteral("ttySIM"))
    {
        o.processIntervalMs = 0; // values hold still unless a test changes them
        sim = std::make_unique<Qz415Simulator>(o);
        QString error;
        ASSERT_TRUE(sim->start(simDir.filePath(name), &error)) << error.toStdString();
    }
    // The device list, in multi mode when it has more than one device.
    void setDevices(const QList<int>& numbers)
    {
        DeviceList::RunMode mode;
        mode.multi = numbers.size() > 1;
        for (int n : numbers)
            mode.devices.append({n, QString::number(n), QString()});
        devices.apply(mode, store.sprdStatus);
    }
    // Opens the engine's port on the path at 115200 baud; the link check starts.
    void openPort(const QString& path, bool frameSum = false)
    {
        engine->BaudText = QStringLiteral("115200");
        engine->protocol().UseFrameSum = frameSum;
        engine->setPort(&port);
        port.setPortName(path);
        port.setSettings(QStringLiteral("115200,N,8,1"));
        ASSERT_TRUE(port.setPortOpen(true)) << port.lastErrorDescription().toStdString();
        engine->portOpened();
    }
    void TearDown() override
    {
        if (port.PortOpen())
            port.setPortOpen(false);
        engine.reset();
        if (sim)
            sim->stop();
    }
};
