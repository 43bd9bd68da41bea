/*
 * Builds the inputs the classifier tests read: a small classifier document and a reference-book
 * document held as string constants, and ZIP archives assembled in memory. MakeZip has libzip
 * write the entries to a new temporary folder, reads the archive back as bytes and deletes the
 * folder. It then patches the header flag bytes of every entry that must not carry the UTF-8 name
 * flag. MakePackage calls MakeZip with the four member names a package holds and stores the link
 * table text it is given.
 */
#include "ClassifierFixtures.h"

#include "plankat/support/Text.h"
#include "TestFolder.h"

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace ClassifierTest {

// The section lists its own class before its subsection. The subsection has two "Таблицы" blocks,
// a geometryForm padded with spaces, and a field with two book references. The tests use these to
// check child order, that only the first table block is read, form parsing, and that the first
// reference wins.
const char* const kClassifierXml = R"(<?xml version="1.0" encoding="utf-8"?>
<КОРЕНЬ>
  <!-- a comment and text are ignored -->
  <Раздел guid="aaaaaaaa-0000-0000-0000-00000000000a" name="MetaS1" caption="Раздел 1" base="ignored">
    <КЛАСС guid="cccccccc-0000-0000-0000-000000000001" caption="Класс раздела" code="100000001"/>
    <Подраздел guid="bbbbbbbb-0000-0000-0000-00000000000b" name="Sub1" caption="Подраздел 1" geometryForm=" точечный , площадной ">
      <КЛАСС guid="cccccccc-0000-0000-0000-000000000011" caption="Класс 11" code="100000011" geometryForm="линейный"/>
      <КЛАСС guid="cccccccc-0000-0000-0000-000000000012" caption="Класс 12" code="100000012">
        <Таблицы>
          <Таблица guid="cccccccc-0000-0000-0000-0000000012bb" caption="Своя">
            <поле guid="f0000000-0000-0000-0000-000000000121" name="own" caption="Собственное" dataType="string"/>
            <поле guid="f0000000-0000-0000-0000-000000000122" name="status_adm" caption="Граница" dataType="integer" necessity="Н"/>
          </Таблица>
        </Таблицы>
      </КЛАСС>
      <Таблицы>
        <Таблица guid="bbbbbbbb-0000-0000-0000-0000000000bb" caption="Характеристики">
          <поле guid="f0000000-0000-0000-0000-000000000001" name="GLOBALID" caption="Идентификатор" dataType="UUID" necessity="О"/>
          <поле guid="f0000000-0000-0000-0000-000000000002" name="CLASSID" caption="Код" dataType="integer" necessity="О">
            <СсылкаНаСправочник guid="dddddddd-0000-0000-0000-000000000001" name="CLASSIDS" domainDirectory="common"/>
            <СсылкаНаСправочник guid="dddddddd-0000-0000-0000-000000000002" name="STATUS"/>
          </поле>
          <поле guid="f0000000-0000-0000-0000-000000000003" name="STATUS" caption="Статус объекта" dataType="integer" necessity="Н">
            <СсылкаНаСправочник name="status"/>
          </поле>
          <поле guid="f0000000-0000-0000-0000-000000000004" name="REG_STATUS" caption="Значение" dataType="integer"/>
        </Таблица>
      </Таблицы>
      <Таблицы>
        <Таблица guid="bbbbbbbb-0000-0000-0000-0000000009bb" caption="Вторая, не читается"/>
      </Таблицы>
    </Подраздел>
  </Раздел>
</КОРЕНЬ>
)";

// The first book's guid is upper case while the classifier refers to it in lower case, and the
// second book has a value without code. The tests rely on both: one to check guid matching that
// ignores Latin case, the other to check a default code of 0.
const char* const kRefBooksXml = R"(<?xml version="1.0" encoding="utf-8"?>
<СПРАВОЧНИКИ>
  <Справочник guid="DDDDDDDD-0000-0000-0000-000000000001" name="CLASSIDS" caption="Идентификаторы классов">
    <вариант code="0" caption="Легенда"/>
    <вариант code="100000011" caption="Класс 11"/>
  </Справочник>
  <Справочник guid="dddddddd-0000-0000-0000-000000000002" name="STATUS" caption="Статус объекта">
    <вариант code="1" caption="Существующий"/>
    <вариант caption="Без кода"/>
  </Справочник>
</СПРАВОЧНИКИ>
)";

// Binary mode returns archive bytes and non-UTF-8 text unchanged. A file that cannot be opened
// throws instead of reading as empty text.
std::string ReadFile(const std::string& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + aPath);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The returned path is the caller's to remove, as MakeZip does with remove_all on the archive's
// parent folder.
std::string MakeTempDir(const std::string& aTag)
{
    return FreshTestFolder("plankat-" + aTag).string();
}

