/*
 * Owns the classifier, its link table to host objects and its class style sets, and fills them
 * from a classifier package or from single files. Every package entry point opens a
 * TClassifierFile and funnels into LoadPackage. LoadPackage clears, reads the classifier and the
 * reference-book registry, and then binds to the host and loads styles only when a host helper is
 * present. The link table was given a raw pointer into the classifier, and the destructor clears
 * that pointer.
 */
#include "plankat/classifier/MetaObjectStorage.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"

#include <fstream>
#include <sstream>

namespace Plankat {

namespace {

std::ifstream OpenRead(const std::string& aFileName)
{
    // Binary mode avoids line-end translation, so the parser sees the bytes as stored.
    std::ifstream in(aFileName, std::ios::binary);
    if (!in)
        throw CannotOpenFile(aFileName);
    return in;
}

} // namespace

TMetaObjectStorage::TMetaObjectStorage(TZemisAPIHelper* anAPIHelper)
    : TZemisAddonComponent(anAPIHelper), FClassifier(std::make_shared<TClassifier>()),
      FClassifierMap(std::make_shared<TZemisClassifierMap>(anAPIHelper, FClassifier.get())),
      FClassifierStyles(std::make_shared<TClassifierMetaClassStyles>(anAPIHelper))
{
}

TMetaObjectStorage::~TMetaObjectStorage()
{
    // The map holds the classifier's raw pointer and may still be shared elsewhere. Clearing the
    // pointer keeps it from referring to a classifier this component no longer keeps alive.
    FClassifierMap->FClassifier = nullptr;
}

void TMetaObjectStorage::LoadFromResource(const std::string& aResourceName)
{
    auto package = TClassifierFile::OpenFromResource(aResourceName);
    LoadPackage(*package);
}

void TMetaObjectStorage::LoadFromStream(std::istream& aStream)
{
    auto package = TClassifierFile::OpenFromStream(aStream);
    LoadPackage(*package);
}

void TMetaObjectStorage::LoadFromFolder(const std::string& aFolderPath)
{
    auto package = TClassifierFile::OpenFromFolder(aFolderPath);
    LoadPackage(*package);
}

void TMetaObjectStorage::LoadFromFile(const std::string& aFileName)
{
    auto package = TClassifierFile::OpenFromFile(aFileName);
    LoadPackage(*package);
}

bool TMetaObjectStorage::LoadPackage(TClassifierFile& aPackage)
{
    // Both are cleared before the members are checked, so a package lacking a required member
    // still leaves empty sets behind and gives false.
    FClassifier->Clear();
    FClassifierStyles->Clear();
    // All four members are fetched up front; only the classifier and the registry are required.
    auto classifierStream = aPackage.TryLoadClassifierStream();
    auto refBooksStream = aPackage.TryLoadRefBooksStream();
    auto mapperStream = aPackage.TryLoadMapperStream();
    auto stylesStream = aPackage.TryLoadClassifierStylesStream();
    if (!classifierStream || !refBooksStream)
        return false;
    FClassifier->LoadClassesFromStream(*classifierStream);
    // FClassifier->FClassses is the class tree, and its own FClassses is the section list.
    if (FClassifier->FClassses.FClassses.Empty())
        throw EXmlError(Format("В \"%s\" нет ни одного раздела", {TClassifierFile::ClassifierMember}));
    FClassifier->LoadRefBooksFromStream(*refBooksStream);
    if (FAPIHelper) {
        // A database built by us keeps the table of its own build; the package's table names the
        // objects of the reference database it was made with.
        bool own = FAPIHelper->Linked() && FClassifierMap->LoadFromDatabase();
        if (!own && mapperStream)
            FClassifierMap->LoadFromStream(*mapperStream);
        // Linking runs only when some table was loaded, either from the database or from the
        // package.
        if (own || mapperStream)
            FClassifierMap->LinkClassifierWithZemis();
    }
    if (FAPIHelper && FAPIHelper->Linked() && stylesStream)
        FClassifierStyles->LoadFromStream(*stylesStream);
    return true;
}

void TMetaObjectStorage::LoadClassifierFromFile(const std::string& aFileName)
{
    // A file that cannot be opened raises CannotOpenFile before the classifier is touched.
    auto in = OpenRead(aFileName);
    LoadClassifierFromStream(in);
}

void TMetaObjectStorage::LoadClassifierFromStream(std::istream& aStream)
{
    // Unlike LoadPackage, this leaves the style sets and the link table as they are.
    FClassifier->LoadClassesFromStream(aStream);
}

void TMetaObjectStorage::LoadRefBooksFromFile(const std::string& aFileName)
{
    auto in = OpenRead(aFileName);
    LoadRefBooksFromStream(in);
}

void TMetaObjectStorage::LoadRefBooksFromStream(std::istream& aStream)
{
    FClassifier->LoadRefBooksFromStream(aStream);
}

} // namespace Plankat
