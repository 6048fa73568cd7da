// Data logging: the settings file, the logging moments and the lines written.

#include "Cp949.h"
#include "DataLogger.h"
#include "FaultInjection.h"
#include "LeadingNumber.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

const QDateTime kStart(QDate(2024, 3, 5), QTime(10, 0, 0));

QByteArray cfg(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += Cp949::encode(l) + "\r\n";
    return out;
}

struct LoggerFixture {
    QTemporaryDir dir;
    DataLogger logger{dir.path()};
    QVector<DataLogger::Device> devices;
    QMap<int, QStringList> raw; // by list index

    LoggerFixture()
    {
        logger.SaveDataOn = QStringLiteral("Yes");
        logger.SaveInterval = 2; // the ticks below come one interval apart
        logger.SaveIntervalUnit = QStringLiteral("초");
        logger.LastSaveTime = kStart;
    }
    int tickAt(int seconds, bool portOpen = true) { return tickAtMs(qint64(seconds) * 1000, portOpen); }
    int tickAtMs(qint64 ms, bool portOpen = true)
    {
        return logger.tick(kStart.addMSecs(ms), portOpen, devices, [this](int i) { return raw.value(i); }, 2);
    }
    QString file(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QStringList dataFiles() const { return QDir(dir.path()).entryList({QStringLiteral("*.DAT")}, QDir::Files); }
};

} // namespace

TEST(DataLoggerCfg, LoadsFiveLinesOrFallsBackToTheDefaults)
{
    const struct {
        const char* name;
        QByteArray file; // empty: no file
        QString on;
        int interval;
        QString unit;
        QString folder; // "" = the program folder
        QString prefix;
    } cases[] = {
        {"no file", {}, "No", 1, "분", "", "QZ415"},
        {"five lines", cfg({"Yes", "5", "초", "/data/온도", "LAB1"}), "Yes", 5, "초", "/data/온도", "LAB1"},
        {"LF ends, no end after the last line", QByteArray("Yes\n10\nx\n/d\nP"), "Yes", 10, "x", "/d", "P"},
        {"leading number, half to even", cfg({"yes", "2.5 min", "분", "/d", "P"}), "yes", 2, "분", "/d", "P"},
        {"half to even upward", cfg({"Yes", "3.5", "분", "/d", "P"}), "Yes", 4, "분", "/d", "P"},
        {"no number reads 0, no interval", cfg({"Yes", "abc", "분", "/d", "P"}), "No", 1, "분", "", "QZ415"},
        {"four lines", cfg({"Yes", "5", "초", "/d"}), "No", 1, "분", "", "QZ415"},
        {"interval beyond 32 bits", cfg({"Yes", "99999999999", "초", "/d", "P"}), "No", 1, "분", "", "QZ415"},
        {"prefix with a parent step", cfg({"Yes", "5", "초", "/d", "../x"}), "Yes", 5, "초", "/d", "QZ415"},
        {"prefix with a slash", cfg({"Yes", "5", "초", "/d", "a/b"}), "Yes", 5, "초", "/d", "QZ415"},
        {"prefix with a backslash", cfg({"Yes", "5", "초", "/d", "a\\b"}), "Yes", 5, "초", "/d", "QZ415"},
        {"Korean prefix", cfg({"Yes", "5", "초", "/d", "챔버1"}), "Yes", 5, "초", "/d", "챔버1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (!c.file.isEmpty()) {
            QDir(dir.path()).mkpath(QStringLiteral("CFG"));
            ASSERT_TRUE(testsupport::writeFile(DataLogger::cfgPath(dir.path()), c.file));
        }
        DataLogger logger(dir.path());
        logger.SaveDataOn = QStringLiteral("junk");
        logger.SaveFilePrefix = QStringLiteral("junk");
        logger.LoadSaveDataCfg();
        EXPECT_TRUE(QDir(dir.path()).exists(QStringLiteral("CFG")));
        EXPECT_EQ(logger.SaveDataOn, c.on);
        EXPECT_EQ(logger.SaveInterval, c.interval);
        EXPECT_EQ(logger.SaveIntervalUnit, c.unit);
        EXPECT_EQ(logger.SaveFolder, c.folder.isEmpty() ? dir.path() : c.folder);
        EXPECT_EQ(logger.SaveFilePrefix, c.prefix);
    }
}

