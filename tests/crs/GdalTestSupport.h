#pragma once
// Shared by the tests that load the real ZemisGdal.so: where it is, and PROJ's own cs2cs as the
// independent reference for transformed points.
#include "plankat/crs/CSTypes.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

inline std::string BuildDir()
{
    const char* dir = std::getenv("PLANKAT_BUILD_DIR");
    return dir ? dir : ".";
}

inline std::string GdalFolder() { return BuildDir() + "/bin/GDAL"; }

// Points through `cs2cs -r -s` (east/north in and out, like the host); an empty result when cs2cs
// fails or prints something else than numbers.
inline Plankat::TCSPointArray Cs2cs(const std::string& aFrom, const std::string& aTo, const Plankat::TCSPointArray& aPoints)
{
    char name[] = "/tmp/cs2cs-input-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0)
        return {};
    close(fd);
    {
        std::ofstream input(name);
        input.precision(17);
        for (const auto& p : aPoints)
            input << p.X << ' ' << p.Y << '\n';
    }
    std::string command = "cs2cs -f %.10f -r -s " + aFrom + " " + aTo + " < " + name;
    Plankat::TCSPointArray result;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, pipe)) {
            std::istringstream fields(line);
            Plankat::TCSPoint p;
            if (fields >> p.X >> p.Y)
                result.push_back(p);
        }
        pclose(pipe);
    }
    std::remove(name);
    return result.size() == aPoints.size() ? result : Plankat::TCSPointArray{};
}
