/*
 * Implements the value holder, object and array of the document model. TJSONValue keeps one
 * std::variant whose index is the TJSONValueType, with arrays and objects owned through
 * unique_ptr. Objects and arrays own each member through its own unique_ptr, so references
 * returned by Add, Items or Values stay valid while the container grows. Copy constructors and
 * assignment all go through Assign, which rebuilds nested containers recursively, so every copy is
 * deep.
 */
#include "plankat/crs/json/JSONValue.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

namespace Plankat {

namespace {
[[noreturn]] void InvalidTypeCast() { throw EJSONException("Invalid TypeCast"); }
} // namespace

std::string TJSONVariant::ToString() const
{
    // Dates print as their raw day count and bytes are copied character for character, with no
    // formatting.
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(int32_t i) const { return IntToStr(i); }
        std::string operator()(int64_t i) const { return IntToStr(i); }
        std::string operator()(double d) const { return FloatToStr(d); }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(TDateTime d) const { return FloatToStr(d.Value); }
        std::string operator()(const TBytes& b) const { return std::string(b.begin(), b.end()); }
    };
    return std::visit(V{}, FValue);
}

// ---- TJSONValue ----

TJSONValue::TJSONValue() = default;
TJSONValue::~TJSONValue() = default;
TJSONValue::TJSONValue(const TJSONValue& anOther) { Assign(anOther); }

TJSONValue& TJSONValue::operator=(const TJSONValue& anOther)
{
    Assign(anOther);
    return *this;
}

// Clearing destroys any owned array or object along with all its contents.
void TJSONValue::Clear() { FValue = std::monostate{}; }

void TJSONValue::Assign(const TJSONValue& aValue)
{
    if (&aValue == this)
        return;
    // Containers are copied into a new unique_ptr before FValue is overwritten, so a value can be
    // assigned from an array or object nested inside itself.
    switch (aValue.ValueType()) {
    case jvtArray:
        FValue = std::make_unique<TJSONArray>(*std::get<std::unique_ptr<TJSONArray>>(aValue.FValue));
        break;
    case jvtObject:
        FValue = std::make_unique<TJSONObject>(*std::get<std::unique_ptr<TJSONObject>>(aValue.FValue));
        break;
    case jvtNull: FValue = std::monostate{}; break;
    case jvtString: FValue = std::get<std::string>(aValue.FValue); break;
    case jvtInt32: FValue = std::get<int32_t>(aValue.FValue); break;
    case jvtInt64: FValue = std::get<int64_t>(aValue.FValue); break;
    case jvtDouble: FValue = std::get<double>(aValue.FValue); break;
    case jvtBoolean: FValue = std::get<bool>(aValue.FValue); break;
    case jvtDateTime: FValue = std::get<TDateTime>(aValue.FValue); break;
    case jvtBinary: FValue = std::get<TBytes>(aValue.FValue); break;
    }
}

const std::string& TJSONValue::AsString() const
{
    if (auto* s = std::get_if<std::string>(&FValue))
        return *s;
    InvalidTypeCast();
}

int32_t TJSONValue::AsInteger() const
{
    // AsInteger accepts Int32 only: the text 5000000000 reads as Int64 and makes this raise, while
    // AsInt64 and AsDouble widen Int32.
    if (auto* i = std::get_if<int32_t>(&FValue))
        return *i;
    InvalidTypeCast();
}

int64_t TJSONValue::AsInt64() const
{
    if (auto* i = std::get_if<int32_t>(&FValue))
        return *i;
    if (auto* i = std::get_if<int64_t>(&FValue))
        return *i;
    InvalidTypeCast();
}

double TJSONValue::AsDouble() const
{
    if (auto* i = std::get_if<int32_t>(&FValue))
        return *i;
    // Int64 values beyond 2^53 may lose low digits in the conversion to double.
    if (auto* i = std::get_if<int64_t>(&FValue))
        return double(*i);
    if (auto* d = std::get_if<double>(&FValue))
        return *d;
    InvalidTypeCast();
}

bool TJSONValue::AsBoolean() const
{
    if (auto* b = std::get_if<bool>(&FValue))
        return *b;
    InvalidTypeCast();
}

