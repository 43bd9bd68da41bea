/*
 * Each administrator command checks the password, then hands the work to the classifier builder or
 * to the link table in the meta-object storage. Build and remove use the build password kind,
 * while saving links and loading images use the maintenance kind. Three commands return the
 * closing message for the caller to show.
 */
#include "plankat/addon/PlankatCommands.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/processing/LongOperation.h"

namespace Plankat {

const char* const cLinkTableFileName = "СВЯЗЬ_ЗЕМИС_10.xml";
const char* const cSymbolListFileName = "СТИЛИ_ПЛАНКАТ.xml";

TPlankatCommands::TPlankatCommands(TZemisAPIHelper& aHelper, TMetaObjectStorage& aStorage,
                                   TZemisClassifierBuilder& aBuilder, const TAdminPassword& aPassword)
    : FHelper(aHelper), FStorage(aStorage), FBuilder(aBuilder), FPassword(aPassword)
{
}

std::string TPlankatCommands::BuildClassifier()
{
    FPassword.Check(FHelper, "Построение/обновление классификатора Земис", TAdminPasswordKind::apkBuild);
    // The waiting window stays up for the build and goes however it ends.
    TLongOperationSection waiting("Построение классификатора Земис по Планкат", false);
    // The classifier and link table are dereferenced, so both must be loaded. The style set is
    // passed as a raw pointer taken with get().
    FBuilder.Build(*FStorage.FClassifier, *FStorage.FClassifierMap, FStorage.FClassifierStyles.get());
    return "Классификатор Земис обновлен в соотвествии с классификатором Планкат";
}

std::string TPlankatCommands::RemoveClassifier()
{
    FPassword.Check(FHelper, "Удаление слоев классификатора Земис связанных с Планкат", TAdminPasswordKind::apkBuild);
    // Unlike the build, removal shows no waiting window.
    FBuilder.RemoveClassifierFromDb(*FStorage.FClassifier);
    return "Удалены карты/слои Земис, связанные с классификатором Планкат";
}

void TPlankatCommands::SaveLinks(const std::string& aFileName)
{
    FPassword.Check(FHelper, "Сохранение таблицы связей Земис-Классификатор", TAdminPasswordKind::apkMaintenance);
    FStorage.FClassifierMap->SaveToFile(aFileName);
}

std::string TPlankatCommands::LoadImages(const std::string& aFileName)
{
    FPassword.Check(FHelper, "Загрузка изображений для символьных методов", TAdminPasswordKind::apkMaintenance);
    FBuilder.LoadAndCreateImages(*FStorage.FClassifier, aFileName);
    return "Загружены изображения для символьных методов";
}

} // namespace Plankat
