// Drawing N area objects (a closed 20-vertex ring each, on a grid, every tenth with a hole) into a
// 2000 x 2000 image: objects per second with no modifier and with a trivial modifier registered on
// the style's view that reads one semantic value per shape (the best of three runs each, the two cases taking turns).
//
//   bench_render [N] [folder]
#include "BenchArgs.h"
#include "plankat/host/ZemisAPI.h"
#include "zemis/app/ZemisHost.h"
#include "zemis/render/MapRenderer.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace Plankat;

using ZemisBench::Now;

namespace {

// Reads the object's status the way a status-drawing add-on does, and touches the painters.
class TStatusModifier : public IZemisStyleViewModifier {
public:
    void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>& aShape) override
    {
        auto v = aShape->SemData()->GetValue("Состояние", "STATUS", 0);
        Seen += v.Kind() == TZemisVariant::vkInteger ? v.Integer() : 0;
        Seen += aShape->Painters()->Count();
    }
    int64_t Seen = 0;
};

void Ring(ZPtr<IZemisContourPart> aPart, double cx, double cy, double r)
{
    for (int k = 0; k < 20; ++k) {
        double a = 2 * M_PI * k / 20;
        aPart->InsertVertex(-1, cx + r * std::cos(a), cy + r * std::sin(a), 0);
    }
    aPart->SetClosed(true);
}

} // namespace

int main(int argc, char** argv)
{
    ZemisBench::TBenchArgs args(argc, argv, "zemis-render-bench");
    int n = args.Count;
    std::filesystem::path dir = args.Folder;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::string path = (dir / "bench.zdb").string();

    int side = int(std::ceil(std::sqrt(double(n))));
    {
        auto host = Zemis::TZemisHost::Create(path);
        auto db = host->Application()->ActiveDb();
        auto map = db->Areas()->Item(0)->Maps()->AddVectorMap();
        map->Update();
        auto layer = map->Layers()->Add();
        layer->Update();
        auto style = layer->Styles()->Add();
        auto painter = std::dynamic_pointer_cast<IZemisStandardPainter>(style->Painters()->Add(ptStandard));
        painter->Brush()->SetColor(0x00C0FF);
        painter->Pen()->SetViewScale(0);
        style->Update();
        auto table = layer->SemTables()->Add();
        table->SetName("Состояние");
        table->SetSemDbTableName(db->SemDbTables()->MakeUniqueTableName("Состояние"));
        auto fields = table->SemDbTable();
        fields->Fields()->Add("STATUS", zftInteger, 0, 0, 0);
        fields->Update();
        table->FieldInfos()->Add("STATUS", "Статус", "", "", "");
        table->Update();
        auto project = db->Projects()->Item(0);
        project->Contents()->Add(map->ID());
        project->Update();

        double t0 = Now();
        auto objects = db->MapObjects();
        for (int i = 0; i < n; ++i) {
            auto obj = objects->AddObject(layer->ID());
            auto contour = obj->Shapes()->Insert(-1, style->ID())->Contour();
            double cx = (i % side) * 10.0 + 5, cy = (i / side) * 10.0 + 5;
            Ring(contour->Insert(-1), cx, cy, 4);
            if (i % 10 == 0) Ring(contour->Insert(-1), cx, cy, 2);
            obj->SemData()->SetValue("Состояние", "STATUS", int64_t(1 + i % 4), 0);
            if (i % 500 == 499) objects->UpdateChanges();
        }
        objects->UpdateChanges();
        std::printf("built %d objects in %.2f s\n", n, Now() - t0);
    }

    Zemis::TBounds box;
    box.Add(0, 0);
    box.Add(side * 10.0, side * 10.0);
    QImage image(2000, 2000, QImage::Format_ARGB32_Premultiplied);
    // One pass of a case; the cases take turns, so that a busy moment of the machine does not fall
    // on one of them only.
    auto pass = [&](const std::shared_ptr<TStatusModifier>& aModifier, Zemis::TRenderStats& aStats) {
        // A fresh host each pass: nothing read before is cached.
        auto host = Zemis::TZemisHost::Open(path, Zemis::TOpenMode::ReadOnly);
        if (aModifier) {
            auto app = host->Application();
            auto view = app->ActiveProjectView();
            auto layer = std::dynamic_pointer_cast<IZemisVectorMap>(app->ActiveDb()->MapFromID(view->Project()->Contents()->Item(0)))
                             ->Layers()->Item(0);
            auto card = std::dynamic_pointer_cast<IZeContextCard>(app->CreateObject(zocContextCard, {}));
            view->FindStyleView(layer->Styles()->Item(0)->ID())->RegisterModifier(card, "", 1, aModifier);
        }
        double t0 = Now();
        aStats = Zemis::TMapRenderer(host).Render(image, box);
        return Now() - t0;
    };
    auto modifier = std::make_shared<TStatusModifier>();
    const char* names[2] = {"no modifier", "with a modifier"};
    double best[2] = {0, 0};
    Zemis::TRenderStats stats[2];
    for (int round = 0; round < 3; ++round)
        for (int c = 0; c < 2; ++c) {
            double t = pass(c ? modifier : nullptr, stats[c]);
            if (round == 0 || t < best[c]) best[c] = t;
        }
    for (int c = 0; c < 2; ++c)
        std::printf("%-22s %7lld objects %7lld shapes  %6.2f s  %9.0f objects/s\n", names[c], (long long)stats[c].Objects,
                    (long long)stats[c].Shapes, best[c], double(stats[c].Objects) / best[c]);
    std::printf("(modifier saw %lld)\n", (long long)modifier->Seen);
    image.save(QString::fromStdString((dir / "bench.png").string()));
    return 0;
}
