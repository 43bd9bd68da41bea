// The XML layer, the registry file, the number and GUID parsers.
#include "FuzzSupport.h"

#include "plankat/support/Guid.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Registry.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <cmath>

namespace PlankatFuzz {

using namespace Plankat;

// A document that parses is written and parses again.
int FuzzXmlDocument(const uint8_t* aData, size_t aSize)
{
    std::string written;
    Refusable([&] { written = TXmlDocument::Parse(AsText(aData, aSize), "fuzz.xml").SaveToString(); });
    if (!written.empty()) {
        try {
            TXmlDocument::Parse(written, "written.xml");
        } catch (const Exception& e) {
            Broken("a written document does not parse", e.what());
        }
    }
    return 0;
}

namespace {

void Walk(const TRegistryKeys& aKeys, TRegistryRoot aRoot, const std::string& aPath, int aDepth)
{
    std::string value;
    for (const auto& name : aKeys.ValueNames(aRoot, aPath))
        aKeys.ReadString(aRoot, aPath, name, value);
    if (aDepth < 32)
        for (const auto& sub : aKeys.SubKeys(aRoot, aPath))
            Walk(aKeys, aRoot, JoinRegistryPath(aPath, sub), aDepth + 1);
}

} // namespace

// The registry file read and walked; then one value written: either the file is replaced by a tree
// that holds the value, or it is left exactly as it was.
int FuzzRegistry(const uint8_t* aData, size_t aSize)
{
    const std::string file = WriteTempFile("registry.xml", std::string_view(reinterpret_cast<const char*>(aData), aSize));
    TRegistry registry(file);
    Refusable([&] {
        TRegistryKeys keys = registry.Load();
        for (auto root : {TRegistryRoot::rrLocalMachine, TRegistryRoot::rrClassesRoot, TRegistryRoot::rrCurrentUser})
            Walk(keys, root, "", 0);
    });
    std::string error;
    registry.TryCheck(error);
    const char* const path = "Software\\Kelvo\\GIS\\AddOns\\Fuzz";
    try {
        registry.WriteString(TRegistryRoot::rrLocalMachine, path, "Name", "значение");
    } catch (const Exception&) {
        if (ReadFileBytes(file) != AsText(aData, aSize))
            Broken("a refused write changed the registry file");
        return 0;
    }
    std::string value;
    try {
        if (!registry.ReadString(TRegistryRoot::rrLocalMachine, path, "Name", value) || value != "значение")
            Broken("the written value does not read back");
    } catch (const Exception& e) {
        Broken("the written registry does not read", e.what());
    }
    return 0;
}

// Every number parser on the text; what one accepts is written and read back by the same parser.
int FuzzNumbers(const uint8_t* aData, size_t aSize)
{
    const std::string text = AsText(aData, aSize);
    int64_t i64 = 0;
    int i32 = 0;
    if (TryStrToInt(text, i64) && (!TryStrToInt(IntToStr(i64), i64)))
        Broken("an integer does not read back", text);
    TryStrToInt(text, i32);
    if (TryDecimalStrToInt(text, i64)) {
        int64_t back = 0;
        if (!TryDecimalStrToInt(IntToStr(i64), back) || back != i64)
            Broken("a decimal integer does not read back", text);
    }
    TryDecimalStrToInt(text, i32);
    TryHexToInt(text, i64);
    Refusable([&] { StrToInt(text); });
    Refusable([&] { DecimalStrToInt64(text); });
    double value = 0;
    if (TryStrToFloat(text, value) && std::isfinite(value)) {
        double back = 0;
        for (const std::string& written : {FloatToStr(value), FormatFixed(value, 8), FormatGeneral(value, 15),
                                           FormatScientific(value, 15)})
            if (!TryStrToFloat(written, back))
                Broken("a written number does not read back", written);
    }
    Refusable([&] { StrToFloat(text); });
    return 0;
}

// A GUID that reads is written as the same text in upper case.
int FuzzGuid(const uint8_t* aData, size_t aSize)
{
    const std::string text = AsText(aData, aSize);
    TGUID guid;
    if (TryStringToGUID(text, guid) && GUIDToString(guid) != UpperCaseLatin(text))
        Broken("a GUID is not written as it was read", text);
    Refusable([&] { StringToGUID(text); });
    return 0;
}

} // namespace PlankatFuzz
