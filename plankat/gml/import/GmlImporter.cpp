#include "plankat/gml/import/GmlImporter.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/gml/FieldElementNames.h"
#include "plankat/gml/import/MemberSpool.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {

const std::string cSemTableName = "Характеристики";

// The decimal separator of a "double" value as the user's locale writes it: only the first one.
std::string AdaptDecimalSeparator(std::string aValue)
{
    char separator = UserDecimalSeparator();
    char from = separator == '.' ? ',' : '.';
    size_t at = aValue.find(from);
    if (at != std::string::npos)
        aValue[at] = separator;
    return aValue;
}

} // namespace

TGmlImporter::TGmlImporter(const TZemisAPIHelper* aHelper, const TMetaClasses& aClasses,
                           const TImportSettings& aSettings)
    : FHelper(aHelper), FImportSettings(aSettings)
{
    FHelper->CheckZemisActive();
    FMapObjects = FHelper->ActiveDb()->MapObjects();
    aClasses.ForEachClass([this](const TMetaClassPtr& aClass) {
        const TZemisLinkPtr& link = aClass->FZemisLink;
        if (!link)
            return;
        bool hasStyle = link->FObjectType == zotStyle || !aClass->FStyleClasses.Empty();
        if (hasStyle && !aClass->FCode.empty())
            FStyleClassByCode[AnsiUpperCase(aClass->FCode)] = aClass.get();
        if (link->FObjectType == zotLayer)
            FLayerClassByName[AnsiUpperCase(aClass->FName)] = aClass.get();
    });
}

std::string TGmlImporter::StyleIdOfCode(const std::string& aCode, TGmlGeometryType aKind) const
{
    auto it = FStyleClassByCode.find(AnsiUpperCase(aCode));
    std::string id;
    if (it != FStyleClassByCode.end()) {
        const TMetaClass& metaClass = *it->second;
        // The style class of the feature's geometry first: a class of several geometries has one
        // style per geometry, and its own link holds only the last of them (a point feature would
        // land in the area style). Then the class's own style, then its style of any geometry,
        // else its only one.
        TClassifierGeometryType wanted = aKind == TGmlGeometryType::gtPoint       ? gtPoint
                                         : aKind == TGmlGeometryType::gtLineString ? gtLine
                                                                                   : gtArea;
        auto styleClassOf = [&](TClassifierGeometryType aType) -> const TMetaClass* {
            for (const auto& styleClass : metaClass.FStyleClasses)
                if (styleClass->BaseGeometryType() == aType && !IsNull(styleClass->FZemisLink))
                    return styleClass.get();
            return nullptr;
        };
        const TMetaClass* chosen = styleClassOf(wanted);
        if (!chosen && metaClass.FZemisLink->FObjectType == zotStyle)
            chosen = &metaClass;
        if (!chosen)
            chosen = styleClassOf(gtNone);
        if (!chosen && !metaClass.FStyleClasses.Empty())
            chosen = metaClass.FStyleClasses[0].get();
        if (chosen && !IsNull(chosen->FZemisLink))
            id = chosen->FZemisLink->FId;
    }
    if (id.empty())
        throw Exception(Format("Не найден стиль по ClassId = \"%s\"", {aCode}));
    return id;
}

void TGmlImporter::JournalDroppedKinds(const TFeatureMember& aMember, TGmlGeometryType aStored)
{
    // The kinds the member carries and its type allows, other than the one stored. (A curve type
    // carries polygons too.)
    const TGmlGeometryTypes allowed = aMember.GetGeometryTypes();
    const struct {
        TGmlGeometryType Kind;
        bool Carried;
        const char* Word;
    } kinds[] = {
        {TGmlGeometryType::gtPolygon,
         (Contains(allowed, TGmlGeometryType::gtPolygon) || Contains(allowed, TGmlGeometryType::gtCurve)) &&
             !aMember.MultiPolygon.PolygonMembers.empty(),
         "полигоны"},
        {TGmlGeometryType::gtLineString,
         Contains(allowed, TGmlGeometryType::gtLineString) && !aMember.MultiLineString.LineStringMembers.empty(), "линии"},
        {TGmlGeometryType::gtPoint, Contains(allowed, TGmlGeometryType::gtPoint) && !aMember.MultiPoint.PointMembers.empty(),
         "точки"},
    };
    std::string stored, dropped;
    for (const auto& k : kinds) {
        if (k.Kind == aStored)
            stored = k.Word;
        else if (k.Carried)
            dropped += (dropped.empty() ? "" : ", ") + std::string(k.Word);
    }
    if (!dropped.empty())
        FErrors.push_back(Format("У объекта \"%s\" в слое \"%s\" геометрия разных типов: сохранены %s, не импортированы %s",
                                 {aMember.GLOBALID, aMember.GetName(), stored, dropped}));
}

