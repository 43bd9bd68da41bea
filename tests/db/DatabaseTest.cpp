// The database file: creation, opening errors, identifier spaces, properties, concurrent use and
// a process killed between commits.
#include "DbFixture.h"

#include "plankat/support/Guid.h"
#include "zemis/db/PgDialect.h"
#include "zemis/db/SqliteDialect.h"
#include "zemis/db/ZemisDatabase.h"

#include <sqlite3.h>

#include <csignal>
#include <map>
#include <set>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace ZemisTest {

namespace {

std::string ReadAll(const std::string& aPath)
{
    // A missing file yields "", since the failed stream produces no bytes.
    std::ifstream in(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& aPath, const std::string& aBytes)
{
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next line.
    std::ofstream(aPath, std::ios::binary) << aBytes;
}

int64_t CountObjects(ZPtr<IZemisDb> aDb, const std::string& aLayer)
{
    int64_t n = 0;
    // Counts by stepping the query until Eof.
    for (auto q = aDb->MapObjects()->QueryByLayers({aLayer}); !q->Eof(); q->MoveNext()) ++n;
    return n;
}

} // namespace

TEST_F(TDbTest, NewDatabaseHoldsAreaProjectAndAdministrator)
{
    auto db = Db();
    ASSERT_EQ(db->Areas()->Count(), 1);
    ASSERT_EQ(db->Projects()->Count(), 1);
    EXPECT_EQ(db->Projects()->Item(0)->Area()->ID(), Area()->ID());
    auto view = App()->ActiveProjectView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->Project()->ID(), db->Projects()->Item(0)->ID());
    EXPECT_TRUE(db->AC()->HasRights(2));
    // A local id is 12 characters: a 4-character space prefix and 8 hex digits of the number, as
    // the id tests below show.
    EXPECT_EQ(Area()->ID().size(), 12u);
    std::string exe = App()->ExePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
    // Closing the project leaves no active view.
    Host->SetProjectOpen(false);
    EXPECT_FALSE(App()->ActiveProjectView());
}

// The engine follows from the name alone: a URI of either PostgreSQL scheme names a server
// database; any other name, even one that begins like a scheme, is a file.
TEST(DialectOfName, SchemesNameServersAndEverythingElseFiles)
{
    const Zemis::TSqlDialect* server = &Zemis::TPgDialect::Instance();
    const Zemis::TSqlDialect* file = &Zemis::TSqliteDialect::Instance();
    struct {
        const char* Name;
        const Zemis::TSqlDialect* Dialect;
    } cases[] = {
        {"postgresql://user@host:5432/planning", server},
        {"postgres:///planning?host=/run/postgresql", server},
        {"planning.zdb", file},
        {"postgresql.zdb", file},
        {"postgresql:/planning", file},
        {"./postgres://planning", file},
        {"", file},
    };
    for (auto& c : cases) EXPECT_EQ(&Zemis::DialectOfName(c.Name), c.Dialect) << c.Name;
}

