/*
 * Keeps a SQLite table of marked codes so that a code is marked only once within the configured
 * number of days. CreateCodeRecord opens the database file in the program directory, creates the
 * table and index, purges old rows and vacuums. CheckCode looks up and inserts a code inside one
 * immediate transaction. ReleaseCodeRecord closes the database. All three share g_dataBase and
 * g_openFailed under g_recordMutex.
 */
#include "CodeRecord.h"

#include "MarkLog.h"
#include "ProgramDir.h"
#include "SystemParam.h"

#include <QtGlobal>
#include <mutex>
#include <sqlite3.h>

sqlite3* g_dataBase = nullptr;

namespace {
const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS code_table([CreatedTime] TimeStamp NOT NULL DEFAULT "
    "(datetime('now','localtime')),[CODE] TEXT)";
const char* const kCreateIndex = "CREATE INDEX if not exists code_idx ON code_table(CODE);";
// ?1 is bound to text like "-30 day", which deletes rows dated before today minus 30 days.
const char* const kPurge =
    "delete from  code_table WHERE  date(CreatedTime)  < date('now', 'localtime', ?1);";
const char* const kLookUp = "SELECT 1 FROM code_table WHERE CODE = ?1 LIMIT 1;";
const char* const kInsert = "INSERT INTO code_table(CODE) VALUES(?1);";

// Two marking threads never both find one new code absent.
std::mutex g_recordMutex;
QString g_recordPath;
bool g_openFailed = false;

void LogFailure(const char* what)
{
    // sqlite3_open leaves the handle null only when it cannot allocate one, so a missing handle is
    // reported as out of memory.
    const char* reason = g_dataBase ? sqlite3_errmsg(g_dataBase) : "out of memory";
    MarkLog::Instance()->ShowNote_Error(QStringLiteral("Code record \"%1\": %2 failed: %3")
                                            .arg(g_recordPath, QLatin1String(what),
                                                 QString::fromUtf8(reason)));
}

bool Execute(const char* sql)
{
    return sqlite3_exec(g_dataBase, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// One statement with one text bound to ?1: the step's result, or an error.
int StepWithText(const char* sql, const QByteArray& text)
{
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(g_dataBase, sql, -1, &statement, nullptr);
    if (result == SQLITE_OK)
        result = sqlite3_bind_text(statement, 1, text.constData(), text.size(), SQLITE_TRANSIENT);
    if (result == SQLITE_OK)
        result = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return result;
}

CodeCheck Fail(const char* what)
{
    LogFailure(what);
    Execute("ROLLBACK;");
    return CodeCheck::Failed;
}

// The operator's duplicate-prevention period, as the settings give it.
int CodeRecordDays()
{
    const SystemParam* settings = SystemParam::Instance();
    // Bounded to 1 to 1000 days; 30 is used when no settings object exists.
    return qBound(1, settings ? settings->CheckCodeTextDays() : 30, 1000);
}
}

void CreateCodeRecord()
{
    std::lock_guard<std::mutex> lock(g_recordMutex);
    if (g_dataBase)
        sqlite3_close(g_dataBase);
    g_dataBase = nullptr;
    g_recordPath = ProgramDir::filePath(QStringLiteral("CodeRecordFile.db"));
    // A failed open can still leave a handle, so g_dataBase may be non-null. CheckCode then
    // reports Failed rather than NoConnection.
    g_openFailed = sqlite3_open(g_recordPath.toUtf8().constData(), &g_dataBase) != SQLITE_OK;
    if (g_openFailed) {
        LogFailure("open");
        return;
    }
    if (!Execute(kCreateTable)) {
        LogFailure("creating the table");
        return;
    }
    Execute(kCreateIndex);
    StepWithText(kPurge, QStringLiteral("-%1 day").arg(CodeRecordDays()).toUtf8());
    Execute("VACUUM");
}

void ReleaseCodeRecord()
{
    std::lock_guard<std::mutex> lock(g_recordMutex);
    sqlite3_close(g_dataBase);
    g_dataBase = nullptr;
    g_openFailed = false;
}

CodeCheck CheckCode(const QString& code)
{
    std::lock_guard<std::mutex> lock(g_recordMutex);
    if (!g_dataBase)
        return CodeCheck::NoConnection;
    if (g_openFailed) {
        LogFailure("open");
        return CodeCheck::Failed;
    }
    // IMMEDIATE takes the write lock before the lookup, so no other connection can insert the same
    // code between the lookup and the insert.
    if (!Execute("BEGIN IMMEDIATE;"))
        return Fail("begin");
    const QByteArray text = code.toUtf8();
    const int found = StepWithText(kLookUp, text);
    if (found == SQLITE_ROW) {
        // Nothing has been written yet; the rollback only ends the transaction.
        Execute("ROLLBACK;");
        return CodeCheck::Duplicate;
    }
    if (found != SQLITE_DONE)
        return Fail("lookup");
    if (StepWithText(kInsert, text) != SQLITE_DONE)
        return Fail("insert");
    if (!Execute("COMMIT;"))
        return Fail("commit");
    return CodeCheck::Recorded;
}

bool ReCode(const QString& code)
{
    // True only for a code newly recorded; duplicates, failures and a missing connection all give
    // false.
    return CheckCode(code) == CodeCheck::Recorded;
}
