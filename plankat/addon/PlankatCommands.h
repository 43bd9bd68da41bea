#pragma once
// The administrator commands of the add-on, shared by its macros and by the command-line tool.
// Each one checks the administrator password first and, when the check fails, raises
// EPlankatAddonException(cWrongAdminPassword) and does nothing else.
#include "plankat/addon/AdminPassword.h"

#include <string>

namespace Plankat {

class TMetaObjectStorage;
class TZemisAPIHelper;

// The maintenance files, looked for in the folder of the module's library.
extern const char* const cLinkTableFileName;  // "СВЯЗЬ_ЗЕМИС_10.xml"
extern const char* const cSymbolListFileName; // "СТИЛИ_ПЛАНКАТ.xml"

class TPlankatCommands {
public:
    // Nothing is owned; everything must outlive the commands.
    TPlankatCommands(TZemisAPIHelper& aHelper, TMetaObjectStorage& aStorage, const TAdminPassword& aPassword);

    // Saves the link table to the file (replaced as a whole or left as it was). No closing message.
    void SaveLinks(const std::string& aFileName);

private:
    TZemisAPIHelper& FHelper;
    TMetaObjectStorage& FStorage;
    const TAdminPassword& FPassword;
};

} // namespace Plankat
