// QZ415: configures, runs and watches QZ415 controllers over a serial line.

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
    // The windows were designed with the Gulim fonts; NanumGothic stands in.
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"));

    // The program folder is the folder of the executable.
    frmQZ415_Main window(QCoreApplication::applicationDirPath());
    window.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window.size(),
                                           QGuiApplication::primaryScreen()->availableGeometry()));
    window.show();
    return app.exec();
}
