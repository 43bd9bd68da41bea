// Export of N polygon objects of one layer (functional zones, 10 attribute values each; every 10th
// object with a hole, every 7th with an arc edge) from a fresh database built with the shipped
// classifier, next to GDAL's ogr2ogr writing the same features as GML 2 from a GeoPackage (made by
// ogr2ogr from our own file) in the same run. Prints the times, the resident memory at 10% and at the
// end of the export (flat in the number of objects) and the peak memory each adds.
//
//   bench_gml_export [object count (100000)] [folder, kept]
#include "GmlBench.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/gml/export/GmlExportRun.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/processing/TaskExecution.h"
#include "zemis/app/ZemisHost.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Plankat;
using GmlBench::Now;
using GmlBench::PeakKb;

namespace {

long ResidentKb()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Notes the resident memory when the export has written a tenth of the objects and at its end.
class TMemoryProbe : public TTerminatedTaskActivity {
public:
    explicit TMemoryProbe(int aCount) : FCount(aCount) {}
    void OperationIterate(const std::string&) override
    {
        ++FIterations;
        if (FIterations == FCount / 10)
            FAtTenth = ResidentKb();
        if (FIterations % 1000 == 0 || FIterations > FCount)
            FAtEnd = ResidentKb();
    }
    int FCount;
    int FIterations = 0;
    long FAtTenth = 0, FAtEnd = 0;
};

const TMetaClass* LayerClass(const TMetaClasses& aClasses, const std::string& aName)
{
    const TMetaClass* found = nullptr;
    aClasses.ForEachClass([&](const TMetaClassPtr& c) {
        if (!found && c->FName == aName && c->FZemisLink->FObjectType == zotLayer)
            found = c.get();
    });
    return found;
}

// Fills the layer through the host: squares on a grid, some with a hole or an arc edge.
void Fill(TZemisAPIHelper& aHelper, const TMetaClass& aLayer, int aCount)
{
    const TMetaClass* cls = nullptr;
    for (const auto& c : aLayer.FSubClasses)
        if (!cls && !c->FStyleClasses.Empty())
            cls = c.get();
    std::string style = cls->FStyleClasses[0]->FZemisLink->FId;
    auto db = aHelper.ActiveDb();
    auto layer = db->LayerFromID(aLayer.FZemisLink->FId);
    auto table = layer->SemTables()->Item(0);
    std::string tableName = table->Name();
    // Ten fields: GLOBALID, CLASSID and the next ones (a reference-book field gets code 1).
    struct TField {
        std::string Name;
        int Type;
        bool Book;
    };
    std::vector<TField> fields;
    auto infos = table->FieldInfos();
    auto physical = table->SemDbTable()->Fields();
    for (int i = 0; i < infos->Count() && fields.size() < 10; ++i) {
        auto info = infos->Item(i);
        std::string name = info->FieldName();
        auto field = physical->Find(name);
        if (name == "ID" || !field)
            continue;
        fields.push_back({name, field->DataType(), !info->RefBookID().empty()});
    }
    auto objects = db->MapObjects();
    char guid[48];
    for (int i = 0; i < aCount; ++i) {
        double x = 1000.0 + (i % 1000) * 10.0, y = 2000.0 + (i / 1000) * 10.0;
        auto object = objects->AddObject(layer->ID());
        auto contour = object->Shapes()->Insert(-1, style)->Contour();
        auto ring = contour->Insert(-1);
        ring->InsertVertex(-1, x, y, 0);
        ring->InsertVertex(-1, x + 8, y, 0);
        ring->InsertVertex(-1, x + 8, y + 8, i % 7 == 0 ? 0.2 : 0.0);
        ring->InsertVertex(-1, x, y + 8, 0);
        ring->SetClosed(true);
        if (i % 10 == 0) {
            auto hole = contour->Insert(-1);
            hole->InsertVertex(-1, x + 2, y + 2, 0);
            hole->InsertVertex(-1, x + 4, y + 2, 0);
            hole->InsertVertex(-1, x + 4, y + 4, 0);
            hole->SetClosed(true);
        }
        auto sem = object->SemData();
        std::snprintf(guid, sizeof guid, "%08X-0000-4000-8000-000000000000", i);
        for (const TField& f : fields) {
            TZemisVariant value;
            if (f.Name == "GLOBALID")
                value = std::string(guid);
            else if (f.Name == "CLASSID")
                value = cls->FCode;
            else if (f.Book)
                value = int64_t(1);
            else if (f.Type == zftInteger)
                value = int64_t(i % 1000);
            else if (f.Type == zftFloat)
                value = (i % 97) + 0.25;
            else if (f.Type == zftString)
                value = "Зона " + std::to_string(i);
            else
                continue;
            sem->SetValue(tableName, f.Name, value, 0);
        }
        if (i % 1000 == 999)
            objects->UpdateChanges();
    }
    objects->UpdateChanges();
    std::printf("%d objects in \"%s\", %zu values each\n", aCount, layer->Name().c_str(), fields.size());
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    std::filesystem::path dir = argc > 2 ? std::filesystem::path(argv[2])
                                         : std::filesystem::temp_directory_path() / ("bench_gml_export_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "ours");

    {
        GmlBench::TBuiltDatabase database((dir / "db.zdb").string());
        TZemisAPIHelper& helper = database.Helper();
        const TMetaClasses& classes = database.Classes();
        const TMetaClass* layer = LayerClass(classes, "FunctionalZone");
        Fill(helper, *layer, count);
        helper.ActiveDb()->DropCache();

        TGmlExportRun run(&helper, classes);
        run.SelectLayer(*layer);
        auto probe = std::make_shared<TMemoryProbe>(count);
        auto journal = std::make_shared<TLinesLog>();
        TTaskExecution execution({probe}, {journal});
        TImpExpTransformation transformation;
        long peak = PeakKb(), before = ResidentKb();
        double t = Now();
        run.Run((dir / "ours").string(), transformation, "", execution);
        double s = Now() - t;
        std::string ours = run.Files().empty() ? "" : run.Files()[0];
        std::printf("%-30s %8.2f s  %9.0f objects/s  %.1f MB written  resident %ld MB before, %ld MB at 10%%, %ld MB at "
                    "the end  peak +%ld MB  written %d rejected %d failed %d\n",
                    "plankat export", s, count / s, ours.empty() ? 0.0 : std::filesystem::file_size(ours) / 1048576.0,
                    before / 1024, probe->FAtTenth / 1024, probe->FAtEnd / 1024, (PeakKb() - peak) / 1024,
                    run.WrittenObjects(), run.RejectedObjects(), run.FailedObjects());

        std::string gpkg = (dir / "zones.gpkg").string(), gml2 = (dir / "gdal.gml").string();
        std::string make = "ogr2ogr -f GPKG '" + gpkg + "' '" + ours + "' -oo WRITE_GFS=NO -oo EXPOSE_GML_ID=NO > /dev/null 2>&1";
        int rcMake = std::system(make.c_str());
        std::string peer = "ogr2ogr -f GML -dsco FORMAT=GML2 -dsco XSISCHEMA=OFF '" + gml2 + "' '" + gpkg + "' > /dev/null 2>&1";
        t = Now();
        int rc = std::system(peer.c_str());
        s = Now() - t;
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        std::printf("%-30s %8.2f s  %9.0f objects/s  %.1f MB written  peak memory %ld MB (either ogr2ogr)  exit %d/%d\n",
                    "ogr2ogr GPKG -> GML2", s, count / s,
                    rc == 0 ? std::filesystem::file_size(gml2) / 1048576.0 : 0.0, children.ru_maxrss / 1024, rcMake, rc);
    }
    if (argc <= 2) // a folder given by the caller is kept for a look
        std::filesystem::remove_all(dir);
    return 0;
}
