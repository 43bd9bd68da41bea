#pragma once
// The time stamps of the exchange runs' journals (their folder: UserDataFolder of support/Files).
#include <string>

namespace Plankat {

// The local time now in a strftime form ("%d_%m_%Y %H_%M_%S").
std::string LocalTimeText(const char* aFormat);

} // namespace Plankat
