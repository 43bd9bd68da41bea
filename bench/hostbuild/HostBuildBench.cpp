// The default classifier built into a fresh host database, then built again after the link table was
// saved and read back, next to the same number of plain SQLite statements on a fresh file: the
// physical tables the build made, and one row per metadata row, field description and book value.
//
//   bench_hostbuild [folder]
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/db/ZemisDatabase.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using namespace Plankat;

namespace {

// Seconds on the steady clock; its epoch is arbitrary, so only the difference of two readings
// means anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// On any failure prints SQLite's message, or a generic one when none was set, and ends the process
// with exit code 1, so no timing is printed for a half-made file.
void Exec(sqlite3* aDb, const std::string& aSql)
{
    char* error = nullptr;
    if (sqlite3_exec(aDb, aSql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "sqlite error");
        std::exit(1);
    }
}

// aTables tables and aRows rows spread over them, each statement on its own as the host runs them.
double PlainSqlite(const std::string& aPath, int64_t aTables, int64_t aRows)
{
    double t0 = Now();
    sqlite3* db = nullptr;
    sqlite3_open(aPath.c_str(), &db);
    // In WAL mode with synchronous NORMAL, SQLite syncs at checkpoints rather than at each commit.
    Exec(db, "PRAGMA journal_mode=WAL");
    Exec(db, "PRAGMA synchronous=NORMAL");
    for (int64_t t = 0; t < aTables; ++t)
        Exec(db, "CREATE TABLE t" + std::to_string(t) + "(_rowid INTEGER PRIMARY KEY, code INTEGER, caption TEXT)");
    // No transaction wraps the loop, so each insert commits alone, and each statement is prepared
    // and finalized anew; rows go round-robin, e.g. with 3 tables row 7 lands in t1 (7 % 3).
    for (int64_t r = 0; r < aRows; ++r) {
        sqlite3_stmt* s = nullptr;
        std::string sql = "INSERT INTO t" + std::to_string(r % aTables) + "(code, caption) VALUES(?, ?)";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, r);
        sqlite3_bind_text(s, 2, "значение справочника", -1, SQLITE_STATIC);
        sqlite3_step(s);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return Now() - t0;
}

} // namespace

int main(int argc, char** argv)
{
    // The default folder has a fixed name, so leftovers of an earlier run are removed before it is
    // made again.
    std::filesystem::path dir = argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "plankat-bench-hostbuild";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "build.zdb").string();

    auto host = Zemis::TZemisHost::Create(path);
    TZemisAPIHelper helper;
    helper.LinkWithZemis(host->Application());
    TZemisClassifierBuilder builder(&helper);

    TMetaObjectStorage storage(&helper);
    storage.LoadFromResource("DEFAULT_CLASSIFIER");
    double t0 = Now();
    builder.Build(*storage.FClassifier, *storage.FClassifierMap);
    double first = Now() - t0;

    // The first build's link table goes through text into a second storage and is linked to the
    // host, so the second Build starts from existing links and tables.
    std::string links = storage.FClassifierMap->SaveToText();
    TMetaObjectStorage again(&helper);
    again.LoadFromResource("DEFAULT_CLASSIFIER");
    again.FClassifierMap->LoadFromText(links);
    again.FClassifierMap->LinkClassifierWithZemis();
    t0 = Now();
    builder.Build(*again.FClassifier, *again.FClassifierMap);
    double rebuild = Now() - t0;

    auto& conn = host->Database()->Conn();
    // Returns the first column of the first row, or 0 when the query yields no row.
    auto scalar = [&](const char* aSql) { auto& s = conn.Cached(aSql); return s.Step() ? s.Int(0) : int64_t(0); };
    int64_t tables = scalar("SELECT COUNT(*) FROM db_tables");
    int64_t rows = scalar("SELECT (SELECT COUNT(*) FROM maps) + (SELECT COUNT(*) FROM layers) + (SELECT COUNT(*) FROM styles)"
                              " + (SELECT COUNT(*) FROM sem_tables) + (SELECT COUNT(*) FROM sem_field_infos)"
                              " + (SELECT COUNT(*) FROM refbooks) + (SELECT COUNT(*) FROM db_fields)");
    // Book values come from the classifier, not the database; they are added to the metadata rows
    // to size the plain SQLite run.
    int64_t values = 0;
    for (const auto& book : storage.FClassifier->FRefBooks.FRefBooks)
        values += int64_t(book->FValues.Count());
    // The link is dropped before the host is reset, and both before the plain SQLite run, so the
    // two databases are never open together.
    helper.LinkWithZemis(nullptr);
    host.reset();

    double plain = PlainSqlite((dir / "plain.sqlite").string(), tables, rows + values);
    std::printf("physical tables %lld, metadata rows %lld, book values %lld, link entries %zu\n", (long long)tables,
                (long long)rows, (long long)values, again.FClassifierMap->Count());
    std::printf("first build       %8.3f s\n", first);
    std::printf("rebuild           %8.3f s\n", rebuild);
    std::printf("plain SQLite      %8.3f s  (%lld tables created, %lld rows inserted)\n", plain, (long long)tables,
                (long long)(rows + values));
    // Above 1 means the build is slower; e.g. 2.0 s against 0.5 s prints 4.00x.
    std::printf("first build / plain SQLite: %.2fx\n", first / plain);
    // The folder is removed even when given on the command line.
    std::filesystem::remove_all(dir);
    return 0;
}
