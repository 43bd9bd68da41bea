#pragma once
// Counts over a loaded classifier package, as the command-line tool reports them.
#include "plankat/classifier/ClassifierFile.h"
#include "plankat/classifier/MetaObjectStorage.h"

#include <string>
#include <utility>
#include <vector>

namespace Plankat {

struct TClassifierStats {
    size_t Sections = 0;     // classes of level 1
    size_t Subsections = 0;  // level 2
    size_t Classes = 0;      // level 3 and deeper (style classes not counted)
    size_t Tables = 0;
    size_t Fields = 0;
    size_t MandatoryFields = 0;
    size_t RefBooks = 0;
    size_t Values = 0;
    size_t Links = 0;     // entries of the package's link table
    size_t StyleSets = 0; // "MetaObjectStyle" elements of the package's style-set member

    // Counts the classifier and reference books loaded into aStorage, and the link table and style
    // sets as the package holds them.
    static TClassifierStats Collect(const TClassifier& aClassifier, TClassifierFile& aPackage);
    // "name: number" pairs in report order.
    std::vector<std::pair<std::string, size_t>> Lines() const;
};

} // namespace Plankat
