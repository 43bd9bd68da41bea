#pragma once
// The PostgreSQL engine under a Zemis database, over libpq.
//
// A database is named by a URI ("postgresql://user:pw@host:port/db", "postgres://…", a Unix socket
// as "postgresql:///db?host=/run/sock"); messages and Path() show it with "***" for the password.
// The client encoding is always UTF-8. A read-only connection refuses every write with the server's
// message.
//
// Statements are prepared on the server once; "?" and "?N" become "$N" (not inside '…' strings,
// "…" identifiers or comments). Parameter types are left to the server: a parameter it cannot place
// is text, so write "CAST(? AS bigint)" where the type matters. Numbers and text are sent as text,
// blobs as bytea.
//
// Column kinds follow the column's type: smallint, integer, bigint, oid and boolean (0/1) are
// Integer; real, double precision and numeric are Float; bytea is Blob; null is Null; every other
// type (text, varchar, dates, uuid, json, geometry …) is Text in the server's text form (select
// ST_AsBinary(geom) for a geometry's bytes). Int() and Float() of a text column read its leading
// number as SQLite does. A statement's rows arrive from the server all at once at its first Step, so
// other statements may run on the connection while its rows are read.
//
// Inside a transaction of a read-write connection, an INSERT, UPDATE or DELETE that returns no rows
// is queued (libpq's pipeline mode) instead of waiting for its own round trip; the queued results
// are read before any other statement runs, at Changes() (which stays exact), Commit() and
// Rollback(). So a queued write's failure is thrown by the next call that waits for the server, at
// the latest by Commit(). A plain "INSERT INTO t(…) VALUES(?, …)" is held and sent with the next
// rows of the same statement as one multi-row insert; the rows of a table go after those of the
// tables it refers to (foreign keys), and each table's rows keep their order; any other statement
// sends all held rows first.
//
// A failed statement inside a transaction aborts it on the server: later statements and Commit()
// throw the first failure's message, and Rollback() makes the connection usable again. A lost
// connection fails every call with "Соединение с базой данных … потеряно: …"; it is not reopened.
#include "zemis/db/DbConnection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace Zemis {

// A statement holding rows of inserts not yet sent.
class TPgBatch {
public:
    // The table the rows go to.
    virtual uint32_t Table() const = 0;
    // Sends the rows held (after the rows held for the tables it refers to); never throws: a
    // failure is thrown by the next TPgConnection::Sync().
    virtual void SendRows() = 0;
    // Forgets the rows held.
    virtual void DropRows() = 0;

protected:
    ~TPgBatch() = default;
};

class TPgConnection : public TDbConnection {
public:
    // Connects to the database of aUri (which must exist: TOpenMode::Create is ReadWrite here);
    // throws "Не удалось подключиться к базе данных …" with the server's reason.
    TPgConnection(const std::string& aUri, TOpenMode aMode);
    ~TPgConnection() override;

    void Exec(std::string_view aSql) override;
    std::unique_ptr<TDbStatement> Prepare(std::string_view aSql) override;
    // Reads the results of queued writes first.
    int Changes() const override;
    // anImmediate has no meaning on a server: rows are locked as they are written.
    void Begin(bool anImmediate) override;
    void Commit() override;
    void Rollback() noexcept override;

    // For the engine's statements.
    pg_conn* Handle() const { return FConn; }
    // Checks a result: returns it when it succeeded; otherwise clears it and throws the error.
    pg_result* Check(pg_result* aResult);
    // Notes the rows changed by an insert, update or delete (and a change of the schema).
    void NoteCommand(pg_result* aResult);
    std::string NextStatementName();
    // Bumped by every change of the schema: prepared statements of an older generation are prepared
    // again, since the server refuses a cached plan whose result columns changed.
    uint64_t SchemaGeneration() const { return FSchemaGeneration; }
    bool Closing() const { return FClosing; }
    // Whether a write may be queued now: inside a transaction of a read-write connection.
    bool CanQueue() const;
    // Counts a write just queued (held rows sent: aHeldRows); reads the results now and then so the
    // queue stays short.
    void NoteQueued(bool aHeldRows);
    // Reads the results of the queued writes, held rows sent first (none queued: does nothing);
    // throws the first failure's message.
    void Sync();
    // Held rows: a statement that starts holding rows, sending all held rows (in the order their
    // statements started holding, each after the tables it refers to), those of the tables
    // aTables, and a statement that no longer holds any.
    void NoteHeld(TPgBatch* aBatch);
    void SendBatches();
    void SendBatchesOf(const std::vector<uint32_t>& aTables);
    void ForgetBatch(TPgBatch* aBatch);
    // A queued statement that could not be sent: the next Sync() fails.
    void NoteSendFailure() { FSendFailed = true; }
    // Bumped by every Sync() that met a failure: statements prepared in its queue may not exist.
    uint64_t FailedSyncs() const { return FFailedSyncs; }

private:
    [[noreturn]] void Fail(pg_result* aResult);

    pg_conn* FConn = nullptr;
    std::string FPassword;
    // The message of the statement that aborted the running transaction.
    std::string FAbortMessage;
    int FChanges = 0;
    // Writes queued since the last Sync().
    int FQueued = 0;
    // Statements holding rows, in the order they started; whether the last write was a held row
    // (its count of changed rows is then 1 once sent without failure).
    std::vector<TPgBatch*> FBatches;
    bool FLastHeld = false;
    bool FSendFailed = false;
    uint64_t FFailedSyncs = 0;
    uint64_t FStatementCount = 0;
    uint64_t FSchemaGeneration = 0;
    bool FClosing = false;
};

// Opens a PostgreSQL database (see TPgConnection).
std::unique_ptr<TDbConnection> OpenPgConnection(const std::string& aUri, TOpenMode aMode);

// aSql with "?" and "?N" parameters written as "$N": a bare "?" takes one more than the highest
// number used before it, as SQLite counts. Sets aCount to the highest number.
std::string PgPlaceholders(std::string_view aSql, int& aCount);

// The password of a connection URI (in its user part or a "password=" parameter), percent-decoded;
// empty when there is none.
std::string PgUriPassword(std::string_view aUri);
// aUri with its password shown as "***".
// aUri naming the database aName on the same server, with the same user and options.
std::string PgUriOfDatabase(const std::string& aUri, const std::string& aName);

std::string PgUriForMessages(std::string_view aUri);

} // namespace Zemis
