// The "zemis db" commands on a real database file.
#include "DbFixture.h"

#include "zemis/cli/Commands.h"

namespace ZemisTest {

namespace {

std::string RunDb(const std::vector<std::string>& anArgs, int& aCode)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    aCode = Zemis::RunDbCommand(anArgs);
    std::string out = ::testing::internal::GetCapturedStdout();
    return out + ::testing::internal::GetCapturedStderr();
}

} // namespace

TEST_F(TDbTest, DbCommandsShowStructureAndObjects)
{
    auto s = MakeLayer();
    auto obj = AddSquare(s, 1, 2);
    obj->SemData()->SetValue("Характеристики", "KIND", int64_t(2), 0);
    obj->SemData()->SetValue("Характеристики", "NAME", "Ока", 0);
    Db()->MapObjects()->UpdateChanges();
    std::string id = obj->ID(), space;
    int64_t number = 0;
    Db()->LocalIDToGlobalID(id, space, number);
    Host.reset();

    int code = -1;
    std::string info = RunDb({"info", FPath}, code);
    EXPECT_EQ(code, 0) << info;
    for (const char* part : {"Карта \"Гидрография\"", "Слой \"Водотоки\"", "объектов 1", "Стиль \"Водоток\"",
                             "Семантическая таблица \"Характеристики\"", "записей 1", "Справочник \"Виды\"", "записей 2"})
        EXPECT_NE(info.find(part), std::string::npos) << part << "\n" << info;

    for (std::string arg : {id, space + std::to_string(number)}) {
        std::string out = RunDb({"object", FPath, arg}, code);
        EXPECT_EQ(code, 0) << out;
        for (const char* part : {"Часть 0 замкнутая, вершин 4", "11 12 выпуклость 0.414213562373095", "KIND (Вид) = Ручей [2]",
                                 "NAME (Название) = Ока", "COUNT (Количество) = <пусто>"})
            EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
    }

    struct TCase {
        std::vector<std::string> Args;
        int Code;
        const char* Text;
    } bad[] = {
        {{}, 2, "Использование"},
        {{"info"}, 2, "Использование"},
        {{"create", FPath}, 1, "уже существует"},
        {{"info", FPath + ".none"}, 1, "не найден"},
        {{"object", FPath, "XXXX00000001"}, 1, "не найден"},
        {{"object", FPath, "{garbage}"}, 1, ""},
    };
    for (auto& c : bad) {
        std::string out = RunDb(c.Args, code);
        EXPECT_EQ(code, c.Code) << out;
        EXPECT_NE(out.find(c.Text), std::string::npos) << out;
    }
    std::string created = (FDir / "new.zdb").string();
    RunDb({"create", created}, code);
    EXPECT_EQ(code, 0);
    EXPECT_NO_THROW(Zemis::TZemisHost::Open(created));
}

} // namespace ZemisTest
