// Logfetch: fetches the samples a QZ415 controller has stored, over USB, into
// the day's data file, sorted by time.

#include "QtKorean.h"
#include "UploaderApp.h"
#include "UploaderDialog.h"

#include <QApplication>
#include <QDir>
#include <QFont>

int main(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    QtKorean::install(qapp);
    QApplication::setApplicationName(QStringLiteral("Logfetch"));
    // The dialogs were designed with the Gulim font; NanumGothic stands in.
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));

    // The program folder (the id file) is the folder of the executable; the
    // data files go to QZ415_DATA in the home folder.
    UploaderApp app(QCoreApplication::applicationDirPath().toStdString());
    UploaderDialog dialog(app, QDir::home().filePath(QStringLiteral("QZ415_DATA")));
    dialog.exec();
    return 0;
}
