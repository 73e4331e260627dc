#pragma once

#include <QString>

struct sqlite3;

// The record of marked codes, "CodeRecordFile.db" in the program directory:
// a code checked with the duplicate check on is refused while the record
// holds it from the last days the settings name (1 to 1000, [CHECKBARCODE]
// ForceCheckDays). One connection serves every text tool of the process.
//
// The record fails closed: when it cannot answer, or cannot keep a code, the
// code is not marked.

// The connection; null until CreateCodeRecord, and kept when the open
// failed (SQLite then hands over a connection in an error state).
extern sqlite3* g_dataBase;

enum class CodeCheck {
    Recorded,      // new: it is in the record now, committed
    Duplicate,     // in the record already
    NoConnection,  // CreateCodeRecord never ran
    Failed,        // the record could not tell or could not keep it
};

// Opens or creates the record, ensures its table and index, deletes the
// codes older than the retention and compacts the file. Once per load.
void CreateCodeRecord();
// Closes the connection; the plug-in does so before it is unloaded.
void ReleaseCodeRecord();
// Looks the code up and records it when new, as one transaction that no
// other check of the process interleaves with.
CodeCheck CheckCode(const QString& code);
// True only when the code was new and is recorded now.
bool ReCode(const QString& code);
