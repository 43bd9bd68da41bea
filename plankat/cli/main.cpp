// plankat: the module's command-line tool.
#include "plankat/classifier/ClassifierStats.h"
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/support/Text.h"

#include <clocale>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

void Usage()
{
    std::cerr << "usage:\n"
                 "  plankat classifier stats [--package ZIP|FOLDER]\n";
}

std::unique_ptr<Plankat::TClassifierFile> OpenPackage(const std::string& aPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(aPath, ec))
        return Plankat::TClassifierFile::OpenFromFolder(aPath);
    if (!fs::exists(aPath, ec))
        throw Plankat::EInOutError(Plankat::Format("Пакет \"%s\" не найден", {aPath}));
    return Plankat::TClassifierFile::OpenFromFile(fs::absolute(aPath).string());
}

int ClassifierStats(const std::vector<std::string>& anArgs)
{
    std::string package;
    for (size_t i = 0; i < anArgs.size(); ++i) {
        if (anArgs[i] == "--package" && i + 1 < anArgs.size())
            package = anArgs[++i];
        else {
            Usage();
            return 2;
        }
    }
    Plankat::TMetaObjectStorage storage(nullptr);
    auto file = package.empty() ? Plankat::TClassifierFile::OpenFromResource("DEFAULT_CLASSIFIER") : OpenPackage(package);
    if (!storage.LoadPackage(*file))
        throw Plankat::EInOutError(Plankat::Format("В пакете нет \"%s\" или \"%s\"",
                                                   {Plankat::TClassifierFile::ClassifierMember,
                                                    Plankat::TClassifierFile::RefBooksMember}));
    auto stats = Plankat::TClassifierStats::Collect(*storage.FClassifier, *file);
    for (const auto& [name, value] : stats.Lines())
        std::cout << name << ": " << value << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        Usage();
        return args.empty() ? 2 : 0;
    }
    try {
        if (args.size() >= 2 && args[0] == "classifier" && args[1] == "stats")
            return ClassifierStats({args.begin() + 2, args.end()});
    } catch (const std::exception& e) {
        std::cerr << "plankat: " << e.what() << "\n";
        return 1;
    }
    Usage();
    return 2;
}
