#pragma once
// Where a command-line program takes a password from: the first line of a file, the environment
// variable PLANKAT_PASSWORD, or the terminal with echo off.
#include <string>

namespace Plankat {

// The first line of a file without its line end ("" for an empty file); a file that cannot be read
// raises EInOutError.
std::string ReadPasswordFile(const std::string& aFileName);

// Asks on the controlling terminal with echo off, the prompt written to the terminal; false when
// there is no terminal or the input ends before a line.
bool ReadPasswordFromTerminal(const std::string& aPrompt, std::string& aText);

enum class TPasswordOrigin { poFile, poEnvironment, poTerminal };

// The file when one is named, otherwise PLANKAT_PASSWORD when it is set and not empty, otherwise
// the terminal. False when nothing answers; anOrigin, when given, says which one did.
bool ReadPassword(const std::string& aPasswordFile, const std::string& aPrompt, std::string& aText,
                  TPasswordOrigin* anOrigin = nullptr);

} // namespace Plankat
