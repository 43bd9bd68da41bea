/*
 * Writes picture symbols into the host styles that classes are bound to, and copies preset
 * painters into newly built styles. CreatePointStyles reads a symbol-list XML file and checks that
 * it holds at least one usable entry. For each entry it finds the class by its guid and the image
 * beside the list file. Every existing style of that class has its painters replaced by one symbol
 * painter, and all changed styles are saved together at the end. ApplyExistingPainters is the
 * static step the classifier build calls for each style it has just created.
 */
#include "plankat/hostbuild/ClassifierStyleBuilder.h"

#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ClassifierMetaClassStyles.h"
#include "plankat/classifier/MetaRefBooks.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Plankat {

namespace {

namespace fs = std::filesystem;

// Colours are 0x00BBGGRR, so kRed sets only the lowest byte. The values 5 and 1 are the clear
// styles of the pen and the brush.
const uint32_t kBlack = 0x000000;
const uint32_t kRed = 0x0000FF;
const int kPenClear = 5;
const int kBrushClear = 1;

// Half the figure size rounded to two decimals, in picture units (a thousandth of the size unit).
double FigureRadius(double aSize)
{
    // Example: size 9.4 gives 4.7 and then 0.0047; size 6 gives 0.003. Both fit inside the
    // picture's ±0.0055 bounds.
    return std::round(aSize / 2 * 100) / 100 / 1000;
}

// Centres the figure on the picture origin.
void PlaceFigure(IZemisPictureFigure& aFigure, double aSize)
{
    // Setting left and top to -r and width and height to 2r puts the centre at 0,0.
    double r = FigureRadius(aSize);
    aFigure.SetLeft(-r);
    aFigure.SetTop(-r);
    aFigure.SetWidth(2 * r);
    aFigure.SetHeight(2 * r);
}

void AddRing(IZemisPictureFigures& aFigures, const char* aName, double aDiameter, bool aVisible)
{
    auto ring = aFigures.Add(fkRing);
    ring->SetName(aName);
    PlaceFigure(*ring, aDiameter);
    ring->Pen()->SetWidth(0.3);
    ring->Pen()->SetColor(kBlack);
    ring->Brush()->SetStyle(kBrushClear);
    ring->SetVisible(aVisible);
}

// The symbol painter: three level rings under the class picture and the elimination cross on top.
void WriteSymbolPainter(IZemisPainters& aPainters, const std::string& anImagePath)
{
    // Any painters the style had are removed, so it draws with this painter only.
    aPainters.Clear();
    auto painter = std::dynamic_pointer_cast<IZemisSymbolPainter>(aPainters.Add(ptSymbol));
    // Thrown when the added painter does not offer the symbol-painter interface.
    if (!painter)
        throw EIntfCastError();
    painter->SetComment("символ");
    painter->SetPaintMethod(0);
    auto picture = painter->Picture();
    picture->SetX1(-0.0055);
    picture->SetY1(-0.0055);
    picture->SetX2(0.0055);
    picture->SetY2(0.0055);
    auto figures = picture->Figures();

    // Rings are added largest first, with radii 0.0047, 0.00385 and 0.003. Only the innermost
    // ring, the same size as the picture, is shown.
    AddRing(*figures, "_border3", 9.4, false);
    AddRing(*figures, "_border2", 7.7, false);
    AddRing(*figures, "_border1", 6, true);

    auto image = std::dynamic_pointer_cast<IZemisImageFigure>(figures->Add(fkPicture));
    if (!image)
        throw EIntfCastError();
    image->SetName("_picture");
    PlaceFigure(*image, 6);
    // A file the host cannot read raises its error here, before any style is saved.
    image->LoadFromFile(anImagePath);
    image->Pen()->SetStyle(kPenClear);
    image->Brush()->SetStyle(kBrushClear);
    image->SetStretch(true);
    image->SetProportional(true);
    image->SetCenter(true);
    image->SetTransparent(true);

    // The cross has the same size as the picture and starts hidden.
    auto cross = figures->Add(fkCross);
    cross->SetName("_cross");
    PlaceFigure(*cross, 6);
    cross->Pen()->SetWidth(0.2);
    cross->Pen()->SetColor(kRed);
    cross->SetVisible(false);
}

} // namespace