TDateTime TJSONValue::AsDateTime() const
{
    if (auto* d = std::get_if<TDateTime>(&FValue))
        return *d;
    InvalidTypeCast();
}

TJSONVariant TJSONValue::AsVariant() const
{
    // Arrays and objects have no variant form and fall to the default, which raises.
    switch (ValueType()) {
    case jvtNull: return {};
    case jvtString: return TJSONVariant(std::get<std::string>(FValue));
    case jvtInt32: return TJSONVariant(std::get<int32_t>(FValue));
    case jvtInt64: return TJSONVariant(std::get<int64_t>(FValue));
    case jvtDouble: return TJSONVariant(std::get<double>(FValue));
    case jvtBoolean: return TJSONVariant(std::get<bool>(FValue));
    // TDateTime and TBytes have no direct TJSONVariant constructor, so they are wrapped in TValue
    // first.
    case jvtDateTime: return TJSONVariant(TJSONVariant::TValue(std::get<TDateTime>(FValue)));
    case jvtBinary: return TJSONVariant(TJSONVariant::TValue(std::get<TBytes>(FValue)));
    default: InvalidTypeCast();
    }
}

TBytes& TJSONValue::AsBinary()
{
    // Any other content, such as a string, is discarded and replaced by an empty byte array.
    if (!std::holds_alternative<TBytes>(FValue))
        FValue = TBytes{};
    return std::get<TBytes>(FValue);
}

TJSONArray& TJSONValue::AsArray()
{
    // An existing array is kept with its items; anything else, including an object, is dropped for
    // a new empty array.
    if (!std::holds_alternative<std::unique_ptr<TJSONArray>>(FValue))
        FValue = std::make_unique<TJSONArray>();
    return *std::get<std::unique_ptr<TJSONArray>>(FValue);
}

TJSONObject& TJSONValue::AsObject()
{
    if (!std::holds_alternative<std::unique_ptr<TJSONObject>>(FValue))
        FValue = std::make_unique<TJSONObject>();
    return *std::get<std::unique_ptr<TJSONObject>>(FValue);
}

// No conversion happens here, unlike AsArray, so this works on const values.
const TJSONArray* TJSONValue::ArrayOrNull() const
{
    auto* a = std::get_if<std::unique_ptr<TJSONArray>>(&FValue);
    return a ? a->get() : nullptr;
}

const TJSONObject* TJSONValue::ObjectOrNull() const
{
    auto* o = std::get_if<std::unique_ptr<TJSONObject>>(&FValue);
    return o ? o->get() : nullptr;
}

void TJSONValue::SetString(std::string aValue) { FValue = std::move(aValue); }
void TJSONValue::SetInteger(int32_t aValue) { FValue = aValue; }
void TJSONValue::SetInt64(int64_t aValue) { FValue = aValue; }
void TJSONValue::SetDouble(double aValue) { FValue = aValue; }
void TJSONValue::SetBoolean(bool aValue) { FValue = aValue; }
void TJSONValue::SetDateTime(TDateTime aValue) { FValue = aValue; }
void TJSONValue::SetBinary(TBytes aValue) { FValue = std::move(aValue); }

void TJSONValue::SetVariant(const TJSONVariant& aValue)
{
    // Each variant alternative lands on the same alternative of FValue, so a null variant makes
    // the value null.
    std::visit([this](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
            FValue = std::monostate{};
        else
            FValue = v;
    }, aValue.Value());
}

// ---- TJSONObject ----

TJSONObject& TJSONObject::operator=(const TJSONObject& anOther)
{
    Assign(anOther);
    return *this;
}

void TJSONObject::Assign(const TJSONObject& anOther)
{
    if (&anOther == this)
        return;
    // The copy is built in a separate vector and moved in at the end, so the object keeps its old
    // members if copying throws and can be assigned from one of its own nested objects.
    decltype(FItems) items;
    items.reserve(anOther.FItems.size());
    for (const auto& [name, value] : anOther.FItems)
        items.emplace_back(name, std::make_unique<TJSONValue>(*value));
    FItems = std::move(items);
}

// Linear search by exact, case-sensitive name; Add runs it each time, so building an object of n
// members takes quadratic time.
int TJSONObject::IndexOf(const std::string& aName) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].first == aName)
            return int(i);
    return -1;
}

