#pragma once
// Reader of data files (.DAT), the files that QZ415's logging and Logfetch
// write: one sample a line, nine TAB-separated fields (see DataLine.h).
//
// A file is read in one pass, in blocks, into six arrays of doubles (fields 3
// to 8) and the time texts (field 2, unchanged, kept in one byte buffer), so
// that a log of a million lines costs no allocation per line. Lines may end in
// CR LF, LF or CR. Logfetch's blank in front of fields 1 to 3 is read like
// any blank. A field that does not begin with a number (the placeholders
// "***.**", "**.*", dashes) has no value: NaN. A line that cannot be read
// (fewer than nine fields, longer than MaxLineBytes) is skipped and counted;
// the rest of the file is read. A load either succeeds whole or leaves the
// object unchanged.

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class DataFile {
public:
    static constexpr int SeriesCount = 6;
    static constexpr int FirstValueField = 3;
    static constexpr int LabelField = 2;
    static constexpr int FieldCount = 9;
    static constexpr int MaxLineBytes = 64 * 1024;

    enum class Error { None, Open, Read, TooBig };

    // Reads the file; on failure the object keeps what it held and `error`
    // tells why.
    bool load(const QString& path, Error* error = nullptr);
    void clear();
    void swap(DataFile& other) noexcept;

    int count() const { return int(m_labelEnd.size()); }
    // Series 0 to 5: data-line fields 3 to 8.
    const std::vector<double>& series(int k) const { return m_values[std::size_t(k)]; }
    // The time text of line i: field 2 as written (a leading blank kept).
    QByteArray labelBytes(int i) const;
    QString label(int i) const; // decoded from CP949
    // Lines with text that could not be read (empty lines are not counted).
    int skippedLines() const { return m_skipped; }

    // Reads the file's lines in blocks and hands each line that is not empty
    // to onLine, without its line end (LF, CR LF or a lone CR). Lines longer
    // than MaxLineBytes are not handed on but counted in *overlong. With
    // everyLine, empty lines are handed on too, and an overlong line as an
    // empty one, so that line n of the file is the n-th call. False when the
    // file cannot be read.
    using LineHandler = std::function<void(const char* begin, const char* end)>;
    static bool readLines(const QString& path, const LineHandler& onLine, int* overlong, Error* error = nullptr,
                          bool everyLine = false);

    // The value of a field's bytes: blanks and tabs skipped, then the longest
    // leading decimal number (sign, digits with at most one point, exponent).
    struct Number {
        bool found = false; // the text begins with a number
        bool whole = false; // ... and holds nothing else but blanks
        double value = 0;
    };
    static Number number(const char* begin, const char* end);
    // The chart's value of a field: the number, or NaN when there is none.
    static double value(const char* begin, const char* end);

private:
    void addLine(const char* begin, const char* end);
    void reserve(qint64 lines);

    std::array<std::vector<double>, SeriesCount> m_values;
    std::vector<char> m_labels;          // the time texts one after another
    std::vector<std::uint32_t> m_labelEnd; // end offset of each line's text
    int m_skipped = 0;
};
