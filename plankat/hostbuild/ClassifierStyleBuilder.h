#pragma once
// Writes the symbol painter of point classes into their host styles: the class picture framed by
// three level rings and a cross, the pictures taken from the files of a symbol-list file.
#include "plankat/frame/AddonComponent.h"
#include "plankat/classifier/ClassifierTypes.h"
#include "plankat/host/ZemisAPI.h"

#include <string>

namespace Plankat {

class TClassifier;
class TClassifierMetaClassStyles;
class TMetaClass;

class TZemisClassifierStyleBuilder : public TZemisAddonComponent {
public:
    explicit TZemisClassifierStyleBuilder(TZemisAPIHelper* anAPIHelper) : TZemisAddonComponent(anAPIHelper) {}

    // Reads the symbol-list file aFileName and rewrites the styles of every listed class that has an
    // existing image file (the painters are replaced, so a second run leaves one painter). Unknown
    // classes, classes without styles, styles gone from the database and missing images are passed
    // over. A file that cannot be opened or parsed raises its error, and so does a file without a
    // single entry ("Стиль" with guid and image in a "Подраздел"); a host error (an image the host
    // cannot load) stops the run before any style is saved.
    void CreatePointStyles(TClassifier& aClassifier, const std::string& aFileName);

    // Replaces the painters of a style of the class (for that geometry) by those its complex style
    // set, found by class and geometry, draws existing objects with, so that the objects show even
    // where nothing draws by status. Gives false and leaves the style as it is when there are none.
    // The style is not saved.
    static bool ApplyExistingPainters(IZemisStyle& aStyle, const TMetaClass& aClass, TClassifierGeometryType aGeometryType,
                                      const TClassifierMetaClassStyles& aStyles);
};

} // namespace Plankat
