// The API helper against a real host database.
#include "db/DbFixture.h"
#include "plankat/frame/ZemisAPIHelper.h"

using namespace Plankat;

namespace {

// Each test gets the host database and application of TDbTest, with Helper linked to that
// application before the test body runs.
class APIHelperTest : public ZemisTest::TDbTest {
protected:
    void SetUp() override
    {
        TDbTest::SetUp();
        // The base SetUp runs first, so App() is already set up when the helper is linked to it.
        Helper.LinkWithZemis(App());
    }

    // An object with two shapes whose contours span (10,20)-(30,40) and (-5,25)-(0,50).
    std::string MakeObject()
    {
        // Vertices go in as (30,40) then (10,20), and (-5,50) then (0,25). The union of the two
        // shapes therefore spans x from -5 to 30 and y from 20 to 50.
        auto s = MakeLayer();
        auto obj = Db()->MapObjects()->AddObject(s.Layer);
        auto p1 = obj->Shapes()->Insert(-1, s.Style)->Contour()->Insert(-1);
        p1->InsertVertex(-1, 30, 40, 0);
        p1->InsertVertex(-1, 10, 20, 0);
        auto p2 = obj->Shapes()->Insert(-1, s.Style)->Contour()->Insert(-1);
        p2->InsertVertex(-1, -5, 50, 0);
        p2->InsertVertex(-1, 0, 25, 0);
        // Stored here so that the helper, which looks objects up by id, can find it.
        Db()->MapObjects()->UpdateChanges();
        return obj->ID();
    }

    void ViewBounds(double& x1, double& y1, double& x2, double& y2)
    {
        App()->MainWindow()->MapWindow()->Navigator()->GetWorldBounds(x1, y1, x2, y2);
    }

