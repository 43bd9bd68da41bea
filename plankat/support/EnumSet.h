#pragma once
// A set of the values of a small enumeration (ordinals 0 to aCount - 1), as one byte: bit n stands
// for the value of ordinal n.
#include <cstdint>
#include <initializer_list>

namespace Plankat {

template <class E, unsigned aCount> class TEnumSet {
    static_assert(aCount <= 8, "a set of at most eight values");
    static constexpr uint8_t cMask = uint8_t((1u << aCount) - 1);

public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> aValues)
    {
        for (auto v : aValues)
            Include(v);
    }
    // Bits beyond the enumeration are dropped.
    static constexpr TEnumSet FromBits(uint8_t aBits)
    {
        TEnumSet r;
        r.FBits = uint8_t(aBits & cMask);
        return r;
    }
    static constexpr TEnumSet All() { return FromBits(cMask); }

    constexpr void Include(E aValue) { FBits = uint8_t(FBits | (1u << aValue)); }
    constexpr void Exclude(E aValue) { FBits = uint8_t(FBits & ~(1u << aValue)); }
    constexpr bool Contains(E aValue) const { return FBits & (1u << aValue); }
    constexpr bool Empty() const { return FBits == 0; }
    int Count() const { return __builtin_popcount(FBits); }
    constexpr uint8_t Bits() const { return FBits; }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    uint8_t FBits = 0;
};

} // namespace Plankat
