#pragma once
// Small classifier and registry documents and ZIP archives built in memory for the tests.
#include <string>
#include <utility>
#include <vector>

namespace ClassifierTest {

// Section S1 (lower-case guid) with subsection Sub1 (point, area; its table "Характеристики" with
// GLOBALID, CLASSID -> CLASSIDS, STATUS -> STATUS), a class C1 placed before the subsection in the
// document, and under Sub1 the classes C11 (own "линейный") and C12 (no form, its own table).
extern const char* const kClassifierXml;
extern const char* const kRefBooksXml;

inline const char* const kSectionGuid = "aaaaaaaa-0000-0000-0000-00000000000a";
inline const char* const kSubGuid = "bbbbbbbb-0000-0000-0000-00000000000b";
inline const char* const kSubTableGuid = "bbbbbbbb-0000-0000-0000-0000000000bb";
inline const char* const kClassC1Guid = "cccccccc-0000-0000-0000-000000000001";
inline const char* const kClassC11Guid = "cccccccc-0000-0000-0000-000000000011";
inline const char* const kClassC12Guid = "cccccccc-0000-0000-0000-000000000012";
inline const char* const kC12TableGuid = "cccccccc-0000-0000-0000-0000000012bb";
inline const char* const kClassIdsGuid = "dddddddd-0000-0000-0000-000000000001";
inline const char* const kStatusBookGuid = "dddddddd-0000-0000-0000-000000000002";

struct TEntry {
    std::string Name;      // bytes as stored
    std::string Data;
    bool Utf8Flag = true;  // false: the name is stored raw without the UTF-8 flag
    bool Deflate = true;
    bool Encrypted = false; // traditional PKWARE encryption, password "secret"
};
// A ZIP archive of the entries.
std::string MakeZip(const std::vector<TEntry>& anEntries);
// A package of the fixture documents with the standard member names; an empty link table unless given.
std::string MakePackage(const std::string& aLinkTable = "<СВЯЗЬ_ЗЕМИС/>");

std::string ReadFile(const std::string& aPath);
// A fresh empty folder under the system temporary folder.
std::string MakeTempDir(const std::string& aTag);

} // namespace ClassifierTest