namespace {

// Reads a little-endian 16-bit value, the byte order of ZIP header fields. For bytes 0x05 0x01 at
// the offset the result is 0x0105 = 261.
uint16_t Get16(const std::string& aBytes, size_t anOffset)
{
    return uint16_t((unsigned char)aBytes[anOffset] | (unsigned char)aBytes[anOffset + 1] << 8);
}

// Clears general-purpose bit 11 (UTF-8 name) in the local and central headers of the entry aName.
void ClearUtf8Flag(std::string& aBytes, const std::string& aName)
{
    // One row per header kind: the 4-byte signature, then the offsets from the signature of the
    // general-purpose flags, the 16-bit name length and the name. Local headers use PK 3 4 and
    // central directory entries use PK 1 2, as the ZIP format defines.
    struct {
        const char* Signature;
        size_t Flags, NameLength, Name;
    } headers[] = {{"PK\x03\x04", 6, 26, 30}, {"PK\x01\x02", 8, 28, 46}};
    // Every occurrence of each signature is tried, resuming 4 bytes later, so both the local and
    // central copy of the entry are patched. Bit 11 of the little-endian flags word is bit 3 of
    // its high byte, hence the +1 and the 0x08 mask: flags 0x0808 become 0x0008, and the other
    // bits stay as they were.
    for (const auto& h : headers)
        for (size_t at = aBytes.find(h.Signature); at != std::string::npos; at = aBytes.find(h.Signature, at + 4))
            if (aBytes.compare(at + h.Name, Get16(aBytes, at + h.NameLength), aName) == 0)
                aBytes[at + h.Flags + 1] = char(aBytes[at + h.Flags + 1] & ~0x08);
}

} // namespace

std::string MakeZip(const std::vector<TEntry>& anEntries)
{
    std::string path = MakeTempDir("zip") + "/package.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw std::runtime_error("zip_open");
    for (const auto& e : anEntries) {
        // The last argument 0 stops libzip from freeing the buffer, so e.Data must stay alive
        // until zip_close reads it; anEntries is held by the caller for the whole call.
        zip_source_t* source = zip_source_buffer(archive, e.Data.data(), e.Data.size(), 0);
        // CP437 is how libzip is told to store the bytes as they are, without the UTF-8 flag; libzip
        // refuses that for UTF-8 text, whose flag is cleared below instead.
        bool asCp437 = !e.Utf8Flag && !Plankat::IsValidUtf8(e.Name);
        // CP437 applies only to names that are not valid UTF-8. Valid UTF-8 names are added as
        // UTF-8 even when Utf8Flag is false, and the flag is removed from the bytes afterwards.
        zip_int64_t index = zip_file_add(archive, e.Name.c_str(), source, asCp437 ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8);
        if (index < 0)
            throw std::runtime_error(zip_strerror(archive));
        // The third argument 0 asks for libzip's default level of the chosen method.
        zip_set_file_compression(archive, zip_uint64_t(index), e.Deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // Thanks to the &&, only entries marked Encrypted get traditional PKWARE encryption. A
        // failure throws libzip's own error text.
        if (e.Encrypted && zip_file_set_encryption(archive, zip_uint64_t(index), ZIP_EM_TRAD_PKWARE, "secret") != 0)
            throw std::runtime_error(zip_strerror(archive));
    }
    // libzip writes the archive at zip_close, so errors from compressing or encrypting show up
    // here.
    if (zip_close(archive) != 0)
        throw std::runtime_error("zip_close");
    std::string bytes = ReadFile(path);
    // The bytes are in memory by now, so each call leaves no folder behind.
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    // The patch runs on the finished bytes because libzip set the UTF-8 flag for names added as
    // UTF-8. Names stored as CP437 carry no flag, so the patch leaves their bytes as they are.
    for (const auto& e : anEntries)
        if (!e.Utf8Flag)
            ClearUtf8Flag(bytes, e.Name);
    return bytes;
}

// The styles member is a bare root element, and the link table is stored exactly as given, so a
// test can pass empty or malformed text.
std::string MakePackage(const std::string& aLinkTable)
{
    return MakeZip({{"ПЛАНКАТ.xml", kClassifierXml},
                    {"РЕЕСТР_СЛОВАРЕЙ_10.xml", kRefBooksXml},
                    {"СВЯЗЬ_ЗЕМИС_10.xml", aLinkTable},
                    {"СТИЛИ_ПЛАНКАТ.xml", "<СВЯЗЬ_ЗЕМИС/>"}});
}

} // namespace ClassifierTest
