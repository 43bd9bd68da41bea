#pragma once
// `plankat export`: the classifier layers of a host database into GML files. Returns the exit code:
// 0 done, 1 objects were rejected or not written, or the run failed, 2 usage, 130 stopped by Ctrl+C.
#include <string>
#include <vector>

namespace PlankatCli {

int RunExportCommand(const std::vector<std::string>& anArgs);
const char* ExportCommandUsage();

} // namespace PlankatCli
