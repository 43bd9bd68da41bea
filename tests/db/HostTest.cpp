// Painters, the user profile, project views and the headless windows.
#include "DbFixture.h"

#include <fstream>

namespace ZemisTest {

namespace {

// A painter collection not attached to any style, made through the application's object factory.
ZPtr<IZemisPainters> NewPainterList(ZPtr<IZemisApplication> anApp)
{
    auto p = std::dynamic_pointer_cast<IZemisPainters>(anApp->CreateObject(zocPainters, TZemisVariant()));
    EXPECT_TRUE(p);
    return p;
}

// Counts its calls; the tests register it only to check modifier ordering and duplicate
// registration.
class TCountingModifier : public IZemisStyleViewModifier {
public:
    void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>&) override { ++Calls; }
    int Calls = 0;
};

// Widens the pen by the object's COUNT value; hides objects with COUNT 0.
class TCountPenModifier : public IZemisStyleViewModifier {
public:
    void Modify(const ZPtr<IZeContextCard>&, const ZPtr<IZemisShapeView>& aShape) override
    {
        auto v = aShape->SemData()->GetValue("Характеристики", "COUNT", 0);
        // The drawing test relies on this throw: its message must be recorded in ModifierErrors.
        if (v.IsNull()) throw EZemisHostError("нет значения");
        // With no painters left, the shape draws nothing, which is how COUNT 0 hides the object.
        if (v.Integer() == 0) return aShape->Painters()->Clear();
        auto p = std::dynamic_pointer_cast<IZemisStandardPainter>(aShape->Painters()->Item(0));
        p->Pen()->SetWidth(double(v.Integer()));
        // Only objects whose pen was actually widened get here.
        Objects.push_back(aShape->ObjectID());
    }
    std::vector<std::string> Objects;
};

} // namespace

TEST_F(TDbTest, PaintersRoundTripThroughTextAndStyles)
{
    auto s = MakeLayer();
    std::string png = (FDir / "class.png").string();
    // The length 16 is passed explicitly because the literal contains NUL bytes, which would
    // otherwise end the string early. The same 16 bytes come back from ImageData after reopening.
    std::ofstream(png, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    auto style = Db()->StyleFromID(s.Style);
    auto painters = style->Painters();
    auto line = std::dynamic_pointer_cast<IZemisStandardPainter>(painters->Add(ptStandard));
    ASSERT_TRUE(line);
    line->SetComment("существующий");
    line->Pen()->SetWidth(0.3);
    line->Pen()->SetColor(0x0000FF);
    line->Pen()->SetViewScale(0.5);
    line->Brush()->SetStyle(1);
    auto text = std::dynamic_pointer_cast<IZemisTextPainter>(painters->Add(ptText));
    ASSERT_TRUE(text);
    text->Font()->SetViewScale(2);
    auto symbol = std::dynamic_pointer_cast<IZemisSymbolPainter>(painters->Add(ptSymbol));
    ASSERT_TRUE(symbol);
    // Painter kinds are told apart by cast, and a symbol painter is not a standard painter.
    EXPECT_FALSE(std::dynamic_pointer_cast<IZemisStandardPainter>(symbol));
    symbol->SetComment("символ");
    symbol->SetPictureZoomScale(0.25);
    auto picture = symbol->Picture();
    picture->SetX1(-0.0055);
    picture->SetY2(0.0055);
    auto ring = picture->Figures()->Add(fkRing);
    ring->SetName("_border1");
    ring->SetLeft(-0.003);
    ring->SetWidth(0.006);
    ring->SetVisible(false);
    auto image = std::dynamic_pointer_cast<IZemisImageFigure>(picture->Figures()->Add(fkPicture));
    ASSERT_TRUE(image);
    image->LoadFromFile(png);
    image->SetStretch(true);
    image->SetTransparent(true);
    // A missing file, a file that is not an image (the database), figure kind 42 and painter type
    // 7 must all throw.
    EXPECT_THROW(image->LoadFromFile((FDir / "missing.png").string()), EZemisHostError);
    EXPECT_THROW(image->LoadFromFile(FPath), EZemisHostError); // not an image
    EXPECT_THROW(picture->Figures()->Add(42), EZemisHostError);
    EXPECT_THROW(painters->Add(7), EZemisHostError);
    style->Update();
    // Snapshot of the binary text after Update, compared with what is read back after reopening.
    std::string text0 = painters->ToString(pfBinary);

    Reopen();
    auto stored = Db()->StyleFromID(s.Style)->Painters();
    EXPECT_EQ(stored->ToString(pfBinary), text0);
    // Line, text and symbol, in the order added, so the symbol is at index 2.
    ASSERT_EQ(stored->Count(), 3);
    auto sym = std::dynamic_pointer_cast<IZemisSymbolPainter>(stored->Item(2));
    ASSERT_TRUE(sym);
    EXPECT_EQ(sym->PictureZoomScale(), 0.25);
    auto figs = sym->Picture()->Figures();
    ASSERT_EQ(figs->Count(), 2);
    EXPECT_EQ(figs->Item(0)->Name(), "_border1");
    EXPECT_FALSE(figs->Item(0)->Visible());
    auto img = std::dynamic_pointer_cast<IZemisImageFigure>(figs->Item(1));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->ImageData().size(), 16u);
    EXPECT_TRUE(img->Stretch());
    // Center was never set, so it keeps its default.
    EXPECT_FALSE(img->Center());

    // Text form into a fresh collection, clones are independent, AddFrom appends copies.
    auto parsed = NewPainterList(App());
    ASSERT_TRUE(parsed->TryParseFromString(text0, pfBinary));
    EXPECT_EQ(parsed->ToString(pfBinary), text0);
    auto clone = parsed->Clone();
    // Changing the clone must not touch the parsed list, so Clone makes a deep copy.
    std::dynamic_pointer_cast<IZemisStandardPainter>(clone->Item(0))->Pen()->SetViewScale(9);
    clone->Delete(1);
    EXPECT_EQ(parsed->ToString(pfBinary), text0);
    parsed->AddFrom(clone);
    // 3 original painters plus the clone's 2 (one was deleted) makes 5. Item 3 is the clone's
    // first painter, carrying the changed view scale.
    EXPECT_EQ(parsed->Count(), 5);
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(parsed->Item(3))->Pen()->ViewScale(), 9);
    EXPECT_EQ(parsed->Item(3)->Comment(), "существующий");
}

