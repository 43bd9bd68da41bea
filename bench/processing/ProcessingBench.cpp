// Verification and filling of GLOBALID/CLASSID over 100 000 objects in 20 layers of a fresh host
// database, next to the floor: a plain read of the same objects and their two system fields through
// the host interface, in the same run.
//
//   bench_processing [objects per layer] [folder]
#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ZemisClassifierMap.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/processing/AutoFillObjectsProcessor.h"
#include "plankat/processing/ObjectVerificationProcessor.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

using namespace Plankat;

namespace {

constexpr int cLayers = 20;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// 20 subsections of one section, each with one point class and a table of GLOBALID and CLASSID.
std::string Classes()
{
    std::string r = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<КЛАССИФИКАТОР>\n"
                    "<Раздел guid=\"a0000000-0000-0000-0000-000000000001\" name=\"S\" caption=\"Раздел\">\n";
    for (int i = 0; i < cLayers; ++i) {
        // %.12d pads the index to twelve digits, so each guid's last group stays twelve
        // characters, e.g. i = 7 gives 000000000007.
        r += Format("<Подраздел guid=\"b0000000-0000-0000-0000-%.12d\" name=\"L%d\" caption=\"Слой %d\">\n", {i, i, i});
        // Each class code is 100000000 plus the layer index, e.g. 100000003 for layer 3, which
        // keeps the codes distinct.
        r += Format("<КЛАСС guid=\"c0000000-0000-0000-0000-%.12d\" caption=\"Класс %d\" code=\"%d\" geometryForm=\"точечный\"/>\n",
                    {i, i, 100000000 + i});
        r += Format("<Таблицы><Таблица guid=\"e0000000-0000-0000-0000-%.12d\" caption=\"Таблица %d\">"
                    "<поле guid=\"f0000000-0000-0000-0000-%.12d\" name=\"GLOBALID\" caption=\"Ид\" dataType=\"UUID\" necessity=\"О\"/>"
                    "<поле guid=\"f1000000-0000-0000-0000-%.12d\" name=\"CLASSID\" caption=\"Код\" dataType=\"string\" necessity=\"О\"/>"
                    "</Таблица></Таблицы>\n</Подраздел>\n",
                    {i, i, i, i});
    }
    return r + "</Раздел>\n</КЛАССИФИКАТОР>\n";
}

struct TLayer {
    std::string Id, Style, Table;
};

// The floor: every object of every layer and its two fields, read through the host interface.
int64_t PlainRead(IZemisDb& aDb, const std::vector<TLayer>& aLayers)
{
    int64_t n = 0, filled = 0;
    auto objects = aDb.MapObjects();
    for (const auto& layer : aLayers) {
        for (auto q = objects->QueryByLayers({layer.Id}); !q->Eof(); q->MoveNext()) {
            auto object = objects->GetObject(q->ObjectID());
            auto sem = object->SemData();
            // Both field values are fetched for every object, so the floor includes reading the
            // two fields the processors work on.
            filled += !sem->GetValue(layer.Table, "GLOBALID", 0).IsNull();
            filled += !sem->GetValue(layer.Table, "CLASSID", 0).IsNull();
            ++n;
        }
    }
    // Each object adds at most 2 to filled, so this returns n; -1 would only mark a count above
    // two fields per object.
    return filled > 2 * n ? -1 : n;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi yields 0 for non-numeric text, and then no objects are created.
    int perLayer = argc > 1 ? std::atoi(argv[1]) : 5000;
    std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path() / "plankat-bench-processing";
    // The folder is emptied first, so Create always starts a fresh database.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // The block ends before remove_all at the end of main, so the host, helper, classifier and
        // map are all destroyed before their folder is deleted.
        auto host = Zemis::TZemisHost::Create((dir / "db.zdb").string());
        TZemisAPIHelper helper;
        helper.LinkWithZemis(host->Application());
        auto classifier = std::make_unique<TClassifier>();
        // The reference-book text is an empty root, since no field of the generated classes refers
        // to a book.
        std::istringstream classes(Classes()), books("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<СПРАВОЧНИКИ/>\n");
        classifier->LoadClassesFromStream(classes);
        classifier->LoadRefBooksFromStream(books);
        auto map = std::make_unique<TZemisClassifierMap>(&helper, classifier.get());
        // The builder creates the host layers, styles and tables for the classifier and records
        // each link in the map, which is then saved as text.
        TZemisClassifierBuilder(&helper).Build(*classifier, *map);
        std::string links = map->SaveToText();
        map.reset();
        // The classifier is reloaded from the same XML and linked only through the saved link
        // text, so the processors run on links read back rather than on the builder's own objects.
        classifier = std::make_unique<TClassifier>();
        std::istringstream classes2(Classes()), books2("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<СПРАВОЧНИКИ/>\n");
        classifier->LoadClassesFromStream(classes2);
        classifier->LoadRefBooksFromStream(books2);
        map = std::make_unique<TZemisClassifierMap>(&helper, classifier.get());
        map->LoadFromText(links);
        map->LinkClassifierWithZemis();

        std::vector<TLayer> layers;
        // This walks the subsections of the first section. It takes each one's first subclass as
        // its class and its first table as its table, matching the single class and single table
        // that Classes writes per subsection.
        for (const auto& sub : classifier->FClassses.FClassses[0]->FSubClasses) {
            const auto& cls = sub->FSubClasses[0];
            auto table = std::dynamic_pointer_cast<IZemisSemTable>(sub->FSemTables[0]->FZemisLink->FObject);
            // Each entry holds the layer id, the class style id and the table's host name, in
            // TLayer's field order.
            layers.push_back({sub->FZemisLink->FId, cls->FZemisLink->FId, table->Name()});
        }
        auto db = helper.ActiveDb();
        auto objects = db->MapObjects();
        double t0 = Now();
        for (const auto& layer : layers) {
            for (int i = 0; i < perLayer; ++i) {
                auto object = objects->AddObject(layer.Id);
                // Each object gets one shape in its class's style with a single vertex at (i, i).
                object->Shapes()->Insert(-1, layer.Style)->Contour()->Insert(-1)->InsertVertex(-1, i, i, 0);
            }
            // Changes are written once per layer, so each call commits perLayer objects (5000 by
            // default).
            objects->UpdateChanges();
        }
        // The product is taken in int64_t, so that a large per-layer count cannot overflow int.
        // With the defaults it is 5000 * 20 = 100000.
        int64_t total = int64_t(perLayer) * cLayers;
        std::printf("objects: %lld in %d layers, created in %.2f s\n", (long long)total, cLayers, Now() - t0);

        // Every rate is the full object count divided by a step's seconds, so the rates compare
        // directly with the floor's.
        auto rate = [&](double aSeconds) { return double(total) / aSeconds; };
        // The cache is dropped before each timed step, so that no step reads objects left cached
        // by the step before it.
        db->DropCache();
        t0 = Now();
        int64_t read = PlainRead(*db, layers);
        double floor = Now() - t0;
        std::printf("plain read (floor):  %8.0f objects/s  (%lld objects, %.2f s)\n", rate(floor), (long long)read, floor);

        // One run object serves all three processor passes.
        TTaskExecution run({std::make_shared<TProgressLabelTaskActivity>()}, {std::make_shared<TLinesLog>()});
        run.FOptions = teoGenerateExceptionOnTerminate;

        TAutoFillObjectsProcessor fill(&helper);
        fill.FClassifier = classifier.get();
        db->DropCache();
        t0 = Now();
        // The first fill meets objects created without any field values, so the modified count
        // shows how many it filled.
        fill.Process(run);
        double filling = Now() - t0;
        std::printf("filling:             %8.0f objects/s  (%d modified, %.2f s, %.2fx the floor)\n", rate(filling),
                    fill.FModifiedObjects, filling, filling / floor);

        TObjectVerificationProcessor verification(&helper);
        verification.FClassifier = classifier.get();
        db->DropCache();
        t0 = Now();
        verification.Process(run);
        double verifying = Now() - t0;
        std::printf("verification:        %8.0f objects/s  (%d with findings, %.2f s, %.2fx the floor)\n", rate(verifying),
                    verification.Logs().Count(), verifying, verifying / floor);

        db->DropCache();
        t0 = Now();
        // The same processor runs again over objects the first pass already filled, timing a fill
        // over filled data.
        fill.Process(run);
        double refill = Now() - t0;
        std::printf("second filling:      %8.0f objects/s  (%d modified, %.2f s, %.2fx the floor)\n", rate(refill),
                    fill.FModifiedObjects, refill, refill / floor);
        // The helper is unlinked from the host application before the host goes out of scope.
        helper.LinkWithZemis(nullptr);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
