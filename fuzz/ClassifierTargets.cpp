// The classifier package (a ZIP archive, a folder), its classifier and reference-book files and the
// link table.
#include "FuzzSupport.h"

#include "plankat/classifier/ClassifierStats.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisClassifierMap.h"

#include <cstdio>
#include <iterator>
#include <sstream>

namespace PlankatFuzz {

using namespace Plankat;

namespace {

// A small classifier whose field refers to the book of kRefBooks: the other half for the targets that
// fuzz one of the two files.
const char* const kClasses = R"(<?xml version="1.0" encoding="utf-8"?>
<КОРЕНЬ>
  <Раздел guid="aaaaaaaa-0000-0000-0000-00000000000a" name="S1" caption="Раздел">
    <Подраздел guid="bbbbbbbb-0000-0000-0000-00000000000b" name="P1" caption="Подраздел" geometryForm="площадной">
      <КЛАСС guid="cccccccc-0000-0000-0000-000000000001" caption="Класс" code="100000001"/>
      <Таблицы>
        <Таблица guid="bbbbbbbb-0000-0000-0000-0000000000bb" caption="Таблица">
          <поле guid="f0000000-0000-0000-0000-000000000001" name="STATUS" caption="Статус" dataType="integer" necessity="О">
            <СсылкаНаСправочник guid="dddddddd-0000-0000-0000-000000000001" name="STATUS"/>
          </поле>
        </Таблица>
      </Таблицы>
    </Подраздел>
  </Раздел>
</КОРЕНЬ>
)";

const char* const kRefBooks = R"(<?xml version="1.0" encoding="utf-8"?>
<СПРАВОЧНИКИ>
  <Справочник guid="dddddddd-0000-0000-0000-000000000001" name="STATUS" caption="Статус">
    <вариант code="1" caption="Существующий"/>
  </Справочник>
</СПРАВОЧНИКИ>
)";

// Small limits: the same checks as the defaults, reached by small inputs.
const TPackageLimits kLimits{uint64_t(4) << 20, uint64_t(8) << 20};

void LoadAndCount(TClassifierFile& aPackage)
{
    TMetaObjectStorage storage(nullptr);
    if (storage.LoadPackage(aPackage))
        TClassifierStats::Collect(*storage.FClassifier, aPackage).Lines();
}

void LoadClassifier(TClassifier& aClassifier, const std::string& aClasses, const std::string& aRefBooks)
{
    std::istringstream classes(aClasses);
    aClassifier.LoadClassesFromStream(classes);
    std::istringstream refBooks(aRefBooks);
    aClassifier.LoadRefBooksFromStream(refBooks);
}

} // namespace

// ZIP bytes, read from a stream.
int FuzzPackageZip(const uint8_t* aData, size_t aSize)
{
    std::istringstream in(AsText(aData, aSize));
    Refusable([&] {
        auto package = TClassifierFile::OpenFromStream(in, kLimits);
        LoadAndCount(*package);
    });
    return 0;
}

// The separator of the members in an input of package_folder.
const char* const kMemberSeparator = "\n@@@@\n";

// The members (classifier, reference books, link table, style sets, in that order) separated by
// kMemberSeparator; members the input does not reach are absent from the folder.
int FuzzPackageFolder(const uint8_t* aData, size_t aSize)
{
    static const char* const kMembers[] = {TClassifierFile::ClassifierMember, TClassifierFile::RefBooksMember,
                                           TClassifierFile::MapperMember, TClassifierFile::ClassifierStylesMember};
    std::vector<std::string> parts = SplitAt(AsText(aData, aSize), kMemberSeparator);
    for (size_t i = 0; i < std::size(kMembers); ++i) {
        if (i < parts.size())
            WriteTempFile(kMembers[i], parts[i]);
        else
            std::remove((TempFolder() + "/" + kMembers[i]).c_str());
    }
    Refusable([&] {
        auto package = TClassifierFile::OpenFromFolder(TempFolder(), kLimits);
        LoadAndCount(*package);
    });
    return 0;
}

int FuzzClassifierXml(const uint8_t* aData, size_t aSize)
{
    Refusable([&] {
        TClassifier classifier;
        LoadClassifier(classifier, AsText(aData, aSize), kRefBooks);
        classifier.TryGetMetaObjectById("f0000000-0000-0000-0000-000000000001");
    });
    return 0;
}

int FuzzRefBooksXml(const uint8_t* aData, size_t aSize)
{
    Refusable([&] {
        TClassifier classifier;
        LoadClassifier(classifier, kClasses, AsText(aData, aSize));
        classifier.TryGetMetaObjectById("dddddddd-0000-0000-0000-000000000001");
    });
    return 0;
}

// The link table read, bound to the classifier, looked up by every host id it holds, written and read
// again: the text written holds the same number of entries.
int FuzzLinkTable(const uint8_t* aData, size_t aSize)
{
    TClassifier classifier;
    LoadClassifier(classifier, kClasses, kRefBooks);
    TZemisClassifierMap map(nullptr, &classifier);
    Refusable([&] { map.LoadFromText(AsText(aData, aSize)); });
    map.LinkClassifierWithZemis();
    for (const auto& link : map.Links()) {
        Refusable([&] { map.TryGetMetaObjectLinkByZemisId(link->FZemisLink->FId); });
        map.TryGetMetaObjectLinkByMetaObjectId(link->FMetaObjectId);
    }
    std::string written;
    Refusable([&] { written = map.SaveToText(); });
    if (written.empty())
        return 0;
    TZemisClassifierMap again(nullptr, &classifier);
    try {
        again.LoadFromText(written);
    } catch (const Exception& e) {
        Broken("the written link table does not read", e.what());
    }
    if (again.Count() != map.Count())
        Broken("the written link table lost entries", written);
    return 0;
}

} // namespace PlankatFuzz
