// The streaming GML reader and its model of features and geometry.
#include "FuzzSupport.h"

#include "plankat/gml/import/GmlFile.h"

namespace PlankatFuzz {

using namespace Plankat;

int FuzzGml(const uint8_t* aData, size_t aSize)
{
    TGmlFile file(WriteTempFile("input.gml", std::string_view(reinterpret_cast<const char*>(aData), aSize)));
    Refusable([&] { file.Load(); });
    return 0;
}

} // namespace PlankatFuzz
