#pragma once
// Runs a shell command line and collects what it prints (stdout and stderr, as the line redirects).
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace TestRun {

// The exit code of the command line, -1 when it did not exit normally.
inline int RunShell(const std::string& aCommandLine, std::string& anOutput)
{
    anOutput.clear();
    FILE* p = popen(aCommandLine.c_str(), "r");
    if (!p)
        return -1;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        anOutput.append(buf.data(), n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace TestRun
