#pragma once
// Text in the Korean ANSI code page (CP949), as the controller and the files
// shared with the Windows suite carry it.

#include <QByteArray>
#include <QString>

namespace Cp949 {

// The converter's name for the Windows code page 949 (Unified Hangul Code):
// 0x5C is the backslash of Windows paths, and the 8,822 extra syllables have
// the Windows codes. ICU's plain "CP949" is IBM's table, which reads 0x5C as
// the won sign and gives other bytes for those syllables.
inline constexpr char CodePage[] = "windows-949";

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