TEST_F(TDbTest, PainterTextThatIsNotAPainterListIsRefused)
{
    auto painters = NewPainterList(App());
    painters->Add(ptStandard)->SetComment("keep");
    std::string good = painters->ToString(pfBinary);
    // Drops the last 8 characters of valid text to make a truncated input.
    std::string cut = good.substr(0, good.size() - 8);
    std::string otherBytes = "SGVsbG8sIHdvcmxkIQ=="; // "Hello, world!"
    // Empty text, non-base64 text, a short tag, valid base64 of unrelated bytes, truncated text,
    // extra trailing text, text missing its first character, and padding alone.
    for (std::string bad : {std::string(), std::string("not base64!"), std::string("ZPNT"), otherBytes, cut, good + "AAAA",
                            good.substr(1), std::string("====")}) {
        EXPECT_FALSE(painters->TryParseFromString(bad, pfBinary)) << bad;
        // A refused parse leaves the list exactly as it was.
        EXPECT_EQ(painters->ToString(pfBinary), good);
    }
    // Format 5 and object class 99 are unknown and throw.
    EXPECT_THROW(painters->ToString(5), EZemisHostError);
    EXPECT_TRUE(std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, TZemisVariant())));
    EXPECT_THROW(App()->CreateObject(99, TZemisVariant()), EZemisHostError);
}

