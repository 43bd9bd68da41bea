/*
 * Wraps libxml2. Parse turns a byte buffer into an owned xmlDoc, Create makes a new one, and
 * SaveToString serializes it. Parse initializes the library once, returns an empty document for
 * blank input, and parses through a memory context whose entity-declaration SAX hook stops the
 * parse. It then hands the finished tree from the context to the document, so that the context's
 * deleter does not free it. The Xml helpers walk and build element trees with exact name matches.
 * TQuietErrors swaps libxml2's global error handlers for no-op ones for the life of a scope.
 */
#include "plankat/support/XmlDocument.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlsave.h>

#include <cstring>
#include <limits>

namespace Plankat {

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

void InitOnce()
{
    // A function-local static runs xmlInitParser once, even with concurrent first calls.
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
    // Any byte up to space counts as blank, control bytes included.
    for (char c : aBytes)
        if ((unsigned char)c > ' ')
            return false;
    return true;
}

void IgnoreError(void*, xmlErrorPtr) {}
void IgnoreGenericError(void*, const char*, ...) {}

struct TParseState {
    bool EntityDeclared = false;
};

// Entity declarations come in the internal subset, before any reference can use them: stopping
// at the first one means nothing is ever expanded.
void RefuseEntityDecl(void* aCtx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    // The hook finds the parse state through the context's _private field, which Parse sets.
    auto ctxt = static_cast<xmlParserCtxtPtr>(aCtx);
    static_cast<TParseState*>(ctxt->_private)->EntityDeclared = true;
    xmlStopParser(ctxt);
}

struct TFreeCtxt {
    void operator()(xmlParserCtxt* aCtxt) const
    {
        // Freeing the context also frees a partly built document, so a throw after parsing leaks
        // nothing.
        if (aCtxt->myDoc)
            xmlFreeDoc(aCtxt->myDoc);
        xmlFreeParserCtxt(aCtxt);
    }
};

} // namespace

TXmlDocument TXmlDocument::Parse(std::string_view aBytes, std::string_view aSourceName)
{
    InitOnce();
    TXmlDocument result;
    if (IsBlank(aBytes))
        return result;
    // The parser takes the length as an int.
    if (aBytes.size() > size_t(std::numeric_limits<int>::max()))
        throw EXmlError(Format("Ошибка разбора XML \"%s\": документ слишком велик", {aSourceName}));
    Xml::TQuietErrors quiet;
    std::unique_ptr<xmlParserCtxt, TFreeCtxt> ctxt(xmlCreateMemoryParserCtxt(aBytes.data(), int(aBytes.size())));
    // sax is written below, so a context without it is treated as a failure.
    if (!ctxt || !ctxt->sax)
        throw EXmlError("Out of memory");
    // NONET only: no entity substitution, no DTD loading, default size limits.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    TParseState state;
    // state outlives the parse, which finishes within this function.
    ctxt->_private = &state;
    ctxt->sax->entityDecl = RefuseEntityDecl;
    xmlParseDocument(ctxt.get());
    // This is checked before well-formedness, so that a stopped parse reports the entity refusal
    // rather than a generic error.
    if (state.EntityDeclared)
        throw EXmlError(Format("Ошибка разбора XML \"%s\": объявления сущностей не допускаются", {aSourceName}));
    if (!ctxt->myDoc || !ctxt->wellFormed) {
        const xmlError* err = xmlCtxtGetLastError(ctxt.get());
        // The parser's message is trimmed of its line break. Without an error record the line
        // number is 0.
        std::string message = err && err->message ? Trim(err->message) : std::string("unknown error");
        int line = err ? err->line : 0;
        throw EXmlError(
            Format("Ошибка разбора XML \"%s\" (строка %d): %s", {aSourceName, line, message}));
    }
    result.FDoc.reset(ctxt->myDoc);
    // The context gives up the tree so that TFreeCtxt does not free it.
    ctxt->myDoc = nullptr;
    return result;
}

TXmlDocument TXmlDocument::Create(const char* aRootName)
{
    InitOnce();
    TXmlDocument result;
    result.FDoc.reset(xmlNewDoc(X("1.0")));
    // The root element has no namespace and no content.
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
    Xml::TQuietErrors quiet;
    xmlChar* mem = nullptr;
    int size = 0;
    // The final 1 asks for indented output.
    xmlDocDumpFormatMemoryEnc(FDoc.get(), &mem, &size, "utf-8", 1);
    std::string out(reinterpret_cast<const char*>(mem), size_t(size));
    xmlFree(mem);
    return out;
}

namespace Xml {

bool IsText(std::string_view aText)
{
    // Checking UTF-8 first means every byte below 0x20 in the scan is a real control character,
    // not part of a multi-byte sequence.
    if (!IsValidUtf8(aText))
        return false;
    for (size_t i = 0; i < aText.size(); ++i) {
        unsigned char c = (unsigned char)aText[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        // U+FFFE and U+FFFF are not XML characters.
        if (aText.compare(i, 3, "\xEF\xBF\xBE") == 0 || aText.compare(i, 3, "\xEF\xBF\xBF") == 0)
            return false;
    }
    return true;
}

bool IsElement(xmlNodePtr aNode, const char* aName)
{
    // The type test keeps text and comment nodes out, even though they have names too.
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
    // The value is a copy that must be freed. An absent attribute and an empty one both give "".
    // HasAttribute tells them apart.
    xmlChar* v = xmlGetNoNsProp(aNode, X(aName));
    if (!v)
        return {};
    std::string out(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return out;
}

bool HasAttribute(xmlNodePtr aNode, const char* aName)
{
    // A nullptr namespace looks for the attribute without a namespace.
    return aNode && xmlHasNsProp(aNode, X(aName), nullptr) != nullptr;
}

std::string Text(xmlNodePtr aNode)
{
    xmlChar* v = aNode ? xmlNodeGetContent(aNode) : nullptr;
    std::string out = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return out;
}

xmlNodePtr AddChild(xmlNodePtr aParent, const char* aName)
{
    return xmlNewChild(aParent, nullptr, X(aName), nullptr);
}

void SetAttribute(xmlNodePtr aNode, const char* aName, std::string_view aValue)
{
    // The string_view is copied so that libxml2 gets a terminated string. An existing value is
    // replaced.
    std::string v(aValue);
    xmlSetProp(aNode, X(aName), X(v.c_str()));
}

void AddText(xmlNodePtr aNode, std::string_view aText)
{
    // The explicit length means the text needs no terminator.
    xmlNodeAddContentLen(aNode, reinterpret_cast<const xmlChar*>(aText.data()), int(aText.size()));
}

} // namespace Xml

// The current handlers of this thread are saved, so nested scopes restore the right ones.
Xml::TQuietErrors::TQuietErrors()
    : FHandler(xmlStructuredError), FContext(xmlStructuredErrorContext), FGenericHandler(xmlGenericError),
      FGenericContext(xmlGenericErrorContext)
{
    xmlSetStructuredErrorFunc(nullptr, IgnoreError);
    // Some messages ("xmlParseChunk: encoder error" of a byte the declared encoding lacks) only go to
    // the generic handler.
    xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
}

Xml::TQuietErrors::~TQuietErrors()
{
    // Restoring happens in reverse order of installation.
    xmlSetGenericErrorFunc(FGenericContext, FGenericHandler);
    xmlSetStructuredErrorFunc(FContext, FHandler);
}

} // namespace Plankat