    TZemisAPIHelper Helper;
};

// Returns the message of a thrown std::exception, or "" when the call returns normally; exceptions
// of other types pass through.
std::string ErrorOf(const std::function<void()>& aCall)
{
    try {
        aCall();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(APIHelperUnlinked, RefusesHostCallsButAnswersAdminRight)
{
    TZemisAPIHelper helper;
    EXPECT_FALSE(helper.HasAdminRight());
    EXPECT_NO_THROW(helper.InvalidateMapWindow());
    EXPECT_EQ(ErrorOf([&] { helper.ToLocalId(""); }), "Ошибка доступа TZemisAPIHelper, не установлена связь с Земис");
    EXPECT_EQ(ErrorOf([&] { helper.TryGetObject("x"); }), "Ошибка доступа TZemisAPIHelper, не установлена связь с Земис");
}

TEST_F(APIHelperTest, IdentifierConversions)
{
    std::string id = MakeObject();
    ASSERT_EQ(id.size(), 12u);
    std::string global = Helper.ToGlobalId(id);
    ASSERT_GT(global.size(), 38u);
    EXPECT_EQ(global[0], '{');
    EXPECT_EQ(global[37], '}');
    EXPECT_EQ(Helper.ToLocalId(global), id);
    EXPECT_EQ(Helper.ToLocalId(id), id);
    EXPECT_EQ(Helper.ToLocalId("ABCDEFGHIJKL"), "ABCDEFGHIJKL"); // 12 characters: not checked by the host
    EXPECT_EQ(Helper.ToLocalId(""), "");
    EXPECT_EQ(Helper.ToGlobalId(""), "");

    // The object number is the hexadecimal tail of the local id, written in decimal.
    std::string local = id.substr(0, 4) + "00006098";
    // Worked: hexadecimal 6098 is 6·4096 + 9·16 + 8 = 24728, appended after the 38-character
    // braced part.
    EXPECT_EQ(Helper.ToGlobalId(local), global.substr(0, 38) + "24728");
    EXPECT_EQ(Helper.ToLocalId(global.substr(0, 38) + "24728"), local);
    // A single-digit number: 39 characters in all.
    EXPECT_EQ(Helper.ToLocalId(global.substr(0, 38) + "7"), id.substr(0, 4) + "00000007");

    EXPECT_EQ(ErrorOf([&] { Helper.ToLocalId(std::string(20, 'A')); }),
              "Ошибочный идентификатор объекта \"AAAAAAAAAAAAAAAAAAAA\"");
    EXPECT_EQ(ErrorOf([&] { Helper.ToGlobalId("ABC"); }), "Ошибочный идентификатор объекта \"ABC\"");
    // Tails with a letter, a leading '$' or a '0x' prefix are refused with the integer-conversion
    // message rather than the identifier message.
    for (const char* number : {"12x", "$1F", "0x10"})
        EXPECT_EQ(ErrorOf([&] { Helper.ToLocalId(global.substr(0, 38) + number); }),
                  "'" + std::string(number) + "' is not a valid integer value");
}

TEST_F(APIHelperTest, AdminRightOfTheCreatingUser)
{
    EXPECT_TRUE(Helper.HasAdminRight());
    Helper.LinkWithZemis(nullptr);
    EXPECT_FALSE(Helper.HasAdminRight());
}

TEST_F(APIHelperTest, FramingAndSelecting)
{
    std::string id = MakeObject();
    double x1, y1, x2, y2;
    ViewBounds(x1, y1, x2, y2);
    const double before[4] = {x1, y1, x2, y2};

    // With monmNone the object is found and success is reported, but the view bounds stay exactly
    // as they were.
    EXPECT_TRUE(Helper.TryNavigateToObject(id, monmNone));
    ViewBounds(x1, y1, x2, y2);
    EXPECT_EQ((std::vector<double>{x1, y1, x2, y2}), (std::vector<double>(before, before + 4)));

    // The global form is accepted as well. The centre checked below is ((-5+30)/2, (20+50)/2) =
    // (12.5, 35).
    EXPECT_TRUE(Helper.TryNavigateToObject(Helper.ToGlobalId(id), monmAlwaysScale));
    ViewBounds(x1, y1, x2, y2);
    // The view now shows both shapes, (-5,20)-(30,50), centred.
    EXPECT_LE(x1, -5);
    EXPECT_LE(y1, 20);
    EXPECT_GE(x2, 30);
    EXPECT_GE(y2, 50);
    EXPECT_DOUBLE_EQ((x1 + x2) / 2, 12.5);
    EXPECT_DOUBLE_EQ((y1 + y2) / 2, 35);

    // Same first four characters as the real id, with a tail no stored object has, so both lookups
    // report it missing.
    std::string missing = id.substr(0, 4) + "0000FFFF";
    EXPECT_FALSE(Helper.TryNavigateToObject(missing, monmNone));
    EXPECT_FALSE(Helper.TryGetObject(missing));

    // Selecting alone leaves exactly this one id in the application's selection; for a missing id
    // the call throws with the id in brackets.
    Helper.SelectAloneObject(id, monmNone, -1);
    auto selection = App()->Selection();
    ASSERT_EQ(selection->Count(), 1);
    EXPECT_EQ(selection->IDs(0), id);
    EXPECT_EQ(ErrorOf([&] { Helper.SelectAloneObject(missing, monmScaleIfNeed, 0); }),
              "Ошибка позиционирования объекта [" + missing + "]: объект удален.");
}

// The one shape has a contour part without vertices, so the object has no bounds. Navigating
// without scale still succeeds, but any mode that must frame the object fails.
TEST_F(APIHelperTest, ObjectWithoutBoundsCannotBeFramed)
{
    auto s = MakeLayer();
    auto obj = Db()->MapObjects()->AddObject(s.Layer);
    obj->Shapes()->Insert(-1, s.Style)->Contour()->Insert(-1);
    Db()->MapObjects()->UpdateChanges();
    EXPECT_TRUE(Helper.TryNavigateToObject(obj->ID(), monmNone));
    EXPECT_FALSE(Helper.TryNavigateToObject(obj->ID(), monmScaleIfNeed));
    EXPECT_FALSE(Helper.TrySelectAloneObject(obj->ID(), monmNoScale, 0));
}
