/*
 * Takes a password from one of three sources, tried in a fixed order: a named file, the
 * PLANKAT_PASSWORD variable, then the controlling terminal. The terminal path goes through
 * TTerminal, a scope-bound handle. It opens the terminal and switches echo off. Its destructor
 * restores the saved modes and closes the descriptor, so every early return in
 * ReadPasswordFromTerminal leaves the terminal as it found it.
 */
#include "plankat/support/PasswordInput.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace Plankat {

std::string ReadPasswordFile(const std::string& aFileName)
{
    std::error_code ec;
    std::ifstream in(aFileName, std::ios::binary);
    std::string line;
    // A directory is tested on its own because the stream may open it. An empty file makes getline
    // fail with only eof set, so it yields "" rather than an error.
    if (std::filesystem::is_directory(aFileName, ec) || !in || (!std::getline(in, line) && in.bad()))
        throw EInOutError(Format("Не удалось прочитать файл пароля \"%s\"", {aFileName}));
    // Drops the carriage return a CRLF file leaves, so secret followed by CR LF reads as secret.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

namespace {

// The terminal, closed and with its modes restored however the read ends.
class TTerminal {
public:
    // Opening /dev/tty rather than using standard input lets the prompt work when input is
    // redirected.
    TTerminal() : FFd(open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC)) {}
    ~TTerminal()
    {
        if (FEchoOff)
            tcsetattr(FFd, TCSAFLUSH, &FSaved);
        if (FFd >= 0)
            close(FFd);
    }
    bool Open() const { return FFd >= 0; }
    void EchoOff()
    {
        if (tcgetattr(FFd, &FSaved) != 0)
            return;
        termios t = FSaved;
        t.c_lflag &= ~tcflag_t(ECHO);
        // ECHONL still echoes the final newline, so output after the answer starts on a fresh
        // line.
        t.c_lflag |= ECHONL;
        FEchoOff = tcsetattr(FFd, TCSAFLUSH, &t) == 0;
    }
    void Write(const std::string& aText)
    {
        size_t done = 0;
        while (done < aText.size()) {
            ssize_t n = write(FFd, aText.data() + done, aText.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return;
            done += size_t(n);
        }
    }
    bool ReadLine(std::string& aLine)
    {
        aLine.clear();
        char c;
        for (;;) {
            // Reads one byte at a time, so nothing past the newline is consumed. End of input
            // after some characters still counts as a line.
            ssize_t n = read(FFd, &c, 1);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return !aLine.empty();
            if (c == '\n')
                return true;
            aLine += c;
        }
    }

private:
    int FFd;
    termios FSaved{};
    bool FEchoOff = false;
};

} // namespace

bool ReadPasswordFromTerminal(const std::string& aPrompt, std::string& aText)
{
    TTerminal tty;
    if (!tty.Open())
        return false;
    tty.EchoOff();
    tty.Write(aPrompt);
    if (!tty.ReadLine(aText))
        return false;
    if (!aText.empty() && aText.back() == '\r')
        aText.pop_back();
    return true;
}

bool ReadPassword(const std::string& aPasswordFile, const std::string& aPrompt, std::string& aText,
                  TPasswordOrigin* anOrigin)
{
    TPasswordOrigin origin = TPasswordOrigin::poTerminal;
    bool read = true;
    if (!aPasswordFile.empty()) {
        origin = TPasswordOrigin::poFile;
        aText = ReadPasswordFile(aPasswordFile);
    } else if (const char* env = std::getenv("PLANKAT_PASSWORD"); env && *env) {
        origin = TPasswordOrigin::poEnvironment;
        aText = env;
    } else {
        read = ReadPasswordFromTerminal(aPrompt, aText);
    }
    if (anOrigin)
        *anOrigin = origin;
    return read;
}

} // namespace Plankat
