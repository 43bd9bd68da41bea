/*
 * Keeps a registry-like tree of keys and string values in one XML file and gives locked,
 * whole-file access to it. TRegistryKeys holds the tree as TKey nodes whose first level has one
 * node per root name. Its edit methods set FModified only when something really changes. TRegistry
 * keeps no tree: each read is one Load under a shared flock on the ".lock" file. Each write is one
 * Modify that, under an exclusive lock, loads, applies the edit and, if the tree changed, saves
 * through SaveTree. SaveTree refuses text that does not parse back to an equal tree, then writes a
 * temporary file, syncs it and renames it over the original.
 */
#include "plankat/support/Registry.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Files.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace Plankat {

// Names keep their case; the index finds a child by its Latin-lower-cased name.
struct TRegistryKeys::TKey {
    // Keeps the spelling the key was created or read with; lookups go through Index instead.
    std::string Name;
    // Kept in insertion order. A value name may appear more than once when the file had it so,
    // since ReadKey appends without checking.
    std::vector<std::pair<std::string, std::string>> Values;
    std::vector<std::unique_ptr<TKey>> Keys;
    // Keyed by the LowerCaseLatin form of the child name and pointing into Keys, which owns the
    // nodes; Add and Remove keep the two in step. For example, Software and SOFTWARE share the
    // entry software.
    std::unordered_map<std::string, TKey*> Index;

    TKey* Find(std::string_view aName) const
    {
        auto it = Index.find(LowerCaseLatin(aName));
        return it == Index.end() ? nullptr : it->second;
    }
    // Does not look for an existing child, and emplace leaves an existing index entry in place, so
    // callers go through Find or Ensure first.
    TKey* Add(std::string_view aName)
    {
        Keys.push_back(std::make_unique<TKey>());
        Keys.back()->Name = std::string(aName);
        Index.emplace(LowerCaseLatin(aName), Keys.back().get());
        return Keys.back().get();
    }
    TKey* Ensure(std::string_view aName)
    {
        TKey* k = Find(aName);
        return k ? k : Add(aName);
    }
    // Erasing the owning pointer destroys the child together with its whole subtree.
    bool Remove(std::string_view aName)
    {
        TKey* k = Find(aName);
        if (!k)
            return false;
        Index.erase(LowerCaseLatin(aName));
        for (auto it = Keys.begin(); it != Keys.end(); ++it)
            if (it->get() == k) {
                Keys.erase(it);
                break;
            }
        return true;
    }
    // An exact, order-sensitive comparison of names, values and children, used to confirm that
    // saved text reads back unchanged. Index is not compared because it follows from Keys.
    bool SameAs(const TKey& anOther) const
    {
        if (Name != anOther.Name || Values != anOther.Values || Keys.size() != anOther.Keys.size())
            return false;
        for (size_t i = 0; i < Keys.size(); ++i)
            if (!Keys[i]->SameAs(*anOther.Keys[i]))
                return false;
        return true;
    }
};

using TKey = TRegistryKeys::TKey;

