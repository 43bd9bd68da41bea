/*
 * Declares the result codes with their sign test and the interface identifiers that QueryInterface
 * answers compare by value. It also declares the two packed records, whose layout the
 * static_asserts pin at compile time. The short-string accessors are defined after the records and
 * delegate to the codepage helpers, so the byte array stays the only data member.
 */
#pragma once
// The binary add-on interface between the Zemis host and an add-on library: COM-style result codes,
// the base interface, the class factory, and the fixed-size records passed by pointer.
// Records are packed to the byte; their strings are length-prefixed Windows-1251.
#include "plankat/support/Guid.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Plankat {

using HRESULT = int32_t;
// S_FALSE is a success code that methods use for a negative answer, such as no bitmap written or a
// missing database property.
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002);
constexpr HRESULT E_POINTER = int32_t(0x80004003);
constexpr HRESULT E_FAIL = int32_t(0x80004005);
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFF);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = int32_t(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = int32_t(0x80040111);
constexpr HRESULT SELFREG_E_CLASS = int32_t(0x80040201);

// Only the sign counts: S_OK and S_FALSE both succeed, and every E_ code here is negative as an
// int32_t, so it fails.
inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// Interface identifiers of the add-on interface.
namespace IID {
// Declared inline so each identifier is one object across the library; callers compare them with
// ==, using TGUID's own operator.
inline const TGUID IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const TGUID IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const TGUID IVxStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline const TGUID IVxAddOn = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x01}};
inline const TGUID IVxAddOnManager = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x02}};
inline const TGUID IVxGISDatabase = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x03}};
inline const TGUID IVxMapProject = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x04}};
inline const TGUID IVxMapObjects = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x05}};
inline const TGUID IVxMapView = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x06}};
inline const TGUID IVxGeometryLib = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x07}};
inline const TGUID IVxPreferences = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x08}};
inline const TGUID IVxMacroAttrsList = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x09}};
inline const TGUID IVxParamsList = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x0A}};
inline const TGUID IVxErrorInfo = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x0B}};
inline const TGUID IVxZemisAutomation = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x0C}};
inline const TGUID IVxAddOnDialogs = {0x5B1E2A01, 0x7C3D, 0x4E11, {0x9A, 0x10, 0x20, 0x4B, 0x56, 0x78, 0x00, 0x0D}};
} // namespace IID

#pragma pack(push, 1)

// Length byte followed by up to N-1 single-byte characters.
template <size_t N>
struct TVxShortString {
    // Bytes[0] holds the length, so a TVxString of 256 bytes carries at most 255 characters and a
    // TVxName at most 31.
    uint8_t Bytes[N];

    void Set(const std::string& aUtf8);
    std::string Get() const;
};

using TVxName = TVxShortString<32>;
using TVxMacroName = TVxShortString<32>;
using TVxHint = TVxShortString<64>;
using TVxMenuPath = TVxShortString<64>;
using TVxString = TVxShortString<256>;

// The offsets follow from byte packing: the 16 bytes of ClsID, then Name at 32 bytes and Hint at
// 64 reach 112, and two 4-byte ints bring the total to 120.
struct TVxAddOnAttrs {
    TGUID ClsID;
    TVxName Name;
    TVxHint Hint;
    int32_t Options;
    int32_t SDKVersion;
};

// 4 + 32 + 64 + 64 + 4 + 32 + 32 + 4 = 236 bytes, which puts MenuShortCut at 164 and Bitmap at
// 232.
struct TVxMacroAttrs {
    int32_t Command;
    TVxMacroName Name;
    TVxHint Hint;
    TVxMenuPath MenuPath;
    int32_t MenuShortCut;
    TVxName ToolbarName;
    TVxName ToolbarGroup;
    int32_t Bitmap;
};

#pragma pack(pop)

// A change of field order, size or packing stops the build here instead of shifting the bytes the
// host reads.
static_assert(sizeof(TVxAddOnAttrs) == 120);
static_assert(offsetof(TVxAddOnAttrs, ClsID) == 0);
static_assert(offsetof(TVxAddOnAttrs, Name) == 16);
static_assert(offsetof(TVxAddOnAttrs, Hint) == 48);
static_assert(offsetof(TVxAddOnAttrs, Options) == 112);
static_assert(offsetof(TVxAddOnAttrs, SDKVersion) == 116);

static_assert(sizeof(TVxMacroAttrs) == 236);
static_assert(offsetof(TVxMacroAttrs, Command) == 0);
static_assert(offsetof(TVxMacroAttrs, Name) == 4);
static_assert(offsetof(TVxMacroAttrs, Hint) == 36);
static_assert(offsetof(TVxMacroAttrs, MenuPath) == 100);
static_assert(offsetof(TVxMacroAttrs, MenuShortCut) == 164);
static_assert(offsetof(TVxMacroAttrs, ToolbarName) == 168);
static_assert(offsetof(TVxMacroAttrs, ToolbarGroup) == 200);
static_assert(offsetof(TVxMacroAttrs, Bitmap) == 232);

} // namespace Plankat

#include "plankat/support/Codepage.h"

namespace Plankat {
template <size_t N>
void TVxShortString<N>::Set(const std::string& aUtf8)
{
    // N is the whole array, the length byte included.
    WriteShortString(Bytes, N, aUtf8);
}

template <size_t N>
std::string TVxShortString<N>::Get() const
{
    return ReadShortString(Bytes, N);
}
} // namespace Plankat
