/*
 * Turns JSON text into the TJSONValue model and back, using nlohmann's SAX parser for reading and
 * its ordered_json for writing. TTextJSONReader holds the whole text, and Read feeds it to
 * TModelBuilder, which creates each value in place through a stack of open containers.
 * TTextJSONWriter converts the model to an ordered_json tree and dumps it, writing dates and byte
 * arrays as text.
 */
#include "plankat/crs/json/JSONText.h"

#include "plankat/support/CivilDate.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <istream>
#include <iterator>
#include <limits>
#include <ostream>

namespace Plankat {

std::unique_ptr<TJSONValue> TJSONReader::CreateAndRead()
{
    auto value = std::make_unique<TJSONValue>();
    Read(*value);
    return value;
}

namespace {

// Builds the document model from parser events. Containers are filled in place, so a repeated name
// is refused by the object itself.
class TModelBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    // Deeper documents are refused: the model is freed and copied recursively.
    static constexpr size_t cMaxDepth = 512;

    explicit TModelBuilder(TJSONValue& aRoot) : FRoot(aRoot) {}

    bool null() override { Next(); return true; }
    bool boolean(bool v) override { Next().SetBoolean(v); return true; }
    bool number_integer(number_integer_t v) override { SetInteger(Next(), v); return true; }
    bool number_unsigned(number_unsigned_t v) override
    {
        TJSONValue& target = Next();
        // Values above the int64 maximum, such as 18446744073709551615, can only be kept as
        // Double.
        if (v > uint64_t(std::numeric_limits<int64_t>::max()))
            target.SetDouble(double(v));
        else
            SetInteger(target, int64_t(v));
        return true;
    }
    bool number_float(number_float_t v, const string_t&) override
    {
        TJSONValue& target = Next();
        // Only finite whole numbers in the int32 range become Int32: 3.0 and -7e2 read as 3 and
        // -700, while 2.5 or 1e10 stay Double.
        if (std::isfinite(v) && v == std::trunc(v) && v >= -2147483648.0 && v <= 2147483647.0)
            target.SetInteger(int32_t(v));
        else
            target.SetDouble(v);
        return true;
    }
    bool string(string_t& v) override { Next().SetString(v); return true; }
    bool binary(binary_t&) override { Next(); return true; }
    bool start_object(std::size_t) override
    {
        // Returning false stops the parse, so Read raises its parse error; the root container is
        // pushed at size 0, so at most 512 containers can be open at once.
        if (FStack.size() >= cMaxDepth)
            return false;
        // Next returns a null holder, which AsObject turns into an empty object; its address stays
        // valid while the parent grows because every member and item is held through its own
        // unique_ptr.
        TJSONValue& target = Next();
        target.AsObject();
        FStack.push_back(&target);
        return true;
    }
    bool key(string_t& v) override
    {
        // Add throws EJSONException for a name already present, and that exception leaves
        // sax_parse and Read in place of the generic parse message.
        FPending = &FStack.back()->AsObject().Add(v);
        return true;
    }
    bool end_object() override { FStack.pop_back(); return true; }
    bool start_array(std::size_t) override
    {
        if (FStack.size() >= cMaxDepth)
            return false;
        TJSONValue& target = Next();
        target.AsArray();
        FStack.push_back(&target);
        return true;
    }
    bool end_array() override { FStack.pop_back(); return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        return false;
    }

private:
    static void SetInteger(TJSONValue& aTarget, int64_t v)
    {
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
            aTarget.SetInteger(int32_t(v));
        else
            aTarget.SetInt64(v);
    }

    // The holder the next value goes into: the root, the pending member, or a new array item.
    TJSONValue& Next()
    {
        if (FStack.empty())
            return FRoot;
        TJSONValue* top = FStack.back();
        if (top->ValueType() == jvtArray)
            return top->AsArray().Add();
        // Inside an object the member created by key is filled once and then cleared, so each key
        // event pairs with one value.
        TJSONValue* pending = FPending;
        FPending = nullptr;
        return *pending;
    }

