#pragma once
// The commands of the `plankat` tool that walk the map objects of a database: `check` (the
// verification) and `fill-ids` (filling GLOBALID and CLASSID). Each takes the arguments after its
// name and returns the exit code.
#include <string>
#include <vector>

namespace PlankatCli {

bool IsProcessingCommand(const std::string& aName);
int RunProcessingCommand(const std::string& aName, const std::vector<std::string>& anArgs);
// One usage line per command.
const char* ProcessingCommandsUsage();

} // namespace PlankatCli
