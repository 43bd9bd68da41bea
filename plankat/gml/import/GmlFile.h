#pragma once
// A GML file read as a stream: the root "gml:FeatureCollection" one child at a time, so memory holds
// one feature besides what the caller keeps. The reader never loads a DTD, never touches the network
// and refuses a document that declares entities, before anything could be expanded.
#include "plankat/gml/import/GmlModel.h"

#include <functional>
#include <memory>
#include <string>

namespace Plankat {

class TGmlFile {
public:
    // Nothing is read until Load or ReadMembers.
    explicit TGmlFile(std::string aFileName);

    const std::string& FileName() const { return FFileName; }

    // Reads the file, handing each feature member to aHandler in file order; "gml:boundedBy" goes to
    // FeatureCollection.BoundedBy. A bad number, an unknown feature type or a document that is not
    // well-formed raises an exception that ends the reading; members handed over before it stay
    // with the caller. A file whose root is not "gml:FeatureCollection" has no members.
    void ReadMembers(const std::function<void(std::unique_ptr<TFeatureMember>)>& aHandler);
    // ReadMembers into FeatureCollection.FeatureMembers.
    void Load();

    TFeatureCollection FeatureCollection;

private:
    std::string FFileName;
};

} // namespace Plankat
