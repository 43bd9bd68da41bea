#pragma once
// The fuzz targets: one entry function per reader of outside input. Each takes arbitrary bytes and
// returns 0; the reader's own refusals (Plankat::Exception) count as a clean answer. Anything else, a
// crash, a sanitizer report, an unexpected exception or a broken invariant, is a fault. The libFuzzer
// programs and the replay test of the ordinary suite call the same functions.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace PlankatFuzz {

using TEntry = int (*)(const uint8_t* aData, size_t aSize);

struct TTarget {
    const char* Name; // also the folder of its corpus and regression inputs
    TEntry Run;
};

const std::vector<TTarget>& Targets();
// nullptr for an unknown name.
const TTarget* FindTarget(std::string_view aName);

} // namespace PlankatFuzz
