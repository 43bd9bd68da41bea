// The module's drawing by status seen in the pixels the host's renderer draws: the default classifier
// built into a database with the shipped symbology, the facade linked to the style views, and area
// objects of one class in different statuses.
#include "TestFolder.h"
#include "render/RenderFixture.h"

#include "plankat/classifier/ClassifierMetaClassStyles.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/settings/ModuleParameters.h"
#include "zemis/render/MapRenderer.h"

#include <gtest/gtest.h>

using namespace Plankat;

namespace {

class StatusDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZemisRenderTest::EnsureGuiApplication();
        FDir = FreshTestFolder("plankat-status-drawing");
        FHost = Zemis::TZemisHost::Create((FDir / "db.zdb").string());
        FHelper.LinkWithZemis(FHost->Application());
        FStorage = std::make_unique<TMetaObjectStorage>(&FHelper);
        FStorage->LoadFromResource("DEFAULT_CLASSIFIER");
        TZemisClassifierBuilder(&FHelper).Build(*FStorage->FClassifier, *FStorage->FClassifierMap,
                                                FStorage->FClassifierStyles.get());
        FindAreaClassWithStatusPainters();
    }
    void TearDown() override
    {
        if (FFacade)
            FFacade->Uninitialize();
        FFacade.reset();
        FStorage.reset();
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }

    // The area style of a class whose style set has painters for existing and planned objects.
    void FindAreaClassWithStatusPainters()
    {
        FStorage->FClassifier->FClassses.ForEachClass([&](const TMetaClassPtr& aClass) {
            auto* styleClass = dynamic_cast<TMetaStyleClass*>(aClass.get());
            if (FStyle || !styleClass || styleClass->BaseGeometryType() != gtArea)
                return;
            auto set = std::dynamic_pointer_cast<TComplexMetaClassStyles>(
                FStorage->FClassifierStyles->TryGetForClass(styleClass->FId, gtArea));
            TMetaClass* owner = styleClass->Base();
            if (!set || !set->TryGetPaintersFor(dosExisting) || !set->TryGetPaintersFor(dosPlannedForPlacement) ||
                !owner->FindStatusField(false))
                return;
            FStyle = styleClass;
            FClass = owner;
        });
        ASSERT_NE(FStyle, nullptr);
    }

    void StartFacade()
    {
        FFacade = std::make_unique<TPlankatFacade>(&FHelper);
        FFacade->FClassifier = FStorage->FClassifier;
        FFacade->FClassifierMap = FStorage->FClassifierMap;
        FFacade->FMetaClassStyles = FStorage->FClassifierStyles;
        FFacade->FParameters = std::make_shared<TModuleParameters>();
        FFacade->Initialize();
        FFacade->LinkToZemisStyles();
    }

    // A square of the class at (x, y) with that status.
    std::string AddSquare(double x, double y, int aStatus)
    {
        auto db = FHelper.ActiveDb();
        auto object = db->MapObjects()->AddObject(FClass->Base()->FZemisLink->FId);
        auto part = object->Shapes()->Insert(-1, FStyle->FZemisLink->FId)->Contour()->Insert(-1);
        for (auto [dx, dy] : {std::pair{0, 0}, {40, 0}, {40, 40}, {0, 40}})
            part->InsertVertex(-1, x + dx, y + dy, 0);
        part->SetClosed(true);
        auto table = std::dynamic_pointer_cast<IZemisSemTable>(FClass->GetSemTables().back()->FZemisLink->FObject);
        object->SemData()->SetValue(table->Name(), FClass->FindStatusField(false)->FName, aStatus, 0);
        db->MapObjects()->UpdateChanges();
        return object->ID();
    }

    // A point object of the first point class with a symbol set, with that level.
    std::string AddSymbol(double x, double y, int aLevel)
    {
        TMetaClass* style = nullptr;
        FStorage->FClassifier->FClassses.ForEachClass([&](const TMetaClassPtr& aClass) {
            auto* styleClass = dynamic_cast<TMetaStyleClass*>(aClass.get());
            if (style || !styleClass || styleClass->BaseGeometryType() != gtPoint || !styleClass->Base()->FindRegionalStatusField(false) ||
                !std::dynamic_pointer_cast<TSymbolMetaClassStyles>(FStorage->FClassifierStyles->TryGetForClass(styleClass->FId, gtPoint)))
                return;
            style = styleClass;
        });
        EXPECT_NE(style, nullptr);
        TMetaClass* owner = style->Base();
        auto db = FHelper.ActiveDb();
        auto object = db->MapObjects()->AddObject(owner->Base()->FZemisLink->FId);
        object->Shapes()->Insert(-1, style->FZemisLink->FId)->Contour()->Insert(-1)->InsertVertex(-1, x, y, 0);
        auto table = std::dynamic_pointer_cast<IZemisSemTable>(owner->GetSemTables().back()->FZemisLink->FObject);
        object->SemData()->SetValue(table->Name(), owner->FindRegionalStatusField(false)->FName, aLevel, 0);
        object->SemData()->SetValue(table->Name(), owner->FindStatusField(false)->FName, 1, 0);
        db->MapObjects()->UpdateChanges();
        return object->ID();
    }
    // Runs of dark pixels along the image row through world y, from world x rightwards.
    static int DarkRuns(const QImage& anImage, double x, double y)
    {
        int runs = 0;
        bool dark = false;
        for (int px = int(x * 2); px < anImage.width(); ++px) {
            bool d = qGray(anImage.pixel(px, int(200 - y * 2))) < 128;
            runs += d && !dark;
            dark = d;
        }
        return runs;
    }

    // The world square (0, 0)..(100, 100) at two pixels per unit.
    QImage Draw()
    {
        QImage image(200, 200, QImage::Format_RGB32);
        Zemis::TBounds rect;
        rect.Add(0, 0);
        rect.Add(100, 100);
        Zemis::TMapRenderer(FHost).Render(image, rect);
        return image;
    }
    // Pixels other than white within the world rectangle.
    static int Ink(const QImage& anImage, double x1, double y1, double x2, double y2)
    {
        int n = 0;
        for (int px = int(x1 * 2); px < int(x2 * 2); ++px)
            for (int py = int(200 - y2 * 2); py < int(200 - y1 * 2); ++py)
                n += anImage.pixel(px, py) != qRgb(255, 255, 255);
        return n;
    }
    std::string StoredPainters() { return FHelper.ActiveDb()->StyleFromID(FStyle->FZemisLink->FId)->Painters()->ToString(pfBinary); }

    std::filesystem::path FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    TZemisAPIHelper FHelper;
    std::unique_ptr<TMetaObjectStorage> FStorage;
    std::unique_ptr<TPlankatFacade> FFacade;
    TMetaClass* FStyle = nullptr;
    TMetaClass* FClass = nullptr;
};

} // namespace

