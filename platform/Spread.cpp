/*
 * Keeps a grid of UTF-8 cell texts in one row-major vector, with row 0 and column 0 as header
 * cells. Back colors and notes sit in sparse maps keyed (row, col), and cell kinds in a per-column
 * map. Each change calls the listener with the cell, or with (-1, -1) when much of the grid may
 * have changed. Resizing, inserting and deleting rows or columns move the cells, then remap the
 * sparse maps through remapSparse and remapKinds, dropping entries that fall outside. Grid files
 * are written by gridFileBytes and read in two steps: checkGridFile checks a whole file without
 * touching the grid, and takeGridFile applies it; walkRecords parses for both.
 */
#include "Spread.h"

#include "WholeFile.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Returned by reference for cells outside the grid, so it must live as long as the program.
const std::string kEmpty;

// A grid file larger than this is refused as corrupt before anything is
// allocated for it (16 M cells are far beyond any grid of the programs).
constexpr std::uint64_t kMaxCells = 16u * 1024u * 1024u;

// The header line is built from these two and must match the file's first line exactly.
const char kMagic[] = "QZ415-GRIDFILE";
const int kVersion = 1;

// The order follows CellKind's values: saving indexes this by int(kind), and loading turns the
// index found back into a CellKind. walkRecords relies on the seven entries.
const char* const kKindNames[] = {"Text", "Number", "Integer", "Button", "Picture", "Date", "Time"};

