#pragma once
// The persistent key/value tree that stands in for the system registry: keys addressed by
// backslash-separated paths under a root, each with named string values (the unnamed value is the
// key's default). One XML file holds the whole tree; every write is saved at once (atomically, under
// a file lock), so the host and add-on libraries in other processes see it immediately.
// The file is $ZEMIS_REGISTRY when set, otherwise $XDG_CONFIG_HOME/zemis/registry.xml
// (~/.config/zemis/registry.xml).
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Plankat {

enum class TRegistryRoot { rrLocalMachine, rrClassesRoot, rrCurrentUser };

// Joins two registry path parts with exactly one backslash between them.
std::string JoinRegistryPath(std::string_view aLeft, std::string_view aRight);

std::string DefaultRegistryFile();

// Checks that a key name, value name or value can be stored: valid UTF-8 without control characters
// other than tab and line breaks. anError names aWhat ("the application id") and shows the text with
// the offending bytes escaped.
bool TryCheckRegistryText(std::string_view aText, std::string_view aWhat, std::string& anError);

// The whole tree in memory, as one read of the file gives it. Names keep their case; lookups ignore
// Latin case as registries do. Writing a name or value the file could not hold raises EInOutError
// and leaves the tree unchanged.
class TRegistryKeys {
public:
    TRegistryKeys();
    ~TRegistryKeys();
    TRegistryKeys(TRegistryKeys&&) noexcept;
    TRegistryKeys& operator=(TRegistryKeys&&) noexcept;

    bool KeyExists(TRegistryRoot aRoot, std::string_view aPath) const;
    bool ReadString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string& aValue) const;
    std::vector<std::string> SubKeys(TRegistryRoot aRoot, std::string_view aPath) const;
    std::vector<std::string> ValueNames(TRegistryRoot aRoot, std::string_view aPath) const;

    void CreateKey(TRegistryRoot aRoot, std::string_view aPath);
    bool DeleteKey(TRegistryRoot aRoot, std::string_view aPath);
    void WriteString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string_view aValue);

    // True once a write changed the tree.
    bool Modified() const { return FModified; }

    struct TKey;

private:
    friend class TRegistry;
    std::unique_ptr<TKey> FRoot;
    bool FModified = false;
};

class TRegistry {
public:
    explicit TRegistry(std::string aFileName = DefaultRegistryFile());

    const std::string& FileName() const { return FFileName; }

    // One read of the file under a shared lock; a missing file is an empty tree. A file that is not
    // a regular file or does not read as a registry raises EInOutError.
    TRegistryKeys Load() const;
    // One read-modify-write under an exclusive lock. The file is replaced (atomically) only when
    // anEdit returns normally, changed something, and the new text reads back as the same tree;
    // otherwise it stays as it was and the error propagates.
    void Modify(const std::function<void(TRegistryKeys&)>& anEdit);
    // Says what keeps this registry from being read or replaced; false with anError when something does.
    bool TryCheck(std::string& anError) const;

    // Each of these is one Load() or one Modify().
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
    TRegistryKeys LoadUnlocked() const;

    std::string FFileName;
};

} // namespace Plankat
