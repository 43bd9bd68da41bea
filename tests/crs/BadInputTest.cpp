// Mutated and hostile input for every reader of outside text in this area: each either reads or
// raises the module's exception; none crashes.
#include "plankat/crs/CoordinateReference.h"
#include "plankat/crs/GisDatabaseConfiguration.h"
#include "plankat/crs/json/JSONText.h"
#include "plankat/geometry/TransformData.h"

#include <gtest/gtest.h>

#include <random>

using namespace Plankat;

namespace {

struct TMutants {
    int Accepted = 0, Refused = 0;
};

// Random byte changes, insertions and cuts of a valid text, each handed to aRead, which returns
// whether it took the text as meaningful; an exception of the module counts as a refusal. Anything
// else (another exception, a crash) fails the test.
template <typename F>
TMutants Mutate(const std::string& aValid, int aRounds, F&& aRead)
{
    std::mt19937 random(12345);
    TMutants result;
    for (int round = 0; round < aRounds; ++round) {
        std::string text = aValid;
        int edits = 1 + int(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            size_t at = random() % text.size();
            switch (random() % 3) {
            case 0: text[at] = char(random() % 256); break;
            case 1: text.insert(at, 1, "{}[]\",:<>()\\"[random() % 12]); break;
            default: text.resize(at); break;
            }
        }
        try {
            (aRead(text) ? result.Accepted : result.Refused)++;
        } catch (const Exception&) {
            result.Refused++;
        }
    }
    return result;
}

// Both outcomes occur: the mutants reached the reader's refusals and its acceptance alike.
void ExpectBothOutcomes(const TMutants& aMutants)
{
    EXPECT_GT(aMutants.Accepted, 0);
    EXPECT_GT(aMutants.Refused, 0);
}

} // namespace

TEST(BadInput, MutatedJsonDescriptions)
{
    const std::string valid = R"({"Caption":"Зона","Format":"MSK","Parameters":"{\"Zones\":[]}","Type":"Projected","BBox":"1 2 3 4"})";
    ExpectBothOutcomes(Mutate(valid, 3000, [](const std::string& text) {
        TJSONValue v;
        JSONFromText(text, v);
        TCoordinateReferenceDef def;
        def.ReadFromJson(v.AsObject());
        JSONToText(v);
        return true;
    }));
}

TEST(BadInput, DeeplyNestedJsonIsRefused)
{
    std::string deep(100000, '[');
    TJSONValue v;
    EXPECT_THROW(JSONFromText(deep + std::string(100000, ']'), v), EJSONException);
    std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_NO_THROW(JSONFromText(fine, v));
}

TEST(BadInput, MutatedTransformStreams)
{
    TTransformData data;
    data.Add(std::make_unique<TTransformTranslationItem>(10, 20));
    data.Add(std::make_unique<TTransformRotationItem>(0.5));
    data.Add(std::make_unique<TTransformShearItem>(1, 2));
    const std::string valid = data.SaveToBytes();
    ExpectBothOutcomes(Mutate(valid, 3000, [](const std::string& text) {
        TTransformData loaded;
        loaded.LoadFromBytes(text);
        loaded.ToMatrix();
        return true;
    }));
    ExpectBothOutcomes(Mutate(TransformDataToClipboard(data), 1000, [](const std::string& text) {
        TTransformData loaded;
        TransformDataFromClipboard(text, loaded);
        return true;
    }));
}

TEST(BadInput, MutatedConfigurations)
{
    const std::string valid = "<Configuration><DatabaseCoordinateReference caption=\"c\" switchXY=\"true\">"
                              "<BoundingBox>1 2 3 4</BoundingBox><Definition format=\"EPSG\">28407</Definition>"
                              "</DatabaseCoordinateReference></Configuration>";
    // An unreadable configuration gives the local system: count those as refused.
    ExpectBothOutcomes(Mutate(valid, 3000, [](const std::string& text) {
        return DatabaseCoordinateReferenceFromBytes(&text).Format == "EPSG";
    }));
    // An entity that would read a local file is not expanded.
    const std::string entity = "<!DOCTYPE c [<!ENTITY x SYSTEM \"/etc/passwd\">]><Configuration><DatabaseCoordinateReference>"
                               "<Definition format=\"EPSG\">&x;</Definition></DatabaseCoordinateReference></Configuration>";
    TCoordinateReferenceDef def = DatabaseCoordinateReferenceFromBytes(&entity);
    EXPECT_EQ(def.Parameters.find("root"), std::string::npos);
}
