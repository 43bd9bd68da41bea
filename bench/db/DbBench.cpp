// Map objects through the host database interfaces, in a database file and in a PostgreSQL
// database, next to the same rows written and read with plain SQLite statements: N objects (a
// closed 20-vertex ring, 10 semantic values each), a commit every 500, then all of them read back
// by layer with their semantic values (the best of three read passes on each side). The server is
// the one of ZEMIS_TEST_PG, or a throwaway cluster started for the run; without PostgreSQL its
// column is left out.
//
//   bench_db [N] [folder]
#include "BenchServer.h"

#include "plankat/host/ZemisAPI.h"
#include "zemis/app/ZemisHost.h"

#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using namespace Plankat;

namespace {

// The same count is used by the host and the plain runs. Each plain geometry blob therefore holds
// 60 doubles (x, y, z per vertex).
const int cVertices = 20;
// These names match the columns of the plain "sem" table. The counts 5, 3 and 2 are also written
// out in the write loops of both runs, so a field added here must be added there as well.
const char* cStringFields[] = {"S1", "S2", "S3", "S4", "S5"};
const char* cIntFields[] = {"I1", "I2", "I3"};
const char* cFloatFields[] = {"F1", "F2"};

// The value is measured from the steady clock's epoch, so only differences between two calls mean
// anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The centres lie on a grid 1000 columns wide with 100 units between them, and the radius is 40,
// so no two rings overlap. For example, i = 1234 gives a centre of (23400, 100) and a first vertex
// of (23440, 100). The vectors are resized here, so callers can reuse them from object to object.
void Ring(int i, std::vector<double>& xs, std::vector<double>& ys)
{
    xs.resize(cVertices);
    ys.resize(cVertices);
    double cx = (i % 1000) * 100.0, cy = (i / 1000) * 100.0;
    for (int k = 0; k < cVertices; ++k) {
        double a = 2 * M_PI * k / cVertices;
        xs[size_t(k)] = cx + 40 * std::cos(a);
        ys[size_t(k)] = cy + 40 * std::sin(a);
    }
}

// The text depends only on the object and the field, e.g. Text(7, 2) is "значение 7/2". Both runs
// therefore write the same values, and their checksums can agree.
std::string Text(int i, int f) { return "значение " + std::to_string(i) + "/" + std::to_string(f); }

// The shortest of three runs of a read pass: the machine may be busy with other work.
template <class F> double BestOf(F aRead)
{
    double best = 0;
    for (int i = 0; i < 3; ++i) {
        double t0 = Now();
        aRead();
        double t = Now() - t0;
        // The first run sets the starting value; each later run replaces it only when shorter.
        if (i == 0 || t < best) best = t;
    }
    return best;
}

// Write and Read are in seconds. Check is a sum of everything read back; main compares it across
// the runs.
struct TResult {
    double Write = 0, Read = 0;
    int64_t Check = 0;
};

TResult RunHost(const std::string& aPath, int n)
{
    // aPath is either a database file or, for the server run, a database URI.
    auto host = Zemis::TZemisHost::Create(aPath);
    auto db = host->Application()->ActiveDb();
    auto map = db->Areas()->Item(0)->Maps()->AddVectorMap();
    auto layer = map->Layers()->Add();
    auto style = layer->Styles()->Add();
    auto table = layer->SemTables()->Add();
    table->SetName("Характеристики");
    table->SetSemDbTableName("Bench");
    auto pt = table->SemDbTable();
    for (auto f : cStringFields) pt->Fields()->Add(f, zftString, 40, 0, 0);
    for (auto f : cIntFields) pt->Fields()->Add(f, zftInteger, 0, 0, 0);
    for (auto f : cFloatFields) pt->Fields()->Add(f, zftFloat, 0, 0, 0);
    pt->Update();
    table->Update();
    // The IDs are taken once, so the write loop does not ask the host for them per object.
    std::string layerId = layer->ID(), styleId = style->ID();

    TResult r;
    std::vector<double> xs, ys;
    auto objects = db->MapObjects();
    double t0 = Now();
    for (int i = 0; i < n; ++i) {
        auto obj = objects->AddObject(layerId);
        auto part = obj->Shapes()->Insert(-1, styleId)->Contour()->Insert(-1);
        Ring(i, xs, ys);
        for (int k = 0; k < cVertices; ++k) part->InsertVertex(-1, xs[size_t(k)], ys[size_t(k)], 0);
        part->SetClosed(true);
        auto sem = obj->SemData();
        // Each object gets ten values in the table named above. For i = 10, the integers are 30,
        // 31 and 32 and the floats are 10 and 10.5.
        for (int f = 0; f < 5; ++f) sem->SetValue("Характеристики", cStringFields[f], Text(i, f), 0);
        for (int f = 0; f < 3; ++f) sem->SetValue("Характеристики", cIntFields[f], int64_t(i * 3 + f), 0);
        for (int f = 0; f < 2; ++f) sem->SetValue("Характеристики", cFloatFields[f], i + f * 0.5, 0);
        // Changes are saved after objects 499, 999 and so on. The call after the loop saves the
        // rest; for n = 1234 that is the last 234 objects.
        if (i % 500 == 499) objects->UpdateChanges();
    }
    objects->UpdateChanges();
    // The written time includes that final save.
    r.Write = Now() - t0;

    // A caller keeps the names it asks for; building them per value would time the caller.
    const std::string semTable = "Характеристики";
    std::vector<std::string> stringFields(std::begin(cStringFields), std::end(cStringFields));
    std::vector<std::string> intFields(std::begin(cIntFields), std::end(cIntFields));
    std::vector<std::string> floatFields(std::begin(cFloatFields), std::end(cFloatFields));
    r.Read = BestOf([&] {
        // The sum is reset at the start of each pass, so Check holds the result of one full pass,
        // not three.
        r.Check = 0;
        int count = 0;
        for (auto q = objects->QueryByLayers({layerId}); !q->Eof(); q->MoveNext()) {
            auto obj = objects->GetObject(q->ObjectID());
            // Only the first shape's first part is read, because the write loop makes exactly one
            // of each.
            auto part = obj->Shapes()->Item(0)->Contour()->Item(0);
            double x, y, c;
            for (int k = 0; k < part->VertexCount(); ++k) {
                part->GetVertex(k, x, y, c);
                // Only X is summed, and it is truncated. The plain run sums every third double of
                // its blob, which is the same X.
                r.Check += int64_t(x);
            }
            auto sem = obj->SemData();
            for (auto& f : stringFields) r.Check += int64_t(sem->GetValue(semTable, f, 0).String().size());
            for (auto& f : intFields) r.Check += sem->GetValue(semTable, f, 0).Integer();
            for (auto& f : floatFields) r.Check += int64_t(sem->GetValue(semTable, f, 0).Float());
            // With n = 100 000, the database's cache is dropped 20 times per pass.
            if (++count % 5000 == 0) db->DropCache();
        }
    });
    return r;
}

// The same rows with plain statements: object row with a geometry blob, bounds in an R*Tree, the
// style index row and the semantic row.
void Exec(sqlite3* db, const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The failing SQL and SQLite's message are printed, and the program exits.
        std::fprintf(stderr, "%s: %s\n", sql, err ? err : "?");
        std::exit(1);
    }
}

