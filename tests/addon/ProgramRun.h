#pragma once
// Runs a shell command line and collects what it prints (stdout and stderr, as the line redirects);
// or starts one in the background to be watched and stopped by signals.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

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

// A command line run by `sh -c` in the background: its standard output goes to a file, its standard
// input is a pseudo-terminal of its own (so signals go only where the test sends them), and its standard
// error goes to the file too or, with aTerminalStderr, to that terminal (where progress is drawn). The line should
// end in `exec PROGRAM ...` so that the process signalled is the program itself. A program still
// running when this is destroyed is killed.
class TBackgroundRun {
public:
    TBackgroundRun(const std::string& aCommandLine, const std::string& anOutputFile, bool aTerminalStderr = false)
    {
        FPid = forkpty(&FTerminal, nullptr, nullptr, nullptr);
        if (FPid == 0) {
            int out = ::open(anOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0)
                _exit(127);
            ::dup2(out, STDOUT_FILENO);
            if (!aTerminalStderr)
                ::dup2(out, STDERR_FILENO);
            ::close(out);
            ::execl("/bin/sh", "sh", "-c", aCommandLine.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~TBackgroundRun()
    {
        if (FPid > 0 && FStatus < 0) {
            ::kill(FPid, SIGKILL);
            Wait(60);
        }
        if (FTerminal >= 0)
            ::close(FTerminal);
    }
    TBackgroundRun(const TBackgroundRun&) = delete;
    TBackgroundRun& operator=(const TBackgroundRun&) = delete;

    bool Started() const { return FPid > 0; }
    void Signal(int aSignal) const { ::kill(FPid, aSignal); }

    // What the program wrote to the terminal (aTerminalStderr) so far.
    const std::string& Terminal() const { return FTerminalText; }

    // Polls aCondition every 20 ms until it holds (true) or aSeconds pass or the program ends (false).
    bool WaitFor(const std::function<bool()>& aCondition, int aSeconds)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(aSeconds);
        while (std::chrono::steady_clock::now() < end) {
            ReadTerminal(20);
            if (aCondition())
                return true;
            if (Exited())
                return false;
        }
        return false;
    }

    // The exit code; 128 + the signal for a program ended by a signal; -1 when it still runs after aSeconds.
    int Wait(int aSeconds)
    {
        WaitFor([] { return false; }, aSeconds);
        if (!Exited())
            return -1;
        return WIFEXITED(FStatus) ? WEXITSTATUS(FStatus) : 128 + WTERMSIG(FStatus);
    }

private:
    bool Exited()
    {
        if (FStatus >= 0)
            return true;
        int status = 0;
        if (::waitpid(FPid, &status, WNOHANG) != FPid)
            return false;
        FStatus = status;
        ReadTerminal(0);
        return true;
    }
    // Drains the terminal so that the program never blocks on it; waits up to aWaitMs for the first bytes.
    void ReadTerminal(int aWaitMs)
    {
        pollfd p{FTerminal, POLLIN, 0};
        int ready = ::poll(&p, 1, aWaitMs);
        if (ready > 0 && (p.revents & POLLIN)) {
            std::array<char, 4096> buf;
            ssize_t n;
            do {
                n = ::read(FTerminal, buf.data(), buf.size());
                if (n > 0)
                    FTerminalText.append(buf.data(), size_t(n));
            } while (n > 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN));
        } else if (ready != 0 && aWaitMs > 0) {
            // Hung up: nothing more to read, only the pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(aWaitMs));
        }
    }

    int FPid = -1;
    int FTerminal = -1;
    int FStatus = -1;
    std::string FTerminalText;
};

} // namespace TestRun
