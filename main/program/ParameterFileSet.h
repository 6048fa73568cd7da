#pragma once
// A backup of all parameters of a controller: four grid files sharing one
// base name, ".UUP" the 392 user parameters (with the controller's user
// password, parameters 253 to 256), ".UTD" the 311 texts, ".UPD" the 300
// pattern records and ".USD" their segments.
//
// A set is saved whole or not at all: the four files are written into a
// private temporary folder beside the target, each readable by its owner
// only, and moved into place only when all four were written. A set is
// loaded whole or not at all: the four files are read into copies, checked,
// and only then take the place of the store's grids.

#include <QString>

class ParameterStore;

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
};

Result save(const ParameterStore& store, const QString& base);
Result load(ParameterStore& store, const QString& base);

} // namespace ParameterFileSet
