#pragma once
// Builds the classifier into the active host database: a vector map per section, a layer per
// subsection, styles per class, semantic tables and reference books with their values; then
// rewrites the link table from what it built. Running it again updates the earlier build.
#include "plankat/frame/AddonComponent.h"
#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ClassifierMetaClassStyles.h"
#include "plankat/classifier/ZemisClassifierMap.h"
#include "plankat/hostbuild/MetaDataAPIHelper.h"

#include <memory>
#include <string>

namespace Plankat {

class TZemisClassifierStyleBuilder;

class TZemisClassifierBuilder : public TZemisAddonComponent {
public:
    explicit TZemisClassifierBuilder(TZemisAPIHelper* anAPIHelper);
    ~TZemisClassifierBuilder() override;

    // Creates what is missing and reuses what the classifier objects' links name. A host error stops
    // the build and passes on: objects created so far stay in the database and keep their links, and
    // the link table keeps its entries (it is rewritten only once everything else is built).
    // With class style sets, every style the build creates starts with the painters its set draws
    // existing objects with (see TZemisClassifierStyleBuilder::ApplyExistingPainters).
    void Build(TClassifier& aClassifier, TZemisClassifierMap& aClassifierMap,
               const TClassifierMetaClassStyles* aClassifierStyles = nullptr);
    // Deletes every map of the active area and every reference book of the database, whoever made
    // them; the link table is left as it is.
    void RemoveClassifierFromDb(TClassifier& aClassifier);
    // The symbol painters of point classes from the symbol-list file aFileName.
    void LoadAndCreateImages(TClassifier& aClassifier, const std::string& aFileName);

    TZemisMetaDataAPIHelper& MetaDataAPIHelper() { return *FMetaDataAPIHelper; }

private:
    void CheckLinked() const;
    ZPtr<IZemisProject> RequireActiveProject() const;
    void BuildRefBooks();
    void BuildClasses();
    void BuildClassStyles(TMetaClass& aClass, const std::string& aLayerId);
    TZemisTableDef SemTableDef(const TMetaSemTable& aTable) const;
    void FillRefBooks();
    void RebuildLinkTable();

    std::unique_ptr<TZemisClassifierStyleBuilder> FClassifierStyleBuilder;
    std::unique_ptr<TZemisMetaDataAPIHelper> FMetaDataAPIHelper;
    // The objects of the current build; not owned.
    TClassifier* FClassifier = nullptr;
    TZemisClassifierMap* FClassifierMap = nullptr;
    const TClassifierMetaClassStyles* FClassifierStyles = nullptr;
};

} // namespace Plankat
