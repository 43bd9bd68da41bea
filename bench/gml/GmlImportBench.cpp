// Import of a GML file of N features (streets, functional zones, schools in equal parts) into a fresh
// database built with the shipped classifier, then the same file again with updates by global
// identifier, next to GDAL's ogr2ogr converting the same file to GeoPackage in the same run. Then
// the same import into a fresh PostgreSQL database next to ogr2ogr writing the file into another
// fresh database of the same server (the server of ZEMIS_TEST_PG, or a throwaway cluster started
// for the run; left out without PostgreSQL). Prints the times (clock, processor of this process or
// of ogr2ogr, and of the server's processes where they can be seen) and the peak memory each adds.
//
//   bench_gml [feature count (100000)] [folder, kept after the run]
#include "BenchServer.h"
#include "GmlBench.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/gml/import/GmlImporter.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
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

// The first class code under the layer class of that name.
std::string CodeOf(const TMetaClasses& aClasses, const std::string& aLayer)
{
    std::string code;
    aClasses.ForEachClass([&](const TMetaClassPtr& c) {
        if (code.empty() && !c->FCode.empty() && !c->FStyleClasses.Empty() && c->Base() && c->Base()->FName == aLayer)
            code = c->FCode;
    });
    return code;
}

void WriteFile(const std::string& aPath, int aCount, const TMetaClasses& aClasses)
{
    std::string street = CodeOf(aClasses, "Street"), zone = CodeOf(aClasses, "FunctionalZone"),
                school = CodeOf(aClasses, "Education");
    std::ofstream out(aPath);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gml:FeatureCollection xmlns=\"http://example.org/plan\" "
           "xmlns:gml=\"http://www.opengis.net/gml\">\n";
    char guid[40];
    for (int i = 0; i < aCount; ++i) {
        std::snprintf(guid, sizeof guid, "%08X-0000-4000-8000-000000000000", i);
        double x = 1000.0 + (i % 1000) * 10.0, y = 2000.0 + (i / 1000) * 10.0;
        std::string head = std::string("<GLOBALID>") + guid + "</GLOBALID><CLASSID>";
        char coords[256];
        switch (i % 3) {
        case 0:
            std::snprintf(coords, sizeof coords, "%.2f,%.2f %.2f,%.2f %.2f,%.2f", x, y, x + 5, y + 3, x + 9, y + 1);
            out << "<gml:featureMember><Street>" << head << street << "</CLASSID><NAME>Улица " << i
                << "</NAME><gml:MultiLineString><gml:lineStringMember><gml:LineString><gml:coordinates>" << coords
                << "</gml:coordinates></gml:LineString></gml:lineStringMember></gml:MultiLineString></Street></gml:featureMember>\n";
            break;
        case 1:
            std::snprintf(coords, sizeof coords, "%.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f", x, y, x + 8, y,
                          x + 8, y + 8, x, y + 8, x, y);
            out << "<gml:featureMember><FunctionalZone>" << head << zone << "</CLASSID><AREA>" << i % 97
                << ".5</AREA><gml:MultiPolygon><gml:polygonMember><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing>"
                   "<gml:coordinates>"
                << coords
                << "</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon></gml:polygonMember>"
                   "</gml:MultiPolygon></FunctionalZone></gml:featureMember>\n";
            break;
        default:
            out << "<gml:featureMember><Education>" << head << school << "</CLASSID><NAME>Школа " << i
                << "</NAME><gml:pointMember><gml:Point><gml:coord><gml:X>" << x << "</gml:X><gml:Y>" << y
                << "</gml:Y></gml:coord></gml:Point></gml:pointMember></Education></gml:featureMember>\n";
        }
    }
    out << "</gml:FeatureCollection>\n";
}