namespace {

const char* RootName(TRegistryRoot aRoot)
{
    switch (aRoot) {
    case TRegistryRoot::rrLocalMachine: return "HKEY_LOCAL_MACHINE";
    case TRegistryRoot::rrClassesRoot: return "HKEY_CLASSES_ROOT";
    case TRegistryRoot::rrCurrentUser: return "HKEY_CURRENT_USER";
    }
    return "";
}

// Turns a path into the root name plus its non-empty segments. Slashes count as backslashes, and
// repeated or edge separators are dropped, so /Software//Acme/ under rrCurrentUser gives
// HKEY_CURRENT_USER, Software, Acme.
std::vector<std::string> PathParts(TRegistryRoot aRoot, std::string_view aPath)
{
    std::vector<std::string> parts{RootName(aRoot)};
    std::string p(aPath);
    for (char& c : p)
        if (c == '/')
            c = '\\';
    for (auto& s : Split(p, '\\'))
        if (!s.empty())
            parts.push_back(s);
    return parts;
}

// Starts at the unnamed top node, so the first part must be a root name; any missing step gives
// nullptr.
TKey* FindKey(TKey& aRoot, const std::vector<std::string>& aParts)
{
    TKey* k = &aRoot;
    for (auto& p : aParts)
        if (!(k = k->Find(p)))
            return nullptr;
    return k;
}

void CheckText(std::string_view aText, std::string_view aWhat)
{
    std::string error;
    if (!TryCheckRegistryText(aText, aWhat, error))
        throw EInOutError(error);
}

void CheckPath(const std::vector<std::string>& aParts)
{
    for (auto& p : aParts)
        CheckText(p, "the key name");
}

// Child keys go through Ensure, so sibling elements whose names differ only in Latin case merge
// into one key. Values are appended as they come.
void ReadKey(xmlNodePtr aNode, TKey& aKey)
{
    for (xmlNodePtr n = aNode->children; n; n = n->next) {
        if (Xml::IsElement(n, "key"))
            ReadKey(n, *aKey.Ensure(Xml::Attribute(n, "name")));
        else if (Xml::IsElement(n, "value"))
            aKey.Values.emplace_back(Xml::Attribute(n, "name"), Xml::Text(n));
    }
}

// Values are written before subkeys, each in stored order. That is the order ReadKey rebuilds,
// which lets SameAs compare position by position.
void WriteKey(xmlNodePtr aParent, const TKey& aKey)
{
    for (auto& [name, value] : aKey.Values) {
        xmlNodePtr v = Xml::AddChild(aParent, "value");
        Xml::SetAttribute(v, "name", name);
        Xml::AddText(v, value);
    }
    for (auto& k : aKey.Keys) {
        xmlNodePtr n = Xml::AddChild(aParent, "key");
        Xml::SetAttribute(n, "name", k->Name);
        WriteKey(n, *k);
    }
}

// The tree a registry text holds; EInOutError naming the file when it is not one.
void ParseTree(const std::string& aText, const std::string& aFile, TKey& aRoot)
{
    // XML parse errors are rewrapped so callers only ever see EInOutError naming the file.
    try {
        TXmlDocument doc = TXmlDocument::Parse(aText, aFile);
        xmlNodePtr root = doc.Root();
        if (!Xml::IsElement(root, "registry"))
            throw EInOutError("The registry file \"" + aFile + "\" is damaged: its document element is not <registry>");
        ReadKey(root, aRoot);
    } catch (const EXmlError& e) {
        throw EInOutError("The registry file \"" + aFile + "\" is damaged: " + e.what());
    }
}

std::string ErrnoText() { return std::strerror(errno); }

// The file's bytes; false when there is no such file. Only a regular file is read: a folder, a FIFO or
// a device is refused without blocking.
bool ReadRegistryFile(const std::string& aFile, std::string& aText)
{
    // O_NONBLOCK keeps open from waiting on a FIFO with no writer. It does not change reads from a
    // regular file, the only kind read below.
    int fd = ::open(aFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw EInOutError("Cannot read the registry file \"" + aFile + "\": " + ErrnoText());
    }
    struct stat st {};
    // fstat on the open descriptor checks the very file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EInOutError("Cannot read the registry file \"" + aFile + "\": " +
                          (S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file"));
    }
    aText.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::string why = ErrnoText();
            ::close(fd);
            throw EInOutError("Cannot read the registry file \"" + aFile + "\": " + why);
        }
        if (n == 0)
            break;
        aText.append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

// Replaces the file with the tree: written beside it, flushed, renamed over it. Text that would not
// read back as this very tree is never written.
void SaveTree(const std::string& aFile, const TKey& aRoot)
{
    // The text is parsed back before anything touches the disk, so a name or value the XML layer
    // would alter is caught while the old file is still intact.
    TXmlDocument doc = TXmlDocument::Create("registry");
    WriteKey(doc.Root(), aRoot);
    std::string text = doc.SaveToString();
    TKey back;
    ParseTree(text, aFile, back);
    if (!back.SameAs(aRoot))
        throw EInOutError("Cannot write the registry file \"" + aFile + "\": the new text does not read back as written");

    // Writing beside the target keeps the temporary file on the same file system. rename then
    // replaces the file in one step, and readers see either the old content or the new.
    std::string tmp = aFile + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (size_t pos = 0; ok && pos < text.size();) {
        ssize_t n = ::write(fd, text.data() + pos, text.size() - pos);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        pos += ok ? size_t(n) : 0;
    }
    // The data is synced before the rename, so the name never points at content that is still
    // unwritten.
    ok = ok && ::fsync(fd) == 0;
    std::string why = ok ? "" : ErrnoText();
    // A close failure is recorded only when everything before it succeeded, so it never overwrites
    // an earlier error's text.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        why = ErrnoText();
    }
    if (ok && std::rename(tmp.c_str(), aFile.c_str()) != 0) {
        ok = false;
        why = ErrnoText();
    }
    // On any failure the temporary file is removed and the original file is left as it was.
    if (!ok) {
        ::unlink(tmp.c_str());
        throw EInOutError("Cannot write the registry file \"" + aFile + "\": " + why);
    }
}

