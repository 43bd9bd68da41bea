// The PostgreSQL engine: statement text, values of every kind both ways, transactions after a
// failure, read-only connections, connection failures and a connection lost on the way.
#include "PgFixture.h"
#include "zemis/db/PgDialect.h"

#include "plankat/host/ZemisTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ZemisTest {
namespace {

using namespace Zemis;
using Plankat::EZemisHostError;
using ::testing::HasSubstr;
using ::testing::Not;

// The message of what aCall throws (EZemisHostError), "" when it does not throw.
template <class F> std::string ErrorOf(F&& aCall)
{
    try {
        aCall();
    } catch (const EZemisHostError& e) {
        return e.what();
    }
    return "";
}

TEST(PgPlaceholders, TranslatesParametersOutsideQuotesAndComments)
{
    struct TCase {
        const char* Sql;
        const char* Expected;
        int Count;
    } cases[] = {
        {"SELECT 1", "SELECT 1", 0},
        {"SELECT ?, ?", "SELECT $1, $2", 2},
        {"?1 + ?1 + ?", "$1 + $1 + $2", 2},
        {"?3, ?, ?1", "$3, $4, $1", 4},
        {"WHERE a = '?' AND b = ?", "WHERE a = '?' AND b = $1", 1},
        {"'it''s ?' || ? || 'x?'", "'it''s ?' || $1 || 'x?'", 1},
        {"SELECT \"col?\" FROM \"t\"\"?\" WHERE x = ?", "SELECT \"col?\" FROM \"t\"\"?\" WHERE x = $1", 1},
        {"? -- why? ?\n, ?", "$1 -- why? ?\n, $2", 2},
        {"? -- at the end ?", "$1 -- at the end ?", 1},
        {"/* ? /* ? */ ? */ ?", "/* ? /* ? */ ? */ $1", 1},
        {"$$ ? $$ || $tag$ '? $tag$ || ?", "$$ ? $$ || $tag$ '? $tag$ || $1", 1},
        {"a$b ?", "a$b $1", 1},
        {"'unclosed ?", "'unclosed ?", 0},
    };
    for (const auto& c : cases) {
        int count = -1;
        EXPECT_EQ(PgPlaceholders(c.Sql, count), c.Expected) << c.Sql;
        EXPECT_EQ(count, c.Count) << c.Sql;
    }
    for (const char* bad : {"SELECT ?0", "SELECT ?40000"}) {
        int count;
        EXPECT_EQ(ErrorOf([&] { PgPlaceholders(bad, count); }),
                  "Ошибка базы данных: variable number must be between ?1 and ?32766") << bad;
    }
}

TEST(PgUri, PasswordIsNeverShown)
{
    struct TCase {
        const char* Uri;
        const char* Shown;
        const char* Password;
    } cases[] = {
        {"postgresql://ivan:secret@db.example:5432/plan", "postgresql://ivan:***@db.example:5432/plan", "secret"},
        {"postgres://ivan:p%40ss@host/plan?sslmode=disable", "postgres://ivan:***@host/plan?sslmode=disable", "p@ss"},
        {"postgresql://ivan:a@b@host/plan", "postgresql://ivan:***@host/plan", "a@b"},
        {"postgresql:///plan?host=/tmp/s&password=top&user=ivan", "postgresql:///plan?host=/tmp/s&password=***&user=ivan", "top"},
        {"postgresql://ivan@host/plan?host=/tmp/a:b@c", "postgresql://ivan@host/plan?host=/tmp/a:b@c", ""},
        {"postgresql:///plan?host=/tmp/s", "postgresql:///plan?host=/tmp/s", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PgUriForMessages(c.Uri), c.Shown) << c.Uri;
        EXPECT_EQ(PgUriPassword(c.Uri), c.Password) << c.Uri;
    }
}

TEST(PgConnect, FailureNamesTheDatabaseWithoutItsPassword)
{
    struct TCase {
        std::string Uri;
        std::string Reason;
    } cases[] = {
        {"postgresql://ivan:secret77@/plan?host=/nonexistent-zemis-dir", "No such file or directory"},
        {"postgresql://ivan:secret77@localhost:notaport/plan", "invalid integer value \"notaport\""},
        {"postgresql://ivan:secret77@/plan?nosuchoption=1", "invalid URI query parameter: \"nosuchoption\""},
    };
    for (const auto& c : cases) {
        std::string msg = ErrorOf([&] { OpenPgConnection(c.Uri, TOpenMode::ReadWrite); });
        EXPECT_THAT(msg, HasSubstr("Не удалось подключиться к базе данных \"" + PgUriForMessages(c.Uri) + "\": ")) << c.Uri;
        EXPECT_THAT(msg, HasSubstr(c.Reason)) << c.Uri;
        EXPECT_THAT(msg, Not(HasSubstr("secret77"))) << c.Uri;
    }
}

TEST_F(TPgTest, MissingDatabaseOnTheServerIsReported)
{
    std::string uri = PgDatabaseUri(Uri, "zemis_no_such_db") + "&password=secret77";
    std::string msg = ErrorOf([&] { OpenPgConnection(uri, TOpenMode::ReadWrite); });
    EXPECT_THAT(msg, HasSubstr("database \"zemis_no_such_db\" does not exist"));
    EXPECT_THAT(msg, HasSubstr("password=***"));
    EXPECT_THAT(msg, Not(HasSubstr("secret77")));
}

// Every column kind, read through every accessor, from the binary results of a plain statement and
// from the text results of one with a column of a type read as text (numeric).
TEST_F(TPgTest, ColumnsOfEveryTypeReadAlike)
{
    auto db = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    EXPECT_EQ(&db->Dialect(), &TPgDialect::Instance());
    struct TCase {
        const char* Expr;
        TColumnKind Kind;
        int64_t Int;
        double Float;
        std::string Text;
    } cases[] = {
        {"true", TColumnKind::Integer, 1, 1, "1"},
        {"false", TColumnKind::Integer, 0, 0, "0"},
        {"CAST(-7 AS smallint)", TColumnKind::Integer, -7, -7, "-7"},
        {"CAST(-2147483648 AS integer)", TColumnKind::Integer, -2147483648LL, -2147483648.0, "-2147483648"},
        {"CAST(-9223372036854775808 AS bigint)", TColumnKind::Integer, std::numeric_limits<int64_t>::min(),
         -9223372036854775808.0, "-9223372036854775808"},
        {"CAST(4000000000 AS oid)", TColumnKind::Integer, 4000000000LL, 4e9, "4000000000"},
        {"CAST(1.5 AS real)", TColumnKind::Float, 1, 1.5, "1.5"},
        {"CAST(-2.75 AS double precision)", TColumnKind::Float, -2, -2.75, "-2.75"},
        {"CAST(1e300 AS double precision)", TColumnKind::Float, std::numeric_limits<int64_t>::max(), 1e300, "1E300"},
        {"CAST(12.25 AS numeric)", TColumnKind::Float, 12, 12.25, "12.25"},
        {"' 1.5e1x'", TColumnKind::Text, 1, 15, " 1.5e1x"},
        {"CAST('99999999999999999999' AS text)", TColumnKind::Text, std::numeric_limits<int64_t>::max(), 1e20,
         "99999999999999999999"},
        {"CAST('Съешь ещё' AS varchar(20))", TColumnKind::Text, 0, 0, "Съешь ещё"},
        {"CAST('ab' AS char(3))", TColumnKind::Text, 0, 0, "ab "},
        {"CAST('\\x00ff41' AS bytea)", TColumnKind::Blob, 0, 0, std::string("\0\xff" "A", 3)},
        {"DATE '2024-01-02'", TColumnKind::Text, 2024, 2024, "2024-01-02"},
        {"CAST('a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11' AS uuid)", TColumnKind::Text, 0, 0,
         "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"},
        {"CAST(NULL AS bigint)", TColumnKind::Null, 0, 0, ""},
        {"CAST(NULL AS bytea)", TColumnKind::Null, 0, 0, ""},
    };
    for (const auto& c : cases) {
        for (std::string suffix : {"", ", CAST(1 AS numeric)"}) {
            std::string sql = std::string("SELECT ") + c.Expr + suffix;
            auto st = db->Prepare(sql);
            EXPECT_EQ(st->ColumnCount(), suffix.empty() ? 1 : 2) << sql;
            ASSERT_TRUE(st->Step()) << sql;
            EXPECT_EQ(st->Kind(0), c.Kind) << sql;
            EXPECT_EQ(st->Int(0), c.Int) << sql;
            EXPECT_EQ(st->Float(0), c.Float) << sql;
            EXPECT_EQ(st->Text(0), c.Text) << sql;
            EXPECT_FALSE(st->Step()) << sql;
        }
    }
}

TEST_F(TPgTest, BoundValuesComeBackExactly)
{
    auto db = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    db->Exec("CREATE TABLE t (id integer PRIMARY KEY, i bigint, f double precision, s text, b bytea)");
    struct TRow {
        int64_t I;
        double F;
        std::string S, B;
    } rows[] = {
        {std::numeric_limits<int64_t>::min(), 0.1, "", std::string()},
        {std::numeric_limits<int64_t>::max(), 1.0 / 3, "Съешь же ещё этих мягких французских булок", std::string("\0\1\0\xff", 4)},
        {0, 5e-324, "a'b\"c?$1 -- /*", std::string(1, '\0')},
        {-1, -1.7976931348623157e308, "x", "bytes"},
        {42, std::numeric_limits<double>::infinity(), "\t ", "?"},
    };
    auto insert = db->Prepare("INSERT INTO t (id, i, f, s, b) VALUES (?, ?, ?, ?, ?)");
    int id = 0;
    for (const auto& r : rows) {
        insert->Bind(1, ++id).Bind(2, r.I).Bind(3, r.F).Bind(4, r.S).BindBlob(5, r.B);
        insert->Exec();
        insert->Reset();
    }
    insert->Bind(1, ++id); // unbound parameters are null
    insert->Exec();

    auto select = db->Prepare("SELECT i, f, s, b FROM t WHERE id = ?1");
    for (int n = 1; n <= int(std::size(rows)); ++n) {
        const auto& r = rows[n - 1];
        select->Reset();
        select->Bind(1, n);
        ASSERT_TRUE(select->Step()) << n;
        EXPECT_EQ(select->Kind(0), TColumnKind::Integer);
        EXPECT_EQ(select->Int(0), r.I) << n;
        EXPECT_EQ(select->Kind(1), TColumnKind::Float);
        EXPECT_EQ(select->Float(1), r.F) << n;
        EXPECT_EQ(select->Kind(2), TColumnKind::Text);
        EXPECT_EQ(select->Text(2), r.S) << n;
        EXPECT_EQ(select->Kind(3), TColumnKind::Blob);
        EXPECT_EQ(select->Blob(3), r.B) << n;
        EXPECT_FALSE(select->Step());
    }
    select->Reset();
    select->Bind(1, id);
    ASSERT_TRUE(select->Step());
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(select->IsNull(c)) << c;

    // A float and NaN through a parameter the server types itself.
    auto nan = db->Prepare("SELECT CAST(? AS double precision)");
    ASSERT_TRUE(nan->Bind(1, std::numeric_limits<double>::quiet_NaN()).Step());
    EXPECT_TRUE(std::isnan(nan->Float(0)));

    EXPECT_EQ(ErrorOf([&] { insert->Bind(4, std::string_view("a\0b", 3)); }),
              "Ошибка базы данных: invalid byte sequence for encoding \"UTF8\": 0x00");
    EXPECT_EQ(ErrorOf([&] { insert->Bind(6, 1); }), "Ошибка базы данных: column index out of range");
    EXPECT_EQ(ErrorOf([&] { select->Kind(4); }), "Ошибка базы данных: column index out of range");
}

TEST_F(TPgTest, StatementsRunAgainAndFollowSchemaChanges)
{
    auto db = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    db->Exec("CREATE TABLE t (a integer); INSERT INTO t VALUES (1), (2)");
    auto& all = db->Cached("SELECT * FROM t ORDER BY a");
    EXPECT_EQ(all.ColumnCount(), 1);
    int rows = 0;
    while (all.Step()) ++rows;
    while (all.Step()) ++rows; // a finished statement runs again
    EXPECT_EQ(rows, 4);

    db->Exec("ALTER TABLE t ADD COLUMN b text DEFAULT 'x'");
    auto& again = db->Cached("SELECT * FROM t ORDER BY a");
    ASSERT_TRUE(again.Step());
    EXPECT_EQ(again.ColumnCount(), 2);
    EXPECT_EQ(again.Text(1), "x");

    db->Prepare("DROP TABLE t")->Exec();
    db->Prepare("CREATE TABLE t (c double precision)")->Exec();
    db->Exec("INSERT INTO t VALUES (2.5)");
    auto& third = db->Cached("SELECT * FROM t ORDER BY a");
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THAT(ErrorOf([&] { third.Step(); }), HasSubstr("column \"a\" does not exist")) << attempt;
    auto& plain = db->Cached("SELECT * FROM t");
    ASSERT_TRUE(plain.Step());
    EXPECT_EQ(plain.Float(0), 2.5);
}

TEST_F(TPgTest, ChangesCountsTheLastWrite)
{
    auto db = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    db->Exec("CREATE TABLE t (a integer)");
    db->Exec("INSERT INTO t VALUES (1), (2), (3)");
    EXPECT_EQ(db->Changes(), 3);
    db->Prepare("UPDATE t SET a = a + 10 WHERE a > ?")->Bind(1, 1).Exec();
    EXPECT_EQ(db->Changes(), 2);
    db->Prepare("SELECT * FROM t")->Exec(); // reading changes nothing
    EXPECT_EQ(db->Changes(), 2);
    auto ret = db->Prepare("INSERT INTO t VALUES (7), (8) RETURNING a");
    ASSERT_TRUE(ret->Step());
    EXPECT_EQ(ret->Int(0), 7);
    EXPECT_EQ(db->Changes(), 2);
    db->Prepare("DELETE FROM t")->Exec();
    EXPECT_EQ(db->Changes(), 5);
    db->Prepare("DELETE FROM t")->Exec();
    EXPECT_EQ(db->Changes(), 0);
}

TEST_F(TPgTest, FailureInTransactionReportsTheFirstErrorAndRollsBack)
{
    auto db = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    db->Exec("CREATE TABLE t (id integer PRIMARY KEY)");
    const std::string first = "Ошибка базы данных: duplicate key value violates unique constraint \"t_pkey\"";
    auto count = [&] {
        auto st = db->Prepare("SELECT count(*) FROM t");
        st->Step();
        return st->Int(0);
    };

    // Commit after a failure: refused with the first failure, nothing kept.
    {
        TDbTransaction tx(*db);
        auto insert = db->Prepare("INSERT INTO t VALUES (?)");
        insert->Bind(1, 1).Exec();
        // The duplicate is queued: its failure comes with the next call that waits for the server.
        insert->Reset();
        insert->Bind(1, 1).Exec();
        EXPECT_EQ(ErrorOf([&] { db->Exec("INSERT INTO t VALUES (2)"); }), first);
        EXPECT_EQ(ErrorOf([&] { db->Prepare("SELECT 1"); }), first);
        EXPECT_EQ(ErrorOf([&] { tx.Commit(); }), first);
    }
    EXPECT_EQ(count(), 0);

    // A failure that leaves the block: rolled back by the transaction's end; the connection works.
    EXPECT_EQ(ErrorOf([&] {
        TDbTransaction tx(*db);
        db->Exec("INSERT INTO t VALUES (5)");
        db->Exec("INSERT INTO t VALUES (5)");
    }), first);
    EXPECT_EQ(count(), 0);
    {
        TDbTransaction tx(*db);
        db->Exec("INSERT INTO t VALUES (5)");
        tx.Commit();
    }
    EXPECT_EQ(count(), 1);
    // A failure outside a transaction leaves nothing behind for the next one.
    EXPECT_THAT(ErrorOf([&] { db->Exec("SELECT nosuchcolumn FROM t"); }), HasSubstr("nosuchcolumn"));
    TDbTransaction tx(*db);
    db->Exec("INSERT INTO t VALUES (6)");
    tx.Commit();
    EXPECT_EQ(count(), 2);
    // Transactions do not nest, and a commit needs one.
    EXPECT_EQ(ErrorOf([&] { db->Commit(); }), "Ошибка базы данных: cannot commit - no transaction is active");
    db->Begin(false);
    EXPECT_EQ(ErrorOf([&] { db->Begin(false); }), "Ошибка базы данных: cannot start a transaction within a transaction");
    db->Rollback();
}

// Writes inside a transaction are queued; whatever waits for the server sees them done, and a
// queued failure is thrown no later than the commit, which then keeps nothing.
TEST_F(TPgTest, QueuedWritesAreSeenAndTheirFailuresSurface)
{
    auto db = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    auto other = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    db->Exec("CREATE TABLE t (id integer PRIMARY KEY, v integer)");
    const std::string duplicate = "Ошибка базы данных: duplicate key value violates unique constraint \"t_pkey\"";
    auto countOn = [](TDbConnection& aDb) {
        auto st = aDb.Prepare("SELECT count(*), coalesce(sum(v), 0) FROM t");
        st->Step();
        return std::pair(st->Int(0), st->Int(1));
    };
    const int n = 5000; // more than the queue holds at once
    {
        TDbTransaction tx(*db);
        auto& insert = db->Cached("INSERT INTO t VALUES (?, ?)");
        for (int i = 1; i <= n; ++i) insert.Bind(1, i).Bind(2, 1).Exec();
        const std::pair<int64_t, int64_t> written(n, n), none(0, 0);
        EXPECT_EQ(countOn(*db), written);
        for (int i = 0; i < 3; ++i) db->Cached("UPDATE t SET v = v + 1 WHERE id <= ?").Bind(1, 100).Exec();
        EXPECT_EQ(db->Changes(), 100);
        db->Prepare("DELETE FROM t WHERE id > ?")->Bind(1, n - 10).Exec(); // its statement ends while queued
        EXPECT_EQ(db->Changes(), 10);
        EXPECT_EQ(countOn(*other), none); // not committed yet
        tx.Commit();
    }
    const std::pair<int64_t, int64_t> stored(n - 10, n - 10 + 300);
    EXPECT_EQ(countOn(*other), stored);

    // A failure among queued writes, met by each call that waits for the server.
    struct TCase {
        const char* Name;
        void (*Wait)(TDbConnection&);
    } cases[] = {
        {"commit", [](TDbConnection& aDb) { aDb.Commit(); }},
        {"changes", [](TDbConnection& aDb) { aDb.Changes(); }},
        {"read", [](TDbConnection& aDb) { aDb.Cached("SELECT 1").Step(); }},
        {"exec", [](TDbConnection& aDb) { aDb.Exec("SELECT 1"); }},
    };
    for (const auto& c : cases) {
        db->Begin(true);
        auto& insert = db->Cached("INSERT INTO t VALUES (?, ?)");
        insert.Bind(1, n + 1).Bind(2, 1).Exec();
        insert.Bind(1, 1).Bind(2, 1).Exec(); // a duplicate
        insert.Bind(1, n + 2).Bind(2, 1).Exec();
        EXPECT_EQ(ErrorOf([&] { c.Wait(*db); }), duplicate) << c.Name;
        if (std::string(c.Name) != "commit") {
            EXPECT_EQ(ErrorOf([&] { db->Commit(); }), duplicate) << c.Name;
        }
        EXPECT_EQ(countOn(*db), stored) << c.Name;
    }
    // A rollback drops queued writes; the connection works on.
    db->Begin(true);
    db->Cached("INSERT INTO t VALUES (?, ?)").Bind(1, n + 1).Bind(2, 1).Exec();
    db->Rollback();
    EXPECT_EQ(countOn(*db), stored);
}

// Plain inserts in a transaction are held and sent together: values of every kind arrive as bound,
// a table's rows go after the rows of the tables it refers to, and Changes() counts one row.
TEST_F(TPgTest, HeldInsertsKeepValuesAndOrder)
{
    auto db = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    db->Exec("CREATE TABLE p (id integer PRIMARY KEY);"
             "CREATE TABLE \"child$table\" (n serial, pid integer REFERENCES p(id), b bytea, s text, f double precision)");
    db->Exec("INSERT INTO p VALUES (1)");
    auto& parent = db->Cached("INSERT INTO p(id) VALUES(?)");
    auto& child = db->Cached("INSERT INTO \"child$table\"(pid, b, s, f) VALUES(?, ?, ?, ?)");
    const int n = 250; // more rows than go in one insert
    {
        TDbTransaction tx(*db);
        for (int i = 0; i < n; ++i) {
            // A child of a stored parent first, so the child's rows are held before the parent's.
            child.Bind(1, 1).BindBlob(2, std::string("\0\xff", 2)).Bind(3, "Съешь").Bind(4, 0.1).Exec();
            parent.Bind(1, i + 2).Exec();
            child.Bind(1, i + 2).BindNull(2).BindNull(3).Bind(4, 1.0 / 3).Exec();
            if (i % 100 == 42) {
                EXPECT_EQ(db->Changes(), 1) << i;
            }
        }
        parent.Bind(1, n + 2).Exec();
        EXPECT_EQ(db->Changes(), 1);
        tx.Commit();
    }
    auto rows = db->Prepare("SELECT n, pid, b, s, f FROM \"child$table\" ORDER BY n");
    for (int i = 0; i < 2 * n; ++i) {
        ASSERT_TRUE(rows->Step()) << i;
        bool stored = i % 2 == 0;
        EXPECT_EQ(rows->Int(0), i + 1) << i; // the rows of a table keep their order
        EXPECT_EQ(rows->Int(1), stored ? 1 : i / 2 + 2) << i;
        EXPECT_EQ(rows->Kind(2), stored ? TColumnKind::Blob : TColumnKind::Null) << i;
        EXPECT_EQ(rows->Blob(2), stored ? std::string("\0\xff", 2) : "") << i;
        EXPECT_EQ(rows->Text(3), stored ? "Съешь" : "") << i;
        EXPECT_EQ(rows->Float(4), stored ? 0.1 : 1.0 / 3) << i;
    }
    EXPECT_FALSE(rows->Step());
    auto parents = db->Prepare("SELECT count(*) FROM p");
    ASSERT_TRUE(parents->Step());
    EXPECT_EQ(parents->Int(0), n + 2);
}

TEST_F(TPgTest, ReadOnlyConnectionRefusesWrites)
{
    OpenPgConnection(Uri, TOpenMode::Create)->Exec("CREATE TABLE t (a integer); INSERT INTO t VALUES (1)");
    auto db = OpenPgConnection(Uri, TOpenMode::ReadOnly);
    EXPECT_TRUE(db->ReadOnly());
    auto st = db->Prepare("SELECT a FROM t");
    ASSERT_TRUE(st->Step());
    EXPECT_EQ(st->Int(0), 1);
    EXPECT_EQ(ErrorOf([&] { db->Exec("INSERT INTO t VALUES (2)"); }),
              "Ошибка базы данных: cannot execute INSERT in a read-only transaction");
    EXPECT_EQ(ErrorOf([&] {
        TDbTransaction tx(*db);
        db->Prepare("UPDATE t SET a = 3")->Exec();
    }), "Ошибка базы данных: cannot execute UPDATE in a read-only transaction");
    EXPECT_THAT(ErrorOf([&] { db->Exec("CREATE TABLE u (a integer)"); }), HasSubstr("read-only transaction"));
}

TEST_F(TPgTest, LostConnectionFailsEveryCall)
{
    auto db = OpenPgConnection(Uri + "&password=secret77", TOpenMode::ReadWrite);
    EXPECT_THAT(db->Path(), HasSubstr("password=***"));
    auto pid = db->Prepare("SELECT pg_backend_pid()");
    ASSERT_TRUE(pid->Step());
    auto other = OpenPgConnection(Uri, TOpenMode::ReadWrite);
    // Waits until that server process has ended.
    other->Prepare("SELECT pg_terminate_backend(CAST(? AS integer), 10000)")->Bind(1, pid->Int(0)).Exec();

    const std::string lost = "Соединение с базой данных \"" + db->Path() + "\" потеряно: ";
    std::string first = ErrorOf([&] { db->Exec("SELECT 1"); });
    EXPECT_THAT(first, HasSubstr(lost + "terminating connection due to administrator command"));
    EXPECT_THAT(first, Not(HasSubstr("secret77")));
    EXPECT_THAT(ErrorOf([&] { pid->Reset(); pid->Step(); }), HasSubstr(lost));
    EXPECT_THAT(ErrorOf([&] { db->Prepare("SELECT 2"); }), HasSubstr(lost));
    EXPECT_THAT(ErrorOf([&] { db->Begin(true); }), HasSubstr(lost));
    EXPECT_THAT(ErrorOf([&] { db->Commit(); }), HasSubstr(lost));
    db->Rollback();
}

TEST(PgServerStop, RunningWorkFailsAndCommittedRowsStay)
{
    if (PgTestServer().empty()) GTEST_SKIP() << "no PostgreSQL test server";
    TPgPrivateCluster cluster;
    ASSERT_FALSE(cluster.Uri.empty()) << cluster.Output;
    const std::string insert = "INSERT INTO t VALUES (?)";
    std::string msg, path;
    {
        auto db = OpenPgConnection(cluster.Uri, TOpenMode::ReadWrite);
        path = db->Path();
        db->Exec("CREATE TABLE t (a integer)");
        TDbTransaction committed(*db);
        db->Cached(insert).Bind(1, 1).Exec();
        committed.Commit();

        TDbTransaction running(*db);
        db->Cached(insert).Bind(1, 2).Exec();
        ASSERT_TRUE(cluster.Run("halt")) << cluster.Output;
        msg = ErrorOf([&] {
            db->Cached(insert).Bind(1, 3).Exec();
            running.Commit();
        });
    }
    EXPECT_THAT(msg, HasSubstr("Соединение с базой данных \"" + path + "\" потеряно: "));

    ASSERT_TRUE(cluster.Run("resume")) << cluster.Output;
    auto db = OpenPgConnection(cluster.Uri, TOpenMode::ReadWrite);
    db->Cached(insert).Bind(1, 4).Exec();
    auto& rows = db->Cached("SELECT string_agg(CAST(a AS text), ',' ORDER BY a) FROM t");
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Text(0), "1,4");
}

} // namespace
} // namespace ZemisTest
