// Loading the embedded default package: unzip, parse, index, link books — next to the floor of the
// same work done by the libraries alone (libzip inflating the members, libxml2 parsing them into a
// DOM), measured in the same run.
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/support/Resources.h"
#include "plankat/support/XmlDocument.h"
#include "plankat/support/ZipReader.h"

#include <benchmark/benchmark.h>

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

} // namespace

BENCHMARK_MAIN();