// An advisory lock on "<file>.lock", held while the object lives.
class TFileLock {
public:
    // The folder is created first so the lock file can be made before the registry file exists.
    // flock waits until the lock is granted, and closing the descriptor in the destructor releases
    // it.
    TFileLock(const std::string& aFile, bool aWrite)
    {
        std::error_code ec;
        std::filesystem::path dir = std::filesystem::path(aFile).parent_path();
        if (!dir.empty())
            std::filesystem::create_directories(dir, ec);
        FHandle = ::open((aFile + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (FHandle >= 0)
            ::flock(FHandle, aWrite ? LOCK_EX : LOCK_SH);
    }
    ~TFileLock()
    {
        if (FHandle >= 0)
            ::close(FHandle);
    }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int FHandle = -1;
};

} // namespace

bool TryCheckRegistryText(std::string_view aText, std::string_view aWhat, std::string& anError)
{
    if (Xml::IsText(aText))
        return true;
    // Show the text with control characters (and, in text that is not UTF-8, every byte above ASCII)
    // escaped, so that the message itself stays printable.
    bool utf8 = IsValidUtf8(aText);
    // Shows at most 200 code points, or 200 bytes when the text is not UTF-8. Each byte below
    // 0x20, and 0x7F, becomes a \x escape; for example, byte 0x01 shows as \x01.
    std::string head = utf8 ? Utf8Left(aText, 200) : std::string(aText.substr(0, 200));
    std::string shown;
    for (unsigned char c : head) {
        if (c < 0x20 || c == 0x7F || (!utf8 && c >= 0x80))
            shown += Format("\\x%.2X", {int(c)});
        else
            shown += char(c);
    }
    // "..." marks that the shown text was cut short.
    if (head.size() < aText.size())
        shown += "...";
    anError = "Cannot store " + std::string(aWhat) + " \"" + shown +
              "\" in the registry: it must be UTF-8 text without control characters";
    return false;
}

std::string JoinRegistryPath(std::string_view aLeft, std::string_view aRight)
{
    while (!aLeft.empty() && (aLeft.back() == '\\' || aLeft.back() == '/'))
        aLeft.remove_suffix(1);
    while (!aRight.empty() && (aRight.front() == '\\' || aRight.front() == '/'))
        aRight.remove_prefix(1);
    return std::string(aLeft) + "\\" + std::string(aRight);
}

std::string DefaultRegistryFile()
{
    // A non-empty ZEMIS_REGISTRY wins. Otherwise the file lies under the folder UserBaseFolder
    // returns for the config base.
    if (const char* env = std::getenv("ZEMIS_REGISTRY"); env && *env)
        return env;
    return UserBaseFolder("XDG_CONFIG_HOME", ".config") + "/zemis/registry.xml";
}

// --- TRegistryKeys ---

TRegistryKeys::TRegistryKeys() : FRoot(std::make_unique<TKey>()) {}
TRegistryKeys::~TRegistryKeys() = default;
TRegistryKeys::TRegistryKeys(TRegistryKeys&&) noexcept = default;
TRegistryKeys& TRegistryKeys::operator=(TRegistryKeys&&) noexcept = default;

bool TRegistryKeys::KeyExists(TRegistryRoot aRoot, std::string_view aPath) const
{
    return FindKey(*FRoot, PathParts(aRoot, aPath)) != nullptr;
}

bool TRegistryKeys::ReadString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName,
                               std::string& aValue) const
{
    TKey* k = FindKey(*FRoot, PathParts(aRoot, aPath));
    if (!k)
        return false;
    // The first value whose name matches, ignoring Latin case, wins.
    for (auto& [name, value] : k->Values)
        if (SameTextLatin(name, aName)) {
            aValue = value;
            return true;
        }
    return false;
}

std::vector<std::string> TRegistryKeys::SubKeys(TRegistryRoot aRoot, std::string_view aPath) const
{
    std::vector<std::string> r;
    if (TKey* k = FindKey(*FRoot, PathParts(aRoot, aPath)))
        for (auto& sub : k->Keys)
            r.push_back(sub->Name);
    return r;
}

std::vector<std::string> TRegistryKeys::ValueNames(TRegistryRoot aRoot, std::string_view aPath) const
{
    std::vector<std::string> r;
    if (TKey* k = FindKey(*FRoot, PathParts(aRoot, aPath)))
        for (auto& v : k->Values)
            r.push_back(v.first);
    return r;
}

void TRegistryKeys::CreateKey(TRegistryRoot aRoot, std::string_view aPath)
{
    auto parts = PathParts(aRoot, aPath);
    // The whole path is checked before any node is added, so a bad segment leaves the tree
    // untouched. FModified is set only when a node is actually created.
    CheckPath(parts);
    TKey* k = FRoot.get();
    for (auto& p : parts) {
        TKey* next = k->Find(p);
        if (!next) {
            next = k->Add(p);
            FModified = true;
        }
        k = next;
    }
}

