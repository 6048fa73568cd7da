#pragma once
// A backup of all parameters of a controller: four grid files sharing one
// base name, ".UUP" the 392 user parameters (with the controller's user
// password, parameters 253 to 256), ".UTD" the 311 texts, ".UPD" the 300
// pattern records and ".USD" their segments.
//
// A set is saved whole or not at all (WholeFile::Set): the four files are
// written into a hidden folder beside the target, each readable by its owner
// only, and moved into place only when all four were written; a refused move
// puts back the files already moved, and a set cut short by a kill is put back
// by the next save or load in that folder (a set that cannot be put back, a
// read-only folder, is refused by a load). A set is loaded whole or not at
// all: the four files are read into grids of their own, checked (sizes,
// segment counts, every cell one the send can carry), and only then handed
// over as the words the send writes. A load never touches the store: the set
// is the send window's value, and nothing the controller's replies bring into
// the store afterwards changes what is sent.

#include <QString>

#include <memory>

class ParameterStore;
struct ParameterSetWords;

namespace ParameterFileSet {

// The four suffixes, in the order the files are written and read.
inline constexpr const char* Suffixes[4] = {".UUP", ".UTD", ".UPD", ".USD"};

// The base of a set from a chosen file name: the name without a final
// ".UUP" in any case; a name without it is the base itself.
QString baseOf(const QString& chosen);
// base + suffix, or the existing file of that name whose suffix differs only
// in case.
QString fileOf(const QString& base, const char* suffix);
// True when any of the four files exists.
bool anyExists(const QString& base);

struct Result {
    bool ok = false;
    QString failedFile; // the file that could not be written or read
    QString reason;     // the system's reason, where it gave one; after a load, the damaged cell's row and column
    bool earlierKept = true; // after a failed save: the earlier files are all as they were
    bool notPutBack = false; // after a failed load: a save of the set was cut short and could not be put back
    std::shared_ptr<const ParameterSetWords> set; // after a load that succeeded: the set as read
};

// The folder of the last set saved or loaded in this run, where the open
// dialog starts; the current folder before the first.
QString lastFolder();

Result save(const ParameterStore& store, const QString& base);
// Reads the set of `base` whole into Result::set; nothing else changes.
Result load(const QString& base);

} // namespace ParameterFileSet