// Wrappers are handed out again, yet follow their list: after a deletion, a clear or a parse, an
// index gives the item now at that place.
TEST_F(TDbTest, PainterWrappersFollowTheirList)
{
    auto painters = NewPainterList(App());
    for (const char* comment : {"a", "b", "c"}) painters->Add(ptStandard)->SetComment(comment);
    auto symbol = std::dynamic_pointer_cast<IZemisSymbolPainter>(painters->Add(ptSymbol));
    ASSERT_TRUE(symbol);
    auto figures = symbol->Picture()->Figures();
    for (const char* name : {"f0", "f1"}) figures->Add(fkRing)->SetName(name);
    EXPECT_EQ(painters->Item(1)->Comment(), "b");
    EXPECT_EQ(figures->Item(0)->Name(), "f0");
    // After these deletions, the same indexes give the items that have moved into those places.
    painters->Delete(1);
    figures->Delete(0);
    EXPECT_EQ(painters->Item(1)->Comment(), "c");
    EXPECT_EQ(figures->Item(0)->Name(), "f1");
    EXPECT_TRUE(std::dynamic_pointer_cast<IZemisSymbolPainter>(painters->Item(2)));
    std::dynamic_pointer_cast<IZemisStandardPainter>(painters->Item(0))->Pen()->SetWidth(2);
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(painters->Item(0))->Pen()->Width(), 2);
    std::string text = painters->ToString(pfBinary);
    painters->Clear();
    painters->Add(ptText)->SetComment("t");
    EXPECT_EQ(painters->Item(0)->Comment(), "t");
    EXPECT_TRUE(std::dynamic_pointer_cast<IZemisTextPainter>(painters->Item(0)));
    // Parsing replaces the list rather than appending to it: the text painter is gone and the
    // count is 3.
    ASSERT_TRUE(painters->TryParseFromString(text, pfBinary));
    ASSERT_EQ(painters->Count(), 3);
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(painters->Item(0))->Pen()->Width(), 2);
    EXPECT_EQ(painters->Item(1)->Comment(), "c");
}

TEST_F(TDbTest, UserProfileScopesPersist)
{
    auto profile = App()->UserProfile();
    // Scopes 0 to 3 are valid. Scope 4, scope −1 and an empty key throw, as checked below.
    for (int scope = 0; scope < 4; ++scope) profile->Put(scope, "", "Plankat.Key", "v" + std::to_string(scope));
    profile->Put(1, "OBJ000000001", "Plankat.Key", "object");
    profile->Put(1, "", "Plankat.Gone", "x");
    profile->Delete(1, "", "Plankat.Gone");
    Reopen();
    profile = App()->UserProfile();
    for (int scope = 0; scope < 4; ++scope) EXPECT_EQ(profile->Get(scope, "", "Plankat.Key", "-"), "v" + std::to_string(scope));
    EXPECT_EQ(profile->Get(1, "OBJ000000001", "Plankat.Key", "-"), "object");
    EXPECT_FALSE(profile->Exists(1, "", "Plankat.Gone"));
    EXPECT_EQ(profile->Get(1, "", "Plankat.Gone", "default"), "default");
    EXPECT_TRUE(profile->Exists(3, "", "Plankat.Key"));
    EXPECT_THROW(profile->Put(4, "", "k", "v"), EZemisHostError);
    EXPECT_THROW(profile->Get(-1, "", "k", ""), EZemisHostError);
    EXPECT_THROW(profile->Put(1, "", "", "v"), EZemisHostError);
    // With the project closed, scope 2 throws while scope 1 still reads.
    Host->SetProjectOpen(false);
    EXPECT_THROW(profile->Get(2, "", "Plankat.Key", ""), EZemisHostError);
    EXPECT_EQ(profile->Get(1, "", "Plankat.Key", ""), "v1");
}

TEST_F(TDbTest, OtherUsersAreNotAdministratorsAndHaveTheirOwnProfile)
{
    App()->UserProfile()->Put(1, "", "Plankat.Who", "creator");
    App()->UserProfile()->Put(0, "", "Plankat.All", "shared");
    Host.reset();
    ::setenv("ZEMIS_USER", "someone-else", 1);
    Host = Zemis::TZemisHost::Open(FPath);
    ::unsetenv("ZEMIS_USER");
    // The other user lacks right 2 but has right 1. Scope 1 is per user, while scope 0 is shared.
    EXPECT_FALSE(Db()->AC()->HasRights(2));
    EXPECT_TRUE(Db()->AC()->HasRights(1));
    EXPECT_FALSE(App()->UserProfile()->Exists(1, "", "Plankat.Who"));
    EXPECT_EQ(App()->UserProfile()->Get(0, "", "Plankat.All", ""), "shared");
}

