// Loading the embedded default package (unzip, parse, index, link books) next to the floor of the
// same work done by the libraries alone (libzip inflating the members, libxml2 parsing them into a
// DOM); and binding a 1394-entry link table against a host database that holds the objects, next to
// the host calls alone (one existence check and one fetch per entry). Measured in the same run.
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/classifier/resources/Resources.h"
#include "plankat/support/XmlDocument.h"
#include "plankat/support/ZipReader.h"

#include <benchmark/benchmark.h>

#include "zemis/db/ZemisDatabase.h"
#include "zemis/app/ZemisHost.h"

#include <unistd.h>

#include <filesystem>

using namespace Plankat;

namespace {

std::string_view DefaultPackage()
{
    return *FindResource("DEFAULT_CLASSIFIER");
}

void LoadDefaultPackage(benchmark::State& aState)
{
    TMetaObjectStorage storage(nullptr);
    for (auto _ : aState) {
        storage.LoadFromResource("DEFAULT_CLASSIFIER");
        benchmark::DoNotOptimize(storage.FClassifier->FClassses.FClassses.Count());
    }
}
BENCHMARK(LoadDefaultPackage)->Unit(benchmark::kMillisecond);

// Peer: libzip + libxml2 only, no model.
void PeerUnzipAndParse(benchmark::State& aState)
{
    for (auto _ : aState) {
        TZipReader zip{std::string(DefaultPackage())};
        for (const char* name : {"ПЛАНКАТ.xml", "РЕЕСТР_СЛОВАРЕЙ_10.xml"}) {
            TXmlDocument doc = TXmlDocument::Parse(zip.Read(*zip.Locate(name)), name);
            benchmark::DoNotOptimize(doc.Root());
        }
    }
}
BENCHMARK(PeerUnzipAndParse)->Unit(benchmark::kMillisecond);


constexpr size_t kLinkEntries = 1394;

// A host database holding what the builder makes for the default classifier: a map per section, a
// layer and a semantic table per subsection, a style per class plus one per geometry it supports, a
// reference book per book; and the link table naming them (the first 1394 entries).
struct TBoundDatabase {
    std::string Dir;
    std::shared_ptr<Zemis::TZemisHost> Host;
    TZemisAPIHelper Helper;
    std::unique_ptr<TMetaObjectStorage> Storage;
    std::string LinkTable;

    TBoundDatabase()
    {
        Dir = (std::filesystem::temp_directory_path() / ("plankat-bench-" + std::to_string(::getpid()))).string();
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        Host = Zemis::TZemisHost::Create(Dir + "/bench.zdb");
        Helper.LinkWithZemis(Host->Application());
        Storage = std::make_unique<TMetaObjectStorage>(&Helper);
        Storage->LoadFromResource("DEFAULT_CLASSIFIER");
        auto db = Helper.ActiveDb();
        TZemisClassifierMap map(&Helper, Storage->FClassifier.get());
        Zemis::TNestedTransaction tx(*Host->Database());
        auto area = db->Areas()->Item(0);
        for (const auto& section : Storage->FClassifier->FClassses.FClassses) {
            auto vectorMap = area->Maps()->AddVectorMap();
            map.RegisterLink(*section, TZemisLink::CreateFromObject(&Helper, vectorMap));
            for (const auto& sub : section->FSubClasses) {
                auto layer = vectorMap->Layers()->Add();
                map.RegisterLink(*sub, TZemisLink::CreateFromObject(&Helper, layer));
                for (const auto& table : sub->FSemTables)
                    map.RegisterLink(*table, TZemisLink::CreateFromObject(&Helper, layer->SemTables()->Add()));
                for (const auto& cls : sub->FSubClasses) {
                    map.RegisterLink(*cls, std::make_shared<TZemisStyleLink>(layer->Styles()->Add(), gtNone));
                    for (auto g : {gtPoint, gtLine, gtArea})
                        if (cls->IsSupportGeometry(g))
                            map.RegisterLink(*cls, std::make_shared<TZemisStyleLink>(layer->Styles()->Add(), g));
                }
            }
        }
        for (const auto& book : Storage->FClassifier->FRefBooks.FRefBooks)
            map.RegisterLink(*book, TZemisLink::CreateFromObject(&Helper, db->RefBooks()->Add()));
        tx.Commit();
        TZemisClassifierMap table(&Helper, nullptr);
        for (size_t i = 0; i < std::min(kLinkEntries, map.Count()); ++i)
            table.RegisterLink(map.Links()[i]);
        LinkTable = table.SaveToText();
    }
    ~TBoundDatabase()
    {
        Storage.reset();
        Helper.LinkWithZemis(nullptr);
        Host.reset();
        std::filesystem::remove_all(Dir);
    }
};

TBoundDatabase& Bound()
{
    static TBoundDatabase sBound;
    return sBound;
}

void LoadAndBindLinkTable(benchmark::State& aState)
{
    auto& b = Bound();
    for (auto _ : aState) {
        b.Storage->FClassifierMap->LoadFromText(b.LinkTable);
        b.Storage->FClassifierMap->LinkClassifierWithZemis();
    }
    aState.counters["entries"] = double(b.Storage->FClassifierMap->Count());
}
BENCHMARK(LoadAndBindLinkTable)->Unit(benchmark::kMillisecond);

// Peer: the host calls binding needs and nothing else.
void PeerHostLookups(benchmark::State& aState)
{
    auto& b = Bound();
    b.Storage->FClassifierMap->LoadFromText(b.LinkTable);
    auto db = b.Helper.ActiveDb();
    for (auto _ : aState)
        for (const auto& entry : b.Storage->FClassifierMap->Links()) {
            const auto& link = *entry->FZemisLink;
            switch (link.FObjectType) {
            case zotMap:
                if (db->MapExists(link.FId))
                    benchmark::DoNotOptimize(db->MapFromID(link.FId));
                break;
            case zotLayer:
                if (db->LayerExists(link.FId))
                    benchmark::DoNotOptimize(db->LayerFromID(link.FId));
                break;
            case zotStyle:
                if (db->StyleExists(link.FId))
                    benchmark::DoNotOptimize(db->StyleFromID(link.FId));
                break;
            case zotSemTable:
                if (db->SemTableExists(link.FId))
                    benchmark::DoNotOptimize(db->SemTableFromID(link.FId));
                break;
            case zotRefBook:
                if (db->RefBookExists(link.FId))
                    benchmark::DoNotOptimize(db->RefBookFromID(link.FId));
                break;
            case zotNull:
                break;
            }
        }
}
BENCHMARK(PeerHostLookups)->Unit(benchmark::kMillisecond);


} // namespace

BENCHMARK_MAIN();
