#include "plankat/support/Registry.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace Plankat {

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

// In-memory tree; names keep their case, lookups ignore Latin case as registries do.
struct TKey {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
    std::vector<std::unique_ptr<TKey>> Keys;

    TKey* Find(std::string_view aName) const
    {
        for (auto& k : Keys)
            if (SameTextLatin(k->Name, aName))
                return k.get();
        return nullptr;
    }
    TKey* Ensure(std::string_view aName)
    {
        if (TKey* k = Find(aName))
            return k;
        Keys.push_back(std::make_unique<TKey>());
        Keys.back()->Name = std::string(aName);
        return Keys.back().get();
    }
};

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

void ReadKey(xmlNode* aNode, TKey& aKey)
{
    for (xmlNode* n = aNode->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        xmlChar* name = xmlGetProp(n, BAD_CAST "name");
        std::string nm = name ? reinterpret_cast<char*>(name) : "";
        xmlFree(name);
        if (xmlStrEqual(n->name, BAD_CAST "key")) {
            TKey* k = aKey.Ensure(nm);
            ReadKey(n, *k);
        } else if (xmlStrEqual(n->name, BAD_CAST "value")) {
            xmlChar* text = xmlNodeGetContent(n);
            aKey.Values.emplace_back(nm, text ? reinterpret_cast<char*>(text) : "");
            xmlFree(text);
        }
    }
}

void WriteKey(xmlNode* aParent, const TKey& aKey)
{
    for (auto& [name, value] : aKey.Values) {
        xmlNode* v = xmlNewChild(aParent, nullptr, BAD_CAST "value", nullptr);
        xmlNewProp(v, BAD_CAST "name", BAD_CAST name.c_str());
        xmlNodeAddContent(v, BAD_CAST value.c_str());
    }
    for (auto& k : aKey.Keys) {
        xmlNode* n = xmlNewChild(aParent, nullptr, BAD_CAST "key", nullptr);
        xmlNewProp(n, BAD_CAST "name", BAD_CAST k->Name.c_str());
        WriteKey(n, *k);
    }
}

// An advisory lock on "<file>.lock", held while the object lives.
class TFileLock {
public:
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

// Holds the registry file lock for one operation and gives the tree.
class TSession {
public:
    TSession(const std::string& aFile, bool aWrite) : FFile(aFile), FLock(aFile, aWrite) { Load(); }
    TKey& Root() { return FRoot; }

    TKey* Find(const std::vector<std::string>& aParts, bool aCreate)
    {
        TKey* k = &FRoot;
        for (auto& p : aParts) {
            TKey* next = aCreate ? k->Ensure(p) : k->Find(p);
            if (!next)
                return nullptr;
            k = next;
        }
        return k;
    }

    void Save()
    {
        xmlDocPtr doc = xmlNewDoc(BAD_CAST "1.0");
        xmlNode* root = xmlNewNode(nullptr, BAD_CAST "registry");
        xmlDocSetRootElement(doc, root);
        WriteKey(root, FRoot);
        xmlChar* text = nullptr;
        int size = 0;
        xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
        xmlFreeDoc(doc);
        std::string tmp = FFile + ".tmp";
        bool ok = false;
        if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
            ok = std::fwrite(text, 1, size_t(size), f) == size_t(size);
            ok = (std::fclose(f) == 0) && ok;
        }
        xmlFree(text);
        if (!ok || std::rename(tmp.c_str(), FFile.c_str()) != 0)
            throw EInOutError("Cannot write the registry file \"" + FFile + "\"");
    }

private:
    void Load()
    {
        if (!std::filesystem::exists(FFile))
            return;
        xmlDocPtr doc =
            xmlReadFile(FFile.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
        xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
        if (!root || !xmlStrEqual(root->name, BAD_CAST "registry")) {
            if (doc)
                xmlFreeDoc(doc);
            throw EInOutError("The registry file \"" + FFile + "\" is damaged");
        }
        ReadKey(root, FRoot);
        xmlFreeDoc(doc);
    }

    std::string FFile;
    TFileLock FLock;
    TKey FRoot;
};

} // namespace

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
    if (const char* env = std::getenv("ZEMIS_REGISTRY"); env && *env)
        return env;
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/zemis/registry.xml";
}

TRegistry::TRegistry(std::string aFileName) : FFileName(std::move(aFileName)) {}

bool TRegistry::KeyExists(TRegistryRoot aRoot, std::string_view aPath) const
{
    TSession s(FFileName, false);
    return s.Find(PathParts(aRoot, aPath), false) != nullptr;
}

void TRegistry::CreateKey(TRegistryRoot aRoot, std::string_view aPath)
{
    TSession s(FFileName, true);
    s.Find(PathParts(aRoot, aPath), true);
    s.Save();
}

bool TRegistry::DeleteKey(TRegistryRoot aRoot, std::string_view aPath)
{
    TSession s(FFileName, true);
    auto parts = PathParts(aRoot, aPath);
    std::string last = parts.back();
    parts.pop_back();
    TKey* parent = s.Find(parts, false);
    if (!parent || parts.empty())
        return false;
    for (auto it = parent->Keys.begin(); it != parent->Keys.end(); ++it) {
        if (SameTextLatin((*it)->Name, last)) {
            parent->Keys.erase(it);
            s.Save();
            return true;
        }
    }
    return false;
}

void TRegistry::WriteString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string_view aValue)
{
    TSession s(FFileName, true);
    TKey* k = s.Find(PathParts(aRoot, aPath), true);
    bool found = false;
    for (auto& [name, value] : k->Values)
        if (SameTextLatin(name, aName)) {
            value = std::string(aValue);
            found = true;
        }
    if (!found)
        k->Values.emplace_back(std::string(aName), std::string(aValue));
    s.Save();
}

bool TRegistry::ReadString(TRegistryRoot aRoot, std::string_view aPath, std::string_view aName, std::string& aValue) const
{
    TSession s(FFileName, false);
    TKey* k = s.Find(PathParts(aRoot, aPath), false);
    if (!k)
        return false;
    for (auto& [name, value] : k->Values)
        if (SameTextLatin(name, aName)) {
            aValue = value;
            return true;
        }
    return false;
}

std::vector<std::string> TRegistry::SubKeys(TRegistryRoot aRoot, std::string_view aPath) const
{
    TSession s(FFileName, false);
    std::vector<std::string> r;
    if (TKey* k = s.Find(PathParts(aRoot, aPath), false))
        for (auto& sub : k->Keys)
            r.push_back(sub->Name);
    return r;
}

std::vector<std::string> TRegistry::ValueNames(TRegistryRoot aRoot, std::string_view aPath) const
{
    TSession s(FFileName, false);
    std::vector<std::string> r;
    if (TKey* k = s.Find(PathParts(aRoot, aPath), false))
        for (auto& v : k->Values)
            r.push_back(v.first);
    return r;
}

} // namespace Plankat
