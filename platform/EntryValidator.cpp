#include "EntryValidator.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

namespace {
bool isControl(QChar c) { return c.category() == QChar::Other_Control; }
} // namespace

EntryValidator::EntryValidator(QObject* parent) : QValidator(parent) {}

EntryValidator::EntryValidator(int integerDigits, int decimals, QObject* parent)
    : QValidator(parent), m_number(true), m_integerDigits(qMax(0, integerDigits)), m_decimals(decimals)
{
}

QString EntryValidator::withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isControl(c))
            out += c;
    return out;
}

void EntryValidator::setTextUnchecked(QLineEdit* edit, const QString& text)
{
    const QPointer<const QValidator> validator = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(text);
    edit->setValidator(validator);
}

bool EntryValidator::isNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

QValidator::State EntryValidator::validate(QString& input, int& pos) const
{
    QString text = input;
    if (m_number) {
        // A block pasted from a spreadsheet: its first cell.
        const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[\\t\\r\\n]")));
        if (cut >= 0)
            text = text.left(cut).trimmed();
    }
    text = withoutControls(text);
    if (text != input) {
        pos = qMin<int>(pos, int(text.size()));
        input = text;
    }
    if (!m_number)
        return Acceptable;
    const QString ints = m_integerDigits > 0 ? QStringLiteral("\\d{0,%1}").arg(m_integerDigits) : QStringLiteral("\\d*");
    QString decs;
    if (m_decimals == AnyDecimals)
        decs = QStringLiteral("(\\.\\d*)?");
    else if (m_decimals > 0)
        decs = QStringLiteral("(\\.\\d{0,%1})?").arg(m_decimals);
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("-?") + ints + decs));
    return pattern.match(input).hasMatch() ? Acceptable : Invalid;
}
