/*
 * Maps the geometry and object-type enums to and from their file words through arrays indexed by
 * the enum value, with index 0 as the fallback.
 */
#include "plankat/classifier/ClassifierTypes.h"

#include "plankat/support/Text.h"

namespace Plankat {

namespace {
const std::string kGeometryForms[] = {"", "точечный", "линейный", "площадной"};
const std::string kGeometryWords[] = {"", "point", "line", "area"};
const std::string kObjectTypeWords[] = {"unknown", "map", "layer", "style", "semTable", "refBook"};
} // namespace

const std::string& GeometryFormWord(TClassifierGeometryType aType)
{
    // An out-of-range value falls back to slot 0, so a geometry type of 7 gives the empty word.
    return kGeometryForms[aType <= gtArea ? aType : gtNone];
}

const std::string& GeometryWord(TClassifierGeometryType aType)
{
    return kGeometryWords[aType <= gtArea ? aType : gtNone];
}

const std::string& ObjectTypeWord(TZemisObjectType aType)
{
    return kObjectTypeWords[aType <= zotRefBook ? aType : zotNull];
}

TClassifierGeometryTypes ParseGeometryForm(std::string_view aText)
{
    TClassifierGeometryTypes result;
    if (aText.empty())
        return result;
    // For "точечный, площадной" the two trimmed pieces give {gtPoint, gtArea}; a piece that
    // matches no word adds nothing.
    for (const std::string& piece : Split(aText, ',')) {
        std::string word = Trim(piece);
        for (int t = gtPoint; t <= gtArea; ++t)
            if (SameTextLatin(word, kGeometryForms[t]))
                result.Include(TClassifierGeometryType(t));
    }
    return result;
}

TClassifierGeometryType GeometryTypeFromWord(std::string_view aWord)
{
    for (int t = gtPoint; t <= gtArea; ++t)
        if (SameTextLatin(aWord, kGeometryWords[t]))
            return TClassifierGeometryType(t);
    return gtNone;
}

TZemisObjectType ObjectTypeFromWord(std::string_view aWord)
{
    // The search starts at zotMap, so "unknown" is never matched and still ends in zotNull.
    for (int t = zotMap; t <= zotRefBook; ++t)
        if (SameTextLatin(aWord, kObjectTypeWords[t]))
            return TZemisObjectType(t);
    return zotNull;
}

} // namespace Plankat