// An interval of 0 or less (the dialog never writes one) would log a sample at
// every tick: the file is damaged, the defaults hold and Err.LOG says so.
TEST(DataLoggerCfg, AnIntervalOfZeroOrLessIsDamaged)
{
    for (const char* interval : {"0", "-5", "0.4", "abc", "1", "0.6"}) {
        SCOPED_TRACE(interval);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("CFG"));
        ASSERT_TRUE(testsupport::writeFile(DataLogger::cfgPath(dir.path()),
                                           cfg({"Yes", QString::fromLatin1(interval), "초", "/d", "P"})));
        DataLogger logger(dir.path());
        logger.LoadSaveDataCfg();
        const bool damaged = LeadingNumber(QString::fromLatin1(interval)).rounded().value_or(0) <= 0;
        EXPECT_EQ(logger.SaveInterval, 1);
        EXPECT_EQ(logger.SaveDataOn, damaged ? QStringLiteral("No") : QStringLiteral("Yes"));
        EXPECT_EQ(logger.SaveIntervalUnit, damaged ? QStringLiteral("분") : QStringLiteral("초"));
        EXPECT_EQ(testsupport::readFile(QDir(dir.path()).filePath(QStringLiteral("Err.LOG"))).contains("SaveData.INI refused"),
                  damaged);
    }
}

TEST(DataLoggerCfg, SafePrefixes)
{
    for (const char* ok : {"QZ415", "", "챔버 1", "a.b", "-x"})
        EXPECT_TRUE(DataLogger::isSafePrefix(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"../QZ415", "..", "a/b", "/etc/x", "a\\b", "a..b", "a\tb", "a\nb"})
        EXPECT_FALSE(DataLogger::isSafePrefix(QString::fromUtf8(bad))) << bad;
}

TEST(DataLoggerTick, LoggingMomentsByTheSwitchAndTheInterval)
{
    const struct {
        const char* on;
        int interval;
        const char* unit;
        qint64 elapsedMs; // since the last moment
        bool moment;
    } cases[] = {
        {"Yes", 1, "초", 999, false},
        {"Yes", 1, "초", 1000, true}, // the interval has passed
        {"Yes", 1, "초", 1950, true}, // counted in milliseconds, not in whole seconds
        {"Yes", 5, "초", 4999, false},
        {"Yes", 5, "초", 5001, true},
        {"Yes", 1, "", 1000, true},   // any unit but "분" counts seconds
        {"Yes", 1, "min", 1000, true},
        {"Yes", 1, "분", 59999, false},
        {"Yes", 1, "분", 60000, true},
        {"Yes", 60, "분", 3599999, false},
        {"Yes", 60, "분", 3600000, true},
        {"Yes", 5, "초", -100000, false}, // clock set back
        {"yes", 1, "초", 100000, false},  // only exactly "Yes" is on
        {"No", 1, "초", 100000, false},
        {"Yes ", 1, "초", 100000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.on << " " << c.interval << " " << c.unit << " " << c.elapsedMs);
        LoggerFixture f;
        f.logger.SaveDataOn = QString::fromUtf8(c.on);
        f.logger.SaveInterval = c.interval;
        f.logger.SaveIntervalUnit = QString::fromUtf8(c.unit);
        f.tickAtMs(c.elapsedMs);
        // The moment is the whole second the pass is at.
        EXPECT_EQ(f.logger.LastSaveTime, c.moment ? kStart.addMSecs(c.elapsedMs / 1000 * 1000) : kStart);
        EXPECT_EQ(f.logger.LogCount, c.moment ? 1 : 0);
    }
}

