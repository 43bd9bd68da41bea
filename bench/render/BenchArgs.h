#pragma once
// What the drawing benchmarks share: their command line and their clock.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace ZemisBench {

inline double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// "[N] [folder] [more...]": the number of objects (100 000 when not given), the working folder (a
// folder of that name in the temporary folder when not given) and what follows. Options meant for
// other benchmarks ("--benchmark_filter=...") are passed over.
struct TBenchArgs {
    TBenchArgs(int argc, char** argv, const char* aFolderName)
    {
        std::vector<std::string> args;
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]).rfind("--", 0) != 0) args.push_back(argv[i]);
        Count = args.size() > 0 ? std::max(1, std::atoi(args[0].c_str())) : 100000;
        Folder = args.size() > 1 ? std::filesystem::path(args[1]) : std::filesystem::temp_directory_path() / aFolderName;
        if (args.size() > 2) More.assign(args.begin() + 2, args.end());
    }
    int Count;
    std::filesystem::path Folder;
    std::vector<std::string> More;
};

} // namespace ZemisBench
