#pragma once
// Feature members set aside in an unnamed temporary file, in order, and handed back later: a GML file
// is parsed once even when its members may be used only after the whole file has read well. Memory
// holds one member at a time; the file, in the temporary folder, is gone once the spool is.
#include "plankat/gml/import/GmlModel.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace Plankat {

class TFeatureMemberSpool {
public:
    TFeatureMemberSpool();

    // False when the temporary file could not be made or written: the spool then holds nothing
    // and the caller reads its members again from their source.
    bool Usable() const { return FFile != nullptr; }
    // Appends a copy of the member (nothing when the spool is not usable).
    void Add(const TFeatureMember& aMember);
    // Hands back every member added, in order, each valid during its call. Raises EInOutError when
    // the temporary file does not read back.
    void ForEach(const std::function<void(const TFeatureMember&)>& aHandler);

private:
    struct TCloseFile {
        void operator()(std::FILE* aFile) const { std::fclose(aFile); }
    };
    void Flush();
    void Drop();

    std::unique_ptr<std::FILE, TCloseFile> FFile;
    std::string FBuffer;
};

} // namespace Plankat
