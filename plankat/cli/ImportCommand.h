#pragma once
// `plankat import`: GML files into a host database. Returns the exit code: 0 done, 1 a file failed
// or had problems (the error journal is not empty), 2 usage, 130 stopped by Ctrl+C.
#include <string>
#include <vector>

namespace PlankatCli {

int RunImportCommand(const std::vector<std::string>& anArgs);
const char* ImportCommandUsage();

} // namespace PlankatCli
