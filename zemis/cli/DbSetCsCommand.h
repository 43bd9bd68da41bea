#pragma once
// The database's own coordinate system: "zemis db set-cs" writes it into the database property
// "Zemis.Database\Configuration" (the XML document the add-on reads at start-up).
#include <string>
#include <vector>

namespace Zemis {

class TZemisHost;

// zemis db set-cs FILE --caption TEXT --format FORMAT --params TEXT [--bbox "X1 Y1 X2 Y2"] [--switch-xy]
// anArgs are the words after "set-cs" (a leading "set-cs" is accepted too). Returns the exit code.
int RunDbSetCs(const std::vector<std::string>& anArgs);

// Replaces the coordinate reference in a configuration document (other children are kept; an empty
// or unreadable document is started anew). aBoundingBox is "" or four numbers.
std::string BuildDatabaseConfiguration(const std::string& anExisting, const std::string& aCaption,
                                       const std::string& aFormat, const std::string& aParameters,
                                       const std::string& aBoundingBox, bool aSwitchXY);

// The lines `zemis db info` shows about the stored system ("Система координат: <Локальная система
// координат>" when none is stored or it does not read).
std::vector<std::string> DescribeDatabaseCoordinateSystem(TZemisHost& aHost);

extern const char* const cDatabaseConfigurationProperty;

} // namespace Zemis
