#pragma once
// The export wizard's affine steps kept in the host user profile between showings: in the user
// scope, without an object, a count and one text line per step.
#include "plankat/host/ZemisApplicationAPI.h"

namespace Plankat {

class TTransformData;

class TAffineStepsPrefs {
public:
    static constexpr const char* cTransformDataCountKey = "Plankat.ExportForm.TransformDataCount";
    static constexpr const char* cTransformDataLineKey = "Plankat.ExportForm.TransformData.%d"; // the line index from 0

    // Reads the saved steps into aData (empty lines are passed over); false, with aData untouched,
    // when no count was ever saved. A count that is no integer raises EConvertError, and a damaged
    // step the error of TTransformData.
    static bool Load(IZemisUserProfile& aProfile, TTransformData& aData);
    // Writes the count and one line per step; lines of an earlier, longer list stay but are not read.
    static void Save(IZemisUserProfile& aProfile, const TTransformData& aData);
};

} // namespace Plankat
