// Classifier packages: ZIP archives (names, encodings, damage), folders, streams, the storage's load
// algorithm and the embedded default package.
#include "ClassifierFixtures.h"
#include "support/EntityBomb.h"

#include "plankat/classifier/ClassifierStats.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/support/Codepage.h"
#include "plankat/support/Exceptions.h"
#include "plankat/classifier/resources/Resources.h"
#include "plankat/support/ZipReader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Plankat;
using namespace ClassifierTest;

namespace {

const std::string kClassifierName = "ПЛАНКАТ.xml";
const std::string kRefBooksName = "РЕЕСТР_СЛОВАРЕЙ_10.xml";
const std::string kMapperName = "СВЯЗЬ_ЗЕМИС_10.xml";

// Counts the top-level entries of the classifier's class collection. The tests treat this as the
// number of sections loaded, and 0 means a failed load left the classifier empty.
size_t SectionCount(const TMetaObjectStorage& aStorage)
{
    return aStorage.FClassifier->FClassses.FClassses.Count();
}

// Turns a load from the given bytes into one string: the text of any Exception-derived error, or
// the marker "<no error>" on success, so each case compares a single value. Any other exception
// type propagates and fails the test.
std::string LoadError(TMetaObjectStorage& aStorage, const std::string& aBytes)
{
    std::istringstream in(aBytes);
    try {
        aStorage.LoadFromStream(in);
    } catch (const Exception& e) {
        return e.what();
    }
    return "<no error>";
}

// Binary mode writes the archive and the CP866 or UTF-8 bytes unchanged. The file is flushed and
// closed when the stream is destroyed at the end of the call.
void WriteFile(const std::string& aPath, const std::string& aBytes)
{
    std::ofstream out(aPath, std::ios::binary);
    out << aBytes;
}

// Little-endian field of a ZIP header.
void Put32(std::string& aBytes, size_t anOffset, uint32_t aValue)
{
    // Byte i takes bits 8i to 8i+7. For example, 1000000000 (0x3B9ACA00) is stored as 00 CA 9A 3B.
    // Bounds are not checked, so anOffset + 4 must lie within aBytes.
    for (int i = 0; i < 4; ++i)
        aBytes[anOffset + i] = char((aValue >> (8 * i)) & 0xFF);
}

// Serves the bytes in small pieces and counts every byte served, rewinds included.
class TCountingBuf : public std::streambuf {
public:
    // The buffer takes the bytes by value and owns them, so the caller's string may go away while
    // the stream is in use.
    explicit TCountingBuf(std::string aBytes) : FBytes(std::move(aBytes)) {}
    // Running total of the bytes handed to the get area. A seek back followed by a re-read adds
    // them again, so the total equals the archive size only if every byte was served exactly once.
    size_t FServed = 0;

protected:
    int_type underflow() override
    {
        if (FPos >= FBytes.size())
            return traits_type::eof();
        // Pieces are at most 4096 bytes. A 10000-byte archive read from 0 is served as 4096, 4096
        // and 1808.
        size_t n = std::min<size_t>(4096, FBytes.size() - FPos);
        char* p = FBytes.data() + FPos;
        setg(p, p, p + n);
        FPos += n;
        FServed += n;
        // Returns the first character of the new piece without consuming it, as underflow must.
        return traits_type::to_int_type(*p);
    }
    pos_type seekoff(off_type anOff, std::ios_base::seekdir aDir, std::ios_base::openmode aMode) override
    {
        // FPos marks the end of the piece already served, so the logical position is FPos minus
        // the bytes still unread in the get area. Right after seekpos the area is empty and the
        // position is FPos itself.
        off_type current = off_type(FPos) - (egptr() - gptr());
        off_type base = aDir == std::ios_base::beg ? 0 : aDir == std::ios_base::cur ? current : off_type(FBytes.size());
        return seekpos(pos_type(base + anOff), aMode);
    }
    pos_type seekpos(pos_type aPos, std::ios_base::openmode) override
    {
        // Positions outside 0..size fail with the stream's error position -1. A position equal to
        // the size is allowed, so seeking to the end works.
        if (aPos < 0 || size_t(aPos) > FBytes.size())
            return pos_type(off_type(-1));
        FPos = size_t(aPos);
        // Emptying the get area forces the next read through underflow. That read serves from the
        // new position and is counted again.
        setg(nullptr, nullptr, nullptr);
        return aPos;
    }

private:
    std::string FBytes;
    size_t FPos = 0;
};

} // namespace