const std::string& TGmlImporter::StyleIdOf(const std::string& aCode, TGmlGeometryType aKind)
{
    // The classes do not change during an import: each code and geometry is looked up once.
    FStyleKey.assign(aCode).push_back(char('0' + int(aKind)));
    auto known = FStyleIdByKey.find(FStyleKey);
    if (known == FStyleIdByKey.end())
        known = FStyleIdByKey.emplace(FStyleKey, StyleIdOfCode(aCode, aKind)).first;
    return known->second;
}

const TMetaClass* TGmlImporter::LayerClassOfName(std::string_view aName) const
{
    auto it = FLayerClassByName.find(AnsiUpperCase(aName));
    if (it == FLayerClassByName.end())
        throw Exception(Format("Не найден класс по имени \"%s\"", {aName}));
    return it->second;
}

ZPtr<IZemisMapObject> TGmlImporter::FindOrAddObject(const TFeatureMember& aMember, const std::string& aLayerId,
                                                    bool& aCreated)
{
    aCreated = false;
    if (FImportSettings.UpdateExistsObjects) {
        auto [it, isNew] = FLayerIndexes.try_emplace(aLayerId);
        TLayerIndex& index = it->second;
        if (isNew) {
            // One pass over the layer per file; the first object in query order keeps the identifier.
            for (auto query = FMapObjects->QueryByLayers({aLayerId}); !query->Eof(); query->MoveNext()) {
                std::string id = query->ObjectID();
                std::string globalId = FMapObjects->GetObject(id)->SemData()->GetDisplayText(cSemTableName, "GLOBALID", 0);
                index.ObjectByGlobalId.try_emplace(AnsiUpperCase(globalId), id);
            }
        }
        auto found = index.ObjectByGlobalId.find(AnsiUpperCase(aMember.GLOBALID));
        if (found != index.ObjectByGlobalId.end())
            return FMapObjects->GetObject(found->second);
    }
    aCreated = true;
    return FMapObjects->AddObject(aLayerId);
}

TDPoint TGmlImporter::Transformed(double anX, double aY) const
{
    TDPoint p{anX, aY};
    if (FImportSettings.Transformer)
        FImportSettings.Transformer->Transform(p);
    return p;
}

void TGmlImporter::WriteGeometry(const TFeatureMember& aMember, IZemisMapObject& anObject, TGmlGeometryType aKind,
                                 const std::string& aStyleId)
{
    ZPtr<IZemisShapes> shapes = anObject.Shapes();
    shapes->Clear();
    ZPtr<IZemisContour> contour = shapes->Insert(-1, aStyleId)->Contour();
    // A ring whose last point repeats its first is stored closed without the repeat; a line keeps
    // every point and stays open, so a loop drawn as a line stays a line.
    // (Closing such a line would turn it into a ring, which the next export writes as a polygon.)
    auto addList = [&](const TCoordinateList& aList, bool aRing) {
        ZPtr<IZemisContourPart> part = contour->Insert(-1);
        bool closed = aRing && aList.IsClosed();
        size_t count = aList.Items.size() - (closed ? 1 : 0);
        for (size_t i = 0; i < count; ++i) {
            TDPoint p = Transformed(aList.Items[i].X, aList.Items[i].Y);
            part->InsertVertex(-1, p.X, p.Y, 0);
        }
        part->SetClosed(closed);
    };
    switch (aKind) {
    case TGmlGeometryType::gtPolygon:
    case TGmlGeometryType::gtCurve:
        for (const TPolygon& polygon : aMember.MultiPolygon.PolygonMembers) {
            addList(polygon.OuterBoundaryIs.Coordinates, true);
            for (const TLinearRing& inner : polygon.InnerBoundaries)
                addList(inner.Coordinates, true);
        }
        break;
    case TGmlGeometryType::gtLineString:
        for (const TLineString& line : aMember.MultiLineString.LineStringMembers)
            addList(line.Coordinates, false);
        break;
    case TGmlGeometryType::gtPoint:
        for (const TDPoint& point : aMember.MultiPoint.PointMembers) {
            TDPoint p = Transformed(point.X, point.Y);
            contour->Insert(-1)->InsertVertex(-1, p.X, p.Y, 0);
        }
        break;
    case TGmlGeometryType::gtNone:
        break;
    }
}

const TGmlImporter::TSemanticsPlan& TGmlImporter::SemanticsPlanOf(const TFeatureMember& aMember)
{
    auto known = FSemanticsPlans.find(&aMember.Type());
    if (known != FSemanticsPlans.end())
        return known->second;
    const TMetaClass& layerClass = *LayerClassOfName(aMember.GetName());
    TSemanticsPlan plan;
    if (!layerClass.FSemTables.Empty())
        for (const auto& field : layerClass.FSemTables[0]->FFields)
            plan.Fields.push_back({&field->FName,
                                   TFeatureMember::ParameterIndex(aMember.Type(), GmlElementNameOfField(field->FName)),
                                   field->FDataType == "double"});
    return FSemanticsPlans.emplace(&aMember.Type(), std::move(plan)).first->second;
}

