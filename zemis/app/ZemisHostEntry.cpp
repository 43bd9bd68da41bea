// The host's side of plankat/host/ZemisHostEntry.h: a headless host over the database file.
#include "plankat/host/ZemisHostEntry.h"

#include "zemis/app/ZemisHost.h"

namespace Plankat {

ZPtr<IZemisApplication> OpenZemisDatabase(const std::string& aPath, bool aReadOnly)
{
    // The automation root holds the host state and its database; the host object itself may go.
    return Zemis::TZemisHost::Open(aPath, aReadOnly ? Zemis::TOpenMode::ReadOnly : Zemis::TOpenMode::ReadWrite)
        ->Application();
}

bool ReadZemisDatabaseProperty(const std::string& aPath, const std::string& aName, std::string& aBytes)
{
    return Zemis::TZemisHost::Open(aPath, Zemis::TOpenMode::ReadOnly)->GetDatabaseProperty(aName, aBytes);
}

} // namespace Plankat
