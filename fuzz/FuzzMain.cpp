// The libFuzzer face of one target, chosen at build time by PLANKAT_FUZZ_TARGET.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const PlankatFuzz::TTarget* target = [] {
        const PlankatFuzz::TTarget* t = PlankatFuzz::FindTarget(PLANKAT_FUZZ_TARGET);
        if (!t) {
            std::fprintf(stderr, "no fuzz target %s\n", PLANKAT_FUZZ_TARGET);
            std::abort();
        }
        return t;
    }();
    return target->Run(aData, aSize);
}
