#include "ParameterFileSet.h"

#include "Cp949.h"
#include "LeadingNumber.h"
#include "LinkState.h"
#include "ParameterStore.h"
#include "ProgramModel.h"
#include "Spread.h"
#include "StoreWriters.h"
#include "TransferChains.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace ParameterFileSet {

namespace {

const Spread& gridOf(const ParameterStore& s, int i)
{
    const Spread* grids[4] = {&s.sprdUP, &s.sprdTD, &s.sprdPD, &s.sprdSD};
    return *grids[i];
}
Spread& gridOf(ParameterStore& s, int i)
{
    return const_cast<Spread&>(gridOf(static_cast<const ParameterStore&>(s), i));
}

// A number cell holds what the send makes a word of: a number text whose
// word lies in 0..65535 (an empty cell is sent as 0). Text behind the number
// or no number at all ("abc" would go out as 0) is no such cell.
bool sendableNumber(const QString& text)
{
    if (text.isEmpty())
        return true;
    if (text.size() <= 5) { // the common case: plain digits
        bool digits = true;
        for (QChar c : text)
            digits = digits && c >= u'0' && c <= u'9';
        if (digits)
            return text.toInt() <= 65535;
    }
    return text.trimmed().isEmpty() || (LeadingNumber(text).whole() && StoreWriters::cellWord(text).has_value());
}

// A text cell goes out as its CP949 bytes: a text CP949 cannot hold (or one
// with a zero character, which would end it) would arrive as another text.
bool sendableText(const QString& text)
{
    return !text.contains(QChar(0)) && Cp949::decode(Cp949::encode(text)) == text;
}

QString& rememberedFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString lastFolder()
{
    return rememberedFolder().isEmpty() ? QDir::currentPath() : rememberedFolder();
}

QString baseOf(const QString& chosen)
{
    return chosen.endsWith(QLatin1String(".UUP"), Qt::CaseInsensitive) ? chosen.left(chosen.size() - 4) : chosen;
}

QString fileOf(const QString& base, const char* suffix)
{
    const QString exact = base + QLatin1String(suffix);
    if (QFileInfo::exists(exact))
        return exact;
    const QFileInfo info(exact);
    const QStringList names = info.dir().entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return info.dir().filePath(name);
    return exact;
}

bool anyExists(const QString& base)
{
    for (const char* suffix : Suffixes)
        if (QFileInfo::exists(fileOf(base, suffix)))
            return true;
    return false;
}

Result save(const ParameterStore& store, const QString& base)
{
    Result r;
    rememberedFolder() = QFileInfo(base).absolutePath();
    WholeFile::Set set;
    for (int i = 0; i < 4; ++i) {
        const QString file = fileOf(base, Suffixes[i]);
        // Only a file can be replaced: anything else there fails the set before a file moves.
        const QFileInfo existing(file);
        if (existing.exists() && (!existing.isFile() || existing.isSymLink())) {
            r.failedFile = file;
            r.reason = WholeFile::systemReason(existing.isDir() ? EISDIR : EEXIST);
            return r;
        }
        set.add(file, gridOf(store, i).gridFileBytes(true), true);
    }
    const WholeFile::Set::Result written = set.commit();
    r.ok = written.ok;
    r.failedFile = written.failedPath;
    r.reason = written.reason;
    r.earlierKept = written.rolledBack;
    return r;
}

Result load(const QString& base)
{
    Result r;
    rememberedFolder() = QFileInfo(base).absolutePath();
    // A save cut short by a kill is put back first; one that could not be put back is a mix of two sets.
    const WholeFile::Set::Recovery recovered = WholeFile::Set::recover(QFileInfo(base).absolutePath());
    QStringList files;
    for (const char* suffix : Suffixes)
        files.append(fileOf(base, suffix));
    if (recovered.busy) {
        // Another program is saving in the folder: nothing is read until it is done.
        r.failedFile = files.first();
        r.reason = recovered.reason;
        return r;
    }
    if (recovered.holdsAny(files)) {
        r.failedFile = files.first();
        r.reason = recovered.reason;
        r.notPutBack = true;
        return r;
    }
    // Grids of the store's shape, never the store's own.
    auto read = std::make_unique<ParameterStore>();
    for (int i = 0; i < 4; ++i) {
        Spread& grid = gridOf(*read, i);
        const int cols = grid.maxCols();
        const int rows = grid.maxRows();
        const QString file = fileOf(base, Suffixes[i]);
        if (!grid.loadGridFile(file) || grid.maxCols() != cols || grid.maxRows() != rows) {
            r.failedFile = file;
            return r;
        }
    }
    // Every segment count must be 0..100, or the set is a damaged one.
    const Spread& pd = read->sprdPD;
    for (int p = 1; p <= pd.maxRows(); ++p) {
        const auto count = Num::Scaled(pd.text(ProgramModel::ItemSegCount, p), 0);
        if (!count || *count < 0 || *count > ProgramModel::Segments) {
            r.failedFile = fileOf(base, Suffixes[2]);
            return r;
        }
    }
    // Every cell must be one the send can carry as it stands; a set that
    // holds any other is refused whole, before anything of it is sent.
    for (int i = 0; i < 4; ++i) {
        const Spread& grid = gridOf(*read, i);
        for (int row = 1; row <= grid.maxRows(); ++row)
            for (int col = 1; col <= grid.maxCols(); ++col) {
                const QString text = grid.text(col, row);
                if (i == 1 ? sendableText(text) : sendableNumber(text))
                    continue;
                r.failedFile = fileOf(base, Suffixes[i]);
                r.reason = QStringLiteral("%1행 %2열").arg(row).arg(col);
                return r;
            }
    }
    r.set = std::make_shared<const ParameterSetWords>(TransferChains::takeSet(*read));
    r.ok = true;
    return r;
}

} // namespace ParameterFileSet
