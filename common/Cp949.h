#pragma once
// Text in the Korean ANSI code page (CP949), as the controller and the files
// shared with the Windows suite carry it.

#include <QByteArray>
#include <QString>

namespace Cp949 {

QByteArray encode(const QString& text);
// Decodes up to the first zero byte (text fields are zero-padded).
QString decode(const QByteArray& bytes);

// A fixed-size text field: the text's CP949 bytes cut at a whole character so
// that no Korean character is split, then zero-padded to `size` bytes.
QByteArray field(const QString& text, int size = 29);

// Number of CP949 bytes of the text (a Hangul syllable counts 2).
int byteLength(const QString& text);

// The longest start of the text that fits in maxBytes CP949 bytes.
QString cutToBytes(const QString& text, int maxBytes);

} // namespace Cp949
