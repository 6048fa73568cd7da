// The pattern editor with the program's own timings against the simulator
// paced at 9600 baud: a name committed with Enter, then a click on another
// pattern's start-mode button, both reach the controller in that order.

#include "ProgramFixture.h"
#include "frmQZ415Prg_PTN.h"

namespace {

using testsupport::waitFor;

class QueueGesture : public ProgramFixture {
protected:
    void startPaced()
    {
        startPacedLink({1});
        ctx = std::make_unique<ProgramContext>(store, *engine, *common);
        ASSERT_TRUE(waitFor([&] { return engine->CommStep == 2; }, kWait));
        // Everything counts as fetched: the controller's factory state is all zeros, like the empty store.
        engine->NameReceived.fill(true);
        engine->PatternReceived.fill(true);
        for (int p = 1; p <= ParameterStore::Patterns; ++p)
            for (int k = 1; k <= ParameterStore::PatternItems; ++k)
                store.sprdPD.setText(k, p, QString::number(dev().patternItem(p, k)));
    }
};

TEST_F(QueueGesture, ANameThenAClickInAnotherPatternBothReachTheController)
{
    startPaced();
    auto w = openWindow<frmQZ415Prg_PTN>();
    typeIn(w->sprdPattern, 1, 5, QStringLiteral("NEW NAME"));
    click(w->sprdPattern, 11, 6); // start mode of pattern 6
    ASSERT_TRUE(waitFor([&] { return dev().patternItem(6, 7) == 1; }, kWait));
    ASSERT_TRUE(waitFor([&] { return dev().text(16).startsWith("NEW NAME"); }, kWait));
    ASSERT_TRUE(idle());
    const QList<QByteArray> frames = requestFrames();
    QList<QByteArray> heads;
    for (const QByteArray& f : frames)
        heads.append(f.mid(4, f.mid(4, 3) == "WPD" || f.mid(4, 3) == "RPD" ? 13 : 8));
    EXPECT_EQ(heads, (QList<QByteArray>{"WTD,0016", "RTD,0016", "WPD,0006,0007", "RPD,0006,0007"}));
}

} // namespace