sqlite3_stmt* Prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    return s;
}

// The step's result is not looked at. The reset lets the same statement take new bindings for the
// next object.
void Step(sqlite3_stmt* s)
{
    sqlite3_step(s);
    sqlite3_reset(s);
}

TResult RunPlain(const std::string& aPath, int n)
{
    sqlite3* db = nullptr;
    sqlite3_open(aPath.c_str(), &db);
    // The same settings as the host database uses.
    Exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768;"
             "CREATE TABLE objects(num INTEGER PRIMARY KEY, layer_id TEXT, x1 REAL, y1 REAL, x2 REAL, y2 REAL, geometry BLOB);"
             "CREATE INDEX objects_layer ON objects(layer_id, num);"
             "CREATE TABLE object_styles(style_id TEXT, num INTEGER, PRIMARY KEY(style_id, num)) WITHOUT ROWID;"
             "CREATE VIRTUAL TABLE object_bounds USING rtree(num, x1, x2, y1, y2);"
             "CREATE TABLE sem(_rowid INTEGER PRIMARY KEY, S1 TEXT, S2 TEXT, S3 TEXT, S4 TEXT, S5 TEXT, I1 INTEGER, I2 INTEGER,"
             " I3 INTEGER, F1 REAL, F2 REAL);");
    // Every row gets the same layer 'L' and style 'S', matching the host's single layer and style.
    auto ins = Prepare(db, "INSERT INTO objects VALUES(?, 'L', ?, ?, ?, ?, ?)");
    auto bnd = Prepare(db, "INSERT INTO object_bounds VALUES(?, ?, ?, ?, ?)");
    auto sty = Prepare(db, "INSERT INTO object_styles VALUES('S', ?)");
    auto sem = Prepare(db, "INSERT INTO sem VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    TResult r;
    std::vector<double> xs, ys, blob(cVertices * 3);
    double t0 = Now();
    Exec(db, "BEGIN");
    for (int i = 0; i < n; ++i) {
        Ring(i, xs, ys);
        // The bounds start at the first vertex and are widened over all 20 vertices.
        double x1 = xs[0], x2 = xs[0], y1 = ys[0], y2 = ys[0];
        for (int k = 0; k < cVertices; ++k) {
            blob[size_t(k * 3)] = xs[size_t(k)], blob[size_t(k * 3 + 1)] = ys[size_t(k)], blob[size_t(k * 3 + 2)] = 0;
            x1 = std::min(x1, xs[size_t(k)]), x2 = std::max(x2, xs[size_t(k)]);
            y1 = std::min(y1, ys[size_t(k)]), y2 = std::max(y2, ys[size_t(k)]);
        }
        // Numbers start at 1. The same number keys the sem row, which is what the read query's
        // join uses.
        sqlite3_bind_int64(ins, 1, i + 1);
        sqlite3_bind_double(ins, 2, x1), sqlite3_bind_double(ins, 3, y1), sqlite3_bind_double(ins, 4, x2), sqlite3_bind_double(ins, 5, y2);
        // With SQLITE_STATIC, SQLite does not copy the buffer. It stays unchanged until Step runs
        // right after.
        sqlite3_bind_blob(ins, 6, blob.data(), int(blob.size() * sizeof(double)), SQLITE_STATIC);
        Step(ins);
        sqlite3_bind_int64(bnd, 1, i + 1);
        sqlite3_bind_double(bnd, 2, x1), sqlite3_bind_double(bnd, 3, x2), sqlite3_bind_double(bnd, 4, y1), sqlite3_bind_double(bnd, 5, y2);
        Step(bnd);
        sqlite3_bind_int64(sty, 1, i + 1);
        Step(sty);
        sqlite3_bind_int64(sem, 1, i + 1);
        // The strings must outlive Step(sem) below, because they are bound without a copy.
        std::string texts[5];
        for (int f = 0; f < 5; ++f) {
            texts[f] = Text(i, f);
            sqlite3_bind_text(sem, 2 + f, texts[f].c_str(), int(texts[f].size()), SQLITE_STATIC);
        }
        for (int f = 0; f < 3; ++f) sqlite3_bind_int64(sem, 7 + f, i * 3 + f);
        for (int f = 0; f < 2; ++f) sqlite3_bind_double(sem, 10 + f, i + f * 0.5);
        Step(sem);
        // Committing and reopening in one call keeps a transaction open throughout, with a commit
        // every 500 rows like the host run.
        if (i % 500 == 499) Exec(db, "COMMIT; BEGIN");
    }
    Exec(db, "COMMIT");
    r.Write = Now() - t0;

    // The LEFT JOIN with ORDER BY num reads the rows in write order, with their semantic values.
    auto q = Prepare(db, "SELECT o.geometry, s.S1, s.S2, s.S3, s.S4, s.S5, s.I1, s.I2, s.I3, s.F1, s.F2 FROM objects o "
                         "LEFT JOIN sem s ON s._rowid = o.num WHERE o.layer_id = 'L' ORDER BY o.num");
    r.Read = BestOf([&] {
        r.Check = 0;
        // The reset rewinds the query for each of the three passes.
        sqlite3_reset(q);
        while (sqlite3_step(q) == SQLITE_ROW) {
            // A 480-byte blob becomes 60 doubles, copied out of SQLite's buffer.
            std::vector<double> v(size_t(sqlite3_column_bytes(q, 0)) / sizeof(double));
            std::memcpy(v.data(), sqlite3_column_blob(q, 0), v.size() * sizeof(double));
            for (size_t k = 0; k < v.size(); k += 3) r.Check += int64_t(v[k]);
            // The length counted is the text's byte length, as on the host side.
            for (int f = 1; f <= 5; ++f) r.Check += int64_t(std::string(reinterpret_cast<const char*>(sqlite3_column_text(q, f))).size());
            for (int f = 6; f <= 8; ++f) r.Check += sqlite3_column_int64(q, f);
            for (int f = 9; f <= 10; ++f) r.Check += int64_t(sqlite3_column_double(q, f));
        }
    });
    // All statements are finalized before the close.
    for (auto s : {ins, bnd, sty, sem, q}) sqlite3_finalize(s);
    sqlite3_close(db);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    int n = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "zemis-db-bench";
    // Files left by an earlier run are removed first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    try {
        TResult host = RunHost((dir / "host.zdb").string(), n);
        TResult plain = RunPlain((dir / "plain.sqlite").string(), n);
        // The server is set up only after both file runs. Its databases are dropped when it goes
        // out of scope at the end of the try block.
        Bench::TBenchServer server;
        bool onServer = !server.Uri().empty();
        // NewDatabase("db") creates bench_db_<pid>, and the host run opens it by URI.
        TResult pg = onServer ? RunHost(server.DatabaseUri(server.NewDatabase("db")), n) : TResult();
        std::printf("%d objects: closed %d-vertex ring, 10 semantic values, commit every 500\n", n, cVertices);
        if (!onServer) std::printf("no PostgreSQL column: %s\n", server.Why().c_str());
        std::printf("%-28s %14s %14s %8s %14s %8s\n", "", "host, file", "plain SQLite", "ratio", "host, server", "ratio");
        auto row = [&](const char* aLabel, double aHost, double aPlain, double aPg) {
            // Throughput is n divided by seconds, and the ratio is host time over plain time. For
            // example, n = 100 000 with host 4 s and plain 2 s prints 25000, 50000 and 2.00; above
            // 1 means the host side was slower.
            std::printf("%-28s %14.0f %14.0f %8.2f", aLabel, n / aHost, n / aPlain, aHost / aPlain);
            if (onServer) std::printf(" %14.0f %8.2f", n / aPg, aPg / aPlain);
            std::printf("\n");
        };
        row("write (objects/s)", host.Write, plain.Write, pg.Write);
        row("read by layer (objects/s)", host.Read, plain.Read, pg.Read);
        // Every run must read back the same sum. On a mismatch the program returns 1 and leaves
        // the folder in place.
        if (host.Check != plain.Check || (onServer && pg.Check != plain.Check)) {
            std::fprintf(stderr, "the runs read different data (%lld, %lld, %lld)\n", (long long)host.Check,
                         (long long)plain.Check, (long long)pg.Check);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_db: %s\n", e.what());
        return 1;
    }
    // The folder is removed only after a successful run.
    std::filesystem::remove_all(dir);
    return 0;
}
