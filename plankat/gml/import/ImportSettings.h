#pragma once
// What an import does besides creating objects: update objects already holding a feature's global
// identifier, and the transformation applied to every coordinate (none: coordinates as read).
#include <libxml/tree.h>

namespace Plankat {

class TCommonTransformation;

class TImportSettings {
public:
    bool UpdateExistsObjects = false;
    TCommonTransformation* Transformer = nullptr; // not owned

    // The attribute "UpdateExistsObjects", "True" or "False".
    void SaveToXml(xmlNodePtr aNode) const;
    // Reads the attribute back ("True"/"False", "1"/"0", "-1"; letter case ignored); a missing
    // attribute leaves false; another text raises EConvertError "'%s' is not a valid boolean value".
    void LoadFromXml(xmlNodePtr aNode);
};

} // namespace Plankat
