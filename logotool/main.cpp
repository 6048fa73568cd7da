// Lumasend: reads a QZ415 controller's logo or current screen over a serial
// port and writes a new logo picture to it.

#include "QtKorean.h"
#include "kwComm_MOD.h"
#include "kwMain_FRM.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumasend"));
    QtKorean::install(app);
    QApplication::setApplicationDisplayName(TkwMainForm::ApplicationTitle());
    QFont::insertSubstitution(QStringLiteral("굴림"), QStringLiteral("NanumGothic"));
    QFont::insertSubstitution(QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"));

    TkwCommModule kwCommModule;
    TkwMainForm kwMainForm(kwCommModule);
    kwMainForm.setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kwMainForm.size(),
                                               QGuiApplication::primaryScreen()->availableGeometry()));
    kwMainForm.show();
    return app.exec();
}
