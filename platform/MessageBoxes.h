#pragma once
// The one way the programs ask questions, tell refusals and show file dialogs.
// A test installs a handler (or a TestAnswers) that answers in place of the
// modal boxes and records what was asked.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace MessageBoxes {

enum class Kind { Question, Information, Warning, OpenFile, SaveFile, Directory };
// What a box shows beside its text, and its buttons.
enum class Icon { None, Information, Warning, Critical };
enum class Buttons { Ok, YesNo, OkCancel };

struct Request {
    Kind kind;
    QString title; // title of a box, caption of a dialog
    QString text;  // text of a box
    QString dir;   // start folder of a dialog
    QString filter; // Qt name filter of a file dialog
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    // An open dialog's watcher of the folders it enters (may be empty); a
    // handler that moves to another folder calls it before it lists that folder.
    std::function<void(const QString&)> folderEntered = {};
};

struct Reply {
    bool yes = false; // answer to a question
    QString path;     // answer to a dialog; empty = cancelled
};

using Handler = std::function<Reply(const Request&)>;

// Answers every box and dialog from now on; an empty handler brings the real
// ones back.
void setHandler(Handler handler);

// Yes/No question without an icon; true for Yes.
bool question(QWidget* parent, const QString& title, const QString& text);
// A message with an OK button and no icon; a handler sees it as information.
void message(QWidget* parent, const QString& title, const QString& text);
void information(QWidget* parent, const QString& title, const QString& text);
void warning(QWidget* parent, const QString& title, const QString& text);
// An error box; a handler sees it as a warning with the error icon.
void critical(QWidget* parent, const QString& title, const QString& text);
// An information box with OK and Cancel; true for OK. A handler sees it as a
// question (yes = OK).
bool confirm(QWidget* parent, const QString& title, const QString& text);

// Empty when cancelled. folderEntered, when given, is called with each folder
// the user moves to in the dialog, before the dialog lists it again.
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                        const QString& filter = QString(),
                        const std::function<void(const QString&)>& folderEntered = {});
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                        const QString& filter = QString());
QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir = QString());

// For tests: while it lives, questions get answerYes, dialogs take the next
// of paths (empty = cancelled when none is left), and every request lands in
// asked.
class TestAnswers {
public:
    TestAnswers();
    ~TestAnswers();
    TestAnswers(const TestAnswers&) = delete;
    TestAnswers& operator=(const TestAnswers&) = delete;

    bool answerYes = true;
    QStringList paths;
    std::vector<Request> asked;
};

} // namespace MessageBoxes
