/*
 * Builds small GML feature-collection texts and writes them into temporary files for the import
 * tests. TTempFiles takes a fresh folder when constructed. Write puts a text there and returns its
 * path, and the destructor removes the folder and everything in it. The string helpers nest:
 * Collection wraps members, Member wraps content in a feature type element, and the geometry
 * helpers wrap coordinate text in rings, polygons, lines or points.
 */
#pragma once
// Small GML texts and temporary files for the import tests.
#include "TestFolder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace GmlTest {

// A folder of its own, removed with everything in it.
class TTempFiles {
public:
    TTempFiles()
    {
        // The static counter goes up once per instance, so two instances in one process pass
        // different names, such as gml_reader_0 and gml_reader_1.
        FDir = FreshTestFolder("gml_reader_" + std::to_string(sCounter++));
    }
    ~TTempFiles() { std::filesystem::remove_all(FDir); }
    std::string Write(const std::string& aName, const std::string& aText)
    {
        std::string path = (FDir / aName).string();
        // Binary mode writes the text byte for byte, with no newline translation. The temporary
        // stream closes at the end of the statement, so the file is complete before its path is
        // returned.
        std::ofstream(path, std::ios::binary) << aText;
        return path;
    }
    std::filesystem::path Dir() const { return FDir; }

private:
    // Shared by every instance in the process, and never reset, so folder names are not reused
    // within one run.
    static inline int sCounter = 0;
    std::filesystem::path FDir;
};

inline std::string Collection(const std::string& aBody)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<gml:FeatureCollection xmlns=\"http://example.org/plan\" xmlns:gml=\"http://www.opengis.net/gml\">\n" +
           aBody + "\n</gml:FeatureCollection>\n";
}

inline std::string Member(const std::string& aType, const std::string& aInner)
{
    return "<gml:featureMember><" + aType + ">" + aInner + "</" + aType + "></gml:featureMember>";
}

inline std::string Coords(const std::string& aText) { return "<gml:coordinates>" + aText + "</gml:coordinates>"; }

inline std::string Ring(const std::string& aText) { return "<gml:LinearRing>" + Coords(aText) + "</gml:LinearRing>"; }

inline std::string MultiPolygon(const std::string& aOuter, const std::string& aInner = "")
{
    // An empty aInner means no hole, and the polygon gets only an outer boundary.
    std::string inner = aInner.empty() ? "" : "<gml:innerBoundaryIs>" + Ring(aInner) + "</gml:innerBoundaryIs>";
    return "<gml:MultiPolygon><gml:polygonMember><gml:Polygon><gml:outerBoundaryIs>" + Ring(aOuter) +
           "</gml:outerBoundaryIs>" + inner + "</gml:Polygon></gml:polygonMember></gml:MultiPolygon>";
}

inline std::string MultiLine(const std::string& aText)
{
    return "<gml:MultiLineString><gml:lineStringMember><gml:LineString>" + Coords(aText) +
           "</gml:LineString></gml:lineStringMember></gml:MultiLineString>";
}

inline std::string PointMember(const std::string& aX, const std::string& aY)
{
    return "<gml:pointMember><gml:Point><gml:coord><gml:X>" + aX + "</gml:X><gml:Y>" + aY +
           "</gml:Y></gml:coord></gml:Point></gml:pointMember>";
}

// The last pair repeats the first, so the ring is closed in the text itself.
const std::string cSquare = "0,0 10,0 10,10 0,10 0,0";

} // namespace GmlTest
