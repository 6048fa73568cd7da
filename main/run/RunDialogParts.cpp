#include "RunDialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace RunDialogParts {

QHBoxLayout* okCancelRow(QWidget* dialog, QPushButton** ok, QPushButton** cancel)
{
    *ok = new QPushButton(QStringLiteral("확인[&O]"), dialog);
    *cancel = new QPushButton(QStringLiteral("취소[&C]"), dialog);
    if (auto* d = qobject_cast<QDialog*>(dialog))
        QObject::connect(*cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

} // namespace RunDialogParts
