#include "plankat/gml/import/GmlImporter.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/gml/FieldElementNames.h"
#include "plankat/host/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {

const char* const cSemTableName = "Характеристики";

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
        // The build links a class to its styles through its style classes: the one of the feature's
        // geometry, else the class's main style, else its first one. A link table read from a file
        // also links the class itself to one of them, whatever the geometry: that link comes last.
        TClassifierGeometryType wanted = aKind == TGmlGeometryType::gtPoint       ? gtPoint
                                         : aKind == TGmlGeometryType::gtLineString ? gtLine
                                                                                   : gtArea;
        const TMetaClass* chosen = nullptr;
        for (TClassifierGeometryType type : {wanted, gtNone})
            for (const auto& styleClass : metaClass.FStyleClasses)
                if (!chosen && styleClass->BaseGeometryType() == type)
                    chosen = styleClass.get();
        if (!chosen && !metaClass.FStyleClasses.Empty())
            chosen = metaClass.FStyleClasses[0].get();
        if (chosen && !IsNull(chosen->FZemisLink))
            id = chosen->FZemisLink->FId;
        else if (metaClass.FZemisLink->FObjectType == zotStyle)
            id = metaClass.FZemisLink->FId;
    }
    if (id.empty())
        throw Exception(Format("Не найден стиль по ClassId = \"%s\"", {aCode}));
    return id;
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

void TGmlImporter::WriteGeometry(const TFeatureMember& aMember, IZemisMapObject& anObject, const std::string& aStyleId)
{
    TGmlGeometryTypes kinds = aMember.GetGeometryTypes();
    ZPtr<IZemisShapes> shapes = anObject.Shapes();
    auto newContour = [&]() {
        shapes->Clear();
        return shapes->Insert(-1, aStyleId)->Contour();
    };
    // A ring whose last point repeats its first becomes a closed part without the repeat; a line
    // stays open with all its points, also when it ends where it starts (a loop kept as a line).
    auto addList = [&](IZemisContour& aContour, const TCoordinateList& aList, bool aRing) {
        ZPtr<IZemisContourPart> part = aContour.Insert(-1);
        bool closed = aRing && aList.IsClosed();
        size_t count = aList.Items.size() - (closed ? 1 : 0);
        for (size_t i = 0; i < count; ++i) {
            TDPoint p = Transformed(aList.Items[i].X, aList.Items[i].Y);
            part->InsertVertex(-1, p.X, p.Y, 0);
        }
        part->SetClosed(closed);
    };
    const auto& polygons = aMember.MultiPolygon.PolygonMembers;
    if ((Contains(kinds, TGmlGeometryType::gtPolygon) || Contains(kinds, TGmlGeometryType::gtCurve)) &&
        !polygons.empty()) {
        ZPtr<IZemisContour> contour = newContour();
        for (const TPolygon& polygon : polygons) {
            addList(*contour, polygon.OuterBoundaryIs.Coordinates, true);
            for (const TLinearRing& inner : polygon.InnerBoundaries)
                addList(*contour, inner.Coordinates, true);
        }
    }
    const auto& lines = aMember.MultiLineString.LineStringMembers;
    if (Contains(kinds, TGmlGeometryType::gtLineString) && !lines.empty()) {
        ZPtr<IZemisContour> contour = newContour();
        for (const TLineString& line : lines)
            addList(*contour, line.Coordinates, false);
    }
    const auto& points = aMember.MultiPoint.PointMembers;
    if (Contains(kinds, TGmlGeometryType::gtPoint) && !points.empty()) {
        ZPtr<IZemisContour> contour = newContour();
        for (const TDPoint& point : points) {
            TDPoint p = Transformed(point.X, point.Y);
            contour->Insert(-1)->InsertVertex(-1, p.X, p.Y, 0);
        }
    }
}

void TGmlImporter::WriteSemantics(const TFeatureMember& aMember, IZemisMapObject& anObject, const TMetaClass& aClass)
{
    if (aClass.FSemTables.Empty())
        return;
    ZPtr<IZemisSemData> semData = anObject.SemData();
    for (const auto& field : aClass.FSemTables[0]->FFields) {
        std::string value = aMember.GetParameterValue(GmlElementNameOfField(field->FName));
        if (value.empty())
            continue;
        if (field->FDataType == "double")
            value = AdaptDecimalSeparator(value);
        try {
            semData->SetValue(cSemTableName, field->FName, TZemisVariant(value), 0);
        } catch (const std::exception&) {
            FErrors.push_back(Format("Ошибка заполнения поля \"%s\" значением \"%s\" в слое \"%s\"",
                                     {field->FName, value, aMember.GetName()}));
        }
    }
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
    std::string styleId = StyleIdOfCode(aMember.CLASSID, aMember.GetGeometryType());
    ZPtr<IZemisDb> db = FHelper->ActiveDb();
    if (!db->StyleExists(styleId))
        throw Exception(Format("Не найден стиль Земис \"%s\"", {styleId}));
    std::string layerId = db->StyleFromID(styleId)->Layer()->ID();

    bool created = false;
    ZPtr<IZemisMapObject> object = FindOrAddObject(aMember, layerId, created);
    WriteGeometry(aMember, *object, styleId);
    WriteSemantics(aMember, *object, *LayerClassOfName(aMember.GetName()));
    if (created && FImportSettings.UpdateExistsObjects) {
        // The new object is found by later features of the file, after the layer's older ones.
        std::string globalId = object->SemData()->GetDisplayText(cSemTableName, "GLOBALID", 0);
        FLayerIndexes[layerId].ObjectByGlobalId.try_emplace(AnsiUpperCase(globalId), object->ID());
    }

    if (anIndex > 0 && anIndex % cCommitEvery == 0) {
        Commit();
        if (anIndex % cDropCacheEvery == 0) {
            db->DropCache();
            FMapObjects = db->MapObjects();
        }
    }
    if (OnFeature)
        OnFeature();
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
    // A file that does not read stores nothing: read it through first, keeping no member.
    aFile.ReadMembers([](std::unique_ptr<TFeatureMember>) {});
    try {
        int index = 0;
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
