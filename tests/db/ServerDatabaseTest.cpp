// What only a server database has: opening one that is not ours or is newer, and the versions that
// keep one session from overwriting another's change.
#include "db/DbFixture.h"
#include "db/PgFixture.h"
#include "zemis/db/ZemisDatabase.h"

#include <gtest/gtest.h>

namespace ZemisTest {
namespace {

TEST_F(TPgTest, OpeningAForeignOrNewerServerDatabaseFailsAndChangesNothing)
{
    // Empty, someone else's tables, a newer schema, and a schema stamped by another program.
    std::string empty = Uri;
    std::string foreign = NewPgTestDatabase("foreign");
    Zemis::OpenPgConnection(foreign, Zemis::TOpenMode::ReadWrite)->Exec("CREATE TABLE parcels(id int)");
    std::string future = NewPgTestDatabase("future");
    Zemis::TZemisDatabase::Create(future).reset();
    Zemis::OpenPgConnection(future, Zemis::TOpenMode::ReadWrite)->Exec("UPDATE meta SET value = '99' WHERE key = 'schema_version'");
    std::string stranger = NewPgTestDatabase("stranger");
    Zemis::TZemisDatabase::Create(stranger).reset();
    Zemis::OpenPgConnection(stranger, Zemis::TOpenMode::ReadWrite)->Exec("UPDATE meta SET value = '7' WHERE key = 'application_id'");
    struct TCase {
        std::string Uri, Message;
    } cases[] = {
        {empty, "не является базой данных Земис"},
        {foreign, "не является базой данных Земис"},
        {future, "Версия базы данных 99"},
        {stranger, "не является базой данных Земис"},
    };
    for (auto& c : cases) {
        try {
            Zemis::TZemisDatabase::Open(c.Uri);
            ADD_FAILURE() << c.Uri << " opened";
        } catch (const Plankat::EZemisHostError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << c.Uri << ": " << e.what();
        }
    }
    // Nothing was added to the foreign database, and a second schema is refused.
    auto conn = Zemis::OpenPgConnection(foreign, Zemis::TOpenMode::ReadOnly);
    auto& s = conn->Cached("SELECT count(*) FROM pg_tables WHERE schemaname = 'public' AND tablename <> 'spatial_ref_sys'");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(0), 1);
    s.Reset();
    EXPECT_THROW(Zemis::TZemisDatabase::Create(foreign), Plankat::EZemisHostError);
    EXPECT_THROW(Zemis::TZemisDatabase::Create(future), Plankat::EZemisHostError);
    for (auto* uri : {&foreign, &future, &stranger}) DropPgTestDatabase(*uri);
}

// Two hosts on one server database: a change to an object another session changed since it was read
// is refused, names the object, and stores nothing of its batch; read again, it goes in.
class TServerSessions : public TDbTest {
protected:
    void SetUp() override
    {
        if (!TestsOnServer()) GTEST_SKIP() << "server databases only";
        TDbTest::SetUp();
    }
};

TEST_F(TServerSessions, ChangingAnObjectChangedByAnotherSessionFailsAndKeepsBoth)
{
    auto s = MakeLayer();
    auto first = AddSquare(s, 1, 1);
    auto bystander = AddSquare(s, 5, 5);
    first->SemData()->SetValue("Характеристики", "NAME", "Ока", 0);
    Db()->MapObjects()->UpdateChanges();
    std::string id = first->ID(), bystanderId = bystander->ID();

    auto other = Zemis::TZemisHost::Open(FPath);
    auto otherDb = other->Application()->ActiveDb();
    auto theirs = otherDb->MapObjects()->GetObject(id);
    ASSERT_TRUE(theirs);
    // Both sessions have read the object; this one changes it first.
    first->SemData()->SetValue("Характеристики", "NAME", "Волга", 0);
    Db()->MapObjects()->UpdateChanges();

    theirs->SemData()->SetValue("Характеристики", "NAME", "Дон", 0);
    auto theirBystander = otherDb->MapObjects()->GetObject(bystanderId);
    theirBystander->SemData()->SetValue("Характеристики", "NAME", "Нева", 0);
    try {
        otherDb->MapObjects()->UpdateChanges();
        ADD_FAILURE() << "the stale change was stored";
    } catch (const Plankat::EZemisHostError& e) {
        EXPECT_NE(std::string(e.what()).find("Объект \"" + id + "\" изменён или удалён другим пользователем"), std::string::npos)
            << e.what();
    }
    otherDb->MapObjects()->DropChanges();
    other.reset();

    // Neither the stale value nor the rest of its batch went in.
    Reopen();
    EXPECT_EQ(Db()->MapObjects()->GetObject(id)->SemData()->GetValue("Характеристики", "NAME", 0).String(), "Волга");
    EXPECT_TRUE(Db()->MapObjects()->GetObject(bystanderId)->SemData()->GetValue("Характеристики", "NAME", 0).IsNull());

    // Read anew, the other session's change is stored; a deleted object cannot be changed.
    other = Zemis::TZemisHost::Open(FPath);
    otherDb = other->Application()->ActiveDb();
    otherDb->MapObjects()->GetObject(id)->SemData()->SetValue("Характеристики", "NAME", "Дон", 0);
    otherDb->MapObjects()->UpdateChanges();
    auto gone = otherDb->MapObjects()->GetObject(bystanderId);
    ASSERT_TRUE(gone);
    Db()->MapObjects()->DeleteObject(bystanderId);
    Db()->MapObjects()->UpdateChanges();
    gone->SemData()->SetValue("Характеристики", "NAME", "Нева", 0);
    EXPECT_THROW(otherDb->MapObjects()->UpdateChanges(), Plankat::EZemisHostError);
    otherDb->MapObjects()->DropChanges();
    other.reset();
    Reopen();
    EXPECT_EQ(Db()->MapObjects()->GetObject(id)->SemData()->GetValue("Характеристики", "NAME", 0).String(), "Дон");
    EXPECT_FALSE(Db()->MapObjects()->IsObjectExists(bystanderId));
}

} // namespace
} // namespace ZemisTest
