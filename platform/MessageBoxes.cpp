#include "MessageBoxes.h"

#include <QFileDialog>
#include <QMessageBox>

namespace MessageBoxes {

namespace {
Handler& handler()
{
    static Handler h;
    return h;
}

Reply ask(Kind kind, const QString& title, const QString& text, const QString& dir = QString(),
          const QString& filter = QString())
{
    return handler()(Request{kind, title, text, dir, filter});
}
} // namespace

void setHandler(Handler h) { handler() = std::move(h); }

bool question(QWidget* parent, const QString& title, const QString& text)
{
    if (handler())
        return ask(Kind::Question, title, text).yes;
    // The programs' questions are plain Yes/No boxes without an icon.
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void information(QWidget* parent, const QString& title, const QString& text)
{
    if (handler())
        ask(Kind::Information, title, text);
    else
        QMessageBox::information(parent, title, text);
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    if (handler())
        ask(Kind::Warning, title, text);
    else
        QMessageBox::warning(parent, title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    if (handler())
        ask(Kind::Warning, title, text);
    else
        QMessageBox::critical(parent, title, text);
}

bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    if (handler())
        return ask(Kind::Question, title, text).yes;
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    if (handler())
        return ask(Kind::OpenFile, caption, QString(), dir, filter).path;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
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
