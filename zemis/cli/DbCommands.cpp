#include "zemis/cli/Commands.h"

#include <iostream>

namespace Zemis {

int RunDbCommand(const std::vector<std::string>& anArgs)
{
    std::cerr << "zemis db: not available in this build\n";
    return 2;
}

} // namespace Zemis
