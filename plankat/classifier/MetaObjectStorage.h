#pragma once
// The component that owns the loaded classifier, its link table and its class style sets for the
// add-on's lifetime.
#include "plankat/frame/AddonComponent.h"
#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ClassifierMetaClassStyles.h"
#include "plankat/classifier/ClassifierFile.h"
#include "plankat/classifier/ZemisClassifierMap.h"

namespace Plankat {

class TMetaObjectStorage : public TZemisAddonComponent {
public:
    explicit TMetaObjectStorage(TZemisAPIHelper* anAPIHelper);
    ~TMetaObjectStorage() override;

    std::shared_ptr<TClassifier> FClassifier;
    std::shared_ptr<TZemisClassifierMap> FClassifierMap;
    std::shared_ptr<TClassifierMetaClassStyles> FClassifierStyles;

    // The package linked into the module under that name ("DEFAULT_CLASSIFIER").
    void LoadFromResource(const std::string& aResourceName);
    // A ZIP archive in a stream, positioned anywhere.
    void LoadFromStream(std::istream& aStream);
    void LoadFromFolder(const std::string& aFolderPath);
    // A ZIP file (see TClassifierFile::OpenFromFile for how the name is resolved).
    void LoadFromFile(const std::string& aFileName);
    // Clears the classifier and the style sets; only when both the classifier and the registry are
    // present loads them, then (with a host helper) the link table bound to the host and (with a
    // linked host, whose painters they hold) the style sets, and gives true. A classifier member
    // without a single section raises EXmlError naming the member. Errors pass on, leaving what was
    // loaded so far.
    bool LoadPackage(TClassifierFile& aPackage);

    void LoadClassifierFromFile(const std::string& aFileName);
    void LoadClassifierFromStream(std::istream& aStream);
    void LoadRefBooksFromFile(const std::string& aFileName);
    void LoadRefBooksFromStream(std::istream& aStream);

    TMetaClassPtr TryGetClassById(std::string_view aClassId) const { return FClassifier->TryGetClassById(aClassId); }
};

} // namespace Plankat
