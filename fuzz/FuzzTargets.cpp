/*
 * Maps each target name to its entry function. The entry functions are declared here and defined
 * in the target files. FindTarget walks the table in order and compares each name by its content.
 * A name that matches no entry gives nullptr, and FuzzMain aborts on that.
 */
#include "FuzzTargets.h"

namespace PlankatFuzz {

int FuzzPackageZip(const uint8_t*, size_t);
int FuzzPackageFolder(const uint8_t*, size_t);
int FuzzClassifierXml(const uint8_t*, size_t);
int FuzzRefBooksXml(const uint8_t*, size_t);
int FuzzLinkTable(const uint8_t*, size_t);
int FuzzXmlDocument(const uint8_t*, size_t);
int FuzzRegistry(const uint8_t*, size_t);
int FuzzNumbers(const uint8_t*, size_t);
int FuzzGuid(const uint8_t*, size_t);
int FuzzJson(const uint8_t*, size_t);
int FuzzCoordinateSystem(const uint8_t*, size_t);
int FuzzDbConfiguration(const uint8_t*, size_t);
int FuzzTransformationStream(const uint8_t*, size_t);
int FuzzTransformationLines(const uint8_t*, size_t);
int FuzzGml(const uint8_t*, size_t);
int FuzzStyleSets(const uint8_t*, size_t);

const std::vector<TTarget>& Targets()
{
    // The table is built once, on the first call. FindTarget returns the first match, so an entry
    // with a repeated name would never be reached.
    static const std::vector<TTarget> targets = {
        {"package_zip", FuzzPackageZip},
        {"package_folder", FuzzPackageFolder},
        {"classifier_xml", FuzzClassifierXml},
        {"refbooks_xml", FuzzRefBooksXml},
        {"link_table", FuzzLinkTable},
        {"xml_document", FuzzXmlDocument},
        {"registry", FuzzRegistry},
        {"numbers", FuzzNumbers},
        {"guid", FuzzGuid},
        {"json", FuzzJson},
        {"coordinate_system", FuzzCoordinateSystem},
        {"db_configuration", FuzzDbConfiguration},
        {"transformation_stream", FuzzTransformationStream},
        {"transformation_lines", FuzzTransformationLines},
        {"gml", FuzzGml},
        {"style_sets", FuzzStyleSets},
    };
    return targets;
}

const TTarget* FindTarget(std::string_view aName)
{
    // The string_view comparison checks characters rather than pointers, so a name built at run
    // time still matches.
    for (const auto& target : Targets())
        if (aName == target.Name)
            return &target;
    return nullptr;
}

} // namespace PlankatFuzz