// The main window's passes come late by a few milliseconds each (a timer armed again after each pass), now and
// then by much more (a busy event loop), at intervals of 1, 2 and 5 s: every interval moment from the first line
// on gets one line, stamped with its own second and numbered in turn; none is skipped, none written twice.
TEST(DataLoggerTick, EveryIntervalMomentGetsOneLineWhateverThePassesTiming)
{
    const struct {
        int interval;
        int driftMs; // how much later than a second after the last pass each pass comes
        int lateEvery; // every so many passes one comes this much later still
        int lateMs;
    } cases[] = {
        {1, 4, 0, 0}, {1, 10, 0, 0}, {1, 4, 7, 900}, {1, 10, 13, 1950}, {2, 10, 5, 1500}, {5, 7, 11, 4000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.interval << " s, drift " << c.driftMs << ", late " << c.lateMs);
        LoggerFixture f;
        f.logger.SaveInterval = c.interval;
        f.devices = {{7, true, true}};
        f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
        qint64 at = 0;
        for (int pass = 1; pass <= 2000; ++pass) {
            at += 1000 + c.driftMs + (c.lateEvery && pass % c.lateEvery == 0 ? c.lateMs : 0);
            f.tickAtMs(at);
        }
        const QList<QByteArray> lines = testsupport::readFile(f.file(QStringLiteral("QZ415_007.DAT"))).split('\n');
        ASSERT_GT(lines.size(), 10);
        const QDateTime first = QDateTime::fromString(QString::fromLatin1(lines[0]).section(u'\t', 1, 2),
                                                      QStringLiteral("yyyy/MM/dd\tHH:mm:ss"));
        ASSERT_TRUE(first.isValid());
        // The first line comes at the first pass an interval after the start, stamped with the second it is at.
        const qint64 firstPass = qint64(((c.interval * 1000 + 999 + c.driftMs) / (1000 + c.driftMs))) * (1000 + c.driftMs);
        const qint64 firstMoment = firstPass / 1000 * 1000;
        EXPECT_EQ(first, kStart.addMSecs(firstMoment));
        // The last pass writes the moments up to the one it is at.
        const qint64 moments = (at - firstMoment) / (c.interval * 1000) + 1;
        ASSERT_EQ(lines.size() - 1, moments); // and a last, empty piece after the last CR LF
        for (int k = 0; k < moments; ++k) {
            const QString line = QString::fromLatin1(lines[k]);
            ASSERT_EQ(line.left(8).toInt(), k + 1) << line.toStdString();
            ASSERT_EQ(line.section(u'\t', 1, 2), first.addSecs(qint64(k) * c.interval).toString(QStringLiteral("yyyy/MM/dd\tHH:mm:ss")))
                << line.toStdString();
        }
    }
}