// Latin letters in member names match in any case. The registry's name has no UTF-8 flag and is
// decoded from CP866. The member "x" has an unrelated CP1251 name and must not disturb the lookup.
TEST(Package, MemberNamesMatchInAnyLatinCaseAndCp866WithoutFlag)
{
    // ".XML" instead of ".xml"; the registry's name stored in CP866 without the UTF-8 flag.
    std::string bytes = MakeZip({{"ПЛАНКАТ.XML", kClassifierXml},
                                 {Utf8ToCp1251("x"), "unrelated"},
                                 {FromUtf8("РЕЕСТР_СЛОВАРЕЙ_10.Xml", "ibm-866"), kRefBooksXml, false}});
    // EntryName returns the decoded name. Here the CP866 bytes come back as UTF-8 because the name
    // lacks the UTF-8 flag.
    TZipReader zip(bytes);
    EXPECT_EQ(zip.EntryName(2), "РЕЕСТР_СЛОВАРЕЙ_10.Xml");
    ASSERT_TRUE(zip.Locate("реестр_словарей_10.xml") == std::nullopt); // Cyrillic case must match
    ASSERT_TRUE(zip.Locate(kRefBooksName).has_value());

    TMetaObjectStorage storage(nullptr);
    // The storage finds members by the same rule as Locate. So the upper-case ".XML" classifier
    // and the ".Xml" registry both load, giving one section and the fixture's two reference books.
    EXPECT_EQ(LoadError(storage, bytes), "<no error>");
    EXPECT_EQ(SectionCount(storage), 1u);
    EXPECT_EQ(storage.FClassifier->FRefBooks.FRefBooks.Count(), 2u);
}

// Unflagged names that are valid UTF-8 are read as UTF-8 rather than CP866. The second member
// differs only in Cyrillic case, so it is not a match, and Locate must pick index 2.
TEST(Package, UnflaggedNamesAreUtf8WhenValidAndEncryptedMembersAreNamed)
{
    // UTF-8 names stored without the flag (as Info-ZIP writes them), in another Latin case.
    std::string bytes = MakeZip({{"ПЛАНКАТ.XML", kClassifierXml, false}, {"Реестр_словарей_10.xml", "", false},
                                 {"РЕЕСТР_СЛОВАРЕЙ_10.Xml", kRefBooksXml, false}});
    TZipReader zip(bytes);
    EXPECT_EQ(zip.EntryName(0), "ПЛАНКАТ.XML");
    EXPECT_EQ(zip.Locate(kRefBooksName), 2u);
    TMetaObjectStorage storage(nullptr);
    EXPECT_EQ(LoadError(storage, bytes), "<no error>");
    EXPECT_EQ(SectionCount(storage), 1u);

    // The member built with the extra true arguments must be reported by its name as encrypted,
    // whether or not its name carries the UTF-8 flag. The same storage is reused for both rounds.
    for (bool flagged : {true, false}) {
        std::string encrypted = MakeZip({{kClassifierName, kClassifierXml, flagged, true, true}, {kRefBooksName, kRefBooksXml}});
        EXPECT_EQ(LoadError(storage, encrypted), "Ошибка чтения \"ПЛАНКАТ.xml\" из ZIP-архива: файл зашифрован") << flagged;
    }
}

TEST(Package, MissingMembers)
{
    TMetaObjectStorage storage(nullptr);
    // Without the registry nothing is loaded, and what was loaded before is gone.
    ASSERT_EQ(LoadError(storage, MakePackage()), "<no error>");
    ASSERT_EQ(SectionCount(storage), 1u);
    // A package lacking the registry loads without error but ends with zero sections even after a
    // good load. A load replaces what was there; it does not merge.
    EXPECT_EQ(LoadError(storage, MakeZip({{kClassifierName, kClassifierXml}})), "<no error>");
    EXPECT_EQ(SectionCount(storage), 0u);

    // Without the link table every object keeps a null host link.
    ASSERT_EQ(LoadError(storage, MakeZip({{kClassifierName, kClassifierXml}, {kRefBooksName, kRefBooksXml}})), "<no error>");
    ASSERT_EQ(SectionCount(storage), 1u);
    // With the link table absent the load still succeeds, and ForEachClass finds FZemisLink null
    // on every class.
    storage.FClassifier->FClassses.ForEachClass([](const TMetaClassPtr& c) { EXPECT_TRUE(IsNull(c->FZemisLink)); });
}

