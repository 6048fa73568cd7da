/*
 * Holds text and number validation. validate only cleans what comes in and accepts every key. The
 * static helpers isNumber and settled judge and round a finished entry, and setTextUnchecked lets
 * code show text past the validator.
 */
#include "EntryValidator.h"

#include "LeadingNumber.h"

#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

namespace {
// Other_Control covers TAB, CR, LF and the other control codes; characters of any other category
// pass.
bool isControl(QChar c) { return c.category() == QChar::Other_Control; }
} // namespace

EntryValidator::EntryValidator(QObject* parent) : QValidator(parent) {}

// The digit counts are not kept; only the number mode is set.
EntryValidator::EntryValidator(int, int, QObject* parent) : QValidator(parent), m_number(true) {}

QString EntryValidator::withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text)
        if (!isControl(c))
            out += c;
    return out;
}

// The validator is taken off while the text is set and put back after it. The QPointer gives null,
// so no validator, if the old one was destroyed in between.
void EntryValidator::setTextUnchecked(QLineEdit* edit, const QString& text)
{
    const QPointer<const QValidator> validator = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(text);
    edit->setValidator(validator);
}

bool EntryValidator::isNumber(const QString& text)
{
    // Takes "5.", ".5" and "-007"; refuses "-", ".", "1e2" and anything with blanks.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

std::optional<QString> EntryValidator::settled(const QString& text, int decimals)
{
    if (!isNumber(text))
        return std::nullopt;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // With no point the text is already whole, so it needs no rounding at any number of decimals.
    if (decimals == AnyDecimals || point < 0)
        return text;
    // Few enough decimals are kept as typed ("2.50" with two stays "2.50"); only a trailing point
    // is cut.
    if (text.size() - point - 1 <= decimals)
        return point == text.size() - 1 ? text.left(point) : text; // "5." is 5
    const std::optional<qint64> scaled = LeadingNumber(text).rounded(decimals);
    if (!scaled)
        return std::nullopt;
    // With two decimals a scaled 5 becomes "5", padded to "005", then gets its point as "0.05"; -5
    // gives "-0.05". With no decimals, 6 stays "6" and gets no point.
    QString digits = QString::number(qAbs(*scaled)).rightJustified(decimals + 1, QLatin1Char('0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, QLatin1Char('.'));
    return (*scaled < 0 ? QStringLiteral("-") : QString()) + digits;
}

QValidator::State EntryValidator::validate(QString& input, int& pos) const
{
    QString text = input;
    if (m_number) {
        // A block pasted from a spreadsheet: its first cell.
        const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[\\t\\r\\n]")));
        // Text mode skips this cut, so its TAB and line ends are only dropped below, not cut at.
        if (cut >= 0)
            text = text.left(cut).trimmed();
    }
    text = withoutControls(text);
    if (text != input) {
        // Dropping characters only shortens the text, so the cursor is held within its end. In
        // number mode "AB<TAB>CD" becomes "AB" and pos 5 becomes 2.
        pos = qMin<int>(pos, int(text.size()));
        input = text;
    }
    // Every key stays; the entry is settled when it ends.
    return Acceptable;
}