// FNV-1a, 64 bit: detects a damaged or cut file.
std::uint64_t fnv1a(const char* data, std::size_t size)
{
    // Each byte is XORed into the hash, then the hash is multiplied by the prime.
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Cell texts and notes go into one line each: backslash, tab, line breaks and
// other control characters are escaped; all other bytes pass unchanged.
void appendEscaped(std::string& out, const std::string& text)
{
    static const char hexDigits[] = "0123456789abcdef";
    for (unsigned char c : text) {
        // Bytes from 0x20 up, backslash excepted, pass unchanged, so multi-byte UTF-8 sequences
        // stay whole.
        if (c >= 0x20 && c != '\\') {
            out += char(c);
            continue;
        }
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\x";
            // High nibble first, in lower case: byte 0x1b becomes "\x1b".
            out += hexDigits[c >> 4];
            out += hexDigits[c & 15];
        }
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Copies each plain run in one append. It fails on a raw control byte, a trailing backslash, an
// unknown escape or a bad hex digit, so "a\tb" written escaped comes back with a real tab. out is
// cleared first, so a failure leaves part of the text in it.
bool unescape(const char* p, const char* end, std::string& out)
{
    out.clear();
    const char* plain = p;
    while (p < end) {
        if (*p != '\\') {
            if (static_cast<unsigned char>(*p) < 0x20)
                return false; // raw control characters are never written
            ++p;
            continue;
        }
        out.append(plain, p);
        if (p + 1 >= end)
            return false;
        switch (p[1]) {
        case '\\': out += '\\'; p += 2; break;
        case 't': out += '\t'; p += 2; break;
        case 'n': out += '\n'; p += 2; break;
        case 'r': out += '\r'; p += 2; break;
        case 'x': {
            // \x needs two more bytes, both inside the range.
            if (p + 3 >= end)
                return false;
            const int hi = hexValue(p[2]), lo = hexValue(p[3]);
            if (hi < 0 || lo < 0)
                return false;
            out += char(hi * 16 + lo);
            p += 4;
            break;
        }
        default:
            return false;
        }
        plain = p;
    }
    out.append(plain, end);
    return true;
}

// Reads a decimal number without sign at p; advances p.
bool readNumber(const char*& p, const char* end, int& value)
{
    const char* start = p;
    long long v = 0;
    // At most 10 digits are read. An eleventh digit, a value above 0x7fffffff such as
    // "4294967295", or no digit at all fails; "007" gives 7, and no sign is taken.
    while (p < end && *p >= '0' && *p <= '9' && p - start < 10) {
        v = v * 10 + (*p - '0');
        ++p;
    }
    if (p == start || v > 0x7fffffff || (p < end && *p >= '0' && *p <= '9'))
        return false;
    value = int(v);
    return true;
}

bool expect(const char*& p, const char* end, char c)
{
    if (p < end && *p == c) {
        ++p;
        return true;
    }
    return false;
}

bool startsWith(const char* p, const char* end, const char* word)
{
    const std::size_t n = std::strlen(word);
    // Checks the length first, so the compare never reads past end.
    return std::size_t(end - p) >= n && std::memcmp(p, word, n) == 0;
}

void appendNumber(std::string& out, long long v)
{
    char buf[24];
    // snprintf returns the length written; 24 bytes hold any long long with its sign.
    const int n = std::snprintf(buf, sizeof buf, "%lld", v);
    out.append(buf, std::size_t(n));
}

} // namespace

Spread::Spread(int maxCols, int maxRows)
{
    m_cols = std::max(0, maxCols);
    m_rows = std::max(0, maxRows);
    // Row 0 and column 0 come on top of the sizes: Spread(3, 2) holds 4 × 3 = 12 strings, and a
    // negative size leaves only the header cell.
    m_cells.resize(std::size_t(m_cols + 1) * std::size_t(m_rows + 1));
}

void Spread::changed(int col, int row) const
{
    if (m_listener)
        m_listener(col, row);
}

void Spread::setChangeListener(std::function<void(int col, int row)> listener)
{
    m_listener = std::move(listener);
}

void Spread::setMaxCols(int cols) { resize(cols, m_rows); }
void Spread::setMaxRows(int rows) { resize(m_cols, rows); }

void Spread::resize(int cols, int rows)
{
    cols = std::max(0, cols);
    rows = std::max(0, rows);
    if (cols == m_cols && rows == m_rows)
        return;
    // With the same row length a row-major vector keeps every kept cell in place; otherwise the
    // overlap is moved into a new vector. Going from 3×2 to 2×4 keeps columns 0..2 and rows 0..2.
    if (cols == m_cols) {
        // Same row length: rows are cut or appended at the end.
        m_cells.resize(std::size_t(cols + 1) * std::size_t(rows + 1));
    } else {
        std::vector<std::string> cells(std::size_t(cols + 1) * std::size_t(rows + 1));
        const int keepRows = std::min(rows, m_rows), keepCols = std::min(cols, m_cols);
        for (int r = 0; r <= keepRows; ++r)
            for (int c = 0; c <= keepCols; ++c)
                cells[std::size_t(r) * std::size_t(cols + 1) + std::size_t(c)] = std::move(m_cells[index(c, r)]);
        m_cells.swap(cells);
    }
    m_cols = cols;
    m_rows = rows;
    // Drops colors, notes and kinds that now fall outside the grid.
    remapSparse([&](int& c, int& r) { return c <= cols && r <= rows; });
    remapKinds([&](int& c) { return c <= cols; });
    changed(-1, -1);
}

QString Spread::text(int col, int row) const
{
    if (!inRange(col, row))
        return QString();
    const std::string& s = m_cells[index(col, row)];
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void Spread::setText(int col, int row, const QString& text)
{
    setTextUtf8(col, row, text.toStdString());
}

const std::string& Spread::textUtf8(int col, int row) const
{
    return inRange(col, row) ? m_cells[index(col, row)] : kEmpty;
}

void Spread::setTextUtf8(int col, int row, std::string text)
{
    if (!inRange(col, row))
        return;
    m_cells[index(col, row)] = std::move(text);
    changed(col, row);
}

void Spread::clear()
{
    // Swapping with an empty string frees each string's storage, which clear() would keep.
    for (std::string& s : m_cells)
        std::string().swap(s);
    changed(-1, -1);
}

// The corners may come in any order and are clamped to the grid: clearRange(5, 4, 2, 1) on a 3×3
// grid clears columns 2..3 of rows 1..3. Colors and notes stay.
void Spread::clearRange(int col1, int row1, int col2, int row2)
{
    if (col1 > col2)
        std::swap(col1, col2);
    if (row1 > row2)
        std::swap(row1, row2);
    col1 = std::max(0, col1);
    row1 = std::max(0, row1);
    col2 = std::min(m_cols, col2);
    row2 = std::min(m_rows, row2);
    if (col1 > col2 || row1 > row2)
        return;
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            std::string().swap(m_cells[index(c, r)]);
    changed(-1, -1);
}

void Spread::insertRows(int row, int count)
{
    // Nothing can go before the header row. A row past the end is clamped so the new rows are
    // appended: with 5 rows, insertRows(9, 2) adds rows 6 and 7.
    if (count <= 0 || row < 1)
        return;
    row = std::min(row, m_rows + 1);
    const std::size_t width = std::size_t(m_cols + 1);
    // Row-major layout lets a whole block of count × width empty strings go in at the row's start.
    m_cells.insert(m_cells.begin() + std::ptrdiff_t(std::size_t(row) * width), std::size_t(count) * width, std::string());
    m_rows += count;
    remapSparse([&](int&, int& r) {
        if (r >= row)
            r += count;
        return true;
    });
    changed(-1, -1);
}

void Spread::deleteRows(int row, int count)
{
    if (count <= 0 || row < 1 || row > m_rows)
        return;
    // count is clamped to the rows that exist: deleteRows(4, 10) with 5 rows removes rows 4 and 5.
    // Entries in the deleted rows are dropped and those below move up.
    count = std::min(count, m_rows - row + 1);
    const std::size_t width = std::size_t(m_cols + 1);
    const auto first = m_cells.begin() + std::ptrdiff_t(std::size_t(row) * width);
    m_cells.erase(first, first + std::ptrdiff_t(std::size_t(count) * width));
    m_rows -= count;
    remapSparse([&](int&, int& r) {
        if (r >= row + count)
            r -= count;
        else if (r >= row)
            return false;
        return true;
    });
    changed(-1, -1);
}

void Spread::insertCols(int col, int count)
{
    if (count <= 0 || col < 1)
        return;
    col = std::min(col, m_cols + 1);
    const int cols = m_cols + count;
    // A new width changes every row's offset, so the vector is rebuilt with cells from col on
    // moved count places to the right.
    std::vector<std::string> cells(std::size_t(cols + 1) * std::size_t(m_rows + 1));
    for (int r = 0; r <= m_rows; ++r)
        for (int c = 0; c <= m_cols; ++c)
            cells[std::size_t(r) * std::size_t(cols + 1) + std::size_t(c < col ? c : c + count)] =
                std::move(m_cells[index(c, r)]);
    m_cells.swap(cells);
    m_cols = cols;
    auto shift = [&](int& c) {
        if (c >= col)
            c += count;
        return true;
    };
    remapSparse([&](int& c, int&) { return shift(c); });
    // Kinds belong to columns, so only column shifts touch them.
    remapKinds(shift);
    changed(-1, -1);
}

void Spread::deleteCols(int col, int count)
{
    if (count <= 0 || col < 1 || col > m_cols)
        return;
    count = std::min(count, m_cols - col + 1);
    const int cols = m_cols - count;
    std::vector<std::string> cells(std::size_t(cols + 1) * std::size_t(m_rows + 1));
    for (int r = 0; r <= m_rows; ++r)
        for (int c = 0; c <= m_cols; ++c) {
            // The deleted columns' strings are not moved and go away with the old vector.
            if (c >= col && c < col + count)
                continue;
            cells[std::size_t(r) * std::size_t(cols + 1) + std::size_t(c < col ? c : c - count)] =
                std::move(m_cells[index(c, r)]);
        }
    m_cells.swap(cells);
    m_cols = cols;
    auto shift = [&](int& c) {
        if (c >= col + count)
            c -= count;
        else if (c >= col)
            return false;
        return true;
    };
    remapSparse([&](int& c, int&) { return shift(c); });
    remapKinds(shift);
    changed(-1, -1);
}

// The map may change the column and row it is given; returning false drops the entry. New maps are
// built because changed keys reorder them.
void Spread::remapSparse(const std::function<bool(int& col, int& row)>& map)
{
    std::map<Key, QColor> colors;
    for (auto& [key, color] : m_backColors) {
        int c = key.second, r = key.first;
        if (map(c, r))
            colors.emplace(Key(r, c), color);
    }
    m_backColors.swap(colors);
    std::map<Key, std::string> notes;
    for (auto& [key, note] : m_notes) {
        int c = key.second, r = key.first;
        if (map(c, r))
            notes.emplace(Key(r, c), std::move(note));
    }
    m_notes.swap(notes);
}

void Spread::remapKinds(const std::function<bool(int& col)>& map)
{
    std::map<int, CellKind> kinds;
    for (auto& [col, kind] : m_kinds) {
        int c = col;
        if (map(c))
            kinds.emplace(c, kind);
    }
    m_kinds.swap(kinds);
}

QColor Spread::backColor(int col, int row) const
{
    const auto it = m_backColors.find(Key(row, col));
    return it == m_backColors.end() ? QColor() : it->second;
}

void Spread::setBackColor(int col, int row, const QColor& color)
{
    if (!inRange(col, row))
        return;
    // Kept as RGB so the file's aarrggbb is written from one colour spec; an invalid colour
    // removes the entry.
    if (color.isValid())
        m_backColors[Key(row, col)] = color.toRgb();
    else
        m_backColors.erase(Key(row, col));
    changed(col, row);
}

QString Spread::note(int col, int row) const
{
    const auto it = m_notes.find(Key(row, col));
    return it == m_notes.end() ? QString() : QString::fromStdString(it->second);
}

void Spread::setNote(int col, int row, const QString& note)
{
    if (!inRange(col, row))
        return;
    // An empty note removes the entry, so the map never holds an empty text, which loading
    // refuses.
    if (note.isEmpty())
        m_notes.erase(Key(row, col));
    else
        m_notes[Key(row, col)] = note.toStdString();
    changed(col, row);
}

Spread::CellKind Spread::columnKind(int col) const
{
    const auto it = m_kinds.find(col);
    return it == m_kinds.end() ? CellKind::Text : it->second;
}

void Spread::setColumnKind(int col, CellKind kind)
{
    if (col < 0 || col > m_cols)
        return;
    // Text is the default and is never stored.
    if (kind == CellKind::Text)
        m_kinds.erase(col);
    else
        m_kinds[col] = kind;
    changed(-1, -1);
}

// GridFile, UTF-8 text with LF line ends:
//   QZ415-GRIDFILE 1 data|full
//   size <cols> <rows>
//   r <row> <firstCol>\t<cell>\t<cell>...   cells from firstCol on; trailing empty cells left out
//   back <col> <row> <aarrggbb>              full files only
//   note <col> <row> <text>                  full files only
//   kind <col> <name>                        full files only
//   end <fnv1a-64 of everything above, 16 hex digits>
// A data-only file holds the data cells (row and column 1 on) alone; a full
// file also the header cells and the grid's settings.
bool Spread::saveGridFile(const QString& path, bool dataOnly, QString* reason) const
{
    return WholeFile::write(path, gridFileBytes(dataOnly), reason);
}

QByteArray Spread::gridFileBytes(bool dataOnly) const
{
    std::string out;
    out.reserve(m_cells.size() * 7 + 64);
    out += kMagic;
    out += ' ';
    appendNumber(out, kVersion);
    out += dataOnly ? " data\n" : " full\n";
    out += "size ";
    appendNumber(out, m_cols);
    out += ' ';
    appendNumber(out, m_rows);
    out += '\n';

    // A data-only file leaves out row 0 and column 0.
    const int firstRow = dataOnly ? 1 : 0, firstCol = dataOnly ? 1 : 0;
    for (int r = firstRow; r <= m_rows; ++r) {
        int last = m_cols;
        // Trailing empty cells are left out, and a row with nothing from firstCol on writes no
        // line: cells "a", "", "b", "" in columns 0..3 of row 1 give "r 1 0\ta\t\tb".
        while (last >= firstCol && m_cells[index(last, r)].empty())
            --last;
        if (last < firstCol)
            continue;
        out += "r ";
        appendNumber(out, r);
        out += ' ';
        appendNumber(out, firstCol);
        for (int c = firstCol; c <= last; ++c) {
            out += '\t';
            appendEscaped(out, m_cells[index(c, r)]);
        }
        out += '\n';
    }
    if (!dataOnly) {
        char buf[16];
        for (const auto& [key, color] : m_backColors) {
            out += "back ";
            appendNumber(out, key.second);
            out += ' ';
            appendNumber(out, key.first);
            // rgba() packed as %08x gives the aarrggbb form.
            std::snprintf(buf, sizeof buf, " %08x\n", unsigned(color.rgba()));
            out += buf;
        }
        for (const auto& [key, note] : m_notes) {
            out += "note ";
            appendNumber(out, key.second);
            out += ' ';
            appendNumber(out, key.first);
            out += ' ';
            appendEscaped(out, note);
            out += '\n';
        }
        for (const auto& [col, kind] : m_kinds) {
            out += "kind ";
            appendNumber(out, col);
            out += ' ';
            out += kKindNames[int(kind)];
            out += '\n';
        }
    }
    char endLine[40];
    // The sum covers every byte before the end line, including the last record's line feed.
    std::snprintf(endLine, sizeof endLine, "end %016llx\n", static_cast<unsigned long long>(fnv1a(out.data(), out.size())));
    out += endLine;

    return QByteArray(out.data(), qsizetype(out.size()));
}

bool Spread::loadGridFile(const QString& path)
{
    CheckedGridFile file;
    return checkGridFile(path, file) && takeGridFile(file);
}

// Reads and checks the whole file into a local f, and moves it into checked only when every check
// passes, so a failure leaves checked as it was.
bool Spread::checkGridFile(const QString& path, CheckedGridFile& checked) const
{
    CheckedGridFile f;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        f.bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return false;
    }
    const char* const begin = f.bytes.constData();
    const char* const fileEnd = begin + f.bytes.size();

    // The last line is the end line with the sum of everything before it.
    if (f.bytes.isEmpty() || fileEnd[-1] != '\n')
        return false;
    // Walks back to the start of the last line.
    const char* endLine = fileEnd - 1;
    while (endLine > begin && endLine[-1] != '\n')
        --endLine;
    {
        const char* p = endLine;
        // "end ", 16 hex digits and the line feed make exactly 21 bytes.
        if (!startsWith(p, fileEnd, "end ") || fileEnd - p != 4 + 16 + 1)
            return false;
        std::uint64_t sum = 0;
        for (p += 4; p < fileEnd - 1; ++p) {
            const int v = hexValue(*p);
            if (v < 0)
                return false;
            sum = sum * 16 + std::uint64_t(v);
        }
        if (sum != fnv1a(begin, std::size_t(endLine - begin)))
            return false;
    }

    const char* p = begin;
    // Lines never reach into the end line; a line with no feed ends there.
    auto lineEnd = [&](const char* from) {
        const char* e = static_cast<const char*>(std::memchr(from, '\n', std::size_t(endLine - from)));
        return e ? e : endLine;
    };

    // Header line.
    const char* e = lineEnd(p);
    {
        const std::string full = std::string(kMagic) + ' ' + std::to_string(kVersion) + " full";
        const std::string data = std::string(kMagic) + ' ' + std::to_string(kVersion) + " data";
        const std::string line(p, e);
        if (line == full)
            f.dataOnly = false;
        else if (line == data)
            f.dataOnly = true;
        else
            return false;
    }
    // A file whose header is followed only by the end line has no size line and fails.
    if (e == endLine)
        return false;
    p = e + 1;

    // Size line: the size the cells came from.
    e = lineEnd(p);
    if (!startsWith(p, e, "size "))
        return false;
    p += 5;
    if (!readNumber(p, e, f.fileCols) || !expect(p, e, ' ') || !readNumber(p, e, f.fileRows) || p != e)
        return false;
    // The product is taken in 64 bits so it cannot overflow: 4096×4096 gives 4097² cells, above
    // the limit.
    if ((std::uint64_t(f.fileCols) + 1) * (std::uint64_t(f.fileRows) + 1) > kMaxCells)
        return false;
    // A full file brings its size: a grid that has a size of its own takes
    // only a file of that size, checked before anything is allocated.
    if (!f.dataOnly && (m_cols > 0 || m_rows > 0) && (f.fileCols != m_cols || f.fileRows != m_rows))
        return false;
    // Records run from the byte after the size line up to the start of the end line, kept as
    // offsets into bytes.
    f.records = (e + 1) - begin;
    f.recordsEnd = endLine - begin;
    // The grid's size is recorded so takeGridFile can refuse a grid resized since the check.
    f.gridCols = m_cols;
    f.gridRows = m_rows;
    // A dry run with no target. A data file must fit the current grid; a full file must fit its
    // own size.
    if (!walkRecords(f, f.dataOnly ? m_cols : f.fileCols, f.dataOnly ? m_rows : f.fileRows, nullptr))
        return false;
    checked = std::move(f);
    return true;
}

bool Spread::takeGridFile(const CheckedGridFile& f)
{
    if (f.gridCols != m_cols || f.gridRows != m_rows)
        return false; // not checked against this size
    const int cols = f.dataOnly ? m_cols : f.fileCols;
    const int rows = f.dataOnly ? m_rows : f.fileRows;
    // A data-only file clears only cells from row and column 1 on; colors, notes and kinds stay.
    if (f.dataOnly) {
        // Header cells are not data and stay.
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                m_cells[index(c, r)].clear();
    } else {
        if (cols != m_cols || rows != m_rows) {
            // Cleared before the resize so every string starts empty under the new layout.
            m_cells.clear(); // an empty grid taking the file's size
            m_cells.resize(std::size_t(cols + 1) * std::size_t(rows + 1));
            m_cols = cols;
            m_rows = rows;
        } else {
            for (std::string& s : m_cells)
                s.clear();
        }
        m_backColors.clear();
        m_notes.clear();
        m_kinds.clear();
    }
    // The result is not needed: the same bytes already passed the dry run for this size.
    walkRecords(f, cols, rows, this);
    changed(-1, -1);
    return true;
}

// One parser for both passes. With target null it only checks; with a target it also writes, so
// each check runs in both passes.
bool Spread::walkRecords(const CheckedGridFile& f, int cols, int rows, Spread* target)
{
    const char* p = f.bytes.constData() + f.records;
    const char* const end = f.bytes.constData() + f.recordsEnd;
    const bool dataOnly = f.dataOnly;
    const int fileCols = f.fileCols, fileRows = f.fileRows;
    std::string text; // an escaped text checked, or a note

    while (p < end) {
        const char* e = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!e)
            return false; // every record ends with a line feed
        if (startsWith(p, e, "r ")) {
            p += 2;
            int row = 0, col = 0;
            if (!readNumber(p, e, row) || !expect(p, e, ' ') || !readNumber(p, e, col))
                return false;
            // A row beyond the file's size fails, and a data file may not hold header rows or
            // columns.
            if (row > fileRows || (dataOnly && (row < 1 || col < 1)))
                return false;
            // Points at column 0 of the row, so cell[col] is the column's cell; rows beyond the
            // grid get no pointer.
            std::string* cell = target && row <= rows ? &target->m_cells[target->index(0, row)] : nullptr;
            while (p < e) {
                if (!expect(p, e, '\t'))
                    return false;
                // Each tab starts the next column, which must lie within the file's columns.
                if (col > fileCols)
                    return false;
                // Most cells hold no escape: they are taken as they stand.
                const char* q = p;
                bool escaped = false;
                while (q < e && *q != '\t') {
                    const auto c = static_cast<unsigned char>(*q);
                    if (c < 0x20)
                        return false; // raw control characters are never written
                    escaped |= c == '\\';
                    ++q;
                }
                // Empty cells only advance the column; a non-empty cell must fit the grid.
                if (q != p) {
                    if (col > cols || row > rows)
                        return false; // does not fit the grid
                    if (cell) {
                        // The dry run already refused bad escapes, so the result is not checked
                        // here.
                        if (escaped)
                            unescape(p, q, cell[col]);
                        else
                            cell[col].assign(p, q);
                    } else if (escaped && !unescape(p, q, text)) {
                        return false;
                    }
                }
                ++col;
                p = q;
            }
        } else if (!dataOnly && (startsWith(p, e, "back ") || startsWith(p, e, "note "))) {
            // After the prefix match, 'b' tells a back line from a note line.
            const bool isBack = *p == 'b';
            p += 5;
            int col = 0, row = 0;
            if (!readNumber(p, e, col) || !expect(p, e, ' ') || !readNumber(p, e, row) || !expect(p, e, ' '))
                return false;
            if (col > fileCols || row > fileRows)
                return false;
            if (isBack) {
                // The colour needs exactly 8 hex digits.
                if (e - p != 8)
                    return false;
                unsigned v = 0;
                for (; p < e; ++p) {
                    const int h = hexValue(*p);
                    if (h < 0)
                        return false;
                    v = v * 16 + unsigned(h);
                }
                if (target)
                    target->m_backColors[Key(row, col)] = QColor::fromRgba(v);
            } else {
                // An empty note is refused, since setNote never stores one.
                if (!unescape(p, e, text) || text.empty())
                    return false;
                if (target)
                    target->m_notes[Key(row, col)] = text;
            }
        } else if (!dataOnly && startsWith(p, e, "kind ")) {
            p += 5;
            int col = 0;
            if (!readNumber(p, e, col) || !expect(p, e, ' ') || col > fileCols)
                return false;
            int k = 0;
            // The name must match whole, so "Tex" and "Texts" both fail.
            while (k < 7 && !(std::size_t(e - p) == std::strlen(kKindNames[k]) && startsWith(p, e, kKindNames[k])))
                ++k;
            if (k == 7)
                return false;
            // Text is not stored, as in setColumnKind.
            if (target && k != int(CellKind::Text))
                target->m_kinds[col] = CellKind(k);
        } else {
            // An unknown record, or a back, note or kind line in a data-only file, fails.
            return false;
        }
        p = e + 1;
    }
    return true;
}
