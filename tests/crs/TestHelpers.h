#pragma once
#include "plankat/crs/CoordinateReferenceDef.h"
#include "plankat/support/Exceptions.h"

#include <functional>
#include <string>

// The message of the exception a call raises, or "" when it raises none.
inline std::string ErrorText(const std::function<void()>& aCall)
{
    try {
        aCall();
    } catch (const Plankat::Exception& e) {
        return e.what();
    }
    return "";
}

// A description of the given format and parameters.
inline Plankat::TCoordinateReferenceDef Def(const std::string& aFormat, const std::string& aParameters, bool aSwitchXY = false)
{
    Plankat::TCoordinateReferenceDef def;
    def.Format = aFormat;
    def.Parameters = aParameters;
    def.SwitchXY = aSwitchXY;
    return def;
}
