// Plotwise: charts the data files that QZ415 and Logfetch write.

#include "ExcelExport.h"
#include "MessageBoxes.h"
#include "QtKorean.h"
#include "ShellLauncher.h"
#include "frmQZ415_GraphView.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtKorean::install(app);
    QApplication::setApplicationName(QStringLiteral("Plotwise"));
    // The window was designed with the Gulim fonts; NanumGothic stands in.
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"));

    // Nothing on this desktop opens the file (or it is missing): say where it is.
    ShellLauncher::setFallback([](const QString& file) {
        MessageBoxes::information(nullptr, QStringLiteral("Plotwise"), ShellLauncher::fallbackText(file));
    });

    // What an export of a killed run left in the temporary folder goes now.
    ExcelExport::removeLeftovers();

    // The program folder is the folder of the executable; the data folder
    // defaults to QZ415_DATA in the user's home folder.
    frmQZ415_GraphView window(QCoreApplication::applicationDirPath(), QDir::home().filePath(QStringLiteral("QZ415_DATA")));
    window.showCentred(QGuiApplication::primaryScreen()->availableGeometry());
    return app.exec();
}
