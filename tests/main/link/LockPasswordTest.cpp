// The lock password record: protected (salted digest) and plain forms.

#include "LockPassword.h"

#include <gtest/gtest.h>

#include <crypt.h>

// Checks the two record forms LockPassword reads. makeRecord writes a salted record starting
// "$y$", which verify checks against the typed text. Any text isProtected rejects is compared as a
// plain password, case and blanks included. The tests call libcrypt directly to build records of
// other costs. They expect isDamaged to flag those, so that verify refuses even the right
// password.
TEST(LockPassword, ProtectedRecordHidesThePasswordAndChecksExactly)
{
    const QString record = LockPassword::makeRecord(QStringLiteral("Lab#7 온도"));
    ASSERT_TRUE(record.startsWith(QLatin1String("$y$"))) << record.toStdString();
    EXPECT_TRUE(LockPassword::isProtected(record));
    EXPECT_FALSE(record.contains(QLatin1String("Lab#7")));
    EXPECT_TRUE(LockPassword::verify(record, QStringLiteral("Lab#7 온도")));

    // Other case, a trailing blank, a prefix, the empty text and the bare tag must each fail.
    for (const char* wrong : {"lab#7 온도", "Lab#7 온도 ", "Lab#7", "", "$y$"})
        EXPECT_FALSE(LockPassword::verify(record, QString::fromUtf8(wrong))) << wrong;

    // A changed digest no longer matches.
    QString tampered = record;
    // Sets the last character to A, or to B when it already is A, so the digest part always
    // differs.
    tampered[tampered.size() - 1] = tampered.back() == u'A' ? u'B' : u'A';
    EXPECT_FALSE(LockPassword::verify(tampered, QStringLiteral("Lab#7 온도")));
}

TEST(LockPassword, EveryRecordHasItsOwnSalt)
{
    const QString a = LockPassword::makeRecord(QStringLiteral("1"));
    const QString b = LockPassword::makeRecord(QStringLiteral("1"));
    // Each record draws its own salt, so two of the same password differ yet both verify.
    EXPECT_NE(a, b);
    EXPECT_TRUE(LockPassword::verify(a, QStringLiteral("1")));
    EXPECT_TRUE(LockPassword::verify(b, QStringLiteral("1")));
    // An empty password still gets a protected record, which only the empty text opens.
    const QString empty = LockPassword::makeRecord(QString());
    EXPECT_TRUE(LockPassword::verify(empty, QString()));
    EXPECT_FALSE(LockPassword::verify(empty, QStringLiteral(" ")));
}

TEST(LockPassword, PlainRecordsOfOlderFilesStillCheck)
{
    const struct {
        const char* record;
        const char* typed;
        bool right;
    } cases[] = {
        {"0", "0", true},          {"0", "00", false},     {"Abc", "Abc", true}, {"Abc", "abc", false},
        {"암호", "암호", true},    {"", "", true},         {"", "x", false},
        // Looks like a digest but is none: taken as a plain password.
        {"$y$broken", "$y$broken", true}, {"$y$broken", "broken", false},
    };
    for (const auto& c : cases) {
        const QString record = QString::fromUtf8(c.record);
        // None of these texts is a protected record, "$y$broken" included, so verify compares them
        // as plain text.
        EXPECT_FALSE(LockPassword::isProtected(record)) << c.record;
        EXPECT_EQ(LockPassword::verify(record, QString::fromUtf8(c.typed)), c.right) << c.record << " / " << c.typed;
    }
}

// A record of the right password, but with a cost the program never writes
// (cheaper or dearer): damaged, it opens nothing.
TEST(LockPassword, ARecordWithAnotherCostIsDamaged)
{
    auto recordWithCost = [](unsigned long count) {
        char setting[CRYPT_GENSALT_OUTPUT_SIZE];
        // Fixed salt bytes, so only the cost count differs between the built records.
        const char salt[16] = {1, 2, 3};
        EXPECT_TRUE(crypt_gensalt_rn("$y$", count, salt, sizeof salt, setting, sizeof setting));
        crypt_data work{};
        return QString::fromLatin1(crypt_rn("1234", setting, &work, sizeof work));
    };
    const QString own = LockPassword::makeRecord(QStringLiteral("1234"));
    // The cost is '$'-separated section 2, the field right after "$y$".
    const QString ownCost = own.section(QLatin1Char('$'), 2, 2);
    for (unsigned long count : {1ul, 6ul}) {
        const QString record = recordWithCost(count);
        ASSERT_TRUE(record.startsWith(QLatin1String("$y$"))) << record.toStdString();
        // Guards that the built record really has another cost, else the damaged check would prove
        // nothing.
        ASSERT_NE(record.section(QLatin1Char('$'), 2, 2), ownCost);
        EXPECT_TRUE(LockPassword::isDamaged(record)) << record.toStdString();
        EXPECT_FALSE(LockPassword::isProtected(record)) << record.toStdString();
        EXPECT_FALSE(LockPassword::verify(record, QStringLiteral("1234"))) << record.toStdString();
        // The record typed as itself fails too, so a damaged record is not compared as plain text.
        EXPECT_FALSE(LockPassword::verify(record, record)) << record.toStdString();
    }
    // A record that would make each check take seconds and a gigabyte.
    const QString dear = QStringLiteral("$y$jFT$LdJMENpBABJJ3hIHjB1Bi.$tn0vdJ3iL5aREmt/R7YnCrHqMfM8SdgUNJfNJg1NCU1");
    EXPECT_TRUE(LockPassword::isDamaged(dear));
    EXPECT_FALSE(LockPassword::verify(dear, QStringLiteral("x")));
    EXPECT_FALSE(LockPassword::isDamaged(own));
    EXPECT_TRUE(LockPassword::verify(own, QStringLiteral("1234")));
    // The bare prefix with no valid settings counts as plain, not damaged.
    EXPECT_FALSE(LockPassword::isDamaged(QStringLiteral("$y$broken")));
}
