#pragma once
// Reader of data files (.DAT), the files that QZ415's logging and Logfetch
// write: one sample a line, nine TAB-separated fields (see DataLine.h).
//
// A file is read on every core: it is cut into parts, each thread counts the
// lines that begin in its part, then reads them straight into their places
// in the arrays: six arrays of 4-byte floats (fields 3 to 8) and one 4-byte
// code a line for the time text (field 2, unchanged: the
// usual "HH:MM:SS", with a blank in front or not, is packed into the code,
// any other text is kept aside as its bytes). Each series' lowest and highest
// value are found on the way. Lines may end in CR LF, LF or CR. Logfetch's
// blank in front of fields 1 to 3 is read like any blank. A field that does
// not begin with a number (the placeholders "***.**", "**.*", dashes) has no
// value: NaN. A line that cannot be read (fewer than nine fields, longer than
// MaxLineBytes) is skipped and counted; the rest of the file is read.
//
// The file is read with pread through a buffer of each thread, never mapped:
// another program may shorten it while it is read. A path that is no regular
// file (a FIFO, a device, a folder) is refused (Error::Open) before anything
// can wait on it.
//
// The file is read as it was when the load began: lines appended meanwhile
// are not, nor a last line without its line end when the file has grown
// since (it was being written). A file shorter at the end of the read than
// at its start was cut while it was read: the load fails (Error::Read), as
// it does when the medium goes away. A load either succeeds whole or leaves
// the object unchanged; another thread can end it at once (Control).

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class DataFile {
public:
    static constexpr int SeriesCount = 6;
    static constexpr int FirstValueField = 3;
    static constexpr int LabelField = 2;
    static constexpr int FieldCount = 9;
    static constexpr int MaxLineBytes = 64 * 1024;

    enum class Error { None, Open, Read, TooBig, Stopped };

    // What another thread does to a load under way.
    struct Control {
        // Set: the load ends within a moment and fails with Error::Stopped.
        std::atomic<bool> stop{false};
        // Called on the loading thread once the part of the file that is
        // read is fixed, before its lines are read.
        std::function<void()> sized;
        // Called on a reading thread each time it takes in a block of the
        // file (tests change the file there).
        std::function<void()> block;
    };

    DataFile();
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    // Reads the file; on failure the object keeps what it held and `error`
    // tells why. threads: how many threads at most (0: one per core).
    bool load(const QString& path, Error* error = nullptr, Control* control = nullptr, int threads = 0);
    void clear();
    void swap(DataFile& other) noexcept;

    int count() const { return m_count; }
    // Series 0 to 5 (data-line fields 3 to 8): count() values.
    const float* series(int k) const { return m_values[std::size_t(k)]; }
    // The lowest and highest value of series k; NaN and NaN when it has none.
    std::pair<double, double> extremes(int k) const { return m_extremes[std::size_t(k)]; }
    // The time text of line i: field 2 as written (a leading blank kept).
    QByteArray labelBytes(int i) const;
    QString label(int i) const; // decoded from CP949
    // Lines with text that could not be read (empty lines are not counted).
    int skippedLines() const { return m_skipped; }

    // Reads the file's lines in blocks (a path that is no regular file is
    // refused, as by load) and hands each line that is not empty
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
    // The value a load stores for one field's bytes (no TAB in them): the
    // number as a 4-byte float, NaN when there is none.
    static float fieldValue(const char* begin, const char* end);

private:
    int m_count = 0;
    int m_skipped = 0;
    std::shared_ptr<void> m_memory; // holds the arrays below
    std::array<float*, SeriesCount> m_values{};
    std::array<std::pair<double, double>, SeriesCount> m_extremes;
    std::uint32_t* m_labelCodes = nullptr; // see DataFile.cpp
    std::vector<char> m_otherLabels;                 // texts that no code holds, one after another
    std::vector<std::uint32_t> m_otherEnd;           // end offset of each of them
};