TJSONValue& TJSONObject::Add(const std::string& aName)
{
    // A duplicate leaves the object unchanged.
    if (IndexOf(aName) >= 0)
        throw EJSONException(Format("Property with name \"%s\" already exists", {aName}));
    FItems.emplace_back(aName, std::make_unique<TJSONValue>());
    return *FItems.back().second;
}

TJSONValue* TJSONObject::FindValue(const std::string& aName)
{
    int i = IndexOf(aName);
    // A missing name gives nullptr, not an exception.
    return i < 0 ? nullptr : FItems[size_t(i)].second.get();
}

const TJSONValue* TJSONObject::FindValue(const std::string& aName) const
{
    int i = IndexOf(aName);
    return i < 0 ? nullptr : FItems[size_t(i)].second.get();
}

TJSONValue& TJSONObject::GetValue(const std::string& aName)
{
    if (auto* v = FindValue(aName))
        return *v;
    throw EJSONException(Format("Property \"%s\" not found", {aName}));
}

const TJSONValue& TJSONObject::GetValue(const std::string& aName) const
{
    if (auto* v = FindValue(aName))
        return *v;
    throw EJSONException(Format("Property \"%s\" not found", {aName}));
}

TJSONValue& TJSONObject::Ensure(const std::string& aName)
{
    // An existing member keeps its value and place; a new one is null and goes last.
    if (auto* v = FindValue(aName))
        return *v;
    return Add(aName);
}

TJSONVariant TJSONObject::GetDefVariantValue(const std::string& aName, const TJSONVariant& aDefault) const
{
    // Only a missing member gives aDefault: a member holding null gives an empty variant, and one
    // holding an array or object raises through AsVariant.
    const TJSONValue* v = FindValue(aName);
    return v ? v->AsVariant() : aDefault;
}

bool TJSONObject::Remove(const std::string& aName)
{
    int i = IndexOf(aName);
    if (i < 0)
        return false;
    // Later members shift down one index.
    FItems.erase(FItems.begin() + i);
    return true;
}

const std::string& TJSONObject::Names(int anIndex) const
{
    // The message carries the bad index, e.g. Names(3) on a three-member object reports 3.
    if (anIndex < 0 || anIndex >= Count())
        throw EListError(Format("List index out of bounds (%d)", {anIndex}));
    return FItems[size_t(anIndex)].first;
}

TJSONValue& TJSONObject::Values(int anIndex)
{
    if (anIndex < 0 || anIndex >= Count())
        throw EListError(Format("List index out of bounds (%d)", {anIndex}));
    return *FItems[size_t(anIndex)].second;
}

const TJSONValue& TJSONObject::Values(int anIndex) const
{
    // Reuses the non-const bounds check; nothing is modified.
    return const_cast<TJSONObject*>(this)->Values(anIndex);
}

// ---- TJSONArray ----

TJSONArray& TJSONArray::operator=(const TJSONArray& anOther)
{
    Assign(anOther);
    return *this;
}

void TJSONArray::Assign(const TJSONArray& anOther)
{
    if (&anOther == this)
        return;
    // Same build-then-replace copy as TJSONObject::Assign.
    decltype(FItems) items;
    items.reserve(anOther.FItems.size());
    for (const auto& v : anOther.FItems)
        items.push_back(std::make_unique<TJSONValue>(*v));
    FItems = std::move(items);
}

TJSONValue& TJSONArray::Add()
{
    // New items start null.
    FItems.push_back(std::make_unique<TJSONValue>());
    return *FItems.back();
}

void TJSONArray::CheckIndex(int anIndex) const
{
    if (anIndex < 0 || anIndex >= Count())
        throw EListError(Format("List index out of bounds (%d)", {anIndex}));
}

TJSONValue& TJSONArray::Items(int anIndex)
{
    CheckIndex(anIndex);
    return *FItems[size_t(anIndex)];
}

const TJSONValue& TJSONArray::Items(int anIndex) const
{
    CheckIndex(anIndex);
    return *FItems[size_t(anIndex)];
}

void TJSONArray::Remove(int anIndex)
{
    CheckIndex(anIndex);
    // Items after anIndex move down one place, so indexes held by callers shift.
    FItems.erase(FItems.begin() + anIndex);
}

} // namespace Plankat
