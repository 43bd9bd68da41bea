#pragma once
// A host database with the default classifier built into it, made once per test program and copied
// for every test, and the classifier storage bound to it as the add-on has it after a start.
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "TestFolder.h"
#include "zemis/app/ZemisHost.h"

#include <filesystem>
#include <memory>
#include <string>

namespace PlankatUiTest {

class THostDb {
public:
    THostDb() : FDir(FreshTestFolder("plankat-ui"))
    {
        std::filesystem::copy_file(Template(), FDir / "db.zdb");
        FHost = Zemis::TZemisHost::Open((FDir / "db.zdb").string());
        FHelper.LinkWithZemis(FHost->Application());
        FStorage = std::make_unique<Plankat::TMetaObjectStorage>(&FHelper);
        FStorage->LoadFromResource("DEFAULT_CLASSIFIER");
    }
    ~THostDb()
    {
        FStorage.reset();
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
        std::filesystem::remove_all(FDir);
    }

    std::filesystem::path Dir() const { return FDir; }
    Zemis::TZemisHost& Host() { return *FHost; }
    Plankat::TZemisAPIHelper& Helper() { return FHelper; }
    Plankat::TMetaObjectStorage& Storage() { return *FStorage; }

private:
    // The database of the first build, kept for the whole program.
    static std::string Template()
    {
        static const std::string path = [] {
            // Made in the first test, kept for the program: named without the test.
            std::filesystem::path dir = std::filesystem::temp_directory_path() / ("plankat-ui-template-" + std::to_string(::getpid()));
            std::filesystem::remove_all(dir);
            std::filesystem::create_directories(dir);
            std::string file = (dir / "db.zdb").string();
            auto host = Zemis::TZemisHost::Create(file);
            Plankat::TZemisAPIHelper helper;
            helper.LinkWithZemis(host->Application());
            {
                Plankat::TMetaObjectStorage storage(&helper);
                storage.LoadFromResource("DEFAULT_CLASSIFIER");
                Plankat::TZemisClassifierBuilder(&helper).Build(*storage.FClassifier, *storage.FClassifierMap,
                                                                storage.FClassifierStyles.get());
            }
            helper.LinkWithZemis(nullptr);
            host.reset();
            std::atexit([] {
                std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("plankat-ui-template-" + std::to_string(::getpid())));
            });
            return file;
        }();
        return path;
    }

    std::filesystem::path FDir;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    Plankat::TZemisAPIHelper FHelper;
    std::unique_ptr<Plankat::TMetaObjectStorage> FStorage;
};

} // namespace PlankatUiTest
