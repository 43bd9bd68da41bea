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
    // existing image file (the painters are replaced, so a second run leaves one painter). Unknown
    // classes, classes without styles, styles gone from the database and missing images are passed
    // over. A file that cannot be opened or parsed raises its error; a host error (an image the host
    // cannot load) stops the run before any style is saved.
    void CreatePointStyles(TClassifier& aClassifier, const std::string& aFileName);
};

} // namespace Plankat
