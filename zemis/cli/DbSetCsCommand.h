#pragma once
// The database's own coordinate system: "zemis db set-cs" writes it into the database property
// "Zemis.Database\Configuration" (the XML document the add-on reads at start-up).
#include <string>
#include <vector>

namespace Zemis {

class TZemisHost;

// zemis db set-cs FILE --caption TEXT --format FORMAT --params TEXT [--bbox "X1 Y1 X2 Y2"] [--switch-xy] [--force]
// anArgs are the words after "set-cs" (a leading "set-cs" is accepted too). Returns the exit code.
// Refused, with nothing written: text a configuration cannot keep; a system the coordinate-system
// catalog (with the GDAL library of the program's folder) does not accept; a stored configuration
// that does not read (it would be lost). --force stores the system in the last two cases, starting
// a new configuration in place of an unreadable one.
int RunDbSetCs(const std::vector<std::string>& anArgs);

// The lines `zemis db info` shows about the stored system ("Система координат: <Локальная система
// координат>" when none is stored; followed by the reason when the stored configuration does not read).
std::vector<std::string> DescribeDatabaseCoordinateSystem(TZemisHost& aHost);

} // namespace Zemis