TEST_F(TDbTest, OpeningBadFilesFailsClearlyAndLeavesThemAlone)
{
    // Releases the fixture's host, so the files below are created and opened by this test alone.
    Host.reset();
    std::string text = (FDir / "notes.txt").string();
    WriteAll(text, std::string(5000, 'x'));
    std::string empty = (FDir / "empty.zdb").string();
    WriteAll(empty, "");
    std::string foreign = (FDir / "foreign.sqlite").string();
    {
        sqlite3* h = nullptr;
        sqlite3_open(foreign.c_str(), &h);
        sqlite3_exec(h, "CREATE TABLE t(a)", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    std::string future = (FDir / "future.zdb").string();
    // Created and closed at once, leaving a valid database to alter by hand.
    Zemis::TZemisHost::Create(future).reset();
    {
        sqlite3* h = nullptr;
        sqlite3_open(future.c_str(), &h);
        // user_version is set to 99, and opening must report that version.
        sqlite3_exec(h, "PRAGMA user_version=99", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    // A real database cut in half.
    std::string cut = (FDir / "cut.zdb").string();
    {
        auto host = Zemis::TZemisHost::Create(cut);
        // Assigned to Host so that MakeLayer, AddSquare and Db act on this database.
        Host = host;
        auto s = MakeLayer();
        for (int i = 0; i < 300; ++i) AddSquare(s, i, i);
        Db()->MapObjects()->UpdateChanges();
        Host.reset();
    }
    std::string whole = ReadAll(cut);
    // After the commit and close, the file is cut to half its bytes.
    WriteAll(cut, whole.substr(0, whole.size() / 2));
    struct TCase {
        std::string Path, Message;
    } cases[] = {
        {cut, "повреждён"},
        {(FDir / "missing.zdb").string(), "не найден"},
        {text, "не является базой данных"},
        {empty, "не является базой данных Земис"},
        {foreign, "не является базой данных Земис"},
        {future, "Версия базы данных 99"},
    };
    for (auto& c : cases) {
        // The bytes are read before each open and compared after it, so a failed open must not
        // change the file.
        std::string before = ReadAll(c.Path);
        try {
            // Every case is expected to throw EZemisHostError. Reaching the next line fails the
            // test.
            Zemis::TZemisHost::Open(c.Path);
            ADD_FAILURE() << c.Path << " opened";
        } catch (const EZemisHostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Path << ": " << e.what();
        }
        EXPECT_EQ(ReadAll(c.Path), before) << c.Path;
    }
    // Creating over an existing non-database file also fails and keeps its 5000 bytes.
    EXPECT_THROW(Zemis::TZemisHost::Create(text), EZemisHostError);
    EXPECT_EQ(ReadAll(text), std::string(5000, 'x'));
}

TEST_F(TDbTest, LookingUpAnIdOfAnUnknownSpaceFindsNothingAndStoresNothing)
{
    auto storedSpaces = [&] {
        // A cached statement must be Reset after use so the next call can run it again.
        auto& s = Host->Database()->Conn().Cached("SELECT COUNT(*) FROM id_spaces");
        s.Step();
        int64_t n = s.Int(0);
        s.Reset();
        return n;
    };
    int64_t before = storedSpaces();
    std::string foreign = NewGUIDString();
    // A GUID the database has never stored still converts to a local id, with no row added.
    std::string local = Db()->GlobalIDToLocalID(foreign, 7);
    EXPECT_EQ(storedSpaces(), before);
    EXPECT_FALSE(Db()->MapObjects()->IsObjectExists(local));
    EXPECT_FALSE(Db()->StyleExists(local));
    // The id still converts back, so that a link read from a file is written out unchanged.
    std::string space;
    int64_t number = 0;
    Db()->LocalIDToGlobalID(local, space, number);
    EXPECT_EQ(space, foreign);
    EXPECT_EQ(number, 7);
    // Reopening shows nothing was written afterwards either.
    Reopen();
    EXPECT_EQ(storedSpaces(), before);
}

TEST_F(TDbTest, GlobalIdsMapToStableLocalIds)
{
    auto db = Db();
    std::string own = Area()->ID();
    std::string space;
    int64_t number = 0;
    db->LocalIDToGlobalID(own, space, number);
    // 38 is the length of a braced GUID: 32 hex digits, 4 dashes and 2 braces.
    EXPECT_EQ(space.size(), 38u);
    EXPECT_EQ(db->GlobalIDToLocalID(space, number), own);
    // Lower-case GUIDs map to the same id.
    EXPECT_EQ(db->GlobalIDToLocalID(LowerCaseLatin(space), number), own);

    // A foreign space gets a prefix once; the same ids come back after reopening.
    std::string foreign = NewGUIDString(), other = NewGUIDString();
    std::string a = db->GlobalIDToLocalID(foreign, 24728);
    // 24728 = 0x6098, so the number part is "00006098".
    EXPECT_EQ(a.substr(4), "00006098");
    std::string b = db->GlobalIDToLocalID(other, 1);
    EXPECT_NE(a.substr(0, 4), b.substr(0, 4));
    EXPECT_NE(a.substr(0, 4), own.substr(0, 4));
    Reopen();
    db = Db();
    EXPECT_EQ(db->GlobalIDToLocalID(foreign, 24728), a);
    EXPECT_EQ(db->GlobalIDToLocalID(other, 1), b);
    db->LocalIDToGlobalID(a, space, number);
    EXPECT_EQ(space, foreign);
    EXPECT_EQ(number, 24728);

    // Another database maps this one's ids under a stable prefix of its own.
    std::string ownSpace;
    db->LocalIDToGlobalID(own, ownSpace, number);
    auto second = Zemis::TZemisHost::Create((FDir / "second.zdb").string());
    auto db2 = second->Application()->ActiveDb();
    std::string mapped = db2->GlobalIDToLocalID(ownSpace, number);
    EXPECT_NE(mapped, db2->Areas()->Item(0)->ID());
    // Another number in the same space keeps the same prefix.
    EXPECT_EQ(db2->GlobalIDToLocalID(ownSpace, number + 1).substr(0, 4), mapped.substr(0, 4));
    // The mapped id is not taken for this database's own area.
    EXPECT_FALSE(db2->AreaExists(mapped));

    // Bad input.
    EXPECT_THROW(db->GlobalIDToLocalID("{not-a-guid}", 1), EZemisHostError);
    // Numbers outside the 8-hex-digit range, from 2^32 up or negative, are refused.
    EXPECT_THROW(db->GlobalIDToLocalID(foreign, int64_t(1) << 32), EZemisHostError);
    EXPECT_THROW(db->GlobalIDToLocalID(foreign, -1), EZemisHostError);
    // "QQQQ" is a prefix the database does not know.
    EXPECT_THROW(db->LocalIDToGlobalID("QQQQ00000001", space, number), EZemisHostError);
    // 'G' is not a hex digit.
    EXPECT_THROW(db->LocalIDToGlobalID(own.substr(0, 4) + "0000000G", space, number), EZemisHostError);
    EXPECT_THROW(db->LocalIDToGlobalID("short", space, number), EZemisHostError);
}

TEST_F(TDbTest, DatabasePropertiesPersist)
{
    std::string bytes;
    EXPECT_FALSE(Host->GetDatabaseProperty("Zemis.Database\\Configuration", bytes));
    // The explicit length of 9 keeps the NUL and the 0xFF byte, so the test shows properties are
    // stored as raw bytes.
    std::string value("{\"a\":1}\0\xff", 9);
    Host->SetDatabaseProperty("Zemis.Database\\Configuration", value);
    Reopen();
    ASSERT_TRUE(Host->GetDatabaseProperty("Zemis.Database\\Configuration", bytes));
    EXPECT_EQ(bytes, value);
}

TEST_F(TDbTest, BusyDatabaseGivesClearErrorAndKeepsPendingChanges)
{
    // The test opens the file directly with sqlite3, so it is skipped on a server.
    SKIP_ON_SERVER();
    auto s = MakeLayer();
    AddSquare(s, 0, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(FPath.c_str(), &other), SQLITE_OK);
    // The second connection holds an exclusive lock, so the commit below cannot take it.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        Db()->MapObjects()->UpdateChanges();
        ADD_FAILURE() << "commit passed a held lock";
    } catch (const EZemisHostError& e) {
        EXPECT_NE(std::string(e.what()).find("занята другим процессом"), std::string::npos) << e.what();
    }
    // Once the lock is released, the same pending change commits. The count after reopening shows
    // it was kept through the failed commit.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    Db()->MapObjects()->UpdateChanges();
    Reopen();
    EXPECT_EQ(CountObjects(Db(), s.Layer), 1);
}

TEST_F(TDbTest, TwoProcessesWritingTheSameFileKeepEveryObject)
{
    auto s = MakeLayer();
    Host.reset();
    // Each process opens its own host and commits every 100 objects, so the two sets of commits
    // interleave on one file.
    auto writeObjects = [&](int aTag) {
        auto host = Zemis::TZemisHost::Open(FPath);
        auto objects = host->Application()->ActiveDb()->MapObjects();
        for (int i = 0; i < 600; ++i) {
            auto obj = objects->AddObject(s.Layer);
            obj->Shapes()->Insert(-1, s.Style)->Contour()->Insert(-1)->InsertVertex(-1, i, aTag, 0);
            obj->SemData()->SetValue("Характеристики", "COUNT", int64_t(aTag), 0);
            // i % 100 == 99 commits after each 100th object, so all 600 are committed by the end.
            if (i % 100 == 99) objects->UpdateChanges();
        }
    };
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it never runs the rest of the test program; an exception
    // becomes exit code 1.
    if (child == 0) {
        try {
            writeObjects(2);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    writeObjects(1);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    Host = Zemis::TZemisHost::Open(FPath);
    std::map<int64_t, int> perTag;
    std::set<std::string> ids;
    auto objects = Db()->MapObjects();
    for (auto q = objects->QueryByLayers({s.Layer}); !q->Eof(); q->MoveNext()) {
        ids.insert(q->ObjectID());
        ++perTag[objects->GetObject(q->ObjectID())->SemData()->GetValue("Характеристики", "COUNT", 0).Integer()];
    }
    // 1200 distinct ids means neither process overwrote the other's objects.
    EXPECT_EQ(ids.size(), 1200u);
    EXPECT_EQ(perTag[1], 600);
    EXPECT_EQ(perTag[2], 600);
}

TEST_F(TDbTest, KilledProcessLosesOnlyUncommittedChanges)
{
    auto s = MakeLayer();
    Host.reset();
    int ready[2];
    // A pipe lets the child tell the parent when its loop is done.
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto host = Zemis::TZemisHost::Open(FPath);
        auto objects = host->Application()->ActiveDb()->MapObjects();
        for (int i = 0; i < 1200; ++i) {
            auto obj = objects->AddObject(s.Layer);
            obj->Shapes()->Insert(-1, s.Style)->Contour()->Insert(-1)->InsertVertex(-1, i, i, 0);
            obj->SemData()->SetValue("Характеристики", "COUNT", int64_t(i), 0);
            // Commits happen after objects 500 and 1000; the last 200 are never committed.
            if (i % 500 == 499) objects->UpdateChanges();
        }
        char c = 1;
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    // SIGKILL ends the child with no chance to commit or close.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    Host = Zemis::TZemisHost::Open(FPath);
    EXPECT_EQ(CountObjects(Db(), s.Layer), 1000);
    int64_t sum = 0;
    for (auto q = Db()->MapObjects()->QueryByLayers({s.Layer}); !q->Eof(); q->MoveNext())
        sum += Db()->MapObjects()->GetObject(q->ObjectID())->SemData()->GetValue("Характеристики", "COUNT", 0).Integer();
    // The committed COUNT values are 0..999, summing to 999 × 1000 / 2 = 499500.
    EXPECT_EQ(sum, 999 * 1000 / 2);
    // The file stays usable.
    AddSquare(s, 0, 0);
    Db()->MapObjects()->UpdateChanges();
    EXPECT_EQ(CountObjects(Db(), s.Layer), 1001);
}

} // namespace ZemisTest
