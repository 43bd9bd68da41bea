// Applies the default symbology to a reference database and writes the style sets and the link table
// of the default package:
//   plankat_symbology <package folder> <symbol list> <symbology folder> <reference database>
// The package folder's classifier is built into a new reference database (replaced when it exists),
// the point classes get their symbol pictures, every other style a painter per status from the
// tables, the status-style analysis derives the style sets and "СТИЛИ_ПЛАНКАТ.xml" is written into
// the package folder. The reference database's link table ("СВЯЗЬ_ЗЕМИС_10.xml") is written beside
// the database, not into the package: its ids name objects of that database only, and the sets are
// found again in any built database by class and geometry. Exit code 1 with the reason on failure
// (an analysis with errors writes nothing).
#include "plankat/classifier/ClassifierFile.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "plankat/hostbuild/StatusStylesAnalysis.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "zemis/app/ZemisHost.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

using namespace Plankat;
namespace fs = std::filesystem;

namespace {

struct TSectionLook {
    uint32_t Colour = 0x000000;
    double Width = 0.3;
};

struct TStatusLook {
    std::string Comment;
    int PenStyle = 0;
    int AreaBrushStyle = 1;
};

// The rows of a ";"-separated table after its header, without comment lines ("#").
std::vector<std::vector<std::string>> ReadTable(const fs::path& aPath, size_t aColumns)
{
    std::ifstream in(aPath, std::ios::binary);
    if (!in)
        throw CannotOpenFile(aPath.string());
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool header = true;
    for (int number = 1; std::getline(in, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == '#')
            continue;
        if (std::exchange(header, false))
            continue;
        auto cells = Split(line, ';');
        if (cells.size() != aColumns)
            throw EConvertError(Format("%s, строка %d: ожидается столбцов: %d", {aPath.string(), number, int(aColumns)}));
        rows.push_back(std::move(cells));
    }
    return rows;
}

uint32_t Colour(const std::string& aText)
{
    int64_t v = 0;
    if (!TryHexToInt(aText, v) || v < 0 || v > 0xFFFFFF)
        throw EConvertError("'" + aText + "' is not a valid colour value");
    return uint32_t(v);
}

const TMetaClass& SectionOf(const TMetaClass& aClass)
{
    const TMetaClass* c = &aClass;
    while (c->Base())
        c = c->Base();
    return *c;
}

void AddStatusPainter(IZemisPainters& aPainters, const TSectionLook& aSection, const TStatusLook& aStatus,
                      TClassifierGeometryType aGeometry, const std::string& aComment)
{
    auto painter = std::dynamic_pointer_cast<IZemisStandardPainter>(aPainters.Add(ptStandard));
    painter->SetComment(aComment);
    auto pen = painter->Pen();
    pen->SetColor(aSection.Colour);
    pen->SetWidth(aSection.Width);
    pen->SetStyle(aStatus.PenStyle);
    auto brush = painter->Brush();
    brush->SetColor(aSection.Colour);
    brush->SetStyle(aGeometry == gtArea ? aStatus.AreaBrushStyle : 1);
}

int Run(const fs::path& aPackage, const std::string& aSymbolList, const fs::path& aSymbology, const fs::path& aDatabase)
{
    std::map<std::string, TSectionLook> sections;
    for (const auto& row : ReadTable(aSymbology / "sections.csv", 3))
        sections[row[0]] = {Colour(row[1]), StrToFloat(row[2])};
    std::vector<TStatusLook> statuses;
    for (const auto& row : ReadTable(aSymbology / "statuses.csv", 4))
        statuses.push_back({row[1], DecimalStrToInt(row[2]), DecimalStrToInt(row[3])});
    if (statuses.empty())
        throw EConvertError("statuses.csv: нет ни одного статуса");

    fs::remove(aDatabase);
    auto host = Zemis::TZemisHost::Create(aDatabase.string());
    TZemisAPIHelper helper;
    helper.LinkWithZemis(host->Application());
    TMetaObjectStorage storage(&helper);
    storage.LoadFromFolder(aPackage.string());
    storage.FClassifierMap->Clear();
    TZemisClassifierBuilder builder(&helper);
    builder.Build(*storage.FClassifier, *storage.FClassifierMap);
    builder.LoadAndCreateImages(*storage.FClassifier, aSymbolList);

    auto db = helper.ActiveDb();
    storage.FClassifier->FClassses.ForEachClass([&](const TMetaClassPtr& aClass) {
        auto* styleClass = dynamic_cast<TMetaStyleClass*>(aClass.get());
        if (!styleClass || !styleClass->Base())
            return;
        const TMetaClass& base = *styleClass->Base();
        auto style = db->StyleFromID(styleClass->FZemisLink->FId);
        auto painters = style->Painters();
        if (IsSymbolStyle(*painters))
            return;
        auto section = sections.find(SectionOf(base).FName);
        TSectionLook look = section == sections.end() ? TSectionLook{} : section->second;
        painters->Clear();
        if (base.FindStatusField(false))
            for (const auto& status : statuses)
                AddStatusPainter(*painters, look, status, styleClass->BaseGeometryType(), status.Comment);
        else
            AddStatusPainter(*painters, look, statuses.front(), styleClass->BaseGeometryType(), {});
        style->Update();
    });

    TStatusStylesAnalysis analysis(helper, storage.FClassifier, storage.FClassifierStyles);
    std::printf("%s\n", ReplaceAll(analysis.Analyse(), "\r\n", "\n").c_str());
    if (analysis.ErrorCount() > 0) {
        std::fprintf(stderr, "%s", ReplaceAll(analysis.LogText(), "\r\n", "\n").c_str());
        return 1;
    }
    analysis.Save((aPackage / TClassifierFile::ClassifierStylesMember).string());
    storage.FClassifierMap->SaveToFile((aDatabase.parent_path() / TClassifierFile::MapperMember).string());
    std::printf("style sets: %zu\nlinks: %zu\n", storage.FClassifierStyles->Count(), storage.FClassifierMap->Count());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <package folder> <symbol list> <symbology folder> <reference database>\n", argv[0]);
        return 2;
    }
    try {
        return Run(argv[1], argv[2], argv[3], argv[4]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "plankat_symbology: %s\n", e.what());
        return 1;
    }
}
