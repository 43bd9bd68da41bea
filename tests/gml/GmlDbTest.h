#pragma once
// A fresh host database (a file in a folder of its own, or on the test server in the server run) with the shipped classifier loaded (Build() builds it
// into the database).
#include "TestDatabase.h"
#include "gml/GmlTestFiles.h"

#include "plankat/classifier/MetaObjectStorage.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/ClassifierBuilder.h"
#include "zemis/app/ZemisHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace GmlTest {

class TGmlDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TEST_SERVER();
        FHost = Zemis::TZemisHost::Create(ZemisTest::NewTestDatabaseName(FFiles.Dir(), "db.zdb"));
        FHelper.LinkWithZemis(FHost->Application());
        FStorage = std::make_unique<Plankat::TMetaObjectStorage>(&FHelper);
        FStorage->LoadFromResource("DEFAULT_CLASSIFIER");
    }
    void Build() { Plankat::TZemisClassifierBuilder(&FHelper).Build(*FStorage->FClassifier, *FStorage->FClassifierMap); }
    void TearDown() override
    {
        FStorage.reset();
        FHelper.LinkWithZemis(nullptr);
        FHost.reset();
    }
    const Plankat::TMetaClasses& Classes() { return FStorage->FClassifier->FClassses; }

    TTempFiles FFiles;
    std::shared_ptr<Zemis::TZemisHost> FHost;
    Plankat::TZemisAPIHelper FHelper;
    std::unique_ptr<Plankat::TMetaObjectStorage> FStorage;
};

} // namespace GmlTest
