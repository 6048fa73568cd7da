#pragma once
// Lumasend's data module on one side of a pseudo-terminal, the controller
// simulator on the other, both on the test's event loop. Records what the
// module reports.

#include "Qz415Simulator.h"
#include "TestSupport.h"
#include "kwComm_MOD.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

class LumasendSimFixture : public ::testing::Test {
protected:
    // Reply timer of the tests: short, so that four sends take under a second.
    static constexpr int ReplyTimeoutMs = 200;

    QTemporaryDir simDir;
    std::unique_ptr<Qz415Simulator> sim;
    std::unique_ptr<TkwCommModule> module;

    QList<int> responses;
    QList<int> progress;
    QList<std::pair<int, QString>> finishes;

    void startSim(SimOptions o = {})
    {
        o.processIntervalMs = 0;
        sim = std::make_unique<Qz415Simulator>(o);
        QString error;
        ASSERT_TRUE(sim->start(simDir.filePath(QStringLiteral("ttySIM")), &error)) << error.toStdString();
    }
    // The module on the simulator's line, with the callbacks recorded.
    void openModule(int replyTimeoutMs = ReplyTimeoutMs)
    {
        module = std::make_unique<TkwCommModule>(nullptr, replyTimeoutMs);
        module->ComPort.port = sim->linkPath();
        ASSERT_TRUE(module->OpenPort()) << module->PortError().toStdString();
        module->OnResponse = [this](int code) { responses.append(code); };
        module->OnProgress = [this](int code, int percent) {
            if (code == TkwCommModule::CodeRLG || code == TkwCommModule::CodeRCS)
                progress.append(percent);
        };
        module->OnFinish = [this](int code, const QString& text) { finishes.append({code, text}); };
    }
    bool idle(int timeoutMs = 5000)
    {
        return testsupport::waitFor([this] { return !module->IsBusy() && !module->IsWritingLogo(); }, timeoutMs);
    }
    // Frames the simulator received for a command.
    QList<QByteArray> framesOf(const QByteArray& command) const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : sim->receivedFrames())
            if (f.mid(4, 3) == command)
                out.append(f);
        return out;
    }
    void TearDown() override
    {
        module.reset();
        if (sim)
            sim->stop();
    }
};
