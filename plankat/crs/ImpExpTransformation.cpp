#include "plankat/crs/ImpExpTransformation.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/DllCoordinateSystemProvider.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/host/ZemisAPI.h"

#include <algorithm>

namespace Plankat {

// ---- export ----

void TImpExpTransformation::Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer)
{
    FCoordSpace = aCoordSpace;
    FTransformer = std::move(aTransformer);
}

TContourTransformer& TImpExpTransformation::EnsureTransformer()
{
    if (!FTransformer)
        FTransformer = std::make_shared<TContourTransformer>(dmWarn, dmWarn);
    return *FTransformer;
}

void TImpExpTransformation::Transform(TDPoint& aPoint) const
{
    if (FTransformer) {
        TDPoint p = aPoint;
        if (FTransformer->TryTransform(p).Succeeded())
            aPoint = p;
        return;
    }
    FCoordSpace.Transform(aPoint.X, aPoint.Y, aPoint.X, aPoint.Y);
}

void TImpExpTransformation::Transform(double& aX, double& aY) const
{
    TDPoint p{aX, aY};
    Transform(p);
    aX = p.X;
    aY = p.Y;
}

void TImpExpTransformation::Transform(double aX, double aY, double& aTransformedX, double& aTransformedY) const
{
    TDPoint p{aX, aY};
    Transform(p);
    aTransformedX = p.X;
    aTransformedY = p.Y;
}

void TImpExpTransformation::Transform(TDRect& aBounds) const
{
    if (FTransformer) {
        TDRect r = aBounds;
        if (FTransformer->TryTransform(r).Succeeded())
            aBounds = r;
        return;
    }
    if (aBounds.IsEmpty())
        return;
    TDRect result;
    const TDPoint corners[4] = {{aBounds.X1, aBounds.Y1}, {aBounds.X2, aBounds.Y1}, {aBounds.X2, aBounds.Y2}, {aBounds.X1, aBounds.Y2}};
    for (TDPoint c : corners) {
        TDPoint image;
        FCoordSpace.Transform(c.X, c.Y, image.X, image.Y);
        result.Include(image);
    }
    aBounds = result;
}

// ---- import ----

TCommonTransformation::TCommonTransformation() : FTransformer(std::make_shared<TContourTransformer>(dmWarn, dmWarn)) {}

void TCommonTransformation::Initialize(const TCoordSpace& aCoordSpace, TContourTransformerPtr aTransformer)
{
    FCoordSpace = aCoordSpace;
    FTransformer = std::move(aTransformer);
}

TContourTransformer& TCommonTransformation::GetTransformer()
{
    if (!FTransformer)
        FTransformer = std::make_shared<TContourTransformer>(dmWarn, dmWarn);
    return *FTransformer;
}

void TCommonTransformation::Transform(TDPoint& aPoint)
{
    if (FTransformer) {
        TDPoint p = aPoint;
        TFunctionResult result = FTransformer->TryTransform(p);
        if (result.Succeeded())
            aPoint = p;
        else
            FLastError = result.Message;
        return;
    }
    FCoordSpace.Transform(aPoint.X, aPoint.Y, aPoint.X, aPoint.Y);
}

void TCommonTransformation::GeometryContourToZemisContour(const TContour& aContour, IZemisContour& aZemisContour,
                                                          bool aChangeCoordinatesXY)
{
    FLastError.clear();
    aZemisContour.Clear();
    for (int p = 0; p < aContour.Count(); ++p) {
        const TContourPart& part = aContour.Items(p);
        auto target = aZemisContour.Insert(-1);
        target->Clear();
        target->SetClosed(part.Closed());
        for (int i = 0; i < part.VertexCount(); ++i) {
            const TDVertex& v = part.Vertex(i);
            TDPoint point = v.Point();
            Transform(point);
            if (aChangeCoordinatesXY)
                std::swap(point.X, point.Y);
            target->InsertVertex(-1, point.X, point.Y, v.Convexity);
        }
    }
}

// ---- wizard set-up ----

const char* const cTransformationMethodNames[2] = {"Аффинная", "По параметрам СК"};

std::unique_ptr<TCoordinateSystemCatalog> CreateWizardCatalog(const std::string& anExePath)
{
    std::string folder = anExePath;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    auto catalog = std::make_unique<TCoordinateSystemCatalog>(
        std::vector<TCoordinateSystemProviderPtr>{TGDALCoordinateSystemProvider::TryCreate(folder + "GDAL")});
    catalog->Initialize();
    return catalog;
}

std::string BuildExportTransformation(int aMethod, const TTransformData& anAffine, TCoordinateSystemCatalog& aCatalog,
                                      const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aTarget,
                                      TImpExpTransformation& aTransformation)
{
    if (aMethod == tmAffine) {
        TCoordSpace space;
        anAffine.AddToCoordSpace(space);
        aTransformation.Initialize(space, nullptr);
        return aDatabase.ToString();
    }
    if (aMethod == tmCoordinateSystem) {
        aTransformation.EnsureTransformer().Initialize(aCatalog, aDatabase, aTarget);
        return aTarget.ToString();
    }
    return aDatabase.ToString();
}

void BuildImportTransformation(int aMethod, const TTransformData& anAffine, TCoordinateSystemCatalog& aCatalog,
                               const TCoordinateReferenceDef& aSource, const TCoordinateReferenceDef& aDatabase,
                               TCommonTransformation& aTransformation)
{
    if (aMethod == tmAffine) {
        TCoordSpace space;
        anAffine.AddToCoordSpace(space);
        aTransformation.Initialize(space, nullptr);
    } else if (aMethod == tmCoordinateSystem) {
        TContourTransformer& transformer = aTransformation.GetTransformer();
        transformer.Initialize(aCatalog, aSource, aDatabase);
        // Keep the transformer that was just initialised: GetTransformer returns the one in use.
        aTransformation.Initialize(TCoordSpace(), aTransformation.TransformerPtr());
    } else {
        aTransformation.Initialize(TCoordSpace(), nullptr);
    }
}

// ---- wizard texts ----

namespace {

const char* cNullParameters = "Параметры не заданы";

std::vector<std::string> Memo(const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aSecond, bool anExport)
{
    if (aSecond.IsNull())
        return {anExport ? "Целевая система координат не определена, данные будут импортированы без трансформации"
                         : "Исходная система координат не определена, данные будут импортированы без трансформации"};
    if (aSecond.IsSame(aDatabase)) {
        if (anExport)
            return {"Параметры целевой СК, совпадают с параметрами СК базы данных, данные будут импортированы без трансформации.",
                    "", "Система координат базы данных:", aSecond.ToText(cNullParameters)};
        return {"Параметры исходной СК, совпадают с параметрами СК базы данных, данные будут импортированы без трансформации.",
                "", "Исходная система координат:", aSecond.ToText(cNullParameters)};
    }
    if (anExport)
        return {"Данные будут экспортированы со следующими параметрами трансформации:", "",
                "Система координат базы данных:", aDatabase.ToText(cNullParameters), "",
                "Целевая система координат:", aSecond.ToText(cNullParameters)};
    return {"Данные будут импортированы с трансформацией по следующими параметрам:", "",
            "Исходная система координат:", aSecond.ToText(cNullParameters), "",
            "Система координат базы данных:", aDatabase.ToText(cNullParameters)};
}

} // namespace

std::vector<std::string> ExportTransformationMemo(const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aSecond)
{
    return Memo(aDatabase, aSecond, true);
}

std::vector<std::string> ImportTransformationMemo(const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aSecond)
{
    return Memo(aDatabase, aSecond, false);
}

} // namespace Plankat
