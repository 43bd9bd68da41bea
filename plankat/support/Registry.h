#pragma once
// The persistent key/value tree that stands in for the system registry: keys addressed by
// backslash-separated paths under a root, each with named string values (the unnamed value is the
// key's default). One XML file holds the whole tree; every write is saved at once (atomically, under
// a file lock), so the host and add-on libraries in other processes see it immediately.
// The file is $ZEMIS_REGISTRY when set, otherwise $XDG_CONFIG_HOME/zemis/registry.xml
// (~/.config/zemis/registry.xml).
#include <string>
#include <string_view>
#include <vector>

namespace Plankat {

enum class TRegistryRoot { rrLocalMachine, rrClassesRoot, rrCurrentUser };

// Joins two registry path parts with exactly one backslash between them.
std::string JoinRegistryPath(std::string_view aLeft, std::string_view aRight);

std::string DefaultRegistryFile();

class TRegistry {
public:
    explicit TRegistry(std::string aFileName = DefaultRegistryFile());

    const std::string& FileName() const { return FFileName; }

    bool KeyExists(TRegistryRoot aRoot, std::string_view aPath) const;
    // Creates the key and its missing parents.
    void CreateKey(TRegistryRoot aRoot, std::string_view aPath);
    // Removes the key with all its subkeys; false when there was none.
    bool DeleteKey(TRegistryRoot aRoot, std::string_view aPath);
    // Writes a string value, creating the key when missing. An empty name is the default value.
    void WriteString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string_view aValue);
    bool ReadString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string& aValue) const;
    std::vector<std::string> SubKeys(TRegistryRoot aRoot, std::string_view aPath) const;
    std::vector<std::string> ValueNames(TRegistryRoot aRoot, std::string_view aPath) const;

private:
    std::string FFileName;
};

} // namespace Plankat
