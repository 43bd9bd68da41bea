// Every test program runs under the locale its environment names, as the desktop host does (it
// takes the user's, where a Russian user's decimal separator is a comma). Linked into every test.
#include <clocale>

namespace {
const bool gUserLocale = std::setlocale(LC_ALL, "") != nullptr;
} // namespace
