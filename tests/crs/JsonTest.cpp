/*
 * Tests the JSON value model and its text reader and writer. Scalar getters throw "Invalid
 * TypeCast" on another kind, while container getters replace the value. Object names are unique
 * and case-sensitive, and Assign copies deeply. Text round-trips keep order and kinds, and bad
 * text is refused without touching the holder. Each test builds values in memory and compares
 * getters, produced text or the message of an expected exception.
 */
#include "plankat/crs/json/JSONText.h"
#include "plankat/support/Exceptions.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Plankat;

namespace {

// Only Plankat::Exception is caught, so any other exception escapes and fails the test. The
// message is returned so EXPECT_EQ can compare it, and "" means the call threw nothing.
std::string ErrorOf(const std::function<void()>& aCall)
{
    try {
        aCall();
    } catch (const Exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(JsonValue, ScalarGettersAcceptOnlyTheirKinds)
{
    TJSONValue v;
    EXPECT_TRUE(v.IsNull());
    v.SetInteger(7);
    EXPECT_EQ(v.AsInteger(), 7);
    EXPECT_EQ(v.AsInt64(), 7);
    EXPECT_EQ(v.AsDouble(), 7.0);
    EXPECT_EQ(ErrorOf([&] { v.AsString(); }), "Invalid TypeCast");
    EXPECT_EQ(ErrorOf([&] { v.AsBoolean(); }), "Invalid TypeCast");
    // 1 << 40 = 1099511627776 is outside the 32-bit range, so AsInteger refuses the value while
    // AsInt64 would accept it.
    v.SetInt64(int64_t(1) << 40);
    EXPECT_EQ(ErrorOf([&] { v.AsInteger(); }), "Invalid TypeCast");
    v.SetDouble(1.5);
    // A double is not read as an integer kind. Only AsDouble and AsVariant accept it, and the
    // variant prints it as "1.5".
    EXPECT_EQ(ErrorOf([&] { v.AsInt64(); }), "Invalid TypeCast");
    EXPECT_EQ(v.AsVariant().ToString(), "1.5");
    // Container getters replace a value of another kind.
    v.SetString("x");
    // AsArray on a string value does not throw. It turns the value into an empty array, so the
    // count is 0 and the kind is now jvtArray.
    EXPECT_EQ(v.AsArray().Count(), 0);
    EXPECT_EQ(v.ValueType(), jvtArray);
    EXPECT_EQ(ErrorOf([&] { v.AsVariant(); }), "Invalid TypeCast");
    // AsObject likewise replaces the array with an empty object before adding "a".
    v.AsObject().Add("a").SetBoolean(true);
    EXPECT_EQ(v.ValueType(), jvtObject);
}

TEST(JsonObject, NamesAreUniqueAndCaseSensitive)
{
    TJSONObject o;
    o.Add("Name").SetString("a");
    o.Add("name").SetString("b");
    // "Name" and "name" coexist because names compare case-sensitively. Adding "Name" a second
    // time is refused.
    EXPECT_EQ(ErrorOf([&] { o.Add("Name"); }), "Property with name \"Name\" already exists");
    EXPECT_EQ(ErrorOf([&] { o.GetValue("NAME"); }), "Property \"NAME\" not found");
    // Ensure returns the existing "name" value. For the absent "new" it appends a property, which
    // becomes index 2 of three.
    EXPECT_EQ(o.Ensure("name").AsString(), "b");
    o.Ensure("new").SetInteger(1);
    EXPECT_EQ(o.Count(), 3);
    EXPECT_EQ(o.Names(2), "new");
    EXPECT_EQ(o.GetDefVariantValue("missing", TJSONVariant("def")).ToString(), "def");
    EXPECT_TRUE(o.Remove("Name"));
    EXPECT_FALSE(o.ValueExist("Name"));
}

TEST(JsonValue, AssignIsDeep)
{
    TJSONValue a;
    a.AsObject().Ensure("list").AsArray().Add().SetString("x");
    TJSONValue b;
    b.Assign(a);
    // Changing a's nested string after Assign leaves b's copy at "x", so the nested array was
    // copied, not shared.
    a.AsObject().GetValue("list").AsArray().Items(0).SetString("changed");
    EXPECT_EQ(b.AsObject().GetValue("list").AsArray().Items(0).AsString(), "x");
}

TEST(JsonText, RoundTripKeepsOrderAndKinds)
{
    // 5000000000 exceeds the 32-bit range and so reads as Int64. 3.0 is integral and reads as
    // Int32 despite its decimal point. The Cyrillic string checks that UTF-8 text passes through.
    const std::string text = R"({"z":1,"a":[true,null,2.5,"Пулково"],"big":5000000000,"int":3.0,"o":{}})";
    TJSONValue v;
    JSONFromText(text, v);
    TJSONObject& o = v.AsObject();
    EXPECT_EQ(o.Names(0), "z");
    EXPECT_EQ(o.GetValue("int").ValueType(), jvtInt32); // integral values read as integers
    EXPECT_EQ(o.GetValue("big").ValueType(), jvtInt64);
    TJSONArray& a = o.GetValue("a").AsArray();
    EXPECT_TRUE(a.Items(0).AsBoolean());
    EXPECT_TRUE(a.Items(1).IsNull());
    EXPECT_EQ(a.Items(2).AsDouble(), 2.5);
    EXPECT_EQ(a.Items(3).AsString(), "Пулково");

    TJSONValue again;
    JSONFromText(JSONToText(v), again);
    // The texts are compared, not the values: writing, reading back and writing again must give
    // identical text.
    EXPECT_EQ(JSONToText(again), JSONToText(v));
}

TEST(JsonText, WriterFormsOfDatesAndBinaries)
{
    TJSONValue v;
    TJSONArray& a = v.AsArray();
    // A date-time is written as a date string and binary as hex digits, so bytes 01 AB give
    // "01AB". A zero date and an empty binary are both written as "{{null}}".
    a.Add().SetDateTime(TDateTime{45000});
    a.Add().SetDateTime(TDateTime{0});
    a.Add().SetBinary({0x01, 0xAB});
    a.Add().SetBinary({});
    EXPECT_EQ(JSONToText(v), R"(["2023-03-15","{{null}}","01AB","{{null}}"])");
}

TEST(JsonText, BadTextIsRefused)
{
    // The inputs are empty text, an unclosed object, a missing value, a trailing comma, text after
    // the value, a cut literal and bytes that are not valid UTF-8.
    for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "nul", "\"\xff\xfe\""}) {
        TJSONValue v;
        v.SetInteger(5);
        EXPECT_EQ(ErrorOf([&] { JSONFromText(text, v); }), "Can't JSON parse text") << text;
        EXPECT_EQ(v.AsInteger(), 5) << "a failed read keeps the holder";
    }
    TJSONValue v;
    // A duplicate key in a nested object surfaces the object's own message instead of the generic
    // parse error.
    EXPECT_EQ(ErrorOf([&] { JSONFromText(R"({"a":1,"b":{"c":1,"c":2}})", v); }),
              "Property with name \"c\" already exists");
}

TEST(JsonText, StreamReaderReadsFromTheStart)
{
    std::istringstream stream(R"({"k":"v"})");
    // The stream is moved 3 characters in, yet the whole object is read, so the reader starts from
    // the beginning of the stream.
    stream.seekg(3);
    TJSONValue v;
    TTextJSONReader(stream).Read(v);
    EXPECT_EQ(v.AsObject().GetValue("k").AsString(), "v");
    std::ostringstream out;
    TTextJSONWriter(out).Write(v);
    EXPECT_EQ(out.str(), R"({"k":"v"})");
}
