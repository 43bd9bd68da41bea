/*
 * Stores the transform data in the profile's user scope with an empty object id, as a count key
 * plus one key per line.
 */
#include "plankat/settings/AffineStepsPrefs.h"

#include "plankat/geometry/TransformData.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
const int cUserScope = 1;
}

bool TAffineStepsPrefs::Load(IZemisUserProfile& aProfile, TTransformData& aData)
{
    if (!aProfile.Exists(cUserScope, "", cTransformDataCountKey))
        return false;
    // A count of 3 reads the keys ending in .0, .1 and .2. An absent line comes back as "" and is
    // dropped with the empty ones.
    const int count = StrToInt(aProfile.Get(cUserScope, "", cTransformDataCountKey, "0"));
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        std::string line = aProfile.Get(cUserScope, "", Format(cTransformDataLineKey, {i}), "");
        if (!line.empty())
            lines.push_back(line);
    }
    // This is reached even when the count is 0, and aData is then loaded from an empty list.
    aData.LoadFromStrings(lines);
    return true;
}

void TAffineStepsPrefs::Save(IZemisUserProfile& aProfile, const TTransformData& aData)
{
    const auto lines = aData.SaveToStrings();
    aProfile.Put(cUserScope, "", cTransformDataCountKey, IntToStr(int64_t(lines.size())));
    for (size_t i = 0; i < lines.size(); ++i)
        aProfile.Put(cUserScope, "", Format(cTransformDataLineKey, {int(i)}), lines[i]);
}

} // namespace Plankat
