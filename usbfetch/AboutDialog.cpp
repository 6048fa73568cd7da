/*
 * Builds a fixed-size about box: an icon, two text labels and an OK button. All geometry is given
 * in dialog units of the 9-point 굴림 font and converted to pixels by DialogUnits, so the layout
 * follows that font. Each child is placed by an absolute rectangle, and btnOk, the only control,
 * accepts the dialog.
 */
#include "AboutDialog.h"
#include "PushButtons.h"

#include "DialogUnits.h"
#include "UploaderDialog.h"

#include <QLabel>
#include <QPushButton>

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    PushButtons::noAutoDefault(this);
    setWindowTitle(QStringLiteral("QZ415 Uploader 정보"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("굴림"), 9));
    // du is built from the font set just above, so setFont must come before it.
    const DialogUnits du(font());
    auto rect = [&](int x, int y, int w, int h) { return du.rect(x, y, w, h); };
    setFixedSize(du.size(189, 59));

    picIcon = new QLabel(this);
    picIcon->setGeometry(rect(11, 10, 21, 20));
    // The icon is asked for at the smaller side of its label, so it fits square inside it.
    picIcon->setPixmap(UploaderDialog::ProgramIcon(qMin(picIcon->width(), picIcon->height())));

    lblTitle = new QLabel(QStringLiteral("QZ415 USB Uploader V1.2"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    // adjusted widens the 8-unit text rows by 2 pixels above and below.
    lblTitle->setGeometry(rect(40, 10, 119, 8).adjusted(0, -2, 0, 2));
    lblMaker = new QLabel(QStringLiteral("QZ415 온도/습도 프로그램 컨트롤러용"), this);
    lblMaker->setObjectName(QStringLiteral("lblMaker"));
    lblMaker->setGeometry(rect(40, 25, 140, 8).adjusted(0, -2, 0, 2));

    btnOk = new QPushButton(QStringLiteral("확인"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setGeometry(rect(132, 38, 50, 14));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}
