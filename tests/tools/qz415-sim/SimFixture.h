#pragma once
// An in-process simulator on a pseudo-terminal and a raw client on its link.

#include "PtyClient.h"
#include "Qz415Simulator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class SimFixture : public ::testing::Test {
protected:
    // Starts the simulator with these options; the process is off unless a test asks.
    void startSim(SimOptions options = {})
    {
        stopSim();
        ASSERT_TRUE(dir.isValid());
        sim = std::make_unique<Qz415Simulator>(options);
        QString error;
        ASSERT_TRUE(sim->start(dir.filePath(QStringLiteral("ttySIM")), &error)) << error.toStdString();
        client = std::make_unique<PtyClient>(sim->linkPath());
        ASSERT_TRUE(client->isOpen());
    }
    void stopSim()
    {
        client.reset();
        sim.reset();
    }
    void TearDown() override { stopSim(); }

    static SimOptions quiet()
    {
        SimOptions o;
        o.processIntervalMs = 0;
        return o;
    }

    QTemporaryDir dir;
    std::unique_ptr<Qz415Simulator> sim;
    std::unique_ptr<PtyClient> client;
};