TEST(Package, StreamPositionedAnywhereIsReadFromItsStart)
{
    std::string bytes = MakePackage();
    std::istringstream in(bytes);
    // Starting halfway through, the load must seek back to the start itself before reading.
    in.seekg(std::streamoff(bytes.size() / 2));
    TMetaObjectStorage storage(nullptr);
    storage.LoadFromStream(in);
    EXPECT_EQ(SectionCount(storage), 1u);

    // At the end, with the eof flag set.
    in.seekg(0, std::ios::end);
    // get() at the end sets both eofbit and failbit. The load is expected to succeed anyway, so it
    // must clear the state, since seekg does nothing while failbit is set.
    in.get();
    storage.LoadFromStream(in);
    EXPECT_EQ(SectionCount(storage), 1u);
}

TEST(Package, FoldersWithAndWithoutTrailingSeparator)
{
    std::string dir = MakeTempDir("folder");
    WriteFile(dir + "/" + kClassifierName, kClassifierXml);
    WriteFile(dir + "/" + kRefBooksName, kRefBooksXml);
    // Both spellings of the folder must resolve to the same member paths.
    for (const std::string& path : {dir, dir + "/"}) {
        TMetaObjectStorage storage(nullptr);
        storage.LoadFromFolder(path);
        EXPECT_EQ(SectionCount(storage), 1u) << path;
    }
    auto folder = TClassifierFile::OpenFromFolder(dir);
    // A folder without the link table yields a null mapper stream rather than an error.
    EXPECT_EQ(folder->TryLoadMapperStream(), nullptr);

    // A ZIP file by name, with an environment variable in it.
    WriteFile(dir + "/package.zip", MakePackage());
    // The final 1 overwrites any existing value. The variable stays set for the rest of the test
    // process, and LoadFromFile expands ${...} before opening.
    setenv("PLANKAT_TEST_PACKAGE_DIR", dir.c_str(), 1);
    TMetaObjectStorage storage(nullptr);
    storage.LoadFromFile("${PLANKAT_TEST_PACKAGE_DIR}/package.zip");
    EXPECT_EQ(SectionCount(storage), 1u);
    // A missing archive is an EInOutError, not a silent empty load.
    EXPECT_THROW(storage.LoadFromFile(dir + "/absent.zip"), EInOutError);
    std::filesystem::remove_all(dir);
}

TEST(Package, BadArchivesFailClearlyAndLeaveTheClassifierEmpty)
{
    std::string good = MakePackage();
    std::string notXml = MakeZip({{kClassifierName, "\x89PNG not xml at all"}, {kRefBooksName, kRefBooksXml}});
    // Each case gives a kind of damage and a substring the message must contain. The substring is
    // "ZIP" when the container is broken, and the member's name when the archive is sound but the
    // member is not XML.
    struct {
        const char* Name;
        std::string Bytes;
        const char* MessagePart;
    } cases[] = {
        {"not a zip", "this is plain text, not an archive", "ZIP"},
        {"empty", "", "ZIP"},
        {"truncated", good.substr(0, good.size() / 2), "ZIP"},
        {"truncated directory", good.substr(0, good.size() - 10), "ZIP"},
        {"member not xml", notXml, "ПЛАНКАТ.xml"},
    };
    for (const auto& c : cases) {
        TMetaObjectStorage storage(nullptr);
        // Each case first loads the good package into a fresh storage. Expecting zero sections
        // afterwards shows that a failed load clears what the previous load left.
        ASSERT_EQ(LoadError(storage, good), "<no error>");
        std::string message = LoadError(storage, c.Bytes);
        EXPECT_NE(message.find(c.MessagePart), std::string::npos) << c.Name << ": " << message;
        EXPECT_EQ(SectionCount(storage), 0u) << c.Name;
    }
}

