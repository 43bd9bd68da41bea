// The wizards' set-up: the catalog they offer, the transformation each method builds, and the
// texts that describe it.
#include "crs/TestHelpers.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/gml/TransformationSetup.h"

#include <gtest/gtest.h>

using namespace Plankat;

// The memo has three cases: no target system, a target equal to the database system, and a
// different target. Its items may themselves hold several lines separated by "\r\n", as the
// "Название" entry shows.
TEST(TransformationMemo, ThreeCases)
{
    TCoordinateReferenceDef database = Def("EPSG", "28407");
    database.Caption = "ГК 7";
    // An undefined target yields only the no-transformation notice.
    auto lines = ExportTransformationMemo(database, TCoordinateReferenceDef());
    EXPECT_EQ(lines, (std::vector<std::string>{"Целевая система координат не определена, данные будут экспортированы без трансформации"}));
    lines = ExportTransformationMemo(database, database);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Параметры целевой СК, совпадают с параметрами СК базы данных, данные будут экспортированы без трансформации.");
    // On import the same pair also yields four items, with the source-system heading at index 2
    // followed by its description.
    lines = ImportTransformationMemo(database, database);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], "Исходная система координат:");
    EXPECT_EQ(lines[3].rfind("Название: ГК 7\r\n", 0), 0u);
    lines = ExportTransformationMemo(database, Def("EPSG", "4326"));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Данные будут экспортированы со следующими параметрами трансформации:");
    EXPECT_EQ(lines[5], "Целевая система координат:");
    // The database system is local here, so its parameters are described as unset.
    lines = ImportTransformationMemo(LocalCoordinateReferenceDef(), Def("EPSG", "4326"));
    EXPECT_EQ(lines[6], "Параметры не заданы") << "the local database system has no parameters";
}

TEST(WizardSetUp, MethodsAndMissingLibrary)
{
    // Without the library at that path, the catalog offers only the host format.
    auto catalog = CreateWizardCatalog("/nonexistent/host/");
    ASSERT_EQ(catalog->SupportedFormats().Count(), 1) << "without the library only the host format is offered";
    EXPECT_EQ(catalog->SupportedFormats().Items()[0]->Name, "MSK");
    EXPECT_STREQ(cTransformationMethodNames[0], "Аффинная");
    EXPECT_STREQ(cTransformationMethodNames[1], "По параметрам СК");

    TTransformData affine;
    // The affine data is a single translation by 5 along X, so (1,2) becomes (6,2).
    affine.Add(std::make_unique<TTransformTranslationItem>(5, 0));
    TCoordinateReferenceDef database = Def("EPSG", "28407"), target = Def("EPSG", "28407", true);

    TImpExpTransformation exportTransformation;
    // The call returns the target's identifier string and fills exportTransformation.
    EXPECT_EQ(BuildExportTransformation(tmAffine, affine, *catalog, database, target, exportTransformation), "EPSG:28407");
    TDPoint p{1, 2};
    exportTransformation.Transform(p);
    EXPECT_EQ(p.X, 6);
    // With the coordinate-system method the affine data is ignored. The target differs from the
    // database only in the third argument of Def, and the point's axes are exchanged: (1,2) gives
    // X = 2.
    EXPECT_EQ(BuildExportTransformation(tmCoordinateSystem, affine, *catalog, database, target, exportTransformation),
              "EPSG:28407");
    p = {1, 2};
    exportTransformation.Transform(p);
    EXPECT_EQ(p.X, 2) << "the axis exchange, not the matrix";
    // A conversion to 4326 cannot be built from this catalog, so the call throws.
    EXPECT_THROW(BuildExportTransformation(tmCoordinateSystem, affine, *catalog, database, Def("EPSG", "4326"),
                                           exportTransformation), ECoordinateSystemTransformerError);

    TCommonTransformation importTransformation;
    BuildImportTransformation(tmCoordinateSystem, affine, *catalog, target, database, importTransformation);
    p = {1, 2};
    importTransformation.Transform(p);
    EXPECT_EQ(p.X, 2);
    // Method 7 is neither tmAffine nor tmCoordinateSystem, and the result leaves points unchanged.
    BuildImportTransformation(7, affine, *catalog, target, database, importTransformation);
    p = {1, 2};
    importTransformation.Transform(p);
    EXPECT_EQ(p.X, 1) << "an unknown method: identity";
    // p is not reset here. After the identity it is still (1,2), so the translation gives 1 + 5 =
    // 6.
    BuildImportTransformation(tmAffine, affine, *catalog, target, database, importTransformation);
    importTransformation.Transform(p);
    EXPECT_EQ(p.X, 6);
}