    TJSONValue& FRoot;
    std::vector<TJSONValue*> FStack;
    TJSONValue* FPending = nullptr;
};

std::string DateToText(TDateTime aDate)
{
    // A zero date is written as the text {{null}} rather than as a date.
    if (aDate.Value == 0)
        return "{{null}}";
    // Only whole days are kept: 1.75 floors to day 1 and the time of day is dropped.
    TCivilDate c = DaysToCivilDate(int64_t(std::floor(aDate.Value)));
    char buf[80];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", (long long)c.Year, c.Month, c.Day);
    return buf;
}

std::string BytesToText(const TBytes& aBytes)
{
    if (aBytes.empty())
        return "{{null}}";
    // Two upper-case hex digits per byte, high nibble first: bytes 0x0A, 0xFF give "0AFF".
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    s.reserve(aBytes.size() * 2);
    for (uint8_t b : aBytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

nlohmann::ordered_json ToNlohmann(const TJSONValue& aValue)
{
    switch (aValue.ValueType()) {
    case jvtNull: return nullptr;
    case jvtString: return aValue.AsString();
    case jvtInt32: return aValue.AsInteger();
    case jvtInt64: return aValue.AsInt64();
    case jvtDouble: return aValue.AsDouble();
    case jvtBoolean: return aValue.AsBoolean();
    case jvtDateTime: return DateToText(aValue.AsDateTime());
    // AsBinary is non-const; for a value already holding bytes it returns them without replacing
    // anything.
    case jvtBinary: return BytesToText(const_cast<TJSONValue&>(aValue).AsBinary());
    case jvtArray: {
        auto result = nlohmann::ordered_json::array();
        const TJSONArray& a = *aValue.ArrayOrNull();
        for (int i = 0; i < a.Count(); ++i)
            result.push_back(ToNlohmann(a.Items(i)));
        return result;
    }
    case jvtObject: {
        // ordered_json keeps the model's member order in the output.
        auto result = nlohmann::ordered_json::object();
        const TJSONObject& o = *aValue.ObjectOrNull();
        for (int i = 0; i < o.Count(); ++i)
            result[o.Names(i)] = ToNlohmann(o.Values(i));
        return result;
    }
    }
    throw EJSONException("Unknown JSON Type");
}

} // namespace

TTextJSONReader::TTextJSONReader(std::istream& aStream)
{
    // clear resets eof or fail flags left by earlier reads, so seekg can move back to the start.
    aStream.clear();
    aStream.seekg(0);
    FText.assign(std::istreambuf_iterator<char>(aStream), std::istreambuf_iterator<char>());
}

void TTextJSONReader::Read(TJSONValue& aValue)
{
    TJSONValue result;
    TModelBuilder builder(result);
    // Strict mode rejects anything after the first value, and comments are not accepted; parsing
    // goes into a local value, so aValue is left untouched when it fails.
    if (!nlohmann::json::sax_parse(FText, &builder, nlohmann::json::input_format_t::json, true, false))
        throw EJSONException("Can't JSON parse text");
    aValue.Assign(result);
}

void TTextJSONWriter::Write(const TJSONValue& aValue)
{
    // Compact output without indentation, non-ASCII kept as UTF-8, and invalid UTF-8 bytes
    // replaced instead of raising.
    std::string text = ToNlohmann(aValue).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (FText)
        *FText = std::move(text);
    if (FStream)
        FStream->write(text.data(), std::streamsize(text.size()));
}

std::string JSONToText(const TJSONValue& aValue)
{
    std::string text;
    TTextJSONWriter(text).Write(aValue);
    return text;
}

void JSONFromText(const std::string& aText, TJSONValue& aValue) { TTextJSONReader(aText).Read(aValue); }

} // namespace Plankat