TEST(Package, ClaimedSizesAreNotTrusted)
{
    // A stored member of 5 bytes whose headers claim 1 GB.
    std::string bytes = MakeZip({{kClassifierName, "<X/>\n", true, false}});
    // "PK\x01\x02" is the central directory header signature. With a single member, the first
    // match is that member's entry.
    size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // The member is first, so its local header starts at offset 0 and these offsets are absolute.
    Put32(bytes, 18, 1000000000);           // local header: compressed size
    Put32(bytes, 22, 1000000000);           // local header: uncompressed size
    Put32(bytes, central + 20, 1000000000); // central directory: compressed size
    Put32(bytes, central + 24, 1000000000); // central directory: uncompressed size
    // The error may come from the constructor or from Read. The try accepts an EInOutError naming
    // ZIP from the constructor, and EXPECT_THROW covers Read.
    try {
        TZipReader zip(bytes);
        EXPECT_THROW(zip.Read(0), EInOutError);
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("ZIP"), std::string::npos);
    }

    // A claim below the reader's limit: memory follows the bytes that really inflate.
    std::string small = MakeZip({{kClassifierName, "<X/>\n", true, false}});
    size_t dir = small.find("PK\x01\x02");
    // Only the uncompressed size is inflated here, and it stays under the reader's limit. Peak
    // memory, in the units PeakMemoryKb reports, must grow by less than 64 * 1024, so the reader
    // may not allocate the claimed size up front.
    Put32(small, 22, 200000000);
    Put32(small, dir + 24, 200000000);
    long before = TestXml::PeakMemoryKb();
    try {
        TZipReader zip(small);
        zip.Read(0);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("ZIP"), std::string::npos) << e.what();
    }
    EXPECT_LT(TestXml::PeakMemoryKb() - before, 64 * 1024);

    // A deflated member larger than the reader's limit: refused once the limit is passed.
    std::string big(2 << 20, 'a');
    TZipReader zip(MakeZip({{"big.xml", big}}));
    // The default limit accepts the 2 MiB member in full.
    EXPECT_EQ(zip.Read(0).size(), big.size());
    try {
        zip.Read(0, 1 << 20);
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_NE(std::string(e.what()).find("big.xml"), std::string::npos) << e.what();
    }
}

TEST(Package, MembersAndPackagesAreBoundedAlikeInZipsAndFolders)
{
    // The first limit bounds each member and the second bounds all members together, as the
    // expected messages show.
    const TPackageLimits limits{4000, 9000};
    // The classifier must stay under 3500 bytes so it fits the 4000-byte member limit in every
    // case.
    ASSERT_LT(std::string(kClassifierXml).size(), 3500u);
    // aSize must not be smaller than aXml's length, because the subtraction is unsigned.
    auto padded = [](const std::string& aXml, size_t aSize) { return aXml + std::string(aSize - aXml.size(), ' '); };
    struct {
        const char* Name;
        std::string RefBooks;
        std::string Mapper;
        std::string Expected;
    } cases[] = {
        {"within", kRefBooksXml, padded("<M/>", 3500), "<no error>"},
        {"member over", padded(kRefBooksXml, 4001), "<M/>",
         "Файл \"РЕЕСТР_СЛОВАРЕЙ_10.xml\" пакета больше допустимого размера (4000 байт)"},
        {"members together over", padded(kRefBooksXml, 3000), padded("<M/>", 3500),
         "Файлы пакета вместе больше допустимого размера (9000 байт): \"СВЯЗЬ_ЗЕМИС_10.xml\" уже не помещается"},
    };
    std::string dir = MakeTempDir("limits");
    for (const auto& c : cases) {
        // The same three members are offered both as a ZIP stream and as a folder. The folder
        // files are overwritten on each round.
        std::istringstream zip(MakeZip({{kClassifierName, kClassifierXml}, {kRefBooksName, c.RefBooks}, {kMapperName, c.Mapper}}));
        WriteFile(dir + "/" + kClassifierName, kClassifierXml);
        WriteFile(dir + "/" + kRefBooksName, c.RefBooks);
        WriteFile(dir + "/" + kMapperName, c.Mapper);
        // Both kinds of package receive the same limits and must produce identical messages.
        // Members are counted in load order, which is why the mapper is named when 3000 + 3500
        // plus the classifier passes 9000.
        std::unique_ptr<TClassifierFile> packages[] = {TClassifierFile::OpenFromStream(zip, limits),
                                                       TClassifierFile::OpenFromFolder(dir, limits)};
        for (auto& package : packages) {
            TMetaObjectStorage storage(nullptr);
            std::string message = "<no error>";
            try {
                storage.LoadPackage(*package);
            } catch (const EInOutError& e) {
                message = e.what();
            }
            EXPECT_EQ(message, c.Expected) << c.Name;
            // A refused package leaves no sections behind.
            EXPECT_EQ(SectionCount(storage), c.Expected == "<no error>" ? 1u : 0u) << c.Name;
        }
    }
    std::filesystem::remove_all(dir);

    // Reading a member again does not count it twice; the archive itself is bounded too.
    std::istringstream zip(MakePackage());
    auto package = TClassifierFile::OpenFromStream(zip, limits);
    // Reading the same member three times must not use up the 9000-byte total, so a repeated read
    // is not counted again.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(package->TryLoadClassifierStream(), nullptr);
    std::istringstream stored(MakeZip({{kClassifierName, kClassifierXml, true, false}}));
    // The archive is not checked when opened. Its size is checked against the second limit only
    // when the first member is read.
    auto tooLarge = TClassifierFile::OpenFromStream(stored, TPackageLimits{4000, 1000});
    try {
        tooLarge->TryLoadClassifierStream();
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Архив пакета больше допустимого размера (1000 байт)");
    }
}