// The server's processor seconds since aStart, as a column ("" when they cannot be seen).
std::string ServerCpu(const Bench::TBenchServer* aServer, double aStart)
{
    if (!aServer || aStart < 0) return "";
    char text[64];
    std::snprintf(text, sizeof text, "  server cpu %6.2f s", aServer->CpuSeconds() - aStart);
    return text;
}

// Each returns its clock seconds.
double Import(TZemisAPIHelper& aHelper, const TMetaClasses& aClasses, const std::string& aFile, bool anUpdate,
            const char* aLabel, int aCount, const Bench::TBenchServer* aServer = nullptr)
{
    TImportSettings settings;
    settings.UpdateExistsObjects = anUpdate;
    TGmlImporter importer(&aHelper, aClasses, settings);
    TGmlFile file(aFile);
    long peak = PeakKb();
    double server = aServer ? aServer->CpuSeconds() : -1;
    double t = Now(), cpu = GmlBench::CpuSeconds();
    importer.ImportFile(file);
    double s = Now() - t;
    std::printf("%-28s %8.2f s  %9.0f features/s  cpu %6.2f s%s  peak memory +%ld MB  problems %zu\n", aLabel, s,
                aCount / s, GmlBench::CpuSeconds() - cpu, ServerCpu(aServer, server).c_str(), (PeakKb() - peak) / 1024,
                importer.Errors().size());
    return s;
}

// Runs ogr2ogr with anArguments (output first, then the file) and prints its times.
double Ogr2Ogr(const std::string& anArguments, const char* aLabel, int aCount, const Bench::TBenchServer* aServer = nullptr)
{
    std::string cmd = "ogr2ogr " + anArguments + " -oo WRITE_GFS=NO -oo EXPOSE_GML_ID=NO > /dev/null 2>&1";
    double server = aServer ? aServer->CpuSeconds() : -1;
    double t = Now(), cpu = GmlBench::CpuSeconds(RUSAGE_CHILDREN);
    int rc = std::system(cmd.c_str());
    double s = Now() - t;
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%-28s %8.2f s  %9.0f features/s  cpu %6.2f s%s  peak memory %ld MB  exit %d\n", aLabel, s, aCount / s,
                GmlBench::CpuSeconds(RUSAGE_CHILDREN) - cpu, ServerCpu(aServer, server).c_str(), children.ru_maxrss / 1024,
                rc);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    bool keep = argc > 2;
    std::filesystem::path dir = keep ? std::filesystem::path(argv[2])
                                     : std::filesystem::temp_directory_path() / ("bench_gml_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);

    {
        GmlBench::TBuiltDatabase database((dir / "db.zdb").string());
        TZemisAPIHelper& helper = database.Helper();
        const TMetaClasses& classes = database.Classes();
        std::string gml = (dir / "features.gml").string();
        WriteFile(gml, count, classes);
        std::printf("%d features, %.1f MB of GML\n", count, std::filesystem::file_size(gml) / 1048576.0);

        Import(helper, classes, gml, false, "import (create)", count);
        Import(helper, classes, gml, true, "import --update", count);

        Ogr2Ogr("-f GPKG '" + (dir / "out.gpkg").string() + "' '" + gml + "'", "ogr2ogr GML -> GPKG", count);

        Bench::TBenchServer server;
        if (server.Uri().empty()) {
            std::printf("no PostgreSQL figures: %s\n", server.Why().c_str());
        } else {
            GmlBench::TBuiltDatabase onServer(server.DatabaseUri(server.NewDatabase("gml")));
            double ours = Import(onServer.Helper(), onServer.Classes(), gml, false, "import (create), PostgreSQL", count, &server);
            double theirs = Ogr2Ogr("-f PostgreSQL \"PG:" + server.Keywords(server.NewDatabase("ogr")) + "\" '" + gml + "'",
                    "ogr2ogr GML -> PostGIS", count, &server);
            std::printf("PostgreSQL import / ogr2ogr: %.2f x\n", ours / theirs);
        }
    }
    if (!keep) std::filesystem::remove_all(dir);
    return 0;
}
