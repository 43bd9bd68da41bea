/*
 * Builds what the export and import wizards need: a coordinate system catalog over the GDAL
 * provider, a transformation for the chosen method, and the memo lines that describe it. The
 * method index picks the branch: the affine method multiplies the TTransformData steps into a
 * TCoordSpace, the coordinate system method initialises a transformer from the catalog. The memo
 * texts depend on whether the second system is null, the same as the database system, or
 * different.
 */
#include "plankat/gml/TransformationSetup.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/DllCoordinateSystemProvider.h"
#include "plankat/geometry/TransformData.h"

namespace Plankat {

const char* const cTransformationMethodNames[2] = {"Аффинная", "По параметрам СК"};

std::unique_ptr<TCoordinateSystemCatalog> CreateWizardCatalog(const std::string& anExePath)
{
    std::string folder = anExePath;
    // Adds a trailing slash so that GDAL is a subfolder: "/opt/app" gives "/opt/app/GDAL"; an
    // empty path stays empty and gives "GDAL".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    auto catalog = std::make_unique<TCoordinateSystemCatalog>(
        std::vector<TCoordinateSystemProviderPtr>{TGDALCoordinateSystemProvider::TryCreate(folder + "GDAL")});
    // Initialised before the catalog is returned; if Initialize throws, the unique_ptr frees the
    // catalog.
    catalog->Initialize();
    return catalog;
}

std::string BuildExportTransformation(int aMethod, const TTransformData& anAffine, TCoordinateSystemCatalog& aCatalog,
                                      const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aTarget,
                                      TImpExpTransformation& aTransformation)
{
    // The steps go into a fresh space in list order; the output keeps the database system's name
    // because no system change happens.
    if (aMethod == tmAffine) {
        TCoordSpace space;
        anAffine.AddToCoordSpace(space);
        aTransformation.Initialize(space, nullptr);
        return aDatabase.ToString();
    }
    if (aMethod == tmCoordinateSystem) {
        // The transformer converts from the database system to the target, so the output is named
        // after the target.
        aTransformation.EnsureTransformer().Initialize(aCatalog, aDatabase, aTarget);
        return aTarget.ToString();
    }
    // An unknown method index leaves aTransformation as it was.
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
        // Any other index resets the transformation to a default space with no transformer,
        // dropping whatever was set before.
        aTransformation.Initialize(TCoordSpace(), nullptr);
    }
}

// ---- wizard texts ----

namespace {

const char* cNullParameters = "Параметры не заданы";

std::vector<std::string> Memo(const TCoordinateReferenceDef& aDatabase, const TCoordinateReferenceDef& aSecond, bool anExport)
{
    // The export's texts say "экспортированы" throughout (not the import's "импортированы").
    if (aSecond.IsNull())
        return {anExport ? "Целевая система координат не определена, данные будут экспортированы без трансформации"
                         : "Исходная система координат не определена, данные будут импортированы без трансформации"};
    // When the second system matches the database system, only that one system is listed.
    if (aSecond.IsSame(aDatabase)) {
        if (anExport)
            return {"Параметры целевой СК, совпадают с параметрами СК базы данных, данные будут экспортированы без трансформации.",
                    "", "Система координат базы данных:", aSecond.ToText(cNullParameters)};
        return {"Параметры исходной СК, совпадают с параметрами СК базы данных, данные будут импортированы без трансформации.",
                "", "Исходная система координат:", aSecond.ToText(cNullParameters)};
    }
    // Export lists the database system before the target, and import lists the source before the
    // database, following the direction the data moves.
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