// The main window's pass comes just after each whole second of the clock, armed again from the clock after each
// pass, a few milliseconds late; but the program starts, and comes back from stops (6.5 s, later 5.3 s), at a
// phase of .55 to .95 of the second. The controller is polled every 200 ms (one poll cycle), not during a stop;
// each poll's values carry its number. At 1 s, 10 s and 1 min: every line shows a whole second of the clock an
// interval after the line before it (none skipped, none written twice), never later than the pass that wrote
// it; a line written by a pass less than a poll cycle after its time holds the values polled last before that
// time, within one poll cycle. Only a moment passed during a stop is written later, by the first pass after it.
TEST(DataLoggerTick, EveryLinesValuesWerePolledWithinOnePollCycleBeforeTheTimeItShows)
{
    constexpr qint64 kCycle = 200;
    const QString stampFormat = QStringLiteral("yyyy/MM/dd\tHH:mm:ss");
    for (const int interval : {1, 10, 60}) {
        for (const int phaseMs : {550, 650, 750, 850, 950}) {
            SCOPED_TRACE(::testing::Message() << interval << " s, phase " << phaseMs << " ms");
            LoggerFixture f;
            f.logger.SaveInterval = interval;
            f.logger.LastSaveTime = kStart.addMSecs(phaseMs); // the program's start
            f.devices = {{7, true, true}};
            std::mt19937 random(unsigned(interval * 1000 + phaseMs));
            std::uniform_int_distribution<int> late(0, 4);
            QList<qint64> pollAt{-1}; // by poll number, which the values carry (the set value)
            QList<qint64> lineWrittenAt; // by line, the pass that wrote it
            const qint64 stops[][2] = {{100000, 6500}, {200000, 5300}}; // from, how long
            qint64 nextPoll = phaseMs + 50;
            qint64 pass = phaseMs + DataLogger::msToNextPass(kStart.addMSecs(phaseMs)); // the first pass
            const qint64 end = 4 * qint64(interval) * 1000 + 30000;
            while (pass < end) {
                for (; nextPoll < pass; nextPoll += kCycle) {
                    pollAt << nextPoll;
                    f.raw[0] = QStringList{QString::number(10000 + pollAt.size() - 1), "12537", "5000", "500", "498", "2500"};
                }
                const int written = f.tickAtMs(pass);
                for (int k = 0; k < written; ++k)
                    lineWrittenAt << pass;
                qint64 next = pass + DataLogger::msToNextPass(kStart.addMSecs(pass)) + late(random);
                for (const auto& stop : stops)
                    if (pass < stop[0] && next >= stop[0]) {
                        // Stopped: no pass and no poll until the stop ends, at a phase of .55 to .95 again.
                        next = (stop[0] + stop[1]) / 1000 * 1000 + phaseMs;
                        nextPoll = next + 50;
                    }
                pass = next;
            }
            const QList<QByteArray> file = testsupport::readFile(f.file(QStringLiteral("QZ415_007.DAT"))).split('\n');
            ASSERT_EQ(file.size() - 1, lineWrittenAt.size());
            ASSERT_GE(lineWrittenAt.size(), 4);
            qint64 previous = 0;
            for (int k = 0; k < lineWrittenAt.size(); ++k) {
                const QString line = QString::fromLatin1(file[k]);
                SCOPED_TRACE(line.toStdString());
                const int poll = qRound(line.section(u'\t', 3, 3).toDouble() * 100);
                ASSERT_GE(poll, 1);
                ASSERT_LT(poll, pollAt.size());
                const QDateTime stamp = QDateTime::fromString(line.section(u'\t', 1, 2), stampFormat);
                ASSERT_TRUE(stamp.isValid());
                const qint64 moment = kStart.msecsTo(stamp);
                EXPECT_EQ(line.left(8).toInt(), k + 1);
                if (k > 0) {
                    EXPECT_EQ(moment, previous + interval * 1000);
                }
                EXPECT_LE(moment, lineWrittenAt[k]) << "a line ahead of the pass that wrote it";
                if (lineWrittenAt[k] - moment < kCycle) {
                    EXPECT_LE(pollAt[poll], moment);
                    EXPECT_GE(pollAt[poll], moment - kCycle);
                } else {
                    bool stopped = false;
                    for (const auto& stop : stops)
                        stopped = stopped || (moment >= stop[0] - 1000 && moment < stop[0] + stop[1] + 1000);
                    EXPECT_TRUE(stopped) << "a late line outside a stop";
                }
                previous = moment;
            }
        }
    }
}

// A pass so late that the clock must have been set forward (or the machine slept), logging switched on again,
// or a changed interval: the schedule starts again at that pass, with one line, not a line for every moment
// missed.
TEST(DataLoggerTick, AJumpOrAChangeStartsTheScheduleAgain)
{
    LoggerFixture f;
    f.logger.SaveInterval = 1;
    f.devices = {{7, true, true}};
    f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
    EXPECT_EQ(f.tickAtMs(1500), 1);
    EXPECT_EQ(f.tickAtMs(3700), 2);   // 2 (missed) and 3: both written
    EXPECT_EQ(f.tickAtMs(3600500), 1); // an hour on: one line, at the second this pass is at
    EXPECT_EQ(f.logger.LastSaveTime, kStart.addMSecs(3600000));
    f.logger.SaveDataOn = QStringLiteral("No");
    EXPECT_EQ(f.tickAtMs(3605000), 0);
    f.logger.SaveDataOn = QStringLiteral("Yes");
    EXPECT_EQ(f.tickAtMs(3610200), 1); // switched on again: one line, now
    EXPECT_EQ(f.tickAtMs(3611250), 1);
    f.logger.SaveInterval = 5;
    EXPECT_EQ(f.tickAtMs(3620000), 1); // the new interval counts from the last moment, the schedule from now
    EXPECT_EQ(f.tickAtMs(3625000), 1);
    EXPECT_EQ(f.logger.LogCount, 8);
}

