#include "plankat/hostbuild/ClassifierStyleBuilder.h"

#include "plankat/classifier/Classifier.h"

namespace Plankat {

void TZemisClassifierStyleBuilder::CreatePointStyles(TClassifier& aClassifier, const std::string& aFileName)
{
}

} // namespace Plankat
