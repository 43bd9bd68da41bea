#pragma once
// Checking of the SQL condition text callers pass to data statements: only field names of the
// table, "?" parameters, comparison operators, parentheses and the words AND, OR, NOT, IS, NULL,
// LIKE, IN, BETWEEN are allowed. Values must travel as parameters; literals are refused.
#include "zemis/db/ZemisDatabase.h"

#include <string>
#include <vector>

namespace Zemis {

// The condition rebuilt with quoted field names; "" for an empty condition. Throws
// EZemisHostError for anything else, or when the number of "?" differs from aParamCount.
std::string RebuildCondition(const std::string& aCondition, const std::vector<TFieldDef>& aFields, size_t aParamCount);

} // namespace Zemis
