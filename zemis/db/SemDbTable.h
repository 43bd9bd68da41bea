#pragma once
// Physical tables of the database (IZemisSemDbTable): a real table of the engine per semantic table
// or reference book, its field and index descriptions, and parameterised data statements (their SQL
// is TSemTableStore's).
#include "plankat/host/ZemisAPI.h"

#include <memory>
#include <string>

namespace Zemis {

class TZemisDatabase;

// The physical table of that name: the stored one, or a new unsaved one when none exists.
std::shared_ptr<Plankat::IZemisSemDbTable> OpenSemDbTable(const std::shared_ptr<TZemisDatabase>& aDb,
                                                          const std::string& aTableName);
std::shared_ptr<Plankat::IZemisSemDbTables> NewSemDbTables(const std::shared_ptr<TZemisDatabase>& aDb);

// Checks a table name: non-empty, at most 128 characters, no control characters, valid UTF-8.
bool IsValidTableName(const std::string& aName);

} // namespace Zemis
