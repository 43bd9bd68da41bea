/*
 * Sets up each wizard test on the GML test database and points XDG_DATA_HOME into the test's own
 * folder. It also replaces the module's user questions with lambdas that either record the text
 * shown or return a preset answer held in the fixture's fields. Before driving a form, a test sets
 * FFolderAnswer, FFilesAnswer, FConfirmAnswer or FCsAnswer. Afterwards it reads FInformed,
 * FErrors, FAsked and FOpened. TearDown restores the default questions before the base fixture is
 * torn down.
 */
#pragma once
// A host database built with the shipped classifier, the module's questions answered by the test,
// and the journals kept in the test's own folder.
#include "gml/GmlDbTest.h"
#include "ui/UiFixture.h"

#include "plankat/crs/CoordinateReferenceDef.h"
#include "plankat/gml/import/GmlImportRun.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/UserQuestions.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>

#include <cstdlib>

namespace PlankatUiTest {

class TWizardTest : public GmlTest::TGmlDbTest {
protected:
    void SetUp() override
    {
        // The application object is made first, so any widget created during setup has one.
        EnsureWidgetApplication();
        GmlTest::TGmlDbTest::SetUp();
        Build();
        ::setenv("XDG_DATA_HOME", (FFiles.Dir() / "data").c_str(), 1);
        FDatabase.Caption = "WGS 84";
        FDatabase.Format = "PROJ4";
        FDatabase.Parameters = "+proj=longlat +datum=WGS84 +no_defs";
        // The database's coordinate system is geographic WGS 84 given as a PROJ string, and the
        // import helper shares it read-only.
        FHelper.FDatabaseCoordinateReference = std::make_shared<const Plankat::TCoordinateReferenceDef>(FDatabase);
        auto& q = Plankat::UserQuestions();
        // The lambdas capture this, so they must not outlive the fixture; TearDown resets them
        // first.
        q.ChooseFolder = [this](QWidget*, const QString&) { return FFolderAnswer; };
        q.ChooseFiles = [this](QWidget*, const QString&, const QString&) { return FFilesAnswer; };
        q.Inform = [this](QWidget*, const QString& aText) { FInformed << aText; };
        q.ShowError = [this](QWidget*, const QString& aText) { FErrors << aText; };
        q.Confirm = [this](QWidget*, const QString& aText) {
            FAsked << aText;
            return FConfirmAnswer;
        };
        q.OpenFile = [this](const std::string& aPath) { FOpened.push_back(aPath); };
        q.EditCoordinateSystem = [this](QWidget*, Plankat::TCoordinateSystemCatalog&, Plankat::TCoordinateReferenceDef& aDef) {
            // Editing a coordinate system always reports success and replaces the definition with
            // FCsAnswer.
            aDef = FCsAnswer;
            return true;
        };
    }
    void TearDown() override
    {
        Plankat::ResetUserQuestions();
        ::unsetenv("XDG_DATA_HOME");
        GmlTest::TGmlDbTest::TearDown();
    }

    // Imports sample documents of data/samples by name ("Health").
    void ImportSamples(const std::vector<std::string>& aNames)
    {
        std::vector<std::string> files;
        for (const auto& name : aNames)
            files.push_back(SamplePath(name));
        Plankat::TImportSettings settings;
        Plankat::TGmlImportRun run(&FHelper, Classes(), settings);
        Plankat::TTaskExecution execution({}, {});
        run.Run(files, execution);
        // An ASSERT in a void helper ends only this helper. The calling test goes on unless it
        // checks HasFatalFailure.
        ASSERT_EQ(run.ErrorText(), "");
    }
    static std::string SamplePath(const std::string& aName)
    {
        return std::string(std::getenv("PLANKAT_SOURCE_DIR")) + "/data/samples/" + aName + ".gml";
    }

    template <class T> static T* Child(QWidget& aForm, const char* aName)
    {
        // A missing child is reported as a failure naming the object, and null is returned.
        T* child = aForm.findChild<T*>(aName);
        EXPECT_NE(child, nullptr) << aName;
        return child;
    }
    static void Click(QWidget& aForm, const char* aName) { Child<QAbstractButton>(aForm, aName)->click(); }
    static QString Text(QWidget& aForm, const char* aName) { return Child<QAbstractButton>(aForm, aName)->text(); }
    static QString Memo(QWidget& aForm) { return Child<QPlainTextEdit>(aForm, "CsMemo")->toPlainText(); }

    Plankat::TCoordinateReferenceDef FDatabase;
    Plankat::TCoordinateReferenceDef FCsAnswer;
    std::string FFolderAnswer;
    std::vector<std::string> FFilesAnswer;
    // Confirm answers yes unless a test sets this to false.
    bool FConfirmAnswer = true;
    QStringList FInformed, FErrors, FAsked;
    std::vector<std::string> FOpened;
};

} // namespace PlankatUiTest
