// JSON text, coordinate-system descriptions and the database configuration document.
#include "FuzzSupport.h"

#include "plankat/crs/CoordinateReference.h"
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "plankat/crs/ZemisCoordinateSystemProvider.h"
#include "plankat/crs/json/JSONText.h"

namespace PlankatFuzz {

using namespace Plankat;

// A text that reads is written; that text reads and writes again as itself.
int FuzzJson(const uint8_t* aData, size_t aSize)
{
    TJSONValue value;
    bool read = false;
    Refusable([&] {
        JSONFromText(AsText(aData, aSize), value);
        read = true;
    });
    if (!read)
        return 0;
    const std::string written = JSONToText(value);
    TJSONValue again;
    try {
        JSONFromText(written, again);
    } catch (const Exception& e) {
        Broken("written JSON does not read", written);
    }
    if (JSONToText(again) != written)
        Broken("written JSON reads as another value", written);
    return 0;
}

namespace {

// What the module does with a description it was given: its text forms and, for the host's zoned
// format, its zones read from the parameters and written back.
void UseDescription(const TCoordinateReferenceDef& aDef)
{
    aDef.ToString();
    aDef.ToText("-");
    aDef.ToCSV();
    aDef.InverseXYCoordinateReferenceDef().IsSameDatumNotEqualXY(aDef);
    if (!TZemisCoordinateReference::IsZemisCoordinateSystem(aDef))
        return;
    Refusable([&] {
        auto reference = TZemisCoordinateReference::CreateFrom(aDef);
        TJSONValue json;
        reference->WriteToJson(json.AsObject());
        JSONToText(json);
    });
}

} // namespace

// The text as a "format:parameters" description, as an area of definition, and as JSON: an array is
// a list of descriptions, an object one description.
int FuzzCoordinateSystem(const uint8_t* aData, size_t aSize)
{
    const std::string text = AsText(aData, aSize);
    TCoordinateReferenceDef def;
    if (def.TryParse(text))
        UseDescription(def);
    if (def.TryParseBbox(text))
        def.FBoundingBox.ToString();
    TCSScopeBounds bounds;
    if (bounds.TryParse(text))
        bounds.ToString();
    TJSONValue json;
    Refusable([&] { JSONFromText(text, json); });
    if (const TJSONArray* array = json.ArrayOrNull()) {
        TCoordinateReferenceList list;
        Refusable([&] { list.ReadFromJson(*array); });
        for (const auto& reference : list.Items())
            UseDescription(reference->Def());
    } else if (const TJSONObject* object = json.ObjectOrNull()) {
        Refusable([&] {
            TCoordinateReference reference;
            reference.ReadFromJson(*object);
            UseDescription(reference.Def());
        });
        Refusable([&] {
            TCoordinateReferenceDef zonedDef;
            zonedDef.Format = "MSK";
            TZemisCoordinateReference::CreateFrom(zonedDef)->ReadFromJson(*object);
        });
    }
    return 0;
}

// The stored configuration read; the coordinate reference written into it: the write succeeds exactly
// when the document loads, and its result reads back as the description written.
int FuzzDbConfiguration(const uint8_t* aData, size_t aSize)
{
    const std::string text = AsText(aData, aSize);
    TGisDatabaseConfiguration configuration;
    std::string error;
    const bool loads = configuration.TryLoadFromBytes(text, error);
    if (loads)
        UseDescription(configuration.CoordinateReference().Def());
    DatabaseCoordinateReferenceFromBytes(&text);

    TCoordinateReferenceDef def;
    def.Caption = "Система";
    def.Format = "PROJ";
    def.Parameters = "+proj=longlat +datum=WGS84";
    def.TryParseBbox("10 50 20 60");
    std::string result;
    const bool written = TryWriteCoordinateReference(text, def, result, error);
    if (written != loads)
        Broken(written ? "a configuration that does not load was written" : "a configuration that loads was not written",
               error);
    if (written && !DatabaseCoordinateReferenceFromBytes(&result).IsEqual(def))
        Broken("the written configuration does not read back", result);
    return 0;
}

} // namespace PlankatFuzz
