#include "zemis/registry/AddOnRegistry.h"

#include "plankat/addon/vx/VxInterfaces.h"

#include <filesystem>

namespace Zemis {

using namespace Plankat;

namespace {
std::string Canonical(const std::string& aPath)
{
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(aPath, ec);
    return ec ? aPath : p.string();
}
} // namespace

std::string AddOnLibrary(const TRegistry& aRegistry, const std::string& aClsID)
{
    std::string path;
    aRegistry.ReadString(TRegistryRoot::rrClassesRoot, JoinRegistryPath(JoinRegistryPath("CLSID", aClsID), "InprocServer32"),
                         "", path);
    return path;
}

std::vector<TRegisteredAddOn> ListAddOns(const TRegistry& aRegistry, const std::string& anAppId)
{
    std::string base = anAppId.empty() ? cAddOnsKey : JoinRegistryPath(cAppliedAddOnsKey, anAppId);
    std::vector<TRegisteredAddOn> result;
    for (const std::string& clsid : aRegistry.SubKeys(TRegistryRoot::rrLocalMachine, base)) {
        TRegisteredAddOn a;
        a.ClsID = clsid;
        std::string key = JoinRegistryPath(base, clsid);
        aRegistry.ReadString(TRegistryRoot::rrLocalMachine, key, "", a.Hint);
        std::string active;
        a.Active = aRegistry.ReadString(TRegistryRoot::rrLocalMachine, key, "Active", active) && active == "1";
        a.Library = AddOnLibrary(aRegistry, clsid);
        result.push_back(a);
    }
    return result;
}

void RemoveAddOnsOfLibrary(TRegistry& aRegistry, const std::string& aLibrary)
{
    std::string lib = Canonical(aLibrary);
    auto removeUnder = [&](const std::string& aBase) {
        for (const std::string& clsid : aRegistry.SubKeys(TRegistryRoot::rrLocalMachine, aBase))
            if (Canonical(AddOnLibrary(aRegistry, clsid)) == lib)
                aRegistry.DeleteKey(TRegistryRoot::rrLocalMachine, JoinRegistryPath(aBase, clsid));
    };
    removeUnder(cAddOnsKey);
    for (const std::string& app : aRegistry.SubKeys(TRegistryRoot::rrLocalMachine, cAppliedAddOnsKey))
        removeUnder(JoinRegistryPath(cAppliedAddOnsKey, app));
}

} // namespace Zemis
