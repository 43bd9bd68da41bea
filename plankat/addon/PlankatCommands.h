#pragma once
// The administrator commands of the add-on, shared by its macros and by the command-line tool.
// Each one checks the administrator password first and, when the check fails, raises
// EPlankatAddonException(cWrongAdminPassword) and does nothing else.
#include "plankat/addon/AdminPassword.h"

#include <string>

namespace Plankat {

class TMetaObjectStorage;
class TZemisAPIHelper;
class TZemisClassifierBuilder;

// The maintenance files, looked for in the folder of the module's library.
extern const char* const cLinkTableFileName;  // "СВЯЗЬ_ЗЕМИС_10.xml"
extern const char* const cSymbolListFileName; // "СТИЛИ_ПЛАНКАТ.xml"

class TPlankatCommands {
public:
    // Nothing is owned; everything must outlive the commands.
    TPlankatCommands(TZemisAPIHelper& aHelper, TMetaObjectStorage& aStorage, TZemisClassifierBuilder& aBuilder,
                     const TAdminPassword& aPassword);

    // Builds or updates the host classifier from the loaded classifier and link table; returns the
    // closing message.
    std::string BuildClassifier();
    // Removes every map of the active area and every reference book; returns the closing message.
    std::string RemoveClassifier();
    // Saves the link table to the file (replaced as a whole or left as it was). No closing message.
    void SaveLinks(const std::string& aFileName);
    // Writes the symbol painters of the point classes listed in the symbol-list file; returns the
    // closing message.
    std::string LoadImages(const std::string& aFileName);

private:
    TZemisAPIHelper& FHelper;
    TMetaObjectStorage& FStorage;
    TZemisClassifierBuilder& FBuilder;
    const TAdminPassword& FPassword;
};

} // namespace Plankat
