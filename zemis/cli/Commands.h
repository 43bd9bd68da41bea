#pragma once
// Sub-commands of the `zemis` tool. Each takes the arguments after its group name
// ("zemis db create x.zdb" -> RunDbCommand({"create", "x.zdb"})) and returns the exit code.
#include <string>
#include <vector>

namespace Zemis {

int RunAddonCommand(const std::vector<std::string>& anArgs);
int RunDbCommand(const std::vector<std::string>& anArgs);
// "zemis render --db FILE --out PNG [--bbox \"X1 Y1 X2 Y2\"] [--size WxH]": exit 2 for bad options.
int RunRenderCommand(const std::vector<std::string>& anArgs);
// "zemis window --db FILE [--grab PNG]": the desktop window; exit 2 for bad options.
int RunWindowCommand(const std::vector<std::string>& anArgs);

} // namespace Zemis