TEST_F(StatusDrawingTest, PlannedObjectsAreDrawnWithThePlannedPaintersAndTheFilterHidesThem)
{
    AddSquare(5, 30, 1);  // existing
    AddSquare(55, 30, 2); // planned for placement
    std::string stored = StoredPainters();

    // Without the module both look the same: the style starts with the painters of existing objects.
    QImage plain = Draw();
    int existingInside = Ink(plain, 10, 35, 40, 65);
    EXPECT_EQ(Ink(plain, 60, 35, 90, 65), existingInside);
    EXPECT_GT(Ink(plain, 0, 25, 50, 75), 0) << "the outline is drawn";

    StartFacade();
    QImage byStatus = Draw();
    EXPECT_EQ(Ink(byStatus, 10, 35, 40, 65), existingInside) << "existing: unchanged";
    EXPECT_GT(Ink(byStatus, 60, 35, 90, 65), existingInside + 100) << "planned: hatched";

    TDataObjectStatuses filter = TDataObjectStatuses::All();
    filter.Exclude(dosPlannedForPlacement);
    FFacade->SetObjectStatusFilter(filter);
    QImage filtered = Draw();
    EXPECT_EQ(Ink(filtered, 50, 25, 100, 75), 0) << "planned objects filtered out leave the background";
    EXPECT_EQ(Ink(filtered, 0, 25, 50, 75), Ink(byStatus, 0, 25, 50, 75)) << "existing ones stay";

    EXPECT_EQ(StoredPainters(), stored) << "drawing never changes the stored style";
}

TEST_F(StatusDrawingTest, SymbolRingsShowTheLevel)
{
    std::string symbols = std::string(std::getenv("PLANKAT_BUILD_DIR")) + "/lib/СТИЛИ_ПЛАНКАТ.xml";
    TZemisClassifierBuilder(&FHelper).LoadAndCreateImages(*FStorage->FClassifier, symbols);
    StartFacade();
    // One ring for local objects, two for regional, three for federal: a ray from the symbol's
    // centre crosses one more ring each time.
    std::vector<int> runs;
    for (int level : {5, 2, 1}) {
        std::string id = AddSymbol(50, 50, level);
        runs.push_back(DarkRuns(Draw(), 50, 50));
        FHelper.ActiveDb()->MapObjects()->DeleteObject(id);
        FHelper.ActiveDb()->MapObjects()->UpdateChanges();
    }
    EXPECT_EQ(runs[1], runs[0] + 1) << "regional: two rings";
    EXPECT_EQ(runs[2], runs[0] + 2) << "federal: three rings";
}
