#pragma once
// Base fixture of the end-to-end link tests: the store, the device list and
// the engine's port on one side of a pseudo-terminal, the controller simulator
// on the other. The tests make the engine themselves, with their own timings.

#include "DeviceList.h"
#include "HistoryWriter.h"
#include "LinkEngine.h"
#include "ParameterStore.h"
#include "Qz415Simulator.h"
#include "SerialControl.h"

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
