/*
 * Writes a data file into a spreadsheet workbook through libxlsxwriter, and manages the folders
 * such workbooks live in. ExportToExcel streams the file line by line through DataFile::readLines
 * and splits each line at tabs into cells. It writes to a hidden ".part" file beside the target
 * and renames it only after a clean close. newWorkbookPath first calls removeLeftovers, then makes
 * a private temporary folder for the workbook. That folder is kept after the export, so the
 * workbook opened from it survives.
 */
#include "ExcelExport.h"

#include "Cp949.h"
#include "DataFile.h"
#include "WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace ExcelExport {

namespace {

constexpr const char* Header[] = {"일련번호", "저장일자", "저장시간", "온도SV", "온도PV",
                                  "온도MV",   "습도SV",   "습도PV",   "습도MV"};
constexpr int MaxTextChars = 32767; // the longest text a cell holds

// Any byte of 0x80 or above sends the field through the CP949 decoder; a pure ASCII field is
// copied as it is.
bool isAscii(const char* b, const char* e)
{
    for (; b < e; ++b)
        if (static_cast<unsigned char>(*b) >= 0x80)
            return false;
    return true;
}

} // namespace

// Column letters counted from 1, with no zero digit: 28 becomes 27 after --n, and 27 % 26 = 1
// gives "B" with n then 1; --n gives 0, and "A" goes in front: "AB".
QString ExcelColumnName(int n)
{
    QString name;
    while (n > 0) {
        --n;
        name.prepend(QChar(u'A' + n % 26));
        n /= 26;
    }
    return name;
}

