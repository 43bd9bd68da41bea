/*
 * Turns the in-memory classifier into host objects in the active project's database and records
 * which host object each classifier object stands for. Build first marks the classifier, link
 * table and style sets as the current build. It then handles reference books, then sections with
 * their layers, styles and semantic tables, then book rows, and last the link table; the
 * current-build pointers are reset on every exit. Each step asks the metadata helper to get or add
 * an object by the id held in its classifier object's link. It then relinks the classifier object
 * to whatever the host returns, so a repeat run reuses the earlier objects.
 */
#include "plankat/hostbuild/ClassifierBuilder.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierStyleBuilder.h"
#include "plankat/support/Text.h"

#include <algorithm>
#include <functional>

namespace Plankat {

namespace {

// Wraps a host object as the link a classifier object keeps to it.
TZemisLinkPtr LinkOf(const TZemisAPIHelper* aHelper, const ZPtr<IZemisUnknown>& anObject)
{
    return TZemisLink::ValueOrNull(TZemisLink::CreateFromObject(aHelper, anObject));
}

// Creation parameters of a style drawing the geometry; gtNone leaves the style as it is.
void SetStyleParameters(IZemisStyle& aStyle, TClassifierGeometryType aType)
{
    // Point styles take exactly one point, while line and area styles set only a minimum; closing
    // is turned on only for areas.
    switch (aType) {
    case gtPoint:
        aStyle.SetMinPoints(1);
        aStyle.SetMaxPoints(1);
        aStyle.SetCreationClosing(0);
        break;
    case gtLine:
        aStyle.SetMinPoints(2);
        aStyle.SetCreationStart(1);
        aStyle.SetCreationClosing(0);
        break;
    case gtArea:
        aStyle.SetMinPoints(3);
        aStyle.SetCreationStart(1);
        aStyle.SetCreationClosing(1);
        break;
    case gtNone:
        break;
    }
}

// Host id of a style built earlier, with the geometry it was built for.
struct TPreviousStyle {
    TClassifierGeometryType Geometry;
    std::string Id;
};

// The geometry styles a class had before this build, then its own style (gtNone).
std::vector<TPreviousStyle> PreviousStyles(const TMetaClass& aClass)
{
    // Read before BuildClassStyles clears FStyleClasses, because the cleared style classes hold
    // these links. Example: a class with point style A, line style B and its own style C yields
    // [point A, line B, none C].
    std::vector<TPreviousStyle> r;
    for (const auto& styleClass : aClass.FStyleClasses) {
        auto link = std::dynamic_pointer_cast<TZemisStyleLink>(styleClass->FZemisLink);
        // Style classes whose link is not a style link, or is null, add no entry.
        if (link && !IsNull(link))
            r.push_back({link->FGeometryType, link->FId});
    }
    // The class's own link counts only when it names a style.
    if (!IsNull(aClass.FZemisLink) && aClass.FZemisLink->FObjectType == zotStyle)
        r.push_back({gtNone, aClass.FZemisLink->FId});
    return r;
}

// The earlier style for the geometry: one built for that very geometry, else the class's own style;
// a style already taken by another geometry of the class in this build is not used twice.
std::string TakePreviousStyle(std::vector<TPreviousStyle>& aStyles, TClassifierGeometryType aType)
{
    // Takes the first matching entry, so when two entries share a geometry the earlier one wins.
    auto take = [&](auto aMatch) -> std::string {
        for (auto it = aStyles.begin(); it != aStyles.end(); ++it)
            if (aMatch(*it)) {
                std::string id = it->Id;
                // Every entry naming the same style is used up with it.
                std::erase_if(aStyles, [&](const TPreviousStyle& s) { return SameTextLatin(s.Id, id); });
                return id;
            }
        return {};
    };
    // Example: with entries [point A, none C], a line geometry finds no line entry, so C is taken
    // and removed. A later point geometry still gets A, but a later gtNone gets an empty id.
    if (std::string id = take([&](const TPreviousStyle& s) { return s.Geometry == aType; }); !id.empty())
        return id;
    return take([&](const TPreviousStyle& s) { return s.Geometry == gtNone; });
}

int ClassIdSize(const TMetaSemTable& aTable)
{
    // The size comes from the owning class's code length: a code of up to 8 characters gives 9 (a
    // 4-character code gives 9), and a 12-character code gives 12. A table without a class owner
    // gets 9.
    auto* owner = dynamic_cast<const TMetaClass*>(aTable.FParent);
    size_t length = owner ? Utf8Length(owner->FCode) : 0;
    return length <= 8 ? 9 : int(length);
}

// Size of a book's caption field: 256, or the longest value caption when that is longer.
int RefBookCaptionSize(const TMetaRefBook& aBook)
{
    // Example: captions of 40 and 300 characters give 300; if every caption is under 256, the
    // result is 256.
    size_t size = 256;
    for (const auto& value : aBook.FValues)
        size = std::max(size, Utf8Length(value->FCaption));
    return int(size);
}

TZemisTableDef RefBookDef(const TMetaRefBook& aBook)
{
    // The book table has an integer primary key "code" and a string "caption"; SemTableDef and
    // FillRefBooks refer to the fields by these names.
    TZemisTableDef def;
    def.Id = aBook.FZemisLink->FId;
    def.Caption = aBook.FCaption;
    def.Name = aBook.FName;
    TZemisTableFieldDef code;
    code.Name = code.Caption = "code";
    code.DataType = zftInteger;
    code.Primary = true;
    TZemisTableFieldDef caption;
    caption.Name = caption.Caption = "caption";
    caption.DataType = zftString;
    caption.DataTypeSize = RefBookCaptionSize(aBook);
    def.Fields = {code, caption};
    return def;
}

} // namespace

TZemisClassifierBuilder::TZemisClassifierBuilder(TZemisAPIHelper* anAPIHelper)
    : TZemisAddonComponent(anAPIHelper), FClassifierStyleBuilder(std::make_unique<TZemisClassifierStyleBuilder>(anAPIHelper)),
      FMetaDataAPIHelper(std::make_unique<TZemisMetaDataAPIHelper>(anAPIHelper))
{
}

TZemisClassifierBuilder::~TZemisClassifierBuilder() = default;

void TZemisClassifierBuilder::CheckLinked() const
{
    // Raised before anything is touched when the helper is missing or not linked to the host.
    if (!FAPIHelper || !FAPIHelper->Linked())
        RaiseZemisNotLinked("TZemisClassifierBuilder");
}

ZPtr<IZemisProject> TZemisClassifierBuilder::RequireActiveProject() const
{
    // A project without an area is refused as well, because maps are built into the area.
    auto project = FAPIHelper->ActiveProject();
    if (!project || !project->Area())
        throw EPlankatAddonException("Не открыт проект базы данных: классификатор строится в территории открытого проекта");
    return project;
}

void TZemisClassifierBuilder::Build(TClassifier& aClassifier, TZemisClassifierMap& aClassifierMap,
                                    const TClassifierMetaClassStyles* aClassifierStyles)
{
    CheckLinked();
    FClassifier = &aClassifier;
    FClassifierMap = &aClassifierMap;
    FClassifierStyles = aClassifierStyles;
    // Clears the current-build pointers whenever Build leaves, by return or by exception, so no
    // later call sees a finished build's objects.
    struct TReset {
        TZemisClassifierBuilder* F;
        ~TReset()
        {
            F->FClassifier = nullptr;
            F->FClassifierMap = nullptr;
            F->FClassifierStyles = nullptr;
        }
    } reset{this};
    // Checked before any host object is made, so a missing project changes nothing.
    RequireActiveProject();
    // Books come first because SemTableDef reads each book's link id to bind fields to it. The
    // books must therefore be relinked to their host tables before the classes' tables are
    // defined.
    BuildRefBooks();
    BuildClasses();
    FillRefBooks();
    RebuildLinkTable();
    // The database keeps the table of its build, so that any program opening it later finds these
    // objects again (the package's table names those of another database).
    FClassifierMap->SaveToDatabase();
}

void TZemisClassifierBuilder::BuildRefBooks()
{
    for (const auto& book : FClassifier->FRefBooks.FRefBooks) {
        auto host = FMetaDataAPIHelper->GetOrAddRefBook(RefBookDef(*book), false);
        book->LinkWithZemis(LinkOf(FAPIHelper, host));
    }
}

void TZemisClassifierBuilder::BuildClasses()
{
    auto project = RequireActiveProject();
    auto area = project->Area();
    auto contents = project->Contents();
    for (const auto& section : FClassifier->FClassses.FClassses) {
        // Each section becomes a vector map in the area and each subsection a layer of that map.
        // The ids passed are those of the objects' current links, and the returned host object
        // becomes the new link.
        auto map = FMetaDataAPIHelper->GetOrAddVectorMap(area->ID(), {section->FZemisLink->FId, section->FCaption});
        section->LinkWithZemis(LinkOf(FAPIHelper, map));
        for (const auto& sub : section->FSubClasses) {
            auto layer = FMetaDataAPIHelper->GetOrAddLayer(map->ID(), {sub->FZemisLink->FId, sub->FCaption});
            sub->LinkWithZemis(LinkOf(FAPIHelper, layer));
            for (const auto& metaClass : sub->FSubClasses)
                BuildClassStyles(*metaClass, layer->ID());
            for (const auto& table : sub->FSemTables) {
                auto host = FMetaDataAPIHelper->GetOrAddSemTable(layer->ID(), SemTableDef(*table), true);
                table->LinkWithZemis(LinkOf(FAPIHelper, host));
            }
        }
        // A map is added to the project contents only when it is not already listed, so a rebuild
        // adds no duplicates. The project is saved once, after all sections.
        if (!contents->Contains(map->ID()))
            contents->Add(map->ID());
    }
    project->Update();
}

void TZemisClassifierBuilder::BuildClassStyles(TMetaClass& aClass, const std::string& aLayerId)
{
    auto previous = PreviousStyles(aClass);
    aClass.FStyleClasses.Clear();
    std::vector<std::pair<TClassifierGeometryType, std::string>> styles;
    // A single-geometry class gets one style named by its caption. A multi-geometry class gets one
    // style per supported geometry, in the order none, point, line, area, each captioned with the
    // class caption and the geometry word in parentheses.
    if (!aClass.SupportMultiTypeGeometry())
        styles.emplace_back(aClass.BaseGeometryType(), aClass.FCaption);
    else
        for (TClassifierGeometryType t : {gtNone, gtPoint, gtLine, gtArea})
            if (aClass.IsSupportGeometry(t))
                styles.emplace_back(t, Format("%s (%s)", {aClass.FCaption, GeometryFormWord(t)}));
    for (const auto& [type, caption] : styles) {
        std::string previousId = TakePreviousStyle(previous, type);
        // A style counts as created when no earlier id is found or the database no longer has that
        // style. Only created styles receive the set's painters, so a reused style keeps its own
        // painters, while the creation parameters below are set on every style.
        bool created = previousId.empty() || !FAPIHelper->ActiveDb()->StyleExists(previousId);
        auto style = FMetaDataAPIHelper->GetOrAddStyle(aLayerId, {previousId, caption});
        // The link records the geometry, which PreviousStyles reads on the next build.
        aClass.FStyleClasses.Add(std::make_shared<TMetaStyleClass>(aClass, std::make_shared<TZemisStyleLink>(style, type)));
        SetStyleParameters(*style, type);
        if (created && FClassifierStyles)
            TZemisClassifierStyleBuilder::ApplyExistingPainters(*style, aClass, type, *FClassifierStyles);
        style->Update();
    }
}

TZemisTableDef TZemisClassifierBuilder::SemTableDef(const TMetaSemTable& aTable) const
{
    TZemisTableDef def;
    def.Id = aTable.FZemisLink->FId;
    def.Caption = aTable.FCaption;
    def.Name = aTable.FName;
    for (const auto& field : aTable.FFields) {
        TZemisTableFieldDef f;
        f.Name = field->FName;
        f.Caption = field->FCaption;
        MapClassifierDataType(field->FDataType, f.DataType, f.DataTypeSize);
        // Object-code fields get a size derived from the class code, and object-identifier fields
        // get a fixed 36; both are matched either by name or by caption.
        if (SameTextLatin(f.Name, "CLASSID") || SameTextLatin(f.Caption, "Код объекта"))
            f.DataTypeSize = ClassIdSize(aTable);
        else if (SameTextLatin(f.Name, "GLOBALID") || SameTextLatin(f.Caption, "Идентификатор объекта"))
            f.DataTypeSize = 36;
        // A field whose book link matches no book in the classifier is built without a book
        // binding.
        if (field->IsUseRefBook())
            if (auto book = FClassifier->FRefBooks.TryRefBookByLink(field->FRefBookLink)) {
                f.RefBookId = book->FZemisLink->FId;
                f.RefBookKeyField = "code";
                f.RefBookDisplayFields = {"caption"};
            }
        def.Fields.push_back(std::move(f));
    }
    return def;
}

void TZemisClassifierBuilder::FillRefBooks()
{
    auto db = FAPIHelper->ActiveDb();
    for (const auto& book : FClassifier->FRefBooks.FRefBooks) {
        auto table = db->RefBookFromID(NormalizeID(book->FZemisLink->FId))->SemDbTable();
        // A book built earlier gets room for longer captions before its rows are replaced.
        auto caption = table->Fields()->Find("caption");
        int size = RefBookCaptionSize(*book);
        // A size of 0 is left as it is, and the field only grows. Example: a 256 field with a
        // longest caption of 300 is widened to 300, while a field already at 400 stays at 400.
        if (caption && caption->DataSize() != 0 && caption->DataSize() < size) {
            caption->SetDataSize(size);
            table->Update();
        }
        table->DeleteData("", {});
        for (const auto& value : book->FValues)
            table->InsertData("code, caption", "?, ?", {int64_t(value->FCode), value->FCaption});
    }
}

void TZemisClassifierBuilder::RebuildLinkTable()
{
    // Every entry is gathered first; only then is the map cleared and refilled.
    std::vector<std::pair<const TMetaObject*, TZemisLinkPtr>> entries;
    // Depth-first: each class is added before its semantic tables, styles and subclasses, and all
    // section trees come before the reference books.
    std::function<void(const TMetaClass&)> add = [&](const TMetaClass& aClass) {
        entries.emplace_back(&aClass, aClass.FZemisLink);
        for (const auto& table : aClass.FSemTables)
            entries.emplace_back(table.get(), table->FZemisLink);
        for (const auto& style : aClass.FStyleClasses)
            entries.emplace_back(style.get(), style->FZemisLink);
        for (const auto& sub : aClass.FSubClasses)
            add(*sub);
    };
    for (const auto& section : FClassifier->FClassses.FClassses)
        add(*section);
    for (const auto& book : FClassifier->FRefBooks.FRefBooks)
        entries.emplace_back(book.get(), book->FZemisLink);
    FClassifierMap->Clear();
    for (const auto& [object, link] : entries)
        FClassifierMap->RegisterLink(*object, link);
}

void TZemisClassifierBuilder::RemoveClassifierFromDb(TClassifier& aClassifier)
{
    CheckLinked();
    auto area = RequireActiveProject()->Area();
    // Maps of the active area and every reference book in the database are cleared through the
    // metadata helper.
    FMetaDataAPIHelper->ClearAllMapsFor(area->ID());
    FMetaDataAPIHelper->ClearAllRefBooks();
}

void TZemisClassifierBuilder::LoadAndCreateImages(TClassifier& aClassifier, const std::string& aFileName)
{
    // Only styles the classes are already linked to receive painters, so classes not yet built get
    // none.
    FClassifierStyleBuilder->CreatePointStyles(aClassifier, aFileName);
}

} // namespace Plankat
