// QZ415: configures, runs and watches QZ415 controllers over a serial line.

#include "MessageBoxes.h"
#include "ProgramWindows.h"
#include "QtKorean.h"
#include "RunWindows.h"
#include "SystemWindows.h"
#include "ShellLauncher.h"
#include "frmQZ415_Main.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QZ415"));
    QtKorean::install(app);
    // The windows were designed with the Gulim fonts; NanumGothic stands in.
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"));

    // Nothing on this desktop opens the file (or it is missing): say so.
    ShellLauncher::setFallback([](const QString& file) {
        MessageBoxes::information(nullptr, QStringLiteral("QZ415"), ShellLauncher::fallbackText(file));
    });

    // The program folder is the folder of the executable.
    frmQZ415_Main window(QCoreApplication::applicationDirPath());
    installRunWindows(window);
    installProgramWindows(window);
    installSystemWindows(window);
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           QGuiApplication::primaryScreen()->availableGeometry()));
    window.show();
    return app.exec();
}