void TZemisClassifierStyleBuilder::CreatePointStyles(TClassifier& aClassifier, const std::string& aFileName)
{
    std::ifstream in(aFileName, std::ios::binary);
    if (!in)
        throw CannotOpenFile(aFileName);
    TXmlDocument doc = TXmlDocument::Parse(ReadWholeStream(in), fs::path(aFileName).filename().string());
    // A list without a single entry is not a symbol list (the status-style sets file has the same
    // name): loading it would report success having loaded nothing.
    bool hasEntry = false;
    // This first pass only validates, so nothing in the database is touched when it fails. An
    // entry counts only when both guid and image are non-empty.
    if (doc.Root())
        Xml::ForEachChild(doc.Root(), "Подраздел", [&](xmlNodePtr aSection) {
            Xml::ForEachChild(aSection, "Стиль", [&](xmlNodePtr aStyle) {
                hasEntry = hasEntry || (!Xml::Attribute(aStyle, "guid").empty() && !Xml::Attribute(aStyle, "image").empty());
            });
        });
    if (!hasEntry)
        throw Exception(Format("Файл \"%s\" не является списком символов: в нём нет ни одного элемента \"Стиль\" "
                               "с атрибутами guid и image в элементе \"Подраздел\"",
                               {aFileName}));
    // Image names are resolved against the list's folder. When the list's path has no folder part,
    // the image name is used as it stands.
    std::string folder = fs::path(aFileName).parent_path().string();
    if (!folder.empty())
        folder += '/';

    ZPtr<IZemisDb> db;
    std::vector<ZPtr<IZemisStyle>> prepared;
    Xml::ForEachChild(doc.Root(), "Подраздел", [&](xmlNodePtr aSection) {
        Xml::ForEachChild(aSection, "Стиль", [&](xmlNodePtr aStyle) {
            std::string guid = Xml::Attribute(aStyle, "guid");
            std::string image = Xml::Attribute(aStyle, "image");
            // Entries are skipped silently when an attribute is empty, the guid names no class or
            // a class without styles, or the image is not a regular file. The error_code form
            // keeps a filesystem failure from throwing.
            if (guid.empty() || image.empty())
                return;
            TMetaClassPtr metaClass = aClassifier.TryGetClassById(guid);
            if (!metaClass || metaClass->FStyleClasses.Empty())
                return;
            std::string imagePath = folder + image;
            std::error_code error;
            if (!fs::is_regular_file(imagePath, error))
                return;
            // Every geometry style of the class gets the same symbol; style classes whose link
            // holds no host style are passed over.
            for (const auto& styleClass : metaClass->FStyleClasses) {
                auto link = std::dynamic_pointer_cast<TZemisStyleLink>(styleClass->FZemisLink);
                if (!link || !std::dynamic_pointer_cast<IZemisStyle>(link->FObject))
                    continue;
                // The database is fetched only when the first bound style is found, so a list that
                // matches nothing needs no host link.
                if (!db) {
                    if (!FAPIHelper)
                        RaiseZemisNotLinked("TZemisClassifierStyleBuilder");
                    db = FAPIHelper->ActiveDb();
                }
                // A style deleted since the classifier was bound is passed over like an unbound one.
                if (!db->StyleExists(link->FId))
                    continue;
                auto style = db->StyleFromID(link->FId);
                WriteSymbolPainter(*style->Painters(), imagePath);
                prepared.push_back(style);
            }
        });
    });
    // Saved only once every painter was made, so that an image the host refuses changes no style.
    for (const auto& style : prepared)
        style->Update();
}

bool TZemisClassifierStyleBuilder::ApplyExistingPainters(IZemisStyle& aStyle, const TMetaClass& aClass,
                                                         TClassifierGeometryType aGeometryType,
                                                         const TClassifierMetaClassStyles& aStyles)
{
    // Only a complex style set for this class and geometry can supply painters. The result is
    // false, and the style is left untouched, when there is no such set or its painters for
    // existing objects are missing or empty.
    auto set = std::dynamic_pointer_cast<TComplexMetaClassStyles>(aStyles.TryGetForClass(aClass.FId, aGeometryType));
    auto existing = set ? set->TryGetPaintersFor(dosExisting) : nullptr;
    if (!existing || existing->Count() == 0)
        return false;
    auto painters = aStyle.Painters();
    // The style's painters become copies of the set's painters, so later edits to either one do
    // not reach the other.
    painters->Clear();
    painters->AddFrom(existing);
    return true;
}

} // namespace Plankat
