#pragma once
// Fixture of the program-window tests: the link fixture's engine, store and
// simulator, with the request steps, the common routines and the program
// windows' shared context; helpers to type into grids the way a user does and
// to read the request frames the simulator received.

#include "Cp949.h"
#include "Frame.h"
#include "LinkEngine.h"
#include "ProgramContext.h"
#include "RequestSteps.h"
#include "SimLinkFixture.h"
#include "SpreadWidget.h"
#include "TestSupport.h"
#include "mdlQZ415_Common.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

class ProgramFixture : public SimLinkFixture {
protected:
    static constexpr int kWait = 60000;
    std::unique_ptr<ProgramContext> ctx;

    // Starts the simulator, the engine on it and waits for polling. `fill`
    // prepares the simulated controller first.
    void startLink(const std::function<void(SimDevice&)>& fill = {})
    {
        startSim();
        if (fill)
            fill(*sim->device(1));
        setDevices({1});
        makeSteppedEngine();
        ctx = std::make_unique<ProgramContext>(store, *engine, *common);
        openPort(sim->linkPath());
        ASSERT_TRUE(testsupport::waitFor([&] { return engine->CommStep == 2; }, kWait));
        engine->CurrentDevice = 1;
    }
    void TearDown() override
    {
        ctx.reset();
        SimLinkFixture::TearDown();
    }
    SimDevice& dev() { return *sim->device(1); }

    static bool isPoll(const QByteArray& f)
    {
        const QByteArray cmd = f.mid(4, 3);
        return cmd == "WHO" || cmd == "RCV" || cmd == "RUP" || (cmd == "RRP" && f.mid(8, 4) == "0000");
    }
    // The request frames since the last clear, polling left out.
    QList<QByteArray> requestFrames() const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : sim->receivedFrames())
            if (!isPoll(f))
                out.append(f);
        return out;
    }
    // The posted request was taken and carried out; polling goes on.
    bool idle(int timeoutMs = kWait)
    {
        return testsupport::waitFor(
            [&] { return engine->waitingRequests().isEmpty() && engine->CommStep >= 1 && engine->CommStep <= 3; }, timeoutMs);
    }
    // Waits for two more polls of the device: a request posted before them goes out first, so when
    // none is among the frames by then, none was posted.
    bool pollsWentOn()
    {
        const auto polls = [&] { return sim->receivedFrames().count(Frame::RCV(1)); };
        const auto from = polls();
        return testsupport::waitFor([&] { return polls() >= from + 2; }, kWait);
    }
    // Waits until the frames seen so far end with `last`.
    bool sent(const QByteArray& last, int timeoutMs = kWait)
    {
        return testsupport::waitFor(
            [&] {
                const QList<QByteArray> f = requestFrames();
                return !f.isEmpty() && f.last() == last;
            },
            timeoutMs);
    }

    // A program window loaded (the fetch box may run inside), shown and
    // active, the engine idle again and the frames seen so far forgotten.
    template <class Window>
    std::unique_ptr<Window> openWindow()
    {
        auto w = std::make_unique<Window>(*ctx);
        EXPECT_TRUE(w->load());
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_TRUE(idle());
        sim->clearReceivedFrames();
        return w;
    }

public:
    // Types text into a grid cell as a user does: the cell becomes current,
    // the keys go into its editor, Enter commits.
    static void typeIn(SpreadWidget* grid, int col, int row, const QString& text)
    {
        QLineEdit* editor = startEdit(grid, col, row);
        ASSERT_NE(editor, nullptr);
        // Qt Test types ASCII keys only; other characters arrive as an input method would put them.
        bool ascii = true;
        for (QChar c : text)
            ascii = ascii && c.unicode() < 128;
        if (ascii)
            QTest::keyClicks(editor, text);
        else
        {
            QInputMethodEvent event;
            event.setCommitString(text);
            QApplication::sendEvent(editor, &event);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        // The item delegate commits an Enter through the event queue.
        QCoreApplication::processEvents();
    }
    // Makes the cell current and opens its editor, text selected; null when none opens.
    static QLineEdit* startEdit(SpreadWidget* grid, int col, int row)
    {
        QTableView* v = grid->dataView();
        const QModelIndex index = v->model()->index(row - 1, col);
        v->setFocus();
        v->setCurrentIndex(index);
        v->edit(index);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (editor)
            editor->selectAll();
        return editor;
    }
    // Moves the cursor to another cell of the grid.
    static void moveTo(SpreadWidget* grid, int col, int row)
    {
        QTableView* v = grid->dataView();
        v->setCurrentIndex(v->model()->index(row - 1, col));
    }
    static void click(SpreadWidget* grid, int col, int row)
    {
        QTableView* v = grid->dataView();
        const QModelIndex index = v->model()->index(row - 1, col);
        v->scrollTo(index);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(index).center());
    }
    static QByteArray two(int hi, int lo)
    {
        QByteArray b;
        b.append(char(hi));
        b.append(char(lo));
        return b;
    }
};