TEST_F(TDbTest, ProjectViewsShowOnlyProjectMaps)
{
    auto s = MakeLayer();
    auto view = App()->ActiveProjectView();
    // Before the map is added to the project, none of its views can be found.
    EXPECT_FALSE(view->FindStyleView(s.Style));
    EXPECT_FALSE(view->FindMapView(s.Map));
    auto project = view->Project();
    project->Contents()->Add(s.Map);
    project->Update();
    ASSERT_TRUE(view->FindMapView(s.Map));
    ASSERT_TRUE(view->FindLayerView(s.Layer));
    // The style view is found even when the ID's Latin letters are lowercased.
    auto styleView = view->FindStyleView(LowerCaseLatin(s.Style));
    ASSERT_TRUE(styleView);
    EXPECT_FALSE(view->FindStyleView("XXXX00000001"));
    EXPECT_TRUE(styleView->Visible());
    styleView->SetVisible(false);
    view->FindLayerView(s.Layer)->SetVisible(false);

    auto first = std::make_shared<TCountingModifier>(), second = std::make_shared<TCountingModifier>();
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, TZemisVariant()));
    // Priority 5 is registered first and priority 1 second, yet priority 1 comes first in
    // StyleModifiers, so the order follows the number, not the order of registration. Registering
    // the same modifier again throws.
    styleView->RegisterModifier(card, "", 5, second);
    styleView->RegisterModifier(card, "", 1, first);
    EXPECT_THROW(styleView->RegisterModifier(card, "", 1, first), EZemisHostError);
    auto mods = Host->StyleModifiers(s.Style);
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_EQ(mods[0].Modifier, first);
    styleView->UnregisterModifier(first);
    EXPECT_EQ(styleView->ModifierCount(), 1);

    // Visibility survives reopening.
    Reopen();
    view = App()->ActiveProjectView();
    EXPECT_FALSE(view->FindStyleView(s.Style)->Visible());
    EXPECT_FALSE(view->FindLayerView(s.Layer)->Visible());
    EXPECT_TRUE(view->FindMapView(s.Map)->Visible());
    EXPECT_THROW(view->Project()->Contents()->Add("XXXX00000001"), EZemisHostError);
}

TEST_F(TDbTest, DrawingHandsShapesToStyleModifiers)
{
    auto s = MakeLayer();
    auto style = Db()->StyleFromID(s.Style);
    std::dynamic_pointer_cast<IZemisStandardPainter>(style->Painters()->Add(ptStandard))->Pen()->SetWidth(0.5);
    style->Update();
    auto project = App()->ActiveProjectView()->Project();
    project->Contents()->Add(s.Map);
    project->Update();
    auto modifier = std::make_shared<TCountPenModifier>();
    auto card = std::dynamic_pointer_cast<IZeContextCard>(App()->CreateObject(zocContextCard, TZemisVariant()));
    App()->ActiveProjectView()->FindStyleView(s.Style)->RegisterModifier(card, "", 1, modifier);
    // The third object has no COUNT, so its modifier throws.
    auto wide = AddSquare(s, 0, 0), hidden = AddSquare(s, 0, 0), failing = AddSquare(s, 0, 0);
    wide->SemData()->SetValue("Характеристики", "COUNT", int64_t(3), 0);
    hidden->SemData()->SetValue("Характеристики", "COUNT", int64_t(0), 0);
    auto painted = Host->PaintShape(wide->ID(), 0);
    ASSERT_EQ(painted->Count(), 1);
    // The pen width 3 comes from COUNT = 3, overriding the style's 0.5.
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(painted->Item(0))->Pen()->Width(), 3);
    EXPECT_EQ(Host->PaintShape(hidden->ID(), 0)->Count(), 0);
    // A failing modifier leaves the style's own painters, and the error is kept.
    auto plain = Host->PaintShape(failing->ID(), 0);
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(plain->Item(0))->Pen()->Width(), 0.5);
    ASSERT_EQ(Host->WindowState().ModifierErrors.size(), 1u);
    EXPECT_EQ(Host->WindowState().ModifierErrors[0], "нет значения");
    // The style itself is untouched.
    EXPECT_EQ(std::dynamic_pointer_cast<IZemisStandardPainter>(Db()->StyleFromID(s.Style)->Painters()->Item(0))->Pen()->Width(), 0.5);
    // The hidden object returns before being recorded, and the failing one throws first, so only
    // the wide object is listed.
    EXPECT_EQ(modifier->Objects, std::vector<std::string>{wide->ID()});
    // Each object has one shape, so shape index 1 does not exist.
    EXPECT_THROW(Host->PaintShape(wide->ID(), 1), EZemisHostError);
}

