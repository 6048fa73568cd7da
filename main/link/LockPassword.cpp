#include "LockPassword.h"

#include <QByteArray>
#include <QDir>

#include <crypt.h>
#include <cstring>
#include <memory>

namespace {

const char kPrefix[] = "$y$";

// Equal length and equal bytes, without an early exit on the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Wipes the work area of crypt_rn before it is freed: it held the password.
struct CryptData {
    crypt_data data;
    CryptData() { std::memset(&data, 0, sizeof data); }
    ~CryptData()
    {
        volatile unsigned char* p = reinterpret_cast<volatile unsigned char*>(&data);
        for (std::size_t i = 0; i < sizeof data; ++i)
            p[i] = 0;
    }
};

// The digest of the password under the setting (salt and cost); empty on failure.
QByteArray digest(const QString& password, const QByteArray& setting)
{
    QByteArray phrase = password.toUtf8();
    if (phrase.contains('\0'))
        return {};
    auto work = std::make_unique<CryptData>();
    const char* out = crypt_rn(phrase.constData(), setting.constData(), &work->data, sizeof work->data);
    QByteArray result;
    if (out && out[0] != '*')
        result = QByteArray(out);
    phrase.fill('\0');
    return result;
}

// "$y$params$": the method and cost makeRecord asks for (the library's
// default cost); empty when the library cannot make a setting.
QByteArray ownParams()
{
    static const QByteArray params = [] {
        char setting[CRYPT_GENSALT_OUTPUT_SIZE];
        const char salt[16] = {}; // the cost does not depend on the salt bytes
        if (!crypt_gensalt_rn(kPrefix, 0, salt, sizeof salt, setting, sizeof setting))
            return QByteArray();
        const QByteArray s(setting);
        const qsizetype end = s.indexOf('$', qsizetype(sizeof kPrefix) - 1);
        return end < 0 ? QByteArray() : s.left(end + 1);
    }();
    return params;
}

// The record as crypt text when it has the digest form "$y$...".
bool digestForm(const QString& record, QByteArray* bytes)
{
    if (!record.startsWith(QLatin1String(kPrefix)))
        return false;
    *bytes = record.toLatin1();
    return QString::fromLatin1(*bytes) == record && record.count(u'$') == 4;
}

} // namespace

namespace LockPassword {

bool isProtected(const QString& record)
{
    QByteArray bytes;
    if (!digestForm(record, &bytes))
        return false;
    // A whole crypt string with the cost this program writes: "$y$params$salt$hash".
    const QByteArray params = ownParams();
    return !params.isEmpty() && bytes.startsWith(params) && crypt_checksalt(bytes.constData()) == CRYPT_SALT_OK;
}

bool isDamaged(const QString& record)
{
    QByteArray bytes;
    return digestForm(record, &bytes) && !isProtected(record);
}

QString makeRecord(const QString& password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // count 0: the library's default cost; rbytes null: the system's random source.
    if (!crypt_gensalt_rn(kPrefix, 0, nullptr, 0, setting, sizeof setting))
        return {};
    const QByteArray record = digest(password, QByteArray(setting));
    if (record.isEmpty() || !record.startsWith(kPrefix))
        return {};
    return QString::fromLatin1(record);
}

bool verify(const QString& record, const QString& typed)
{
    if (isDamaged(record))
        return false;
    if (isProtected(record)) {
        const QByteArray stored = record.toLatin1();
        const QByteArray computed = digest(typed, stored);
        return !computed.isEmpty() && sameBytes(computed, stored);
    }
    return sameBytes(record.toUtf8(), typed.toUtf8());
}

QString filePath(const QString& programFolder)
{
    return QDir(programFolder).filePath(QLatin1String(FileName));
}

} // namespace LockPassword
