#pragma once
// Routines that windows of every part of QZ415 call: the error log, the
// search for the next pattern or name not yet received, the screen bitmap,
// the temperature formatter and the pattern cache of a controller
// (LastPData_<device>.PD / .SD / .TD in the program folder).

#include <QByteArray>
#include <QString>
#include <functional>

class ParameterStore;
class QObject;
struct LinkState;
namespace WholeFile {
class Set;
}

class mdlQZ415_Common {
public:
    mdlQZ415_Common(QString programFolder, ParameterStore& store, LinkState& state);

    QString programFolder() const { return m_folder; }

    // True while the pattern-source option says "파일에서" (optPTN_Data(1));
    // unset: from the controller.
    std::function<bool()> patternsFromFile;

    // One line "YYYY-MM-DD HH:MM:SS,number,description,procedure" appended to
    // Err.LOG; failures are ignored. Callers never pass a password or the
    // data of user parameters 253..256.
    void WriteErrLog(int number, const QString& description, const QString& procedure) const;

    // "RPD": the first pattern from start on (up to 300) not yet received;
    // "RTD": the first name row from start on (up to 311) not yet received;
    // 0 when there is none and for any other mode. A start below the first
    // pattern or name row counts from that row.
    int NextMissingNo(const QString& mode, int start) const;

    // The screen picture as DispScr.BMP (or any path); `done` gets false when
    // the picture is not 76,800 bytes or the file could not be written (the
    // last good file stays). Asked while a save waits for the folder, it is
    // carried out after that one (WholeFile::write with `done`).
    void SaveScreenBmp(const QByteArray& picture, const QString& path, QObject* context,
                       std::function<void(bool ok, const QString& reason)> done) const;
    QString screenBmpPath() const;

    // A temperature with DecimalPlaces decimals; a shared DecimalPlaces above 2
    // is set to 2 first.
    QString FormatByDP(double value);

    // Loads sprdPD, sprdSD and sprdTD from the cache of CurrentDevice, only
    // with the pattern source "파일에서". All or nothing: the three files are
    // read and checked whole (sizes; segment counts 0..100), and only then
    // loaded into the grids; false leaves the grids unchanged. A cache whose
    // save was cut short and could not be put back is not read: false, one
    // Err.LOG line, and `refusal` holds what the user is told.
    bool LoadLastPData(QString* refusal = nullptr);
    // Saves the three grids (with their sizes) as the cache of CurrentDevice,
    // the three files replaced together (WholeFile::Set) or not at all; false
    // with the file that failed, the system's reason and whether the earlier
    // cache is in place whole.
    bool SaveLastPData(QString* failedPath = nullptr, QString* reason = nullptr, bool* earlierKept = nullptr) const;
    // The same, the grids as they are now, for code that may run while a save
    // waits for the folder. `told` gets the text the user is shown (empty when saved; one
    // Err.LOG line "SaveLastPData" otherwise) when this save ends, also when it
    // was asked while another save waits for the folder; not called once
    // `context` is gone.
    void SaveLastPData(QObject* context, std::function<void(const QString& failure)> told) const;
    QString lastPDataPath(const char* suffix) const;

private:
    WholeFile::Set lastPDataSet() const;

    QString m_folder;
    ParameterStore& m_store;
    LinkState& m_state;
};
