#pragma once
// Files of the module and of the user: the one way to replace a file's content, the user's base
// folders, and the message of a file that cannot be opened.
#include "plankat/support/Exceptions.h"

#include <string>
#include <string_view>

namespace Plankat {

// EInOutError "Не удалось открыть файл \"%s\"".
EInOutError CannotOpenFile(const std::string& aPath);

// Replaces the file's content with the text: written to "<path>.tmp" beside it, then renamed over it,
// so a failure never leaves a truncated file. Raises EInOutError "Не удалось записать файл \"%s\""
// (with the system's reason when the rename fails).
void WriteFileReplacing(const std::string& aPath, std::string_view aText);

// The user's base folder named by the environment variable anEnvironment ("XDG_DATA_HOME",
// "XDG_CONFIG_HOME") when it is set, else $HOME/aBelowHome (".local/share", ".config"), else the
// temporary folder.
std::string UserBaseFolder(const char* anEnvironment, const char* aBelowHome);
// The folder aName under the user's data folder (UserBaseFolder of "XDG_DATA_HOME"), created when
// missing; raises EInOutError "Не удалось создать папку \"%s\"" when it cannot be.
std::string UserDataFolder(const std::string& aName);

} // namespace Plankat
