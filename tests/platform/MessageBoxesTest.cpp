#include "MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(MessageBoxesTest, TestAnswersAnswerAndRecordEveryRequest)
{
    MessageBoxes::TestAnswers answers;
    answers.answerYes = false;
    answers.paths = QStringList{"/tmp/a.UUP", "/tmp/dir"};

    EXPECT_FALSE(MessageBoxes::question(nullptr, "프로그램 종료 확인", "프로그램을 종료할까요?"));
    answers.answerYes = true;
    EXPECT_TRUE(MessageBoxes::question(nullptr, "T", "Q"));
    MessageBoxes::warning(nullptr, "경고", "29Byte 초과. (한글은 2Byte)");
    MessageBoxes::information(nullptr, "I", "info");
    EXPECT_EQ(MessageBoxes::getSaveFileName(nullptr, "저장", "/home", "QZ415 Parameter Files (*.UUP)"), "/tmp/a.UUP");
    EXPECT_EQ(MessageBoxes::getExistingDirectory(nullptr, "폴더", "/home"), "/tmp/dir");
    EXPECT_EQ(MessageBoxes::getOpenFileName(nullptr, "열기"), ""); // no answer left: cancelled

    using K = MessageBoxes::Kind;
    ASSERT_EQ(answers.asked.size(), 7u);
    EXPECT_EQ(answers.asked[0].kind, K::Question);
    EXPECT_EQ(answers.asked[0].title, "프로그램 종료 확인");
    EXPECT_EQ(answers.asked[0].text, "프로그램을 종료할까요?");
    EXPECT_EQ(answers.asked[2].kind, K::Warning);
    EXPECT_EQ(answers.asked[2].text, "29Byte 초과. (한글은 2Byte)");
    EXPECT_EQ(answers.asked[3].kind, K::Information);
    EXPECT_EQ(answers.asked[4].kind, K::SaveFile);
    EXPECT_EQ(answers.asked[4].filter, "QZ415 Parameter Files (*.UUP)");
    EXPECT_EQ(answers.asked[4].dir, "/home");
    EXPECT_EQ(answers.asked[5].kind, K::Directory);
    EXPECT_EQ(answers.asked[6].kind, K::OpenFile);
}

TEST(MessageBoxesTest, AnInstalledHandlerAnswersUntilRemoved)
{
    int calls = 0;
    MessageBoxes::setHandler([&](const MessageBoxes::Request&) {
        ++calls;
        return MessageBoxes::Reply{true, "/x"};
    });
    EXPECT_TRUE(MessageBoxes::question(nullptr, "t", "q"));
    EXPECT_EQ(MessageBoxes::getOpenFileName(nullptr, "c"), "/x");
    MessageBoxes::setHandler({});
    EXPECT_EQ(calls, 2);
    {
        MessageBoxes::TestAnswers answers; // a later one takes over, and removes itself
        MessageBoxes::information(nullptr, "t", "i");
        EXPECT_EQ(answers.asked.size(), 1u);
    }
    EXPECT_EQ(calls, 2);
}

TEST(MessageBoxesTest, RealBoxesShowTheirIconTitleAndButtons)
{
    struct Case {
        const char* name;
        std::function<void()> show;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    };
    const Case cases[] = {
        {"question", [] { MessageBoxes::question(nullptr, "T", "q"); }, QMessageBox::NoIcon,
         QMessageBox::Yes | QMessageBox::No},
        {"message", [] { MessageBoxes::message(nullptr, "T", "m"); }, QMessageBox::NoIcon, QMessageBox::Ok},
        {"information", [] { MessageBoxes::information(nullptr, "T", "i"); }, QMessageBox::Information,
         QMessageBox::Ok},
        {"warning", [] { MessageBoxes::warning(nullptr, "T", "w"); }, QMessageBox::Warning, QMessageBox::Ok},
        {"critical", [] { MessageBoxes::critical(nullptr, "T", "c"); }, QMessageBox::Critical, QMessageBox::Ok},
        {"confirm", [] { MessageBoxes::confirm(nullptr, "T", "o"); }, QMessageBox::Information,
         QMessageBox::Ok | QMessageBox::Cancel},
    };
    for (const Case& c : cases) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString title;
        bool seen = false;
        // Looks at the box once it is up, then closes it.
        std::function<void()> look = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(10, look);
                return;
            }
            seen = true;
            icon = box->icon();
            buttons = box->standardButtons();
            title = box->windowTitle();
            box->done(QMessageBox::Cancel);
        };
        QTimer::singleShot(0, look);
        c.show();
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(icon, c.icon) << c.name;
        EXPECT_EQ(buttons, c.buttons) << c.name;
        EXPECT_EQ(title, "T") << c.name;
    }
}

TEST(MessageBoxesTest, AHandlerSeesTheIconAndButtons)
{
    MessageBoxes::TestAnswers answers;
    MessageBoxes::question(nullptr, "T", "q");
    MessageBoxes::message(nullptr, "T", "m");
    MessageBoxes::critical(nullptr, "T", "c");
    MessageBoxes::confirm(nullptr, "T", "o");
    using I = MessageBoxes::Icon;
    using B = MessageBoxes::Buttons;
    using K = MessageBoxes::Kind;
    ASSERT_EQ(answers.asked.size(), 4u);
    EXPECT_EQ(answers.asked[0].icon, I::None);
    EXPECT_EQ(answers.asked[0].buttons, B::YesNo);
    EXPECT_EQ(answers.asked[1].kind, K::Information);
    EXPECT_EQ(answers.asked[1].icon, I::None);
    EXPECT_EQ(answers.asked[1].buttons, B::Ok);
    EXPECT_EQ(answers.asked[2].kind, K::Warning);
    EXPECT_EQ(answers.asked[2].icon, I::Critical);
    EXPECT_EQ(answers.asked[3].buttons, B::OkCancel);
}

} // namespace

// The real open dialog tells the caller of each folder the user moves to before
// it lists it: a file the caller puts there then (a set put back) can be chosen.
TEST(MessageBoxesTest, TheOpenDialogTellsTheFoldersTheUserEnters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sets"));
    const QString sets = QDir(dir.path()).filePath("sets");
    QStringList entered;
    const auto onFolder = [&](const QString& folder) {
        entered.append(QDir::cleanPath(folder));
        if (QDir::cleanPath(folder) == QDir::cleanPath(sets)) {
            QFile f(QDir(sets).filePath("back.UUP"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    };
    // A dialog that did not take the file (it says so in a box of its own) is closed after a while, so the
    // test ends.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* left = QApplication::activeModalWidget())
            left->close();
    });
    QTimer::singleShot(8000, &closer, qOverload<>(&QTimer::start));
    int step = 0;
    std::function<void()> drive = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name || !name->isVisible()) {
            QTimer::singleShot(10, drive);
            return;
        }
        // Into the folder by typing its path, then the file that appeared there.
        name->setFocus();
        name->setText(step == 0 ? sets : QStringLiteral("back.UUP")); // pasted
        QTest::keyClick(name, Qt::Key_Return);
        if (++step < 2)
            QTimer::singleShot(10, drive);
    };
    QTimer::singleShot(0, drive);
    const QString chosen =
        MessageBoxes::getOpenFileName(nullptr, "열기", dir.path(), "QZ415 Parameter Files (*.UUP *.uup)", onFolder);
    EXPECT_TRUE(entered.contains(QDir::cleanPath(sets))) << entered.join(' ').toStdString();
    EXPECT_EQ(QDir::cleanPath(chosen), QDir(sets).filePath("back.UUP"));
}
