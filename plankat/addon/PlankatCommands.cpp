#include "plankat/addon/PlankatCommands.h"

#include "plankat/classifier/MetaObjectStorage.h"

namespace Plankat {

const char* const cLinkTableFileName = "СВЯЗЬ_ЗЕМИС_10.xml";
const char* const cSymbolListFileName = "СТИЛИ_ПЛАНКАТ.xml";

TPlankatCommands::TPlankatCommands(TZemisAPIHelper& aHelper, TMetaObjectStorage& aStorage,
                                   const TAdminPassword& aPassword)
    : FHelper(aHelper), FStorage(aStorage), FPassword(aPassword)
{
}

void TPlankatCommands::SaveLinks(const std::string& aFileName)
{
    FPassword.Check(FHelper, "Сохранение таблицы связей Земис-Классификатор", TAdminPasswordKind::apkMaintenance);
    FStorage.FClassifierMap->SaveToFile(aFileName);
}

} // namespace Plankat