bool TRegistryKeys::DeleteKey(TRegistryRoot aRoot, std::string_view aPath)
{
    auto parts = PathParts(aRoot, aPath);
    // PathParts always yields the root name, so parts is never empty here. A path with no segments
    // leaves parts empty after the pop and returns false, so a root itself is never deleted.
    std::string last = parts.back();
    parts.pop_back();
    TKey* parent = parts.empty() ? nullptr : FindKey(*FRoot, parts);
    if (!parent || !parent->Remove(last))
        return false;
    FModified = true;
    return true;
}

void TRegistryKeys::WriteString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName,
                                std::string_view aValue)
{
    // Both texts are checked before CreateKey, so a rejected name or value adds no keys.
    CheckText(aName, "the value name");
    CheckText(aValue, "the value");
    CreateKey(aRoot, aPath);
    // CreateKey has just made the whole path, so k is not null.
    TKey* k = FindKey(*FRoot, PathParts(aRoot, aPath));
    bool found = false;
    // The loop goes on after a match, so every value with a matching name gets the new text.
    // Writing the same text leaves FModified false, so the file is not rewritten.
    for (auto& [name, value] : k->Values)
        if (SameTextLatin(name, aName)) {
            if (value != aValue) {
                value = std::string(aValue);
                FModified = true;
            }
            found = true;
        }
    if (!found) {
        k->Values.emplace_back(std::string(aName), std::string(aValue));
        FModified = true;
    }
}

// --- TRegistry ---

TRegistry::TRegistry(std::string aFileName) : FFileName(std::move(aFileName)) {}

TRegistryKeys TRegistry::LoadUnlocked() const
{
    TRegistryKeys keys;
    std::string text;
    // A missing file gives an empty tree. Callers hold the lock file for the duration of the call.
    if (ReadRegistryFile(FFileName, text))
        ParseTree(text, FFileName, *keys.FRoot);
    return keys;
}

TRegistryKeys TRegistry::Load() const
{
    TFileLock lock(FFileName, false);
    return LoadUnlocked();
}

void TRegistry::Modify(const std::function<void(TRegistryKeys&)>& anEdit)
{
    // The exclusive lock spans the read, the edit and the save, so each Modify works on the result
    // of the previous one. If anEdit throws, nothing is saved.
    TFileLock lock(FFileName, true);
    TRegistryKeys keys = LoadUnlocked();
    anEdit(keys);
    if (keys.Modified())
        SaveTree(FFileName, *keys.FRoot);
}

bool TRegistry::TryCheck(std::string& anError) const
{
    try {
        Load();
    } catch (const Exception& e) {
        anError = e.what();
        return false;
    }
    // Reading was tested by a full Load. Writing is tested on the folder, because SaveTree creates
    // a temporary file there and renames it, which needs write and search permission.
    std::filesystem::path dir = std::filesystem::path(FFileName).parent_path();
    if (dir.empty())
        dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        anError = "Cannot write the registry file \"" + FFileName + "\": " + ec.message();
        return false;
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        anError = "Cannot write the registry file \"" + FFileName + "\": " + ErrnoText();
        return false;
    }
    return true;
}

bool TRegistry::KeyExists(TRegistryRoot aRoot, std::string_view aPath) const
{
    // Each of these one-shot members opens and parses the file anew.
    return Load().KeyExists(aRoot, aPath);
}

void TRegistry::CreateKey(TRegistryRoot aRoot, std::string_view aPath)
{
    Modify([&](TRegistryKeys& k) { k.CreateKey(aRoot, aPath); });
}

bool TRegistry::DeleteKey(TRegistryRoot aRoot, std::string_view aPath)
{
    bool deleted = false;
    // deleted is captured by reference so the edit's result survives the lambda.
    Modify([&](TRegistryKeys& k) { deleted = k.DeleteKey(aRoot, aPath); });
    return deleted;
}

void TRegistry::WriteString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string_view aValue)
{
    Modify([&](TRegistryKeys& k) { k.WriteString(aRoot, aPath, aName, aValue); });
}

bool TRegistry::ReadString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string& aValue) const
{
    return Load().ReadString(aRoot, aPath, aName, aValue);
}

std::vector<std::string> TRegistry::SubKeys(TRegistryRoot aRoot, std::string_view aPath) const
{
    return Load().SubKeys(aRoot, aPath);
}

std::vector<std::string> TRegistry::ValueNames(TRegistryRoot aRoot, std::string_view aPath) const
{
    return Load().ValueNames(aRoot, aPath);
}

} // namespace Plankat
