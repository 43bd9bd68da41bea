// Transforming 1 000 000 points in one batch through the module's catalog and ZemisGdal.so, next to
// PROJ's cs2cs on the same points in the same run. Usage: bench_crs [point count] [GDAL folder]
#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/DllCoordinateSystemProvider.h"
#include "plankat/crs/json/JSONText.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <unistd.h>

using namespace Plankat;
using Clock = std::chrono::steady_clock;

namespace {

// Uses the steady clock, so a change of the system time during a run does not change the measured
// span.
double Seconds(Clock::time_point aStart) { return std::chrono::duration<double>(Clock::now() - aStart).count(); }

// Builds the EPSG definition that the catalog is asked for. For example, code 28407 becomes Format
// "EPSG" with Parameters "28407".
TCoordinateReferenceDef Epsg(int aCode)
{
    TCoordinateReferenceDef def;
    def.Format = "EPSG";
    def.Parameters = std::to_string(aCode);
    return def;
}

// A fixed seed makes the points repeatable. Seeds 1 and 2 below give the two runs different but
// reproducible sets. X is uniform in [aX0, aX1), Y in 5 600 000 to 7 000 000, and Z is 0.
TCSPointArray MakePoints(size_t aCount, double aX0, double aX1, unsigned aSeed)
{
    std::mt19937_64 random(aSeed);
    std::uniform_real_distribution<double> x(aX0, aX1), y(5600000, 7000000);
    TCSPointArray points(aCount);
    for (auto& p : points)
        p = {x(random), y(random), 0};
    return points;
}

double TimeCatalog(TCoordinateSystemCatalog& aCatalog, const TCoordinateReferenceDef& aSource, const TCSPointArray& aPoints,
                   const char* aLabel)
{
    TCoordinateTransformationPtr transformation;
    // The target is always WGS 84 (EPSG:4326). If the transformation cannot be built, the program
    // stops with the catalog's message.
    TFunctionResult result = aCatalog.TryCreateTransformation(aSource, Epsg(4326), transformation);
    if (!result.Succeeded()) {
        std::cerr << result.Message << "\n";
        std::exit(1);
    }
    // The caller's const points are copied before the clock starts, so the copy is not part of the
    // measured time.
    TCSPointArray points = aPoints;
    TCSBooleanArray success;
    std::string message;
    auto start = Clock::now();
    bool ok = transformation->TryTransformPoints(points, success, message);
    double seconds = Seconds(start);
    // Throughput is in millions of points per second: 1 000 000 points in 0.5 s prints 2.00. When
    // the batch call returns false, its message is printed in place of "ok".
    std::printf("%-44s %9.3f s  %8.2f Mpt/s  %s\n", aLabel, seconds, double(points.size()) / seconds / 1e6,
                ok ? "ok" : message.c_str());
    return seconds;
}

double TimeCs2cs(const TCSPointArray& aPoints)
{
    // The file name carries the process id, so two runs at the same time do not share an input
    // file.
    std::string input = (std::filesystem::temp_directory_path() / ("bench-crs-" + std::to_string(getpid()) + ".txt")).string();
    {
        std::ofstream out(input);
        // With 12 significant digits, a 7-digit X such as 7512345.67890 keeps five decimals.
        out.precision(12);
        for (const auto& p : aPoints)
            out << p.X << ' ' << p.Y << '\n';
    }
    // The output goes to /dev/null, so the time covers starting a shell and cs2cs, reading the
    // text, transforming and formatting the output.
    std::string command = "cs2cs -f %.9f -r -s EPSG:28407 EPSG:4326 < " + input + " > /dev/null";
    auto start = Clock::now();
    int status = std::system(command.c_str());
    double seconds = Seconds(start);
    // The input file is removed after the clock stops, so the removal is not timed.
    std::remove(input.c_str());
    std::printf("%-44s %9.3f s  %8.2f Mpt/s  %s\n", "cs2cs EPSG:28407 -> EPSG:4326 (text in/out)", seconds,
                double(aPoints.size()) / seconds / 1e6, status == 0 ? "ok" : "cs2cs failed");
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    size_t count = argc > 1 ? size_t(std::atoll(argv[1])) : 1000000;
    // Without a second argument, the GDAL folder under the module's own folder is used.
    std::string folder = argc > 2 ? argv[2] : TGDALCoordinateSystemProvider::ModuleFolder() + "/GDAL";
    auto provider = TGDALCoordinateSystemProvider::TryCreate(folder);
    if (!provider) {
        std::cerr << "ZemisGdal.so not found in " << folder << "\n";
        return 1;
    }
    TCoordinateSystemCatalog catalog({provider});
    // The one catalog serves both timed runs and the zone lookups below.
    catalog.Initialize();

    std::printf("%zu points, Pulkovo 1942 / Gauss-Kruger zone 7 -> WGS 84\n", count);
    TCSPointArray zone7 = MakePoints(count, 7300000, 7700000, 1);
    double ours = TimeCatalog(catalog, Epsg(28407), zone7, "catalog + ZemisGdal.so, one batch");
    double peer = TimeCs2cs(zone7);
    // A value above 1 means the catalog was faster. For example, cs2cs at 3 s against the catalog
    // at 1.5 s prints 2.00.
    std::printf("ratio cs2cs / catalog: %.2f\n", peer / ours);

    // A zoned system of zones 7 and 8: the points are sorted into one batch per zone.
    TJSONValue root;
    TJSONArray& zones = root.AsObject().Ensure("Zones").AsArray();
    for (int code : {28407, 28408}) {
        // Each zone takes the catalog's stored definition for its code, not the bare code built by
        // Epsg().
        TCoordinateReferenceDef zone = catalog.PredefinedCoordinateReferences().FindByDef(Epsg(code))->Def();
        zone.WriteToJson(zones.Add().AsObject());
    }
    TCoordinateReferenceDef msk;
    msk.Caption = "MSK";
    msk.Format = "MSK";
    // The whole JSON text, an object with a "Zones" array of the two zone definitions, becomes the
    // parameters of the MSK definition.
    msk.Parameters = JSONToText(root);
    TCSPointArray mixed = MakePoints(count, 7300000, 7700000, 2);
    for (size_t i = 1; i < mixed.size(); i += 2)
        mixed[i].X += 1000000; // every other point in zone 8
    TimeCatalog(catalog, msk, mixed, "catalog, zoned MSK of zones 7 and 8");
    return 0;
}