TEST(Package, TheArchiveIsReadOncePerLoad)
{
    std::string bytes = MakePackage();
    TCountingBuf buf(bytes);
    std::istream in(&buf);
    // Starting at 17 forces the package to seek back to 0. The seek itself serves no bytes.
    in.seekg(17);
    auto package = TClassifierFile::OpenFromStream(in);
    TMetaObjectStorage storage(nullptr);
    storage.LoadPackage(*package);
    ASSERT_EQ(SectionCount(storage), 1u);
    TClassifierStats::Collect(*storage.FClassifier, *package);
    // A total equal to the archive size means OpenFromStream, LoadPackage and Collect together
    // read each byte once. Collect must therefore reuse what the package already read.
    EXPECT_EQ(buf.FServed, bytes.size());
}

TEST(Package, OnlyRegularFilesAreRead)
{
    std::string dir = MakeTempDir("irregular");
    // Directories carrying a package name and a member name must be refused as not regular files.
    std::filesystem::create_directory(dir + "/package.zip");
    std::filesystem::create_directory(dir + "/" + kClassifierName);
    WriteFile(dir + "/" + kRefBooksName, kRefBooksXml);
    struct {
        std::function<void(TMetaObjectStorage&)> Load;
        std::string Culprit;
    } cases[] = {
        {[&](TMetaObjectStorage& s) { s.LoadFromFile(dir + "/package.zip"); }, dir + "/package.zip"},
        {[&](TMetaObjectStorage& s) { s.LoadFromFile("/dev/null"); }, "/dev/null"},
        {[&](TMetaObjectStorage& s) { s.LoadFromFolder(dir); }, dir + "/" + kClassifierName},
    };
    for (const auto& c : cases) {
        TMetaObjectStorage storage(nullptr);
        try {
            c.Load(storage);
            ADD_FAILURE() << "no error: " << c.Culprit;
        } catch (const EInOutError& e) {
            // The message quotes the full path of the offending entry, including the member path
            // inside a folder.
            EXPECT_EQ(e.what(), "\"" + c.Culprit + "\" не является обычным файлом");
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(Package, AClassifierWithoutSectionsIsAnError)
{
    // Whitespace only, a root without children, and a root holding only a subsection all get the
    // same "no sections" EXmlError.
    for (const char* classes : {"  \n\t ", "<X/>", "<X><Подраздел guid='a'/></X>"}) {
        TMetaObjectStorage storage(nullptr);
        std::istringstream in(MakeZip({{kClassifierName, classes}, {kRefBooksName, kRefBooksXml}}));
        try {
            storage.LoadFromStream(in);
            ADD_FAILURE() << "no error: " << classes;
        } catch (const EXmlError& e) {
            EXPECT_STREQ(e.what(), "В \"ПЛАНКАТ.xml\" нет ни одного раздела");
        }
    }
}

TEST(Package, UnsetEnvironmentVariablesStayAsWritten)
{
    // Three states are set up: set to "v", set to an empty value, and unset.
    setenv("PLANKAT_TEST_SET", "v", 1);
    setenv("PLANKAT_TEST_EMPTY", "", 1);
    unsetenv("PLANKAT_TEST_UNSET");
    struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"$PLANKAT_TEST_SET/a", "v/a"},
        {"${PLANKAT_TEST_SET}a%PLANKAT_TEST_SET%", "vav"},
        {"$PLANKAT_TEST_EMPTY/a", "/a"},
        {"/p/$PLANKAT_TEST_UNSET/a.zip", "/p/$PLANKAT_TEST_UNSET/a.zip"},
        {"${PLANKAT_TEST_UNSET}/a", "${PLANKAT_TEST_UNSET}/a"},
        {"%PLANKAT_TEST_UNSET%/a", "%PLANKAT_TEST_UNSET%/a"},
        {"100% $ $/ ${", "100% $ $/ ${"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandEnvironmentStrings(c.Text), c.Expected) << c.Text;
}

TEST(Package, ErrorsInTheRegistryKeepTheClassesRead)
{
    // The registry is cut off inside an open element, so it fails to parse after the classes are
    // read.
    std::string bytes = MakeZip({{kClassifierName, kClassifierXml}, {kRefBooksName, "<R><Справочник name='A'>"}});
    TMetaObjectStorage storage(nullptr);
    std::string message = LoadError(storage, bytes);
    EXPECT_NE(message.find(kRefBooksName), std::string::npos) << message;
    // Unlike errors in the classifier, a registry error keeps the section already loaded and
    // leaves only the books empty.
    EXPECT_EQ(SectionCount(storage), 1u);
    EXPECT_TRUE(storage.FClassifier->FRefBooks.FRefBooks.Empty());
}

TEST(Package, EntityDeclarationsAreRefusedBeforeExpansion)
{
    const std::string refused = "\": объявления сущностей не допускаются";
    // One baseline covers both loads below. Growth under 16 * 1024 in PeakMemoryKb's units shows
    // that no entity was expanded.
    long before = TestXml::PeakMemoryKb();

    // The classifier in a ZIP package of under a kilobyte: nothing is read.
    std::string package = MakeZip(
        {{kClassifierName, TestXml::EntityBomb("КОРЕНЬ", "Раздел guid=\"a\" caption")}, {kRefBooksName, kRefBooksXml}});
    // The whole package stays under 1500 bytes, so any large memory use could only come from
    // expansion.
    EXPECT_LT(package.size(), 1500u);
    TMetaObjectStorage storage(nullptr);
    std::string message = LoadError(storage, package);
    EXPECT_EQ(message, "Ошибка разбора XML \"" + kClassifierName + refused);
    EXPECT_EQ(SectionCount(storage), 0u);

    // The registry of reference books in a folder package: the classes stay, the books do not.
    std::string dir = MakeTempDir("entities");
    WriteFile(dir + "/" + kClassifierName, kClassifierXml);
    WriteFile(dir + "/" + kRefBooksName,
              TestXml::EntityBomb("СПРАВОЧНИКИ", "Справочник guid=\"b\" name=\"B\" caption"));
    // In a folder package the classifier loads first. The registry's entity declarations must then
    // raise EXmlError while the section stays.
    TMetaObjectStorage fromFolder(nullptr);
    try {
        fromFolder.LoadFromFolder(dir);
        ADD_FAILURE() << "no error";
    } catch (const EXmlError& e) {
        EXPECT_EQ(std::string(e.what()), "Ошибка разбора XML \"" + kRefBooksName + refused);
    }
    EXPECT_EQ(SectionCount(fromFolder), 1u);
    EXPECT_TRUE(fromFolder.FClassifier->FRefBooks.FRefBooks.Empty());
    std::filesystem::remove_all(dir);

    EXPECT_LT(TestXml::PeakMemoryKb() - before, 16 * 1024);
}

TEST(DefaultPackage, IsEmbeddedAndHoldsTheFederalClassifier)
{
    TMetaObjectStorage storage(nullptr);
    storage.LoadFromResource("DEFAULT_CLASSIFIER");
    auto package = TClassifierFile::OpenFromResource("DEFAULT_CLASSIFIER");
    // Collect counts over both the loaded classifier and the package it came from.
    auto stats = TClassifierStats::Collect(*storage.FClassifier, *package);
    EXPECT_EQ(stats.Sections, 18u);
    EXPECT_EQ(stats.Subsections, 96u);
    EXPECT_EQ(stats.Classes, 494u);
    EXPECT_EQ(stats.Tables, 96u);
    EXPECT_EQ(stats.Fields, 1344u);
    EXPECT_EQ(stats.MandatoryFields, 192u);
    EXPECT_EQ(stats.RefBooks, 156u);
    EXPECT_EQ(stats.Values, 1486u);
    EXPECT_EQ(stats.Links, 0u);
    // An unknown resource name raises EPlankatAddonException, unlike the EInOutError raised for
    // missing files.
    EXPECT_THROW(storage.LoadFromResource("NO_SUCH_RESOURCE"), EPlankatAddonException);

    // The same bytes as the archive packed at build time.
    std::string zip = ReadFile(PLANKAT_DEFAULT_CLASSIFIER_ZIP);
    // FindResource returns something dereferenceable whose bytes must equal the archive file the
    // build points PLANKAT_DEFAULT_CLASSIFIER_ZIP at.
    EXPECT_EQ(*FindResource("DEFAULT_CLASSIFIER"), zip);
    TZipReader reader(zip);
    // Four members in all: besides the link table and the styles file checked here, the storage
    // reads the classifier and the registry.
    ASSERT_EQ(reader.Count(), 4u);
    EXPECT_TRUE(reader.Locate("СВЯЗЬ_ЗЕМИС_10.xml").has_value());
    EXPECT_TRUE(reader.Locate("СТИЛИ_ПЛАНКАТ.xml").has_value());
}

TEST(DefaultPackage, TellingRows)
{
    TMetaObjectStorage storage(nullptr);
    storage.LoadFromResource("DEFAULT_CLASSIFIER");
    const TClassifier& classifier = *storage.FClassifier;

    TMetaClassPtr admBorder;
    TMetaClassPtr watercourse;
    TMetaClassPtr swamp;
    // ForEachClass visits sections, subsections and classes alike, as the count of 18 + 96 + 494
    // at the end confirms. FCode is compared as text here but as a number in the book's values.
    classifier.FClassses.ForEachClass([&](const TMetaClassPtr& c) {
        if (c->FName == "AdmBorder")
            admBorder = c;
        if (c->FCode == "706020200")
            watercourse = c;
        if (c->FCode == "706020400")
            swamp = c;
    });
    ASSERT_NE(admBorder, nullptr);
    EXPECT_EQ(admBorder->Level(), 2);
    EXPECT_EQ(admBorder->FCaption, "Границы субъектов Российской Федерации, муниципальных образований, населенных пунктов");
    EXPECT_EQ(admBorder->FSupportGeometryTypes, TClassifierGeometryTypes{gtLine});
    EXPECT_EQ(admBorder->Base()->FName, "MetaAdmBorder");
    ASSERT_EQ(admBorder->FSemTables.Count(), 1u);
    auto table = admBorder->FSemTables[0];
    EXPECT_EQ(table->FCaption, "Характеристики");
    struct {
        const char* Name;
        const char* DataType;
        bool Mandatory;
        const char* Book;
    } fields[] = {{"GLOBALID", "UUID", true, ""},
                  {"CLASSID", "integer", true, "CLASSIDS"},
                  {"SOURCE", "string", false, ""},
                  {"STATUS_ADM", "integer", false, "STATUS_ADM"}};
    ASSERT_EQ(table->FFields.Count(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        auto f = table->FFields[i];
        EXPECT_EQ(f->FName, fields[i].Name);
        EXPECT_EQ(f->FDataType, fields[i].DataType) << f->FName;
        EXPECT_EQ(f->FRequaired, fields[i].Mandatory) << f->FName;
        // A field without a linked book is compared as an empty name.
        EXPECT_EQ(f->FRefBook ? f->FRefBook->FName : "", fields[i].Book) << f->FName;
    }

    ASSERT_NE(watercourse, nullptr);
    EXPECT_EQ(watercourse->FCaption, "Водоток (река, ручей, канал)");
    EXPECT_EQ(watercourse->FSupportGeometryTypes, (TClassifierGeometryTypes{gtLine, gtArea}));
    // A class with two geometry types reports multi-type geometry.
    EXPECT_TRUE(watercourse->SupportMultiTypeGeometry());
    ASSERT_NE(swamp, nullptr);
    EXPECT_EQ(swamp->FCaption, "Болото");
    EXPECT_EQ(swamp->BaseGeometryType(), gtArea);
    // The class's status field comes from its subsection's table and uses a linked book.
    EXPECT_EQ(swamp->FindStatusField(true)->FName, "STATUS");

    auto classIds = classifier.FRefBooks.TryRefBookByName("CLASSIDS");
    ASSERT_NE(classIds, nullptr);
    EXPECT_EQ(classIds->FCaption, "Идентификаторы классов");
    // The first of the 495 values has code 0.
    ASSERT_EQ(classIds->FValues.Count(), 495u);
    EXPECT_EQ(classIds->FValues[0]->FCode, 0);
    EXPECT_EQ(classIds->FValues[0]->FCaption, "Легенда");
    bool foundSwamp = false;
    for (const auto& v : classIds->FValues)
        foundSwamp |= v->FCode == 706020400 && v->FCaption == "Болото";
    EXPECT_TRUE(foundSwamp);

    // Every class and table guid is unique and every class is found by it.
    size_t classes = 0;
    classifier.FClassses.ForEachClass([&](const TMetaClassPtr& c) {
        // Lookup by FId must return the very same pointer for every visited entry, at every level.
        EXPECT_EQ(classifier.TryGetClassById(c->FId), c);
        ++classes;
    });
    EXPECT_EQ(classes, 18u + 96u + 494u);
}

TEST(Package, DamagedCopiesOfTheDefaultPackageFailCleanly)
{
    // Random byte damage anywhere in the archive: an error of the module's own kind or a load, never
    // a crash or a foreign exception.
    std::string good(*FindResource("DEFAULT_CLASSIFIER"));
    // A fixed seed makes the damage, and so the outcome, the same on every run.
    std::mt19937 random(20261212);
    int failures = 0;
    for (int round = 0; round < 60; ++round) {
        std::string bytes = good;
        // Four bytes are overwritten per round. Positions may repeat, and a damaged byte may equal
        // the original.
        for (int i = 0; i < 4; ++i)
            bytes[random() % bytes.size()] = char(random());
        TMetaObjectStorage storage(nullptr);
        std::istringstream in(bytes);
        try {
            // Only Exception is caught, so any other exception type escapes and fails the test.
            // Rounds whose damage misses everything checked simply load.
            storage.LoadFromStream(in);
        } catch (const Exception&) {
            ++failures;
        }
    }
    // At least one of the 60 rounds must fail, showing that the damage reached checked data.
    EXPECT_GT(failures, 0);

    // The classifier file cut short at many places.
    std::string xml = ReadFile(std::string(PLANKAT_SOURCE_DIR) + "/data/classifier/ПЛАНКАТ.xml");
    // The step is size / 37, giving about 37 cuts. For 37000 bytes the cuts are 1, 1001, …, 36001.
    // The file must be at least 37 bytes long, or the step is 0 and the loop never ends.
    for (size_t cut = 1; cut < xml.size(); cut += xml.size() / 37) {
        TClassifier classifier;
        std::istringstream in(xml.substr(0, cut));
        EXPECT_THROW(classifier.LoadClassesFromStream(in), EXmlError) << cut;
        // A failed parse must leave the class collection empty, not half filled.
        EXPECT_TRUE(classifier.FClassses.FClassses.Empty());
    }
}

TEST(Package, SingleFilesAndNamesRelativeToTheProgramFolder)
{
    std::string dir = MakeTempDir("single");
    WriteFile(dir + "/classes.xml", kClassifierXml);
    WriteFile(dir + "/books.xml", kRefBooksXml);
    TMetaObjectStorage storage(nullptr);
    // Classes and books are loaded from separate plain files. Afterwards C12's status field must
    // be linked, so a registry loaded later links into classes already present.
    storage.LoadClassifierFromFile(dir + "/classes.xml");
    storage.LoadRefBooksFromFile(dir + "/books.xml");
    EXPECT_TRUE(storage.TryGetClassById(kClassC12Guid)->FindStatusField(true)->IsRefBookLinked());
    EXPECT_THROW(storage.LoadClassifierFromFile(dir + "/absent.xml"), EInOutError);
    std::filesystem::remove_all(dir);

    // A relative package name is taken from the running program's folder, not the working folder.
    auto programDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    std::string name = "plankat-test-package-" + std::to_string(::getpid()) + ".zip";
    WriteFile((programDir / name).string(), MakePackage());
    TMetaObjectStorage fromProgramDir(nullptr);
    EXPECT_NO_THROW(fromProgramDir.LoadFromFile(name));
    // The file is removed before the check, so a failed expectation does not leave it in the
    // program folder.
    std::filesystem::remove(programDir / name);
    EXPECT_EQ(SectionCount(fromProgramDir), 1u);
}
