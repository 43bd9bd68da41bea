#pragma once
// Writes the symbol painter of point classes into their host styles: the class picture framed by
// three level rings and a cross, the pictures taken from the files of a symbol-list file.
#include "plankat/addon/AddonComponent.h"

#include <string>

namespace Plankat {

class TClassifier;

class TZemisClassifierStyleBuilder : public TZemisAddonComponent {
public:
    explicit TZemisClassifierStyleBuilder(TZemisAPIHelper* anAPIHelper) : TZemisAddonComponent(anAPIHelper) {}

    // Reads the symbol-list file aFileName and rewrites the styles of every listed class that has an
    // existing image file. A missing or malformed file raises the XML reader's error; host errors
    // stop the run (styles already rewritten stay rewritten).
    void CreatePointStyles(TClassifier& aClassifier, const std::string& aFileName);
};

} // namespace Plankat
