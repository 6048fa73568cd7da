// The parameter image text: dump, load, and what a comparison may rely on.

#include "Qz415Simulator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The dump without its live "cv" lines.
QByteArray stable(const QByteArray& dump)
{
    // "cv" lines hold current values, which can change between dumps, so they are dropped before
    // comparing.
    QByteArray out;
    for (const QByteArray& line : dump.split('\n'))
        if (!line.startsWith("cv "))
            out += line + '\n';
    return out;
}

SimOptions twoDevices()
{
    SimOptions o;
    o.devices = {1, 2};
    // A zero process interval keeps the current values from moving while the images are compared.
    o.processIntervalMs = 0;
    return o;
}

void change(SimDevice& d)
{
    // Item 392 is the last user parameter, and 65535 is the largest word.
    d.setUserParam(392, 65535);
    d.setRunParam(17, 42);
    d.setText(311, QByteArray("\xb0\xa1\x00z", 4)); // a cp949 syllable, then a zero inside
    d.setText(12, {});
    d.setPatternItem(300, 81, 7);
    d.setSegmentItem(300, 100, 29, 9);
    d.setSegmentItem(1, 1, 1, 0);
    // Index 76799 is the last byte of the 76800-byte screen.
    d.screen()[76799] = '\x11';
    d.logo()[0] = '\x22';
    d.setCurrentValue(2, 65535);
}

} // namespace

TEST(SimImage, DumpHasTheDocumentedLines)
{
    Qz415Simulator sim(twoDevices());
    const QByteArray dump = sim.dumpImage();
    // Lines of the defaults: "up" is item and value, "pd" is pattern, item and value, "sd" is
    // pattern, segment, item and value, and "cv" is item and value.
    for (const char* line : {"\ndev 1\n", "\ndev 2\n", "\nup 80 1\n", "\nup 392 0\n", "\nrp 15 1\n",
                             "\npd 1 1 3\n", "\npd 300 81 100\n", "\nsd 1 1 1 15000\n", "\ncv 2 12500\n"})
        EXPECT_TRUE(dump.contains(line)) << line;
    // A "td" line holds the 29-byte text field in hex.
    EXPECT_TRUE(dump.contains("\ntd 12 " + QByteArray("PATTERN 001").leftJustified(29, '\0').toHex() + '\n'));
    EXPECT_FALSE(dump.contains("\nsd 2 ")) << "zero segment items are left out";
    // Two fresh simulators give the same text, live values aside.
    Qz415Simulator other(twoDevices());
    EXPECT_EQ(stable(dump), stable(other.dumpImage()));
}

TEST(SimImage, LoadGivesBackWhatWasDumped)
{
    Qz415Simulator a(twoDevices());
    change(*a.device(2));
    QTemporaryDir dir;
    const QString path = dir.filePath("image.txt");
    ASSERT_TRUE(a.dumpToFile(path));

    Qz415Simulator b(twoDevices());
    SimDevice* kept = b.device(2);
    QString error;
    ASSERT_TRUE(b.loadFromFile(path, &error)) << error.toStdString();
    EXPECT_EQ(b.dumpImage(), a.dumpImage());
    // Loading writes into the existing devices rather than replacing them, so pointers taken
    // before the load still work.
    EXPECT_EQ(b.device(2), kept) << "device pointers stay valid";
    EXPECT_EQ(kept->text(311).left(4), QByteArray("\xb0\xa1\x00z", 4));
    // The default "sd 1 1 1 15000" becomes 0, so the dump leaves the line out, and the loaded
    // block, which starts from zeros, still gives 0.
    EXPECT_EQ(kept->segmentItem(1, 1, 1), 0);
    EXPECT_EQ(kept->currentValue(2), 65535u);
}

TEST(SimImage, BadLinesLeaveTheImageUnchanged)
{
    // Every case must fail as a whole; nothing from the good lines before the bad one may remain.
    const QByteArray cases[] = {
        "dev 1\nup 1 5\nup 393 1\n",         // item out of range
        "dev 1\nup 1 65536\n",               // not a word
        "dev 1\npd 1 1\n",                   // field missing
        "dev 1\ntd 5 41424\n",               // odd hex
        "dev 1\nscr 0 00\n",                 // short row
        "up 1 5\n",                          // no device block
        "dev 1\nfoo 1 2\n",                  // unknown key
    };
    for (const QByteArray& text : cases) {
        Qz415Simulator sim(twoDevices());
        const QByteArray before = sim.dumpImage();
        QString error;
        EXPECT_FALSE(sim.loadImage(text, &error)) << text.constData();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(sim.dumpImage(), before) << text.constData();
    }
}

TEST(SimImage, BlocksOfOtherDevicesAreSkipped)
{
    Qz415Simulator sim(twoDevices());
    // The comment line is ignored, and the block for the unconfigured device 9 is skipped without
    // an error.
    ASSERT_TRUE(sim.loadImage("# comment\ndev 9\nup 1 5\ndev 1\nup 1 7\n"));
    EXPECT_EQ(sim.device(1)->userParam(1), 7);
    EXPECT_EQ(sim.device(1)->userParam(80), 0) << "a loaded block starts from zeros";
    EXPECT_EQ(sim.device(2)->userParam(80), 1) << "a device without a block keeps its image";
    EXPECT_EQ(sim.device(9), nullptr);
}
