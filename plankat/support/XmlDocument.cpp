#include "plankat/support/XmlDocument.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <libxml/parser.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <limits>

namespace Plankat {

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

void InitOnce()
{
    static const bool sInit = [] {
        xmlInitParser();
        return true;
    }();
    (void)sInit;
}

bool IsBlank(std::string_view aBytes)
{
    // A UTF-8 byte-order mark followed by nothing but white space.
    if (aBytes.substr(0, 3) == "\xEF\xBB\xBF")
        aBytes.remove_prefix(3);
    for (char c : aBytes)
        if ((unsigned char)c > ' ')
            return false;
    return true;
}

} // namespace

TXmlDocument TXmlDocument::Parse(std::string_view aBytes, std::string_view aSourceName)
{
    InitOnce();
    TXmlDocument result;
    if (IsBlank(aBytes))
        return result;
    if (aBytes.size() > size_t(std::numeric_limits<int>::max()))
        throw EXmlError(Format("Ошибка разбора XML \"%s\": документ слишком велик", {aSourceName}));
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> ctxt(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!ctxt)
        throw EXmlError("Out of memory");
    std::string url(aSourceName);
    // NONET only: no entity substitution, no DTD loading, default size limits.
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt.get(), aBytes.data(), int(aBytes.size()), url.c_str(), nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc || !ctxt->wellFormed) {
        if (doc)
            xmlFreeDoc(doc);
        const xmlError* err = xmlCtxtGetLastError(ctxt.get());
        std::string message = err && err->message ? Trim(err->message) : std::string("unknown error");
        int line = err ? err->line : 0;
        throw EXmlError(
            Format("Ошибка разбора XML \"%s\" (строка %d): %s", {aSourceName, line, message}));
    }
    result.FDoc.reset(doc);
    return result;
}

TXmlDocument TXmlDocument::Create(const char* aRootName)
{
    InitOnce();
    TXmlDocument result;
    result.FDoc.reset(xmlNewDoc(X("1.0")));
    xmlDocSetRootElement(result.FDoc.get(), xmlNewDocNode(result.FDoc.get(), nullptr, X(aRootName), nullptr));
    return result;
}

xmlNodePtr TXmlDocument::Root() const
{
    return FDoc ? xmlDocGetRootElement(FDoc.get()) : nullptr;
}

std::string TXmlDocument::SaveToString() const
{
    if (!FDoc)
        return {};
    xmlChar* mem = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(FDoc.get(), &mem, &size, "utf-8", 1);
    std::string out(reinterpret_cast<const char*>(mem), size_t(size));
    xmlFree(mem);
    return out;
}

namespace Xml {

bool IsElement(xmlNodePtr aNode, const char* aName)
{
    return aNode && aNode->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(aNode->name), aName) == 0;
}

xmlNodePtr FirstChild(xmlNodePtr aNode, const char* aName)
{
    if (!aNode)
        return nullptr;
    for (xmlNodePtr n = aNode->children; n; n = n->next)
        if (IsElement(n, aName))
            return n;
    return nullptr;
}

xmlNodePtr NextSibling(xmlNodePtr aNode, const char* aName)
{
    for (xmlNodePtr n = aNode ? aNode->next : nullptr; n; n = n->next)
        if (IsElement(n, aName))
            return n;
    return nullptr;
}

std::string Attribute(xmlNodePtr aNode, const char* aName)
{
    if (!aNode)
        return {};
    xmlChar* v = xmlGetNoNsProp(aNode, X(aName));
    if (!v)
        return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

bool HasAttribute(xmlNodePtr aNode, const char* aName)
{
    return aNode && xmlHasNsProp(aNode, X(aName), nullptr) != nullptr;
}

xmlNodePtr AddChild(xmlNodePtr aParent, const char* aName)
{
    return xmlNewChild(aParent, nullptr, X(aName), nullptr);
}

void SetAttribute(xmlNodePtr aNode, const char* aName, std::string_view aValue)
{
    std::string v(aValue);
    xmlSetProp(aNode, X(aName), X(v.c_str()));
}

} // namespace Xml
} // namespace Plankat
