#pragma once
// The lock password of the System menu and its record in QZ415_ID.INI
// (cell (1, 1) of sprdSysPass, a data-only GridFile).
//
// A record is either protected, a yescrypt digest with its own fresh salt in
// the crypt form "$y$<params>$<salt>$<hash>", or plain: an older file (or the
// installation default) that holds the password itself. Both still check; the
// next change always writes the protected form.

#include <QString>

namespace LockPassword {

// The record's name inside the program folder.
inline const char* const FileName = "QZ415_ID.INI";

// True when the record is a digest made by makeRecord (not a plain password).
bool isProtected(const QString& record);

// True when the record is a digest but not one makeRecord writes: another
// method's cost (a cost the file dictates could hold the window for seconds
// and claim a gigabyte) or a setting crypt refuses. Such a record is damaged:
// it opens nothing.
bool isDamaged(const QString& record);

// A fresh protected record for the password (a new salt every call).
// Empty when the system cannot make one (no randomness, out of memory).
QString makeRecord(const QString& password);

// True when the typed text is the password of the record: its digest under the
// record's salt equals the record, or, for a plain record, the texts are equal
// (case and length included). Compared in constant time. False for a damaged
// record.
bool verify(const QString& record, const QString& typed);

// Path of the record file in the program folder.
QString filePath(const QString& programFolder);

} // namespace LockPassword
