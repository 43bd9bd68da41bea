#pragma once
// The basic types of the host automation interface: the host error, dates, semantic values,
// the base interface and the counted pointer every interface is held by.
#include "plankat/support/CivilDate.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace Plankat {

// The error of a failed host call; the message is the host's own error text.
class EZemisHostError : public Exception {
public:
    using Exception::Exception;
};

// A calendar date-time as the host stores it: days since 1899-12-30, the fraction is the time of day.
struct TZemisDate {
    double Value = 0.0;
    friend bool operator==(const TZemisDate&, const TZemisDate&) = default;
};

// A semantic value: null, integer, float, string, Boolean or date.
class TZemisVariant {
public:
    enum TKind { vkNull = 0, vkInteger, vkFloat, vkString, vkBoolean, vkDate };

    TZemisVariant() = default;
    TZemisVariant(std::nullptr_t) {}
    TZemisVariant(int aValue) : FValue(int64_t(aValue)) {}
    TZemisVariant(int64_t aValue) : FValue(aValue) {}
    TZemisVariant(double aValue) : FValue(aValue) {}
    TZemisVariant(bool aValue) : FValue(aValue) {}
    TZemisVariant(TZemisDate aValue) : FValue(aValue) {}
    TZemisVariant(const char* aValue) : FValue(std::string(aValue ? aValue : "")) {}
    TZemisVariant(std::string aValue) : FValue(std::move(aValue)) {}

    TKind Kind() const { return TKind(FValue.index()); }
    bool IsNull() const { return Kind() == vkNull; }

    int64_t Integer() const { return std::get<int64_t>(FValue); }
    double Float() const { return std::get<double>(FValue); }
    const std::string& String() const { return std::get<std::string>(FValue); }
    bool Boolean() const { return std::get<bool>(FValue); }
    TZemisDate Date() const { return std::get<TZemisDate>(FValue); }

    // The text form: "" for null, decimal integers, floats with up to 15 significant digits and
    // "." as separator, "True"/"False", dates as "dd.mm.yyyy" plus " hh:nn:ss" when there is a time.
    std::string AsString() const;

    friend bool operator==(const TZemisVariant&, const TZemisVariant&) = default;

private:
    std::variant<std::monostate, int64_t, double, std::string, bool, TZemisDate> FValue;
};

// Base of every host interface.
class IZemisUnknown {
public:
    virtual ~IZemisUnknown() = default;
};

template <class T> using ZPtr = std::shared_ptr<T>;

inline std::string TZemisVariant::AsString() const
{
    switch (Kind()) {
    case vkNull:
        return {};
    case vkInteger:
        return std::to_string(Integer());
    case vkFloat:
        return FormatGeneral(Float(), 15);
    case vkString:
        return String();
    case vkBoolean:
        return Boolean() ? "True" : "False";
    case vkDate: {
        // Civil date from days since 1899-12-30 (day 25569 is 1970-01-01).
        double v = Date().Value;
        int64_t days = int64_t(std::floor(v));
        double frac = v - double(days);
        int64_t secs = int64_t(std::llround(frac * 86400.0));
        if (secs >= 86400) { days += 1; secs -= 86400; }
        TCivilDate c = DaysToCivilDate(days);
        char buf[40];
        if (secs == 0)
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", c.Day, c.Month, int(c.Year));
        else
            std::snprintf(buf, sizeof buf, "%02d.%02d.%04d %02d:%02d:%02d", c.Day, c.Month, int(c.Year),
                          int(secs / 3600), int(secs / 60 % 60), int(secs % 60));
        return buf;
    }
    }
    return {};
}

} // namespace Plankat
