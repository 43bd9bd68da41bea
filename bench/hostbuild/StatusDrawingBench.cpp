// Drawing by status: the facade's work per drawn shape (style set lookup, the object's status and
// level, the set's change of the painters) for 1 000 000 shapes of 500 classifier styles built into
// a fresh host database, next to the floor of a bare hash lookup of the style id and two integer
// reads per shape and to a plain walk of the same painters through the host's interface, in the
// same run. Kinds: 0 all styles, 1 complex sets, 2 symbol sets, 3 styles of no class (rescaling). Shapes carry their status values in memory as the host's
// drawing-time view does; each style's painters are the host's own and are changed in place.
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace Plankat;

namespace {

constexpr int cStyles = 500;
constexpr int cShapes = 1000000;

// One subsection of 500 area classes with a status and a regional status field.
std::string Classes()
{
    std::string r = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<КЛАССИФИКАТОР>\n"
                    "<Раздел guid=\"a0000000-0000-0000-0000-000000000001\" name=\"S\" caption=\"Раздел\">\n"
                    "<Подраздел guid=\"b0000000-0000-0000-0000-000000000001\" name=\"Z\" caption=\"Зоны\" geometryForm=\"площадной\">\n";
    for (int i = 0; i < cStyles; ++i)
        r += Format("<КЛАСС guid=\"c0000000-0000-0000-0000-%.12d\" caption=\"Класс %d\" code=\"%d\"/>\n", {i, i, 100000000 + i});
    return r + "<Таблицы><Таблица guid=\"e0000000-0000-0000-0000-000000000001\" name=\"ZONES\" caption=\"Зоны\">"
               "<поле guid=\"f0000000-0000-0000-0000-000000000001\" name=\"STATUS\" caption=\"Статус объекта\" dataType=\"integer\"/>"
               "<поле guid=\"f0000000-0000-0000-0000-000000000002\" name=\"REG_STATUS\" caption=\"Значение\" dataType=\"integer\">"
               "<СсылкаНаСправочник name=\"REG_STATUS\"/></поле></Таблица></Таблицы>\n"
               "</Подраздел>\n</Раздел>\n</КЛАССИФИКАТОР>\n";
}

const char* const kRefBooks = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<СПРАВОЧНИКИ>"
                              "<Справочник guid=\"d0000000-0000-0000-0000-000000000001\" name=\"REG_STATUS\" caption=\"Значение\">"
                              "<вариант code=\"1\" caption=\"Федеральное\"/></Справочник></СПРАВОЧНИКИ>";

struct TShapeData {
    int Style; // index into the styles
    int Status;
    int Region;
};

// The drawing-time semantic view of one object: its two values in memory.
class TBenchSemData : public IZemisSemData {
public:
    const TShapeData* FShape = nullptr;
    TZemisVariant GetValue(const std::string&, const std::string& aField, int) override
    {
        return aField.size() == 6 ? FShape->Status : FShape->Region; // "STATUS" / "REG_STATUS"
    }
    void SetValue(const std::string&, const std::string&, const TZemisVariant&, int) override {}
    std::string GetDisplayText(const std::string&, const std::string&, int) override { return {}; }
};

// The shape the host hands to the callback; re-aimed at each drawn shape.
class TBenchShape : public IZemisShapeView {
public:
    const std::string* FStyle = nullptr;
    ZPtr<IZemisPainters> FPainters;
    std::shared_ptr<TBenchSemData> FSemData = std::make_shared<TBenchSemData>();
    std::string ObjectID() override { return "BENCH0000001"; }
    std::string StyleID() override { return *FStyle; }
    int ShapeIndex() override { return 0; }
    ZPtr<IZemisPainters> Painters() override { return FPainters; }
    ZPtr<IZemisSemData> SemData() override { return FSemData; }
};

// The database, the facade and the shapes, made once.
struct TWorld {
    std::filesystem::path Dir = std::filesystem::temp_directory_path() / ("plankat-bench-drawing-" + std::to_string(getpid()));
    std::shared_ptr<Zemis::TZemisHost> Host;
    TZemisAPIHelper Helper;
    std::shared_ptr<TClassifier> Classifier = std::make_shared<TClassifier>();
    std::shared_ptr<TZemisClassifierMap> Map;
    std::shared_ptr<TClassifierMetaClassStyles> Styles;
    std::unique_ptr<TPlankatFacade> Facade;
    std::vector<std::string> StyleIds;     // the 500 classifier styles
    std::vector<std::string> ForeignIds;   // 500 ids of styles of no class
    std::vector<ZPtr<IZemisPainters>> Painters; // per style
    std::vector<TShapeData> Shapes;

