/*
 * Two helpers shared by the run dialogs: the OK/Cancel button row and the filling of the data-save
 * strip from the logging settings.
 */
#include "RunDialogParts.h"

#include "DataLogger.h"
#include "Spread.h"

#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>

namespace RunDialogParts {

QHBoxLayout* okCancelRow(QWidget* dialog, QPushButton** ok, QPushButton** cancel)
{
    *ok = new QPushButton(QStringLiteral("확인[&O]"), dialog);
    *cancel = new QPushButton(QStringLiteral("취소[&C]"), dialog);
    // Cancel is wired only when the widget is a QDialog, and OK is never wired here, so the caller
    // connects it.
    if (auto* d = qobject_cast<QDialog*>(dialog))
        QObject::connect(*cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(*ok);
    row->addWidget(*cancel);
    return row;
}

void fillSaveConfig(Spread& strip, const DataLogger& log)
{
    // Fills columns 1 to 5 of row 1; the folder is shown with the platform's native separators.
    strip.setText(1, 1, log.SaveDataOn);
    strip.setText(2, 1, QString::number(log.SaveInterval));
    strip.setText(3, 1, log.SaveIntervalUnit);
    strip.setText(4, 1, QDir::toNativeSeparators(log.SaveFolder));
    strip.setText(5, 1, log.SaveFilePrefix);
}

} // namespace RunDialogParts
