#pragma once
// The administrator commands of the `plankat` tool: build, remove, save-links, load-images and
// set-password. Each takes the arguments after its name and returns the exit code: 0 done,
// 1 refused or failed, 2 usage.
#include <string>
#include <vector>

namespace PlankatCli {

// True for the name of one of these commands.
bool IsAdminCommand(const std::string& aName);
int RunAdminCommand(const std::string& aName, const std::vector<std::string>& anArgs);
// One usage line per command.
const char* AdminCommandsUsage();

} // namespace PlankatCli
