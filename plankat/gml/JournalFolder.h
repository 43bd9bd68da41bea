#pragma once
// Where the exchange runs keep their journals: a folder of that name under the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share), created when missing.
#include <string>

namespace Plankat {

// Raises EInOutError when the folder cannot be created.
std::string GmlJournalFolder(const std::string& aName);

// The local time now in a strftime form ("%d_%m_%Y %H_%M_%S").
std::string LocalTimeText(const char* aFormat);

} // namespace Plankat
