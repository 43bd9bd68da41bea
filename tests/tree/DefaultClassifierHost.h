#pragma once
// A real host database in a private folder with the embedded default classifier loaded and built
// into it, and objects added to the classifier's layers as a user would draw them.
#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "zemis/app/ZemisHost.h"
#include "TestFolder.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace PlankatTest {

using namespace Plankat;

class TDefaultClassifierHost {
public:
    // Made in <temp>/<prefix>-<pid>, which may be created once per test program (a suite's set-up).
    explicit TDefaultClassifierHost(const std::string& aPrefix)
        : Folder(FreshFolder(aPrefix)), Host(Zemis::TZemisHost::Create((Folder / "db.zdb").string())),
          Storage(std::make_unique<TMetaObjectStorage>(&Helper))
    {
        Helper.LinkWithZemis(Host->Application());
        Storage->LoadFromResource("DEFAULT_CLASSIFIER");
        TZemisClassifierBuilder(&Helper).Build(*Storage->FClassifier, *Storage->FClassifierMap);
    }
    ~TDefaultClassifierHost()
    {
        Storage.reset();
        Helper.LinkWithZemis(nullptr);
        Host.reset();
        std::filesystem::remove_all(Folder);
    }

    static std::filesystem::path FreshFolder(const std::string& aPrefix)
    {
        return FreshTestFolder(aPrefix);
    }

    TClassifier& Classifier() { return *Storage->FClassifier; }
    // The first class (at any depth) with that caption.
    TMetaClassPtr Class(const std::string& aCaption) const
    {
        TMetaClassPtr found;
        std::function<void(const TMetaClassList&)> find = [&](const TMetaClassList& aList) {
            for (const auto& c : aList) {
                if (!found && c->FCaption == aCaption)
                    found = c;
                find(c->FSubClasses);
            }
        };
        find(Storage->FClassifier->FClassses.FClassses);
        return found;
    }
    // A line object of a single-geometry class in its subsection's layer, GLOBALID set; committed.
    // Not drawn, the object has no shape.
    std::string AddObject(const TMetaClass& aClass, const std::string& aGlobalId, double anX, double anY, bool aDrawn = true)
    {
        auto objects = Helper.ActiveDb()->MapObjects();
        auto object = objects->AddObject(aClass.Base()->FZemisLink->FId);
        if (aDrawn) {
            auto contour = object->Shapes()->Insert(-1, aClass.FStyleClasses[0]->FZemisLink->FId)->Contour();
            auto part = contour->Insert(-1);
            part->InsertVertex(-1, anX, anY, 0);
            part->InsertVertex(-1, anX + 10, anY + 10, 0);
        }
        auto table = std::dynamic_pointer_cast<IZemisSemTable>(aClass.GetSemTables().back()->FZemisLink->FObject);
        object->SemData()->SetValue(table->Name(), "GLOBALID", aGlobalId, 0);
        std::string id = object->ID();
        objects->UpdateChanges();
        return id;
    }

    std::filesystem::path Folder;
    std::shared_ptr<Zemis::TZemisHost> Host;
    TZemisAPIHelper Helper;
    std::unique_ptr<TMetaObjectStorage> Storage;
};

} // namespace PlankatTest
