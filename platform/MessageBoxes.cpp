/*
 * Routes every box and file dialog through one shared handler. When a handler is set, each call
 * becomes a Request and the handler's Reply stands in for the user; otherwise a real QMessageBox
 * or QFileDialog runs modally. TestAnswers installs a recording handler in its constructor and
 * clears it in its destructor; a second one replaces the first's handler.
 */
#include "MessageBoxes.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>

namespace MessageBoxes {

namespace {
// A function-local static gives one handler for the whole program, ready at first use and empty
// until setHandler.
Handler& handler()
{
    static Handler h;
    return h;
}

// Calls the handler without checking it, so callers test handler() first.
Reply ask(Kind kind, const QString& title, const QString& text, const QString& dir = QString(),
          const QString& filter = QString())
{
    return handler()(Request{kind, title, text, dir, filter});
}

// A modal box, or the handler's answer; yes for Yes or OK.
Reply box(QWidget* parent, Request request)
{
    if (handler())
        return handler()(request);
    // Indexed by int(Icon), so its order must match the enum: None, Information, Warning,
    // Critical.
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Critical};
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    // Yes is the default of a Yes/No box; OK is the default of Ok and OK/Cancel boxes.
    QMessageBox::StandardButton first = QMessageBox::Ok;
    if (request.buttons == Buttons::YesNo) {
        buttons = QMessageBox::Yes | QMessageBox::No;
        first = QMessageBox::Yes;
    } else if (request.buttons == Buttons::OkCancel) {
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
    }
    QMessageBox b(icons[int(request.icon)], request.title, request.text, buttons, parent);
    b.setDefaultButton(first);
    const int answer = b.exec();
    // No, Cancel or any other result gives false; a box never sets a path.
    return Reply{answer == QMessageBox::Yes || answer == QMessageBox::Ok, QString()};
}
} // namespace

void setHandler(Handler h) { handler() = std::move(h); }

bool question(QWidget* parent, const QString& title, const QString& text)
{
    return box(parent, {Kind::Question, title, text, {}, {}, Icon::None, Buttons::YesNo}).yes;
}

void message(QWidget* parent, const QString& title, const QString& text)
{
    box(parent, {Kind::Information, title, text, {}, {}, Icon::None, Buttons::Ok});
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    box(parent, {Kind::Information, title, text, {}, {}, Icon::Information, Buttons::Ok});
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    box(parent, {Kind::Warning, title, text, {}, {}, Icon::Warning, Buttons::Ok});
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    // Kind::Warning with Icon::Critical: a handler tells an error from a warning only by the icon.
    box(parent, {Kind::Warning, title, text, {}, {}, Icon::Critical, Buttons::Ok});
}

bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    return box(parent, {Kind::Question, title, text, {}, {}, Icon::Information, Buttons::OkCancel}).yes;
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        const std::function<void(const QString&)>& folderEntered)
{
    if (handler()) {
        Request request{Kind::OpenFile, caption, QString(), dir, filter};
        request.folderEntered = folderEntered;
        return handler()(request).path;
    }
    // Without a watcher the static dialog is enough; a dialog built here is needed only to connect
    // its signals.
    if (!folderEntered)
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The dialog is the context object, so the connection ends with the dialog.
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog, folderEntered);
    // Qt's own dialog says directoryEntered only for a folder opened from its list; a path typed into the
    // name box moves its model's root: that is a folder entered too.
    if (auto* model = dialog.findChild<QFileSystemModel*>())
        QObject::connect(model, &QFileSystemModel::rootPathChanged, &dialog, folderEntered);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    // An ExistingFile dialog names one file; an empty list gives an empty path, read as cancelled.
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (handler())
        return ask(Kind::SaveFile, caption, QString(), dir, filter).path;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (handler())
        return ask(Kind::Directory, caption, QString(), dir).path;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

TestAnswers::TestAnswers()
{
    // The lambda captures this, so the handler must go before the object does, which the
    // destructor does.
    setHandler([this](const Request& request) {
        asked.push_back(request);
        Reply reply;
        reply.yes = answerYes;
        if (request.kind == Kind::OpenFile || request.kind == Kind::SaveFile || request.kind == Kind::Directory)
            reply.path = paths.isEmpty() ? QString() : paths.takeFirst();
        return reply;
    });
}

TestAnswers::~TestAnswers() { setHandler(Handler()); }

} // namespace MessageBoxes
