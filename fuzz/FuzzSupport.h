#pragma once
// What the entry functions share: the input as text, a private temporary folder, running a reader with
// its refusals taken as a clean answer, and the stop on a broken invariant.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PlankatFuzz {

inline std::string AsText(const uint8_t* aData, size_t aSize) { return std::string(reinterpret_cast<const char*>(aData), aSize); }

// A folder of this process under the temporary folder, removed at exit.
const std::string& TempFolder();
// Writes the bytes to TempFolder()/aName (replacing it) and gives the path.
std::string WriteTempFile(const std::string& aName, std::string_view aBytes);
std::string ReadFileBytes(const std::string& aPath);

// Splits at every occurrence of aSeparator (the parts keep no separator).
std::vector<std::string> SplitAt(std::string_view aText, std::string_view aSeparator);

// Runs aReader; a Plankat::Exception is the reader's refusal and ends it quietly.
template <class F> void Refusable(F&& aReader);

// Aborts with the message: an invariant the reader promises does not hold.
[[noreturn]] void Broken(const char* aWhat, std::string_view aDetail = {});

} // namespace PlankatFuzz

#include "plankat/support/Exceptions.h"

template <class F> void PlankatFuzz::Refusable(F&& aReader)
{
    try {
        aReader();
    } catch (const Plankat::Exception&) {
    }
}
