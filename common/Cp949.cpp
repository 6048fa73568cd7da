#include "Cp949.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace Cp949 {

QByteArray encode(const QString& text)
{
    QStringEncoder enc(CodePage, QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return text.toLatin1();
    return enc.encode(text);
}

QString decode(const QByteArray& bytes)
{
    const int zero = int(bytes.indexOf('\0'));
    const QByteArray text = zero < 0 ? bytes : bytes.left(zero);
    QStringDecoder dec(CodePage, QStringConverter::Flag::Stateless);
    if (!dec.isValid())
        return QString::fromLatin1(text);
    return dec.decode(text);
}

int byteLength(const QString& text)
{
    return int(encode(text).size());
}

QString cutToBytes(const QString& text, int maxBytes)
{
    // Each longer start is measured whole, as the encoder writes it: an
    // unpaired surrogate may encode differently alone than beside the next
    // character.
    int end = 0;
    for (int i = 0; i < text.size();) {
        const int next = i + ((text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1);
        if (byteLength(text.left(next)) > maxBytes)
            break;
        end = next;
        i = next;
    }
    return text.left(end);
}

QByteArray field(const QString& text, int size)
{
    QByteArray bytes = encode(cutToBytes(text, size));
    bytes.truncate(qMax(0, size)); // never more than the field holds
    bytes.append(QByteArray(size - int(bytes.size()), '\0'));
    return bytes;
}

} // namespace Cp949
