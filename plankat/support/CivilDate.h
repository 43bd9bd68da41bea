#pragma once
// Calendar dates stored as days since 1899-12-30 (the fraction is the time of day).
#include <cmath>
#include <cstdint>

namespace Plankat {

struct TCivilDate {
    int64_t Year;
    int Month;
    int Day;
};

// The proleptic Gregorian date of a whole day number (day 25569 is 1970-01-01).
inline TCivilDate DaysToCivilDate(int64_t aDays)
{
    int64_t z = aDays - 25569 + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t y = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    int d = int(doy - (153 * mp + 2) / 5 + 1);
    int m = int(mp < 10 ? mp + 3 : mp - 9);
    if (m <= 2)
        ++y;
    return {y, m, d};
}

// The day number of a proleptic Gregorian date.
inline int64_t CivilDateToDays(int64_t aYear, int64_t aMonth, int64_t aDay)
{
    int64_t y = aYear - (aMonth <= 2);
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (aMonth + (aMonth > 2 ? -3 : 9)) + 2) / 5 + aDay - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 25569;
}

} // namespace Plankat
