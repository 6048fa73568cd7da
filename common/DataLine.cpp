/*
 * Turns the raw current-value cells of one sample into six value texts and formats them, with a
 * serial number and the clock, into one TAB-separated CR LF line that is appended through LogLine.
 * fromRaw chains logValues into format; split works the other way for readers.
 */
#include "DataLine.h"

#include "LeadingNumber.h"
#include "LogLine.h"
#include "NumberFormat.h"


namespace DataLine {

namespace {
qint64 rawOf(const QStringList& cells, int i)
{
    // A cell beyond the list, or one whose number Num::Scaled cannot fit, counts as 0 instead of
    // failing the whole sample.
    return i < cells.size() ? Num::Scaled(cells.at(i), 0).value_or(0) : 0;
}
} // namespace

QStringList logValues(const QStringList& rawCells, int dp)
{
    const qint64 tsv = rawOf(rawCells, 0);
    const qint64 tpv = rawOf(rawCells, 1);
    const qint64 tmv = rawOf(rawCells, 2);
    const qint64 hsv = rawOf(rawCells, 3);
    const qint64 hpv = rawOf(rawCells, 4);
    const qint64 hmv = rawOf(rawCells, 5);
    QStringList v;
    // Raw cells are offset integers: a cell of 12345 gives (12345 - 10000) / 100 = 23.45 before
    // formatting.
    v << NumberFormat::byDecimalPlaces((tsv - 10000) / 100.0, dp);
    v << (tpv == 65535 ? QStringLiteral("---.--") : NumberFormat::byDecimalPlaces((tpv - 10000) / 100.0, dp));
    v << NumberFormat::fixed(tmv / 100.0, 1, 2);
    v << NumberFormat::fixed(hsv / 10.0, 1, 1);
    v << (hpv >= 9991 ? QStringLiteral("---.-") : NumberFormat::fixed(hpv / 10.0, 1, 1));
    v << NumberFormat::fixed(hmv / 100.0, 1, 2);
    return v;
}

QByteArray format(qint64 logCount, const QDateTime& now, const QStringList& values)
{
    auto val = [&](int i) { return i < values.size() ? Num::Val(values.at(i)) : 0.0; };
    // The serial number is zero-padded to eight digits with the sign in front of the padding: 42
    // gives "00000042", -5 gives "-00000005".
    QString line = QString::number(logCount).rightJustified(8, u'0');
    if (logCount < 0)
        line = u'-' + QString::number(-logCount).rightJustified(8, u'0');
    line += u'\t' + now.toString(QStringLiteral("yyyy/MM/dd"));
    line += u'\t' + now.toString(QStringLiteral("HH:mm:ss"));
    for (int i = 0; i < 3; ++i)
        line += u'\t' + NumberFormat::fixed(val(i), 3, 2);
    // A humidity set value of 0 selects the star placeholders for all three humidity fields,
    // whatever fields 4 and 5 hold.
    if (val(3) != 0) {
        line += u'\t' + NumberFormat::fixed(val(3), 2, 1);
        line += u'\t' + NumberFormat::fixed(val(4), 2, 1);
        line += u'\t' + NumberFormat::fixed(val(5), 3, 2);
    } else {
        line += QStringLiteral("\t**.*\t**.*\t***.**");
    }
    line += QStringLiteral("\r\n");
    return line.toLatin1();
}

QByteArray fromRaw(qint64 logCount, const QDateTime& now, const QStringList& rawCells, int decimalPlaces)
{
    return format(logCount, now, logValues(rawCells, decimalPlaces));
}

bool append(const QString& path, const QByteArray& line, QString* reason)
{
    return LogLine::append(path, line, reason);
}

QString fileName(const QString& prefix, int device)
{
    return prefix + u'_' + QString::number(device).rightJustified(3, u'0') + QStringLiteral(".DAT");
}

bool split(const QByteArray& line, QStringList* fields)
{
    QByteArray l = line;
    // Every trailing CR and LF is stripped, so CR LF, LF and lone CR endings split alike; more
    // than nine fields are accepted and all of them kept, each trimmed.
    while (l.endsWith('\n') || l.endsWith('\r'))
        l.chop(1);
    const QList<QByteArray> parts = l.split('\t');
    if (parts.size() < 9)
        return false;
    if (fields) {
        fields->clear();
        for (const QByteArray& p : parts)
            fields->append(QString::fromLatin1(p).trimmed());
    }
    return true;
}

} // namespace DataLine
