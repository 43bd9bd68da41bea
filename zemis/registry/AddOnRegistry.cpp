/*
 * Reads and edits add-on registrations in the registry. ListAddOns loads one snapshot and reads
 * each class-id subkey under the all-applications add-ons key, or under one application's key. The
 * serving library is looked up through CLSID\<id>\InprocServer32 under the classes root.
 * RemoveAddOnsOfLibrary works inside one Modify pass over the shared add-ons key and every
 * application's key. It compares canonical paths, so differently spelled paths to the same file
 * match.
 */
#include "zemis/registry/AddOnRegistry.h"

#include "plankat/addon/vx/VxInterfaces.h"

#include <filesystem>
#include <map>

namespace Zemis {

using namespace Plankat;

namespace {
// On any filesystem error the path is returned unchanged, so the comparison then falls back to
// plain text equality.
std::string Canonical(const std::string& aPath)
{
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(aPath, ec);
    return ec ? aPath : p.string();
}
} // namespace

std::string AddOnLibrary(const TRegistryKeys& aKeys, const std::string& aClsID)
{
    // The result of ReadString is ignored: path starts empty and is returned as the read leaves
    // it.
    std::string path;
    aKeys.ReadString(TRegistryRoot::rrClassesRoot, JoinRegistryPath(JoinRegistryPath("CLSID", aClsID), "InprocServer32"), "",
                     path);
    return path;
}

std::vector<TRegisteredAddOn> ListAddOns(const TRegistry& aRegistry, const std::string& anAppId)
{
    const TRegistryKeys keys = aRegistry.Load();
    // An empty application id selects the key shared by all applications.
    std::string base = anAppId.empty() ? cAddOnsKey : JoinRegistryPath(cAppliedAddOnsKey, anAppId);
    std::vector<TRegisteredAddOn> result;
    for (const std::string& clsid : keys.SubKeys(TRegistryRoot::rrLocalMachine, base)) {
        TRegisteredAddOn a;
        a.ClsID = clsid;
        std::string key = JoinRegistryPath(base, clsid);
        keys.ReadString(TRegistryRoot::rrLocalMachine, key, "", a.Hint);
        std::string active;
        // The add-on is active only when the value exists and is exactly "1". A missing value, "0"
        // or "true" all give false.
        a.Active = keys.ReadString(TRegistryRoot::rrLocalMachine, key, "Active", active) && active == "1";
        a.Library = AddOnLibrary(keys, clsid);
        result.push_back(a);
    }
    return result;
}

void RemoveAddOnsOfLibrary(TRegistry& aRegistry, const std::string& aLibrary)
{
    std::string lib = Canonical(aLibrary);
    // Each recorded path is canonicalised once, even when its class id appears under several
    // application keys.
    std::map<std::string, std::string> canonical; // recorded path -> canonical path
    aRegistry.Modify([&](TRegistryKeys& aKeys) {
        auto removeUnder = [&](const std::string& aBase) {
            for (const std::string& clsid : aKeys.SubKeys(TRegistryRoot::rrLocalMachine, aBase)) {
                std::string recorded = AddOnLibrary(aKeys, clsid);
                auto it = canonical.find(recorded);
                if (it == canonical.end())
                    it = canonical.emplace(recorded, Canonical(recorded)).first;
                if (it->second == lib)
                    aKeys.DeleteKey(TRegistryRoot::rrLocalMachine, JoinRegistryPath(aBase, clsid));
            }
        };
        // The shared key is searched first, then each application's own key under
        // cAppliedAddOnsKey.
        removeUnder(cAddOnsKey);
        for (const std::string& app : aKeys.SubKeys(TRegistryRoot::rrLocalMachine, cAppliedAddOnsKey))
            removeUnder(JoinRegistryPath(cAppliedAddOnsKey, app));
    });
}

} // namespace Zemis