Status ExportToExcel(const QString& dataPath, const QString& workbookPath, QString* reason)
{
    const QFileInfo info(workbookPath);
    // Held while the workbook is written: another Plotwise's start does not take its temporary for a left one.
    const WholeFile::FolderLock working(info.absolutePath(), WholeFile::FolderLock::Shared, 30000);
    // The hidden name ".name.xlsx.part" sits in the target's own folder, so the final rename stays
    // on one file system and removeLeftovers can find it by its pattern.
    const QString partPath = info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part"));
    const QByteArray target = QFile::encodeName(partPath);
    // Cleared so that a nonzero errno after a library call belongs to that call and can give the
    // system's reason.
    errno = 0;
    lxw_error failure = LXW_NO_ERROR;
    // Only the first error is kept, with its reason; later calls still report their own failure
    // through the return value.
    auto failed = [&](lxw_error e) {
        if (e != LXW_NO_ERROR && failure == LXW_NO_ERROR) {
            failure = e;
            if (reason)
                *reason = errno ? WholeFile::systemReason(errno) : QString::fromUtf8(lxw_strerror(e));
        }
        return e != LXW_NO_ERROR;
    };
    const QByteArray tempFolder = QFile::encodeName(QFileInfo(workbookPath).absolutePath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    // The library's temporary files go to the workbook's folder rather than the system's default
    // one.
    options.tmpdir = const_cast<char*>(tempFolder.constData());
    lxw_workbook* book = workbook_new_opt(target.constData(), &options);
    if (!book) {
        failed(LXW_ERROR_MEMORY_MALLOC_FAILED);
        return Status::WriteFailed;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Graph Data");
    bool writeFailed = !sheet;
    bool cut = false;
    bool readOk = true;
    if (sheet) {
        for (int c = 0; c < int(std::size(Header)); ++c)
            writeFailed |= failed(worksheet_write_string(sheet, 0, lxw_col_t(c), Header[c], nullptr));

        QStringDecoder cp949(Cp949::CodePage, QStringConverter::Flag::Stateless);
        std::string text;
        lxw_row_t row = 1;
        auto writeText = [&](lxw_col_t col, const char* b, const char* e) {
            // An invalid decoder also falls back to the raw bytes; ASCII is cut at MaxTextChars
            // bytes, which for ASCII are as many characters.
            if (isAscii(b, e) || !cp949.isValid()) {
                text.assign(b, std::size_t(std::min<std::ptrdiff_t>(e - b, MaxTextChars)));
            } else {
                QString s = cp949.decode(QByteArrayView(b, e - b));
                if (s.size() > MaxTextChars) {
                    s.truncate(MaxTextChars);
                    // A cut that left the first half of a surrogate pair drops that half too, so
                    // no broken character reaches the cell.
                    if (s.back().isHighSurrogate())
                        s.chop(1);
                }
                text = s.toStdString();
            }
            return worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
        };
        auto onLine = [&](const char* b, const char* e) {
            if (writeFailed)
                return;
            // Past the sheet's last row the rest of the file is still read but not written, and
            // the export reports Cut.
            if (row >= LXW_ROW_MAX) {
                cut = true;
                return;
            }
            lxw_col_t col = 0;
            for (const char* p = b;; ++col) {
                const char* tab = static_cast<const char*>(std::memchr(p, '\t', std::size_t(e - p)));
                const char* end = tab ? tab : e;
                if (col >= LXW_COL_MAX) {
                    cut = true;
                    break;
                }
                const DataFile::Number n = DataFile::number(p, end);
                lxw_error err = LXW_NO_ERROR;
                // A field that DataFile::number reports found and whole goes in as a number, and
                // any other non-empty field as text. An empty field, as between two tabs, leaves
                // its cell blank.
                if (n.found && n.whole)
                    err = worksheet_write_number(sheet, row, col, n.value, nullptr);
                else if (p != end)
                    err = writeText(col, p, end);
                if (failed(err))
                    writeFailed = true;
                if (!tab)
                    break;
                p = tab + 1;
            }
            ++row;
        };
        int overlong = 0;
        // Every line takes its row, an empty one too: line n goes to row n + 2.
        readOk = DataFile::readLines(dataPath, onLine, &overlong, nullptr, true);
        // Lines the reader counted as overlong also make the export Cut.
        cut |= overlong > 0;
    }
    errno = 0;
    // Closing writes the rest of the workbook, and its errors count like those of any other write.
    writeFailed |= failed(workbook_close(book));
    if (!writeFailed && ::rename(target.constData(), QFile::encodeName(workbookPath).constData()) != 0) {
        writeFailed = true;
        if (reason)
            *reason = WholeFile::systemReason(errno);
    }
    if (writeFailed) {
        QFile::remove(partPath);
        return Status::WriteFailed;
    }
    // A read failure after a good write and rename keeps the finished workbook.
    if (!readOk)
        return Status::ReadFailed;
    return cut ? Status::Cut : Status::Written;
}

void removeLeftovers()
{
    const QDir temp(QDir::tempPath());
    const QFileInfoList folders =
        temp.entryInfoList({QStringLiteral("Plotwise-??????")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : folders) {
        // Only folders owned by the current user are touched.
        if (folder.ownerId() != ::getuid())
            continue;
        const QDir dir(folder.absoluteFilePath());
        const QStringList parts{QStringLiteral(".*.xlsx.part")};
        if (dir.entryList(parts, QDir::Files | QDir::Hidden).isEmpty())
            continue; // a workbook the spreadsheet program may have open, or an export just begun
        WholeFile::removeLeftovers(dir.path(), parts);
        // The folder of a killed export holds nothing else: it goes too.
        if (dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty())
            temp.rmdir(folder.fileName());
    }
}

QString newWorkbookPath(const QString& dataPath, QString* reason)
{
    removeLeftovers();
    // QTemporaryDir replaces the six X's with a unique suffix, which matches the pattern
    // removeLeftovers looks for.
    QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("Plotwise-XXXXXX")));
    if (!folder.isValid()) {
        if (reason)
            *reason = folder.errorString();
        return QString();
    }
    folder.setAutoRemove(false); // the spreadsheet program opens the file after we are done
    QString name = QFileInfo(dataPath).completeBaseName();
    // A data path with no base name, such as ".DAT", whose complete base name is empty, falls back
    // to a fixed name.
    if (name.isEmpty())
        name = QStringLiteral("Graph Data");
    return folder.filePath(name + QStringLiteral(".xlsx"));
}

} // namespace ExcelExport
