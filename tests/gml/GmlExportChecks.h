#pragma once
// Independent readers of an exported GML file: libxml2 must parse it, and GDAL's GML driver must find
// the same features, geometry kinds and coordinates the file spells out.
#include "addon/ProgramRun.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace GmlExportTest {

// One geometry as a reader sees it: its kind and all its coordinates in order.
struct TGeometry {
    std::string Kind;
    std::vector<double> Numbers;
};
using TFeatureGeometries = std::vector<TGeometry>;

inline void CollectNumbers(const std::string& aText, std::vector<double>& aNumbers)
{
    std::string t = aText;
    for (char& c : t)
        if (c == ',')
            c = ' ';
    std::istringstream in(t);
    in.imbue(std::locale::classic());
    for (double v; in >> v;)
        aNumbers.push_back(v);
}

inline void WalkGeometry(xmlNodePtr aNode, std::vector<double>& aNumbers)
{
    for (xmlNodePtr n = aNode->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        std::string name = reinterpret_cast<const char*>(n->name);
        if (name == "coordinates" || name == "X" || name == "Y") {
            xmlChar* text = xmlNodeGetContent(n);
            CollectNumbers(reinterpret_cast<const char*>(text), aNumbers);
            xmlFree(text);
        } else
            WalkGeometry(n, aNumbers);
    }
}

inline bool IsGml(xmlNodePtr aNode)
{
    return aNode->type == XML_ELEMENT_NODE && aNode->ns && aNode->ns->prefix &&
           std::string(reinterpret_cast<const char*>(aNode->ns->prefix)) == "gml";
}

// Parses the file with libxml2 (a failure fails the test) and reads each feature's geometries.
inline std::vector<TFeatureGeometries> ReadWithLibxml(const std::string& aPath)
{
    std::vector<TFeatureGeometries> r;
    xmlDocPtr doc = xmlReadFile(aPath.c_str(), nullptr, XML_PARSE_NONET);
    EXPECT_NE(doc, nullptr) << aPath << " is not well-formed";
    if (!doc)
        return r;
    for (xmlNodePtr member = xmlDocGetRootElement(doc)->children; member; member = member->next) {
        if (!IsGml(member) || std::string(reinterpret_cast<const char*>(member->name)) != "featureMember")
            continue;
        r.emplace_back();
        for (xmlNodePtr feature = member->children; feature; feature = feature->next)
            if (feature->type == XML_ELEMENT_NODE)
                for (xmlNodePtr g = feature->children; g; g = g->next)
                    if (IsGml(g)) {
                        std::string kind = reinterpret_cast<const char*>(g->name);
                        TGeometry geometry{kind == "pointMember" ? "POINT" : kind == "MultiPolygon" ? "MULTIPOLYGON" : "MULTILINESTRING", {}};
                        WalkGeometry(g, geometry.Numbers);
                        r.back().push_back(geometry);
                    }
    }
    xmlFreeDoc(doc);
    return r;
}

// What ogrinfo reports: per feature its geometry's WKT keyword and every coordinate.
inline std::vector<TFeatureGeometries> ReadWithGdal(const std::string& aPath)
{
    std::string out;
    int code = TestRun::RunShell("ogrinfo -ro -al -oo WRITE_GFS=NO '" + aPath + "' 2>&1", out);
    EXPECT_EQ(code, 0) << out;
    std::vector<TFeatureGeometries> r;
    std::istringstream in(out);
    static const std::regex geometryLine(R"(^  ([A-Z]+) ?\((.*)\)$)");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            r.emplace_back();
            continue;
        }
        std::smatch m;
        if (!r.empty() && std::regex_match(line, m, geometryLine)) {
            std::string numbers;
            for (char c : std::string(m[2]))
                numbers += (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e') ? c : ' ';
            r.back().push_back({m[1], {}});
            CollectNumbers(numbers, r.back().back().Numbers);
        }
    }
    return r;
}

// The file is well-formed and GDAL reads the same features, kinds and coordinates from it. GDAL keeps
// one geometry per feature (the last one) when a feature has several geometry elements.
inline void ExpectReadersAgree(const std::string& aPath)
{
    SCOPED_TRACE(aPath);
    auto ours = ReadWithLibxml(aPath);
    auto gdal = ReadWithGdal(aPath);
    ASSERT_EQ(gdal.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        ASSERT_EQ(gdal[i].size(), ours[i].empty() ? 0u : 1u) << "feature " << i;
        if (ours[i].empty())
            continue;
        const TGeometry& expected = ours[i].back();
        EXPECT_EQ(gdal[i][0].Kind, expected.Kind) << "feature " << i;
        ASSERT_EQ(gdal[i][0].Numbers.size(), expected.Numbers.size()) << "feature " << i;
        for (size_t j = 0; j < expected.Numbers.size(); ++j)
            EXPECT_NEAR(gdal[i][0].Numbers[j], expected.Numbers[j], 1e-7 * std::max(1.0, std::fabs(expected.Numbers[j])));
    }
}

} // namespace GmlExportTest