TEST(DataLoggerTick, PortClosedRenewsTheMomentButWritesNothing)
{
    LoggerFixture f;
    f.devices = {{7, true, true}};
    f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
    EXPECT_EQ(f.tickAt(2, false), 0);
    EXPECT_EQ(f.logger.LastSaveTime, kStart.addSecs(2));
    EXPECT_EQ(f.logger.LogCount, 0);
    EXPECT_TRUE(f.dataFiles().isEmpty());
    // The interval counts from the renewed moment: a pass before the next one writes nothing.
    EXPECT_EQ(f.tickAtMs(2999), 0);
    EXPECT_EQ(f.logger.LogCount, 0);
    EXPECT_EQ(f.tickAt(4), 1);
    EXPECT_EQ(f.logger.LogCount, 1);
}

TEST(DataLoggerTick, CountRisesOncePerMomentEvenWithoutALine)
{
    LoggerFixture f;
    f.devices = {{1, true, false}, {2, false, true}};
    for (int moment = 1; moment <= 3; ++moment)
        EXPECT_EQ(f.tickAt(2 * moment), 0);
    EXPECT_EQ(f.logger.LogCount, 3);
    EXPECT_TRUE(f.dataFiles().isEmpty());
}

TEST(DataLoggerTick, LinesOnlyForLinkedAndRunningDevicesWithTheCommonSerialNumber)
{
    LoggerFixture f;
    f.devices = {{1, true, true}, {2, true, false}, {3, false, true}, {7, true, true}};
    f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
    f.raw[1] = f.raw[0];
    f.raw[2] = f.raw[0];
    // Sensor break on both present values; humidity set value 0.
    f.raw[3] = QStringList{"7950", "65535", "0", "0", "9991", "0"};

    EXPECT_EQ(f.tickAt(2), 2);
    EXPECT_EQ(f.dataFiles(), (QStringList{"QZ415_001.DAT", "QZ415_007.DAT"}));

    // Device 1 stops, device 2 runs: serial numbers go on for all.
    f.devices[0].running = false;
    f.devices[1].running = true;
    EXPECT_EQ(f.tickAt(4), 2);

    EXPECT_EQ(testsupport::readFile(f.file("QZ415_001.DAT")),
              QByteArray("00000001\t2024/03/05\t10:00:02\t025.50\t025.37\t050.00\t50.0\t49.8\t025.00\r\n"));
    EXPECT_EQ(testsupport::readFile(f.file("QZ415_002.DAT")),
              QByteArray("00000002\t2024/03/05\t10:00:04\t025.50\t025.37\t050.00\t50.0\t49.8\t025.00\r\n"));
    EXPECT_EQ(testsupport::readFile(f.file("QZ415_007.DAT")),
              QByteArray("00000001\t2024/03/05\t10:00:02\t-020.50\t000.00\t000.00\t**.*\t**.*\t***.**\r\n"
                         "00000002\t2024/03/05\t10:00:04\t-020.50\t000.00\t000.00\t**.*\t**.*\t***.**\r\n"));
    EXPECT_FALSE(QFile::exists(f.file("QZ415_003.DAT")));
}