    TWorld()
    {
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        Host = Zemis::TZemisHost::Create((Dir / "db.zdb").string());
        Helper.LinkWithZemis(Host->Application());
        std::istringstream classes(Classes()), books(kRefBooks);
        Classifier->LoadClassesFromStream(classes);
        Classifier->LoadRefBooksFromStream(books);
        Map = std::make_shared<TZemisClassifierMap>(&Helper, Classifier.get());
        Styles = std::make_shared<TClassifierMetaClassStyles>(&Helper);
        TZemisClassifierBuilder(&Helper).Build(*Classifier, *Map);

        auto app = Host->Application();
        auto newPainters = [&] { return std::dynamic_pointer_cast<IZemisPainters>(app->CreateObject(zocPainters, {})); };
        auto standard = [&](IZemisPainters& aPainters, uint32_t aColour) {
            std::dynamic_pointer_cast<IZemisStandardPainter>(aPainters.Add(ptStandard))->Pen()->SetColor(aColour);
        };
        int i = 0;
        for (const auto& c : Classifier->FClassses.FClassses[0]->FSubClasses[0]->FSubClasses) {
            std::string id = c->FStyleClasses[0]->FZemisLink->FId;
            StyleIds.push_back(id);
            ForeignIds.push_back(Format("FFFF%.8X", {i}));
            auto painters = newPainters();
            if (i % 2 == 0) {
                // Complex: two painters drawn by default, one per status stored for two statuses.
                standard(*painters, 0x000080);
                standard(*painters, 0x008000);
                auto set = std::make_shared<TComplexMetaClassStyles>(c->FId, id);
                for (auto s : {dosExisting, dosPlannedForPlacement}) {
                    auto stored = newPainters();
                    standard(*stored, s);
                    set->ReplacePaintersFor(s, stored, false);
                }
                Styles->Add(set);
            } else {
                // Symbol: three rings, the picture and the cross.
                auto symbol = std::dynamic_pointer_cast<IZemisSymbolPainter>(painters->Add(ptSymbol));
                for (const char* name : {"_border3", "_border2", "_border1", "_picture", "_cross"})
                    symbol->Picture()->Figures()->Add(std::string(name) == "_picture" ? fkPicture : fkRing)->SetName(name);
                Styles->Add(std::make_shared<TSymbolMetaClassStyles>(c->FId, id));
            }
            Painters.push_back(painters);
            ++i;
        }
        auto parameters = std::make_shared<TModuleParameters>();
        parameters->FStylesViewScale = 2000;
        parameters->FSymbolStylesViewScale = 500;
        Facade = std::make_unique<TPlankatFacade>(&Helper);
        Facade->FClassifier = Classifier;
        Facade->FClassifierMap = Map;
        Facade->FMetaClassStyles = Styles;
        Facade->FParameters = parameters;

        std::mt19937 random(42);
        Shapes.resize(cShapes);
        for (auto& s : Shapes)
            s = {int(random() % cStyles), int(random() % 5), int(random() % 4)};
    }
    ~TWorld()
    {
        Facade.reset();
        Helper.LinkWithZemis(nullptr);
        Host.reset();
        std::filesystem::remove_all(Dir);
    }
};

TWorld& World()
{
    static TWorld world;
    return world;
}

// Shapes of: 0 all styles, 1 complex sets only, 2 symbol sets only, 3 styles of no class.
bool Takes(int aKind, int aStyle)
{
    return aKind == 0 || aKind == 3 || (aKind == 1) == (aStyle % 2 == 0);
}

void FacadeModify(benchmark::State& aState)
{
    TWorld& w = World();
    int kind = int(aState.range(0));
    const auto& ids = kind == 3 ? w.ForeignIds : w.StyleIds;
    TBenchShape shape;
    int64_t drawn = 0;
    for (auto _ : aState) {
        for (const auto& s : w.Shapes) {
            if (!Takes(kind, s.Style))
                continue;
            shape.FStyle = &ids[size_t(s.Style)];
            shape.FPainters = w.Painters[size_t(s.Style)];
            shape.FSemData->FShape = &s;
            w.Facade->Modify(shape);
            ++drawn;
        }
    }
    aState.counters["ns_per_shape"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FacadeModify)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->ArgName("kind")->Unit(benchmark::kMillisecond);

// The floor: the style id looked up in a hash map and the two values read, per shape.
void FloorLookupAndTwoReads(benchmark::State& aState)
{
    TWorld& w = World();
    std::unordered_map<std::string, int> index;
    for (size_t i = 0; i < w.StyleIds.size(); ++i)
        index.emplace(w.StyleIds[i], int(i));
    TBenchShape shape;
    int64_t drawn = 0, sum = 0;
    for (auto _ : aState) {
        for (const auto& s : w.Shapes) {
            shape.FStyle = &w.StyleIds[size_t(s.Style)];
            shape.FSemData->FShape = &s;
            auto it = index.find(shape.StyleID());
            sum += it->second + s.Status + s.Region;
            ++drawn;
        }
        benchmark::DoNotOptimize(sum);
    }
    aState.counters["ns_per_shape"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(FloorLookupAndTwoReads)->Unit(benchmark::kMillisecond);

// The host's share: the same shapes' painters walked through the host's painter interface (each
// painter's type; each figure's name and kind), changing nothing.
void PeerHostPainterWalk(benchmark::State& aState)
{
    TWorld& w = World();
    int64_t drawn = 0, sum = 0;
    for (auto _ : aState) {
        for (const auto& s : w.Shapes) {
            auto& painters = *w.Painters[size_t(s.Style)];
            for (int i = 0, n = painters.Count(); i < n; ++i) {
                auto painter = painters.Item(i);
                sum += painter->PainterType();
                if (auto* symbol = dynamic_cast<IZemisSymbolPainter*>(painter.get())) {
                    auto figures = symbol->Picture()->Figures();
                    for (int f = 0, nf = figures->Count(); f < nf; ++f) {
                        auto figure = figures->Item(f);
                        sum += figure->Kind() + int64_t(figure->Name().size());
                    }
                }
            }
            ++drawn;
        }
        benchmark::DoNotOptimize(sum);
    }
    aState.counters["ns_per_shape"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(PeerHostPainterWalk)->Unit(benchmark::kMillisecond);

// Start-up: the default package read with a host, its 768 style sets' painters parsed by the host,
// next to the same package read without a host (no sets).
void LoadDefaultPackage(benchmark::State& aState)
{
    TWorld& w = World();
    TMetaObjectStorage storage(aState.range(0) ? &w.Helper : nullptr);
    for (auto _ : aState) {
        storage.LoadFromResource("DEFAULT_CLASSIFIER");
        benchmark::DoNotOptimize(storage.FClassifierStyles->Count());
    }
    aState.counters["style_sets"] = double(storage.FClassifierStyles->Count());
}
BENCHMARK(LoadDefaultPackage)->Arg(1)->Arg(0)->ArgName("with_host")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