void TGmlImporter::WriteSemantics(const TFeatureMember& aMember, IZemisMapObject& anObject, const TSemanticsPlan& aPlan)
{
    if (aPlan.Fields.empty())
        return;
    ZPtr<IZemisSemData> semData = anObject.SemData();
    for (const TSemanticsPlan::TField& field : aPlan.Fields) {
        const std::string& text = aMember.ParameterAt(field.Parameter);
        if (text.empty())
            continue;
        TZemisVariant value(field.IsDouble ? AdaptDecimalSeparator(text) : text);
        try {
            semData->SetValue(cSemTableName, *field.Name, value, 0);
        } catch (const std::exception&) {
            FErrors.push_back(Format("Ошибка заполнения поля \"%s\" значением \"%s\" в слое \"%s\"",
                                     {*field.Name, value.String(), aMember.GetName()}));
        }
    }
}

const std::string& TGmlImporter::LayerOfStyle(const std::string& aStyleId)
{
    // Styles do not come or go during an import: the host is asked once per style.
    auto known = FLayerOfStyle.find(aStyleId);
    if (known != FLayerOfStyle.end())
        return known->second;
    ZPtr<IZemisDb> db = FHelper->ActiveDb();
    if (!db->StyleExists(aStyleId))
        throw Exception(Format("Не найден стиль Земис \"%s\"", {aStyleId}));
    return FLayerOfStyle.emplace(aStyleId, db->StyleFromID(aStyleId)->Layer()->ID()).first->second;
}

void TGmlImporter::ImportMember(const TFeatureMember& aMember, int anIndex)
{
    if (aMember.CLASSID.empty()) {
        FErrors.push_back(Format("У объекта \"%s\" не задан ClassId. Объект не импортирован", {aMember.GLOBALID}));
        return;
    }
    if (aMember.GetGeometryType() == TGmlGeometryType::gtNone) {
        FErrors.push_back(Format("Неверный тип объекта \"%s\" в слое \"%s\"", {aMember.GLOBALID, aMember.GetName()}));
        return;
    }
    // One kind of geometry is stored, the one the style is chosen for (line, then polygon, then
    // point), so that the style always matches the shape; the member's other kinds are journalled.
    // (Writing each kind in turn over the last would keep the points in a line or area style.)
    // The style follows the geometry, not just the class: a class's own style may draw another kind.
    const TGmlGeometryType kind = aMember.GetGeometryType();
    const std::string& styleId = StyleIdOf(aMember.CLASSID, kind);
    const std::string& layerId = LayerOfStyle(styleId);

    bool created = false;
    ZPtr<IZemisMapObject> object = FindOrAddObject(aMember, layerId, created);
    WriteGeometry(aMember, *object, kind, styleId);
    JournalDroppedKinds(aMember, kind);
    WriteSemantics(aMember, *object, SemanticsPlanOf(aMember));
    if (created && FImportSettings.UpdateExistsObjects) {
        // The new object is found by later features of the file, after the layer's older ones.
        std::string globalId = object->SemData()->GetDisplayText(cSemTableName, "GLOBALID", 0);
        FLayerIndexes[layerId].ObjectByGlobalId.try_emplace(AnsiUpperCase(globalId), object->ID());
    }

    if (anIndex > 0 && anIndex % cCommitEvery == 0) {
        Commit();
        if (anIndex % cDropCacheEvery == 0) {
            ZPtr<IZemisDb> db = FHelper->ActiveDb();
            db->DropCache();
            FMapObjects = db->MapObjects();
        }
    }
    if (FExecution)
        FExecution->OperationIterate();
}

void TGmlImporter::Commit()
{
    try {
        FMapObjects->UpdateChanges();
    } catch (const Exception&) {
        throw;
    } catch (const std::exception& e) {
        throw Exception(e.what());
    }
}

void TGmlImporter::DropChanges() { FMapObjects->DropChanges(); }

void TGmlImporter::ImportFile(TGmlFile& aFile)
{
    FLayerIndexes.clear();
    // A file that does not read stores nothing: read it through first, setting its members aside,
    // and read it again only when they could not be kept.
    TFeatureMemberSpool spool;
    aFile.ReadMembers([&](std::unique_ptr<TFeatureMember> aMember) { spool.Add(*aMember); });
    try {
        int index = 0;
        if (spool.Usable())
            spool.ForEach([&](const TFeatureMember& aMember) { ImportMember(aMember, index++); });
        else
            aFile.ReadMembers([&](std::unique_ptr<TFeatureMember> aMember) { ImportMember(*aMember, index++); });
        Commit();
    } catch (...) {
        // A failed file keeps only its committed batches.
        try {
            DropChanges();
        } catch (const std::exception&) {
        }
        throw;
    }
}

} // namespace Plankat