TEST(DataLoggerTick, ADeviceWhoseValuesAreNotYetReadGetsNoLine)
{
    LoggerFixture f;
    f.devices = {{1, true, true, false}};
    f.raw[0] = QStringList{"", "", "", "", "", ""}; // no current-value reply yet
    EXPECT_EQ(f.tickAt(2), 0);
    EXPECT_EQ(f.logger.LogCount, 1); // the moment still counts
    EXPECT_TRUE(f.dataFiles().isEmpty());

    f.devices[0].valuesRead = true;
    f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
    EXPECT_EQ(f.tickAt(4), 1);
    EXPECT_TRUE(testsupport::readFile(f.file("QZ415_001.DAT")).startsWith("00000002\t"));
}

TEST(DataLoggerTick, FileNamesAndWhereTheyGo)
{
    const struct {
        const char* prefix;
        const char* expected;
    } cases[] = {
        {"LAB", "LAB_007.DAT"},
        {"챔버", "챔버_007.DAT"},
        {"../evil", "QZ415_007.DAT"}, // never out of the data folder
        {"sub/evil", "QZ415_007.DAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prefix);
        LoggerFixture f;
        const QString folder = QDir(f.dir.path()).filePath(QStringLiteral("data"));
        QDir().mkpath(folder);
        f.logger.SaveFolder = folder + u'/'; // one separator whatever the folder text ends with
        f.logger.SaveFilePrefix = QString::fromUtf8(c.prefix);
        f.devices = {{7, true, true}};
        f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
        EXPECT_EQ(f.tickAt(2), 1);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QString::fromUtf8(c.expected)});
        EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList{});
    }
}

TEST(DataLoggerTick, AMissingDataFolderLosesTheLineAndIsNotCreated)
{
    LoggerFixture f;
    const QString folder = QDir(f.dir.path()).filePath(QStringLiteral("gone"));
    f.logger.SaveFolder = folder;
    f.devices = {{7, true, true}};
    f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
    EXPECT_EQ(f.tickAt(2), 0);
    EXPECT_EQ(f.logger.LogCount, 1);
    EXPECT_FALSE(QDir(folder).exists());
    // Once the folder is back, the next moment writes with its own number.
    QDir().mkpath(folder);
    EXPECT_EQ(f.tickAt(4), 1);
    EXPECT_TRUE(testsupport::readFile(QDir(folder).filePath(QStringLiteral("QZ415_007.DAT"))).startsWith("00000002\t"));
}

TEST(DataLoggerTick, AnEmptyFolderLineLogsIntoTheHomeDataFolder)
{
    LoggerFixture f;
    QDir(f.dir.path()).mkpath(QStringLiteral("CFG"));
    ASSERT_TRUE(testsupport::writeFile(DataLogger::cfgPath(f.dir.path()), cfg({"Yes", "1", "초", "", "QZ"})));
    f.logger.LoadSaveDataCfg();
    f.logger.LastSaveTime = kStart;
    f.logger.HomeDataFolder = f.file(QStringLiteral("home/QZ415_DATA"));
    f.devices = {{7, true, true}};
    f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
    EXPECT_EQ(f.tickAt(2), 1);
    EXPECT_EQ(QDir(f.logger.HomeDataFolder).entryList(QDir::Files), QStringList{"QZ_007.DAT"});
    EXPECT_TRUE(f.dataFiles().isEmpty());
}

