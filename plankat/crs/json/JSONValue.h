#pragma once
// The module's JSON document model: a value holder of one kind, ordered objects with unique names
// and arrays. Used by every JSON form of the coordinate-system descriptions.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Plankat {

enum TJSONValueType {
    jvtNull,
    jvtString,
    jvtInt32,
    jvtInt64,
    jvtDouble,
    jvtBoolean,
    jvtDateTime,
    jvtBinary,
    jvtArray,
    jvtObject
};

using TBytes = std::vector<uint8_t>;

// A date-time as days since 1899-12-30 with the time of day as fraction.
struct TDateTime {
    double Value = 0;
    bool operator==(const TDateTime&) const = default;
};

// The scalar values a property can be read as without knowing its kind.
class TJSONVariant {
public:
    using TValue = std::variant<std::monostate, std::string, int32_t, int64_t, double, bool, TDateTime, TBytes>;
    TJSONVariant() = default;
    TJSONVariant(TValue aValue) : FValue(std::move(aValue)) {}
    TJSONVariant(const char* aValue) : FValue(std::string(aValue)) {}
    TJSONVariant(std::string aValue) : FValue(std::move(aValue)) {}
    TJSONVariant(int32_t aValue) : FValue(aValue) {}
    TJSONVariant(int64_t aValue) : FValue(aValue) {}
    TJSONVariant(double aValue) : FValue(aValue) {}
    TJSONVariant(bool aValue) : FValue(aValue) {}
    bool IsNull() const { return FValue.index() == 0; }
    const TValue& Value() const { return FValue; }
    // Text of the value: empty for null, "True"/"False", numbers in the module's general form.
    std::string ToString() const;

private:
    TValue FValue;
};

class TJSONArray;
class TJSONObject;

class TJSONValue {
public:
    TJSONValue();
    ~TJSONValue();
    TJSONValue(const TJSONValue& anOther);
    TJSONValue& operator=(const TJSONValue& anOther);

    TJSONValueType ValueType() const { return TJSONValueType(FValue.index()); }
    bool IsNull() const { return ValueType() == jvtNull; }
    void Clear();
    void Assign(const TJSONValue& aValue);

    // Scalar getters raise EJSONException "Invalid TypeCast" for a value of another kind.
    const std::string& AsString() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    TJSONVariant AsVariant() const;
    // These never fail: a value of another kind is replaced by an empty one of the asked kind.
    TBytes& AsBinary();
    TJSONArray& AsArray();
    TJSONObject& AsObject();

    void SetString(std::string aValue);
    void SetInteger(int32_t aValue);
    void SetInt64(int64_t aValue);
    void SetDouble(double aValue);
    void SetBoolean(bool aValue);
    void SetDateTime(TDateTime aValue);
    void SetBinary(TBytes aValue);
    void SetVariant(const TJSONVariant& aValue);

    // Read-only access to containers of a value known to hold one (nullptr otherwise).
    const TJSONArray* ArrayOrNull() const;
    const TJSONObject* ObjectOrNull() const;

private:
    using TValue = std::variant<std::monostate, std::string, int32_t, int64_t, double, bool, TDateTime, TBytes,
                                std::unique_ptr<TJSONArray>, std::unique_ptr<TJSONObject>>;
    TValue FValue;
};

class TJSONObject {
public:
    TJSONObject() = default;
    TJSONObject(const TJSONObject& anOther) { Assign(anOther); }
    TJSONObject& operator=(const TJSONObject& anOther);

    // Appends a new null property; raises "Property with name \"%s\" already exists".
    TJSONValue& Add(const std::string& aName);
    TJSONValue* FindValue(const std::string& aName);
    const TJSONValue* FindValue(const std::string& aName) const;
    // Raises "Property \"%s\" not found".
    TJSONValue& GetValue(const std::string& aName);
    const TJSONValue& GetValue(const std::string& aName) const;
    // The existing property or a new one appended at the end.
    TJSONValue& Ensure(const std::string& aName);
    TJSONValue& operator[](const std::string& aName) { return Ensure(aName); }
    TJSONVariant GetDefVariantValue(const std::string& aName, const TJSONVariant& aDefault) const;
    bool Remove(const std::string& aName);
    bool ValueExist(const std::string& aName) const { return FindValue(aName) != nullptr; }
    void Clear() { FItems.clear(); }
    int Count() const { return int(FItems.size()); }
    const std::string& Names(int anIndex) const;
    TJSONValue& Values(int anIndex);
    const TJSONValue& Values(int anIndex) const;
    void Assign(const TJSONObject& anOther);

private:
    int IndexOf(const std::string& aName) const;
    std::vector<std::pair<std::string, std::unique_ptr<TJSONValue>>> FItems;
};

class TJSONArray {
public:
    TJSONArray() = default;
    TJSONArray(const TJSONArray& anOther) { Assign(anOther); }
    TJSONArray& operator=(const TJSONArray& anOther);

    TJSONValue& Add();
    TJSONValue& Items(int anIndex);
    const TJSONValue& Items(int anIndex) const;
    int Count() const { return int(FItems.size()); }
    void Remove(int anIndex);
    void Clear() { FItems.clear(); }
    void Assign(const TJSONArray& anOther);

private:
    void CheckIndex(int anIndex) const;
    std::vector<std::unique_ptr<TJSONValue>> FItems;
};

} // namespace Plankat