TEST_F(TDbTest, HeadlessWindowsKeepTheirState)
{
    auto s = MakeLayer();
    auto main = App()->MainWindow();
    auto panel = main->CreateTaskPanel("Plankat.TaskPanel", "Планкат");
    EXPECT_TRUE(panel->Visible());
    panel->SetVisible(false);
    // Creating a panel with an existing ID returns that panel, still hidden, and no second one is
    // added to the state.
    EXPECT_FALSE(main->CreateTaskPanel("Plankat.TaskPanel", "Планкат")->Visible());
    auto& state = Host->WindowState();
    ASSERT_EQ(state.TaskPanels.size(), 1u);
    EXPECT_EQ(state.TaskPanels[0]->Caption, "Планкат");

    auto map = main->MapWindow();
    auto nav = map->Navigator();
    double x1, y1, x2, y2;
    // Mode 0 keeps the scale and centres; mode 1 scales only when the rectangle does not fit.
    nav->FitWorldBounds(5000, 5000, 5010, 5020, 0);
    nav->GetWorldBounds(x1, y1, x2, y2);
    // The view keeps its width of 1000 and is centred on the rectangle's middle, x = 5005.
    EXPECT_DOUBLE_EQ(x2 - x1, 1000);
    EXPECT_DOUBLE_EQ((x1 + x2) / 2, 5005);
    // A 10-by-10 rectangle fits in the current view, so the scale stays the same.
    nav->FitWorldBounds(0, 0, 10, 10, 1);
    nav->GetWorldBounds(x1, y1, x2, y2);
    EXPECT_DOUBLE_EQ(x2 - x1, 1000);
    // A 4000-wide rectangle does not fit, so the view widens to cover all of it.
    nav->FitWorldBounds(0, 0, 4000, 100, 1);
    nav->GetWorldBounds(x1, y1, x2, y2);
    EXPECT_LE(x1, 0);
    EXPECT_GE(x2, 4000);
    // Mode 2 accepts reversed corners, giving a width of about 11 for this 10-unit rectangle. Mode
    // 3 throws.
    nav->FitWorldBounds(10, 10, 0, 0, 2);
    nav->GetWorldBounds(x1, y1, x2, y2);
    EXPECT_NEAR(x2 - x1, 11, 1e-9);
    EXPECT_THROW(nav->FitWorldBounds(0, 0, 1, 1, 3), EZemisHostError);

    int before = state.InvalidateCount;
    map->Invalidate();
    EXPECT_EQ(state.InvalidateCount, before + 1);
    // The creation request is recorded with its flags. An unknown style throws.
    map->StartObjectCreation(s.Style, 1);
    ASSERT_EQ(state.ObjectCreations.size(), 1u);
    EXPECT_EQ(state.ObjectCreations[0].Flags, 1);
    EXPECT_THROW(map->StartObjectCreation("XXXX00000001", 1), EZemisHostError);

    // The window name and parameters are recorded. An unknown window name throws.
    App()->OpenWindow("MapObjectWindow", "ABCD00000001");
    ASSERT_EQ(state.OpenedWindows.size(), 1u);
    EXPECT_EQ(state.OpenedWindows[0].Params, TZemisVariant("ABCD00000001"));
    EXPECT_THROW(App()->OpenWindow("NoSuchWindow", ""), EZemisHostError);

    auto obj = AddSquare(s, 0, 0);
    auto sel = App()->Selection();
    sel->Select(obj->ID(), -1);
    // SelectAlone leaves only this object selected, so the count is 1.
    sel->SelectAlone(obj->ID(), 0);
    EXPECT_EQ(sel->Count(), 1);
    EXPECT_EQ(sel->IDs(0), obj->ID());
    EXPECT_THROW(sel->Select("XXXX00000001", 0), EZemisHostError);
    sel->DeselectAll();
    EXPECT_EQ(sel->Count(), 0);
}

} // namespace ZemisTest
