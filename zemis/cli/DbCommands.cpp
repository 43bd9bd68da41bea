// "zemis db ..." commands: create a database file and show what one holds.
#include "zemis/cli/Commands.h"

#include "plankat/host/ZemisAPI.h"
#include "plankat/support/Numbers.h"
#include "zemis/cli/DbSetCsCommand.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/db/LayerViews.h"
#include "zemis/db/ZemisDatabase.h"

#include <cstdio>
#include <iostream>

namespace Zemis {

using namespace Plankat;

namespace {

// Printed to standard output with exit 0 for "help" or "--help", or with exit 2 when no words are
// given. It goes to the error stream with exit 2 when a sub-command is unknown or has the wrong
// number of words.
const char* cUsage =
    "Использование:\n"
    "  zemis db create FILE       создать базу данных\n"
    "  zemis db info FILE         состав базы данных: территории, карты, слои, стили, таблицы, справочники\n"
    "  zemis db object FILE ID    фигуры, вершины и семантика объекта (ID локальный или глобальный)\n"
    "  zemis db set-cs FILE --caption TEXT --format FORMAT --params TEXT [--bbox \"X1 Y1 X2 Y2\"] [--switch-xy] [--force]\n"
    "                             записать систему координат базы данных\n"
    "  zemis db views URI         заново создать представления слоёв (схема zemis_layers) базы данных на сервере\n";

// Every coordinate and bound printed by Object goes through this, using FormatGeneral at precision
// 15.
std::string Num(double v) { return FormatGeneral(v, 15); }

// Prints one line for the layer, with the object count taken from the host rather than from the
// layer. Then it prints one line for each style and one for each semantic table. A MaxPoints of 0
// is printed as "*" rather than as a number.
void PrintLayer(TZemisHost& aHost, const ZPtr<IZemisDb>& aDb, const ZPtr<IZemisLayer>& aLayer)
{
    std::cout << "    Слой \"" << aLayer->Name() << "\" [" << aLayer->ID() << "]: объектов " << aHost.StoredObjectCount(aLayer->ID())
              << "\n";
    auto styles = aLayer->Styles();
    for (int i = 0; i < styles->Count(); ++i) {
        auto s = styles->Item(i);
        std::cout << "      Стиль \"" << s->Name() << "\" [" << s->ID() << "]: точек " << s->MinPoints() << ".."
                  << (s->MaxPoints() ? std::to_string(s->MaxPoints()) : std::string("*")) << ", методов отображения "
                  << s->Painters()->Count() << "\n";
    }
    auto tables = aLayer->SemTables();
    for (int i = 0; i < tables->Count(); ++i) {
        auto t = tables->Item(i);
        std::cout << "      Семантическая таблица \"" << t->Name() << "\" [" << t->ID() << "]: таблица \"" << t->SemDbTableName()
                  << "\", полей " << t->FieldInfos()->Count();
        // The record count is added only when the database's semantic tables hold a table with
        // this name; otherwise the line ends after the field count.
        if (auto pt = aDb->SemDbTables()->Find(t->SemDbTableName())) std::cout << ", записей " << pt->RecordCount();
        std::cout << "\n";
    }
}

// Opened read-only, so this never writes. Output goes in a fixed order: the database name, the
// identifier space, the coordinate-system lines, areas with their maps and layers, reference
// books, then projects. Errors are not caught here; they propagate to RunDbCommand, which turns
// them into exit 1.
int Info(const std::string& aPath)
{
    auto host = TZemisHost::Open(aPath, TOpenMode::ReadOnly);
    auto db = host->Application()->ActiveDb();
    std::string space;
    int64_t number = 0;
    auto areas = db->Areas();
    std::cout << "База данных: " << host->Database()->DisplayName() << "\n";
    // Only the first area's ID is converted, and the space printed is the one it yields; with no
    // areas the line is left out.
    if (areas->Count() > 0) {
        db->LocalIDToGlobalID(areas->Item(0)->ID(), space, number);
        std::cout << "Пространство идентификаторов: " << space << "\n";
    }
    for (const std::string& line : DescribeDatabaseCoordinateSystem(*host))
        std::cout << line << "\n";
    for (int a = 0; a < areas->Count(); ++a) {
        auto area = areas->Item(a);
        auto maps = area->Maps();
        std::cout << "Территория \"" << area->Name() << "\" [" << area->ID() << "]: карт " << maps->Count() << "\n";
        for (int m = 0; m < maps->Count(); ++m) {
            auto map = maps->Item(m);
            // A map that is not a vector map gets a null layer list, so it prints "0" layers and
            // no layer lines.
            auto vector = std::dynamic_pointer_cast<IZemisVectorMap>(map);
            auto layers = vector ? vector->Layers() : nullptr;
            std::cout << "  Карта \"" << map->Name() << "\" [" << map->ID() << "]: слоёв " << (layers ? layers->Count() : 0) << "\n";
            for (int l = 0; layers && l < layers->Count(); ++l) PrintLayer(*host, db, layers->Item(l));
        }
    }
    auto books = db->RefBooks();
    std::cout << "Справочники: " << books->Count() << "\n";
    for (int i = 0; i < books->Count(); ++i) {
        auto b = books->Item(i);
        std::cout << "  Справочник \"" << b->Name() << "\" [" << b->ID() << "]: таблица \"" << b->SemDbTableName() << "\"";
        if (auto pt = db->SemDbTables()->Find(b->SemDbTableName())) std::cout << ", записей " << pt->RecordCount();
        std::cout << "\n";
    }
    auto projects = db->Projects();
    for (int i = 0; i < projects->Count(); ++i) {
        auto p = projects->Item(i);
        std::cout << "Проект \"" << p->Name() << "\" [" << p->ID() << "]: карт " << p->Contents()->Count() << "\n";
    }
    return 0;
}

// The ID may be local, or global: a space followed by a decimal number.
int Object(const std::string& aPath, const std::string& anId)
{
    auto host = TZemisHost::Open(aPath, TOpenMode::ReadOnly);
    auto db = host->Application()->ActiveDb();
    std::string id = anId;
    // An ID longer than 38 characters is split after character 38. For example, 38 characters
    // followed by "17" become GlobalIDToLocalID(first 38, 17). Shorter IDs are used as local IDs
    // unchanged.
    if (id.size() > 38) {
        int64_t n = 0;
        // A suffix that is not an integer is refused before the database is searched.
        if (!TryStrToInt(id.substr(38), n)) throw EZemisHostError("Ошибочный идентификатор объекта \"" + anId + "\"");
        id = db->GlobalIDToLocalID(id.substr(0, 38), n);
    }
    auto objects = db->MapObjects();
    // Checked first so that an unknown ID gives a readable error instead of whatever GetObject
    // does for it.
    if (!objects->IsObjectExists(id)) throw EZemisHostError("Объект \"" + anId + "\" не найден в базе данных");
    auto obj = objects->GetObject(id);
    std::string space;
    int64_t number = 0;
    // The local ID is converted back so that both forms are printed, with the space and number run
    // together.
    db->LocalIDToGlobalID(obj->ID(), space, number);
    auto layer = db->LayerFromID(obj->LayerID());
    std::cout << "Объект " << obj->ID() << " (" << space << number << ")\n";
    std::cout << "Слой \"" << layer->Name() << "\" [" << layer->ID() << "]\n";
    std::cout << "Границы: " << Num(obj->X1()) << " " << Num(obj->Y1()) << " " << Num(obj->X2()) << " " << Num(obj->Y2()) << "\n";
    auto shapes = obj->Shapes();
    for (int i = 0; i < shapes->Count(); ++i) {
        auto shape = shapes->Item(i);
        // A shape whose style ID is not in the database prints "?" as the name instead of failing
        // the whole command.
        std::string styleName = db->StyleExists(shape->StyleID()) ? db->StyleFromID(shape->StyleID())->Name() : "?";
        auto contour = shape->Contour();
        std::cout << "Фигура " << i << ": стиль \"" << styleName << "\" [" << shape->StyleID() << "], частей " << contour->Count() << "\n";
        for (int k = 0; k < contour->Count(); ++k) {
            auto part = contour->Item(k);
            std::cout << "  Часть " << k << (part->Closed() ? " замкнутая" : " открытая") << (part->IsHole() ? ", дыра" : "")
                      << ", вершин " << part->VertexCount() << "\n";
            for (int v = 0; v < part->VertexCount(); ++v) {
                double x, y, c;
                part->GetVertex(v, x, y, c);
                std::cout << "    " << Num(x) << " " << Num(y);
                // The third vertex value is printed only when it is non-zero, so plain vertices
                // show just X and Y.
                if (c != 0) std::cout << " выпуклость " << Num(c);
                std::cout << "\n";
            }
        }
    }
    // Field names come from the layer's semantic tables and values from the object's own data.
    // Only record 0 of each table is read.
    auto tables = layer->SemTables();
    auto sem = obj->SemData();
    for (int t = 0; t < tables->Count(); ++t) {
        auto table = tables->Item(t);
        std::cout << "Семантика \"" << table->Name() << "\":\n";
        auto infos = table->FieldInfos();
        for (int f = 0; f < infos->Count(); ++f) {
            auto info = infos->Item(f);
            std::cout << "  " << info->FieldName();
            if (!info->Caption().empty()) std::cout << " (" << info->Caption() << ")";
            std::cout << " = ";
            // Each field has its own try, so a field that fails prints its error in angle brackets
            // and the remaining fields still print.
            try {
                auto value = sem->GetValue(table->Name(), info->FieldName(), 0);
                std::string shown = sem->GetDisplayText(table->Name(), info->FieldName(), 0);
                std::cout << (value.IsNull() ? std::string("<пусто>") : shown);
                // When the display text differs from the raw value, for example a code shown
                // through a lookup, the raw value follows in brackets.
                if (!value.IsNull() && shown != value.AsString()) std::cout << " [" << value.AsString() << "]";
            } catch (const EZemisHostError& e) {
                std::cout << "<" << e.what() << ">";
            }
            std::cout << "\n";
        }
    }
    return 0;
}

} // namespace

// Exit codes are 0 on success, 1 for a Plankat::Exception, and 2 for usage errors. Each
// sub-command needs an exact word count; a mismatch falls through to the usage message at the end.
int RunDbCommand(const std::vector<std::string>& anArgs)
{
    if (anArgs.empty() || anArgs[0] == "help" || anArgs[0] == "--help") {
        std::cout << cUsage;
        return anArgs.empty() ? 2 : 0;
    }
    const std::string& cmd = anArgs[0];
    try {
        // The host is opened only to create the file, and it is released as soon as the message is
        // printed.
        if (cmd == "create" && anArgs.size() == 2) {
            auto host = TZemisHost::Create(anArgs[1]);
            std::cout << "Создана база данных " << anArgs[1] << "\n";
            return 0;
        }
        if (cmd == "info" && anArgs.size() == 2) return Info(anArgs[1]);
        if (cmd == "object" && anArgs.size() == 3) return Object(anArgs[1], anArgs[2]);
        if (cmd == "views" && anArgs.size() == 2) {
            // The check uses the name alone, so a database without layer views is refused before
            // any connection is opened.
            if (!DialectOfName(anArgs[1]).HasLayerViews())
                throw EZemisHostError("представления слоёв есть только у базы данных на сервере PostgreSQL");
            // Opened in the default mode rather than ReadOnly, because RefreshLayerViews writes to
            // the server.
            auto db = TZemisHost::Open(anArgs[1])->Database();
            db->RefreshLayerViews(true);
            std::cout << "Представлений слоёв в схеме zemis_layers: " << StoredLayerViews(db->Conn()).size() << "\n";
            return 0;
        }
        // Its words are not counted here; RunDbSetCs parses and checks them itself and returns its
        // own exit code.
        if (cmd == "set-cs") return RunDbSetCs(std::vector<std::string>(anArgs.begin() + 1, anArgs.end()));
    } catch (const Plankat::Exception& e) {
        std::cerr << "zemis db " << cmd << ": " << e.what() << "\n";
        return 1;
    }
    std::cerr << cUsage;
    return 2;
}

} // namespace Zemis