// A data file that stops taking lines (a disk that fills in the middle of a line, a read-only data folder):
// the part of the line that reached the file is cut back off, the user is told once with the file's path and
// the reason (and Err.LOG), later failures of that file are not told again, and logging goes on by itself
// when writing works again, the next line starting on a line of its own.
TEST(DataLoggerTick, AFailedLineIsCutBackToldOnceAndLoggingGoesOn)
{
    struct Case {
        const char* label;
        bool readOnly;
        faultfs::Fault fault;
        const char* reason;
    };
    const Case cases[] = {
        {"disk full in the middle of a line", false, {"write", "QZ415_007.DAT", "ENOSPC", 16}, "No space left on device"},
        {"read-only data folder", true, {}, "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoggerFixture f;
        const QString data = f.file(QStringLiteral("data"));
        QDir().mkpath(data);
        f.logger.SaveFolder = data;
        const QString path = QDir(data).filePath(QStringLiteral("QZ415_007.DAT"));
        QStringList told;
        f.logger.writeFailed = [&](const QString& p, const QString& r) { told << p + QStringLiteral(" | ") + r; };
        QStringList resumed;
        f.logger.writeResumed = [&](const QString& p, const QDateTime& first, const QDateTime& last) {
            resumed << DataLogger::resumedText(p, first, last);
        };
        f.devices = {{7, true, true}};
        f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
        ASSERT_EQ(f.tickAt(2), 1);
        const QByteArray earlier = testsupport::readFile(path);

        faultfs::Fault fault = c.readOnly ? faultfs::Fault::readOnly(data) : c.fault;
        {
            faultfs::Scope scope(fault);
            EXPECT_EQ(f.tickAt(4), 0);
            EXPECT_EQ(f.tickAt(6), 0);
        }
        EXPECT_EQ(testsupport::readFile(path), earlier);
        EXPECT_EQ(told, QStringList{path + QStringLiteral(" | ") + QString::fromUtf8(c.reason)});
        const QString errLog = Cp949::decode(testsupport::readFile(f.file(QStringLiteral("Err.LOG"))));
        EXPECT_EQ(errLog.count(QStringLiteral("AppendDataLine")), 1) << errLog.toStdString();
        EXPECT_TRUE(errLog.contains(path)) << errLog.toStdString();

        EXPECT_TRUE(resumed.isEmpty());

        // Writing works again: the next moment's line follows the earlier whole lines, and the
        // resumption is told once with the moments lost (the first and the last), and logged.
        EXPECT_EQ(f.tickAt(8), 1);
        const QByteArray now = testsupport::readFile(path);
        EXPECT_TRUE(now.startsWith(earlier));
        EXPECT_TRUE(now.mid(earlier.size()).startsWith("00000004\t")) << now.constData();
        EXPECT_EQ(now.count('\n'), 2);
        const QString back = DataLogger::resumedText(path, kStart.addSecs(4), kStart.addSecs(6));
        EXPECT_EQ(resumed, QStringList{back});
        EXPECT_TRUE(back.contains(QStringLiteral("2024-03-05 10:00:04 ~ 2024-03-05 10:00:06"))) << back.toStdString();
        EXPECT_TRUE(Cp949::decode(testsupport::readFile(f.file(QStringLiteral("Err.LOG"))))
                        .contains(QStringLiteral(",0,") + back + QStringLiteral(",AppendDataLine\r\n")));
        EXPECT_EQ(f.tickAt(10), 1);
        EXPECT_EQ(resumed.size(), 1);
        // A new failure of the file is told again.
        {
            faultfs::Scope scope(fault);
            EXPECT_EQ(f.tickAt(12), 0);
        }
        EXPECT_EQ(told.size(), 2);
    }
}

// A line cut short by a kill of the program stays in the file; the next line does not join it.
TEST(DataLoggerTick, ALineCutShortByAKillIsDroppedBeforeTheNextLine)
{
    LoggerFixture f;
    const QString path = f.file(QStringLiteral("QZ415_007.DAT"));
    const QByteArray whole = "00000001\t2026/12/16\t10:00:02\t125.50\t125.37\t50.0\t50.0\t49.8\t25.0\r\n";
    ASSERT_TRUE(testsupport::writeFile(path, whole + "00000002\t2026/12"));
    f.devices = {{7, true, true}};
    f.raw[0] = QStringList{"12550", "12537", "5000", "500", "498", "2500"};
    EXPECT_EQ(f.tickAt(2), 1);
    const QByteArray now = testsupport::readFile(path);
    EXPECT_TRUE(now.startsWith(whole));
    EXPECT_TRUE(now.mid(whole.size()).startsWith("00000001\t")) << now.constData();
    EXPECT_EQ(now.count('\n'), 2);
}
