/*
 * Tests MessageBoxes, which wraps Qt message boxes and file dialogs. While a TestAnswers object
 * lives, or a handler set with setHandler is installed, no window opens: each request is answered
 * from that source and recorded with its kind, title, text, dir, filter, icon and buttons. Without
 * either, real QMessageBox and QFileDialog windows appear, and the calls block until they close.
 * The tests therefore queue a timer before the call; it polls for the active modal widget and
 * closes it. Creating a TestAnswers takes over the answering, and destroying it removes it again.
 */
#include "MessageBoxes.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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
    // This object answers every request for the rest of its scope.
    MessageBoxes::TestAnswers answers;
    answers.answerYes = false;
    // The paths are handed out in order, one to each file or folder request.
    answers.paths = QStringList{"/tmp/a.UUP", "/tmp/dir"};

    // answerYes is read at each question, so changing it between calls changes the answer.
    EXPECT_FALSE(MessageBoxes::question(nullptr, "프로그램 종료 확인", "프로그램을 종료할까요?"));
    answers.answerYes = true;
    EXPECT_TRUE(MessageBoxes::question(nullptr, "T", "Q"));
    MessageBoxes::warning(nullptr, "경고", "29Byte 초과. (한글은 2Byte)");
    MessageBoxes::information(nullptr, "I", "info");
    EXPECT_EQ(MessageBoxes::getSaveFileName(nullptr, "저장", "/home", "QZ415 Parameter Files (*.UUP)"), "/tmp/a.UUP");
    EXPECT_EQ(MessageBoxes::getExistingDirectory(nullptr, "폴더", "/home"), "/tmp/dir");
    // The two paths are used up by the requests before it, so this third request gets an empty
    // string, as a cancel would.
    EXPECT_EQ(MessageBoxes::getOpenFileName(nullptr, "열기"), ""); // no answer left: cancelled

    using K = MessageBoxes::Kind;
    // All seven calls are recorded, including the warning and information, which return nothing.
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
    // The handler answers every kind alike: the flag answers questions and the string answers file
    // requests.
    MessageBoxes::setHandler([&](const MessageBoxes::Request&) {
        ++calls;
        return MessageBoxes::Reply{true, "/x"};
    });
    EXPECT_TRUE(MessageBoxes::question(nullptr, "t", "q"));
    EXPECT_EQ(MessageBoxes::getOpenFileName(nullptr, "c"), "/x");
    // An empty function removes the handler, so later calls no longer reach it.
    MessageBoxes::setHandler({});
    EXPECT_EQ(calls, 2);
    {
        // The TestAnswers takes the request in place of the removed handler, and the count of 2
        // below shows the old handler stayed out.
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
            // Closing the box lets c.show() return. Any button code works, since the answer is not
            // checked here.
            box->done(QMessageBox::Cancel);
        };
        QTimer::singleShot(0, look);
        c.show();
        // seen stays false if the box was never found before show returned.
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
    // message is recorded as Information but with no icon.
    EXPECT_EQ(answers.asked[1].kind, K::Information);
    EXPECT_EQ(answers.asked[1].icon, I::None);
    EXPECT_EQ(answers.asked[1].buttons, B::Ok);
    EXPECT_EQ(answers.asked[2].kind, K::Warning);
    // critical is recorded with the Warning kind, told apart by its Critical icon.
    EXPECT_EQ(answers.asked[2].icon, I::Critical);
    EXPECT_EQ(answers.asked[3].buttons, B::OkCancel);
}

} // namespace

// The real open dialog tells the caller of each folder the user moves to (here by
// pasting its path into the name box), so the caller can put a set back there
// before the dialog lists it.
TEST(MessageBoxesTest, TheOpenDialogTellsTheFoldersTheUserEnters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sets"));
    // The path is cleaned, as the callback cleans what it reports, so the two can be compared as
    // strings.
    const QString sets = QDir::cleanPath(QDir(dir.path()).filePath("sets"));
    QStringList entered;
    const auto onFolder = [&](const QString& folder) { entered.append(QDir::cleanPath(folder)); };
    bool typed = false;
    QElapsedTimer waited;
    waited.start();
    // The lambda waits for the dialog's visible name box, then pastes the folder path once and
    // presses Return. It keeps polling until the folder is reported or eight seconds pass, then
    // rejects the dialog.
    std::function<void()> drive = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
        if (!name || !name->isVisible()) {
            QTimer::singleShot(10, drive);
            return;
        }
        if (!typed) {
            name->setFocus();
            name->setText(sets);
            QTest::keyClick(name, Qt::Key_Return);
            typed = true;
        }
        // Closed once the folder is told, or after a while without it.
        if (entered.contains(sets) || waited.hasExpired(8000))
            dialog->reject();
        else
            QTimer::singleShot(10, drive);
    };
    QTimer::singleShot(0, drive);
    const QString chosen =
        MessageBoxes::getOpenFileName(nullptr, "열기", dir.path(), "QZ415 Parameter Files (*.UUP *.uup)", onFolder);
    // The joined list of reported folders is printed if the folder was missed.
    EXPECT_TRUE(entered.contains(sets)) << entered.join(' ').toStdString();
    // The dialog was rejected, so no file is returned.
    EXPECT_EQ(chosen, QString()); // cancelled
}
