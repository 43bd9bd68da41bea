// The map of a database built with the default classifier (the `plankat build` program), holding N
// objects spread over the classifier's styles (points, lines and areas by each style's point rules,
// status values in the status fields), drawn as the map window draws it: the full extent and a 10x
// zoom-in at its centre, by a host running the real add-on (its status modifiers registered on the
// styles' views) and by a second host over the same file without modifiers, drawing the same
// shapes. Best of three passes each, the cases taking turns; prints the modifiers' share.
//
//   bench_host_drawing [N] [folder] [with|without]
//   (N: 100000 by default; naming one case draws only that one, for a profiler)
#include "BenchArgs.h"
#include "plankat/host/ZemisAPI.h"
#include "zemis/addons/AddOnRunner.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/cli/AddOnHost.h"
#include "zemis/cli/Commands.h"
#include "zemis/render/MapRenderer.h"

#include "plankat/support/Registry.h"
#include "plankat/support/Text.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

using namespace Plankat;

using ZemisBench::Now;

namespace {

struct TTarget {
    std::string Layer, Style, Table;
    std::vector<std::string> StatusFields;
    enum { kPoint, kLine, kArea } Kind;
};

// Every style of the classifier's layers, its geometry by its point rules, and the fields of the
// layer's own table that hold a status.
std::vector<TTarget> Targets(IZemisApplication& anApp)
{
    std::vector<TTarget> r;
    auto db = anApp.ActiveDb();
    auto view = anApp.ActiveProjectView();
    for (auto& layer : Zemis::VisibleLayers(*view, *db)) {
        std::string table;
        std::vector<std::string> fields;
        auto tables = layer->SemTables();
        if (tables->Count() > 0) {
            auto t = tables->Item(0);
            table = t->Name();
            auto infos = t->FieldInfos();
            for (int i = 0; i < infos->Count(); ++i)
                if (UpperCaseLatin(infos->Item(i)->FieldName()).find("STATUS") != std::string::npos)
                    fields.push_back(infos->Item(i)->FieldName());
        }
        auto styles = layer->Styles();
        for (int s = 0; s < styles->Count(); ++s) {
            auto style = styles->Item(s);
            TTarget t{layer->ID(), style->ID(), table, fields, TTarget::kLine};
            if (style->MaxPoints() == 1)
                t.Kind = TTarget::kPoint;
            else if (style->CreationClosing() == 1)
                t.Kind = TTarget::kArea;
            r.push_back(std::move(t));
        }
    }
    return r;
}

void Fill(Zemis::TZemisHost& aHost, int aCount)
{
    auto app = aHost.Application();
    auto targets = Targets(*app);
    if (targets.empty()) throw std::runtime_error("the database has no classifier styles (was the build refused?)");
    auto objects = app->ActiveDb()->MapObjects();
    int side = int(std::ceil(std::sqrt(double(aCount))));
    int fields = 0;
    for (int i = 0; i < aCount; ++i) {
        const TTarget& t = targets[size_t(i) % targets.size()];
        double x = (i % side) * 100.0 + 50, y = (i / side) * 100.0 + 50;
        auto object = objects->AddObject(t.Layer);
        auto part = object->Shapes()->Insert(-1, t.Style)->Contour()->Insert(-1);
        switch (t.Kind) {
        case TTarget::kPoint: part->InsertVertex(-1, x, y, 0); break;
        case TTarget::kLine:
            for (int k = 0; k < 5; ++k) part->InsertVertex(-1, x - 40 + 20 * k, y + (k % 2 ? 15 : -15), 0);
            break;
        case TTarget::kArea:
            for (int k = 0; k < 12; ++k) part->InsertVertex(-1, x + 40 * std::cos(k * M_PI / 6), y + 40 * std::sin(k * M_PI / 6), 0);
            part->SetClosed(true);
            break;
        }
        for (const std::string& f : t.StatusFields) {
            object->SemData()->SetValue(t.Table, f, TZemisVariant(int64_t(1 + i % 5)), 0);
            ++fields;
        }
        if (i % 1000 == 999) objects->UpdateChanges();
    }
    objects->UpdateChanges();
    std::printf("%d objects over %zu styles, %d status values\n", aCount, targets.size(), fields);
}

int Run(const std::string& aCommand)
{
    std::printf("$ %s\n", aCommand.c_str());
    std::fflush(stdout);
    return std::system(aCommand.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    ZemisBench::TBenchArgs args(argc, argv, "zemis-host-drawing-bench");
    int n = args.Count;
    std::filesystem::path dir = args.Folder;
    std::string only = args.More.empty() ? "" : args.More[0];
    std::filesystem::path bin = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::string library = (bin.parent_path() / "lib" / "libplankat.so").string();
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "bench.zdb").string();
    // The add-on is registered in a registry of this run only.
    setenv("ZEMIS_REGISTRY", (dir / "registry.xml").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    if (Run("'" + (bin / "zemis").string() + "' db create '" + path + "' >/dev/null") != 0 ||
        Run("PLANKAT_PASSWORD=${PLANKAT_PASSWORD:-plankat-build} '" + (bin / "plankat").string() + "' build --db '" + path + "'") != 0 ||
        Zemis::RunAddonCommand({"register", library}) != 0)
        return 1;
    double t0 = Now();
    Fill(*Zemis::TZemisHost::Open(path), n);
    std::printf("stored in %.1f s\n", Now() - t0);

    auto host = Zemis::TZemisHost::Open(path);
    auto bare = Zemis::TZemisHost::Open(path, Zemis::TOpenMode::ReadOnly);
    Zemis::TBounds all = Zemis::StoredExtentWithMargin(*host->Database());
    double cx = (all.X1 + all.X2) / 2, cy = (all.Y1 + all.Y2) / 2, hw = (all.X2 - all.X1) / 20, hh = (all.Y2 - all.Y1) / 20;
    Zemis::TBounds zoomed;
    zoomed.Add(cx - hw, cy - hh);
    zoomed.Add(cx + hw, cy + hh);
    QImage image(1600, 1200, QImage::Format_ARGB32_Premultiplied);

    auto manager = Zemis::NewAddOnManager(host, path);
    Zemis::TAddOnRunOptions options;
    int status = 0;
    options.WhileLoaded = [&]() {
        size_t modified = 0;
        for (auto& t : Targets(*host->Application())) modified += host->StyleModifiers(t.Style).empty() ? 0 : 1;
        std::printf("styles with the add-on's modifiers: %zu\n", modified);
        if (modified == 0) status = 1;
        const char* views[2] = {"full extent", "10x zoom-in"};
        const Zemis::TBounds rects[2] = {all, zoomed};
        for (int v = 0; v < 2; ++v) {
            double best[2] = {1e300, 1e300};
            Zemis::TRenderStats stats[2];
            for (int round = 0; round < 3; ++round)
                for (int c = 0; c < 2; ++c) {
                    if (only == (c ? "without" : "with")) continue;
                    double start = Now();
                    stats[c] = Zemis::TMapRenderer(c ? host : bare).Render(image, rects[v]);
                    best[c] = std::min(best[c], Now() - start);
                    if (round == 0 && c == 1 && v == 0) image.save(QString::fromStdString((dir / "full.png").string()));
                }
            if (!only.empty()) {
                int c = only == "with" ? 1 : 0;
                std::printf("%-12s %7lld objects %7lld shapes   %s modifiers %7.3f s\n", views[v], (long long)stats[c].Objects,
                            (long long)stats[c].Shapes, only.c_str(), best[c]);
                continue;
            }
            std::printf("%-12s %7lld objects %7lld shapes   without modifiers %7.3f s   with %7.3f s   modifiers %+.1f %%\n",
                        views[v], (long long)stats[1].Objects, (long long)stats[1].Shapes, best[0], best[1],
                        100 * (best[1] / best[0] - 1));
        }
        std::printf("modifier errors: %zu\n", host->WindowState().ModifierErrors.size());
    };
    std::ostringstream log;
    if (Zemis::RunAddOns(TRegistry(), manager.Get(), options, log) != 0) {
        std::cerr << log.str();
        return 1;
    }
    return status;
}
