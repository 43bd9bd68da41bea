#pragma once
// DOM reading and writing of the module's XML files over libxml2. Parsing honours the encoding given
// by the document's declaration or byte-order mark and never touches the network. None of our formats
// uses entities: a document that declares one is refused before anything is expanded. libxml2 never
// prints to stderr from here; its messages become the text of EXmlError. Element and attribute names
// are compared exactly.
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>
#include <string_view>

namespace Plankat {

class TXmlDocument {
public:
    TXmlDocument() = default;
    // Parses a whole document. Text that is empty or blank gives a document without element; anything
    // else that does not parse, or that declares an entity, raises EXmlError naming aSourceName (and the
    // line and the parser's message when it does not parse). A bare <!DOCTYPE> without entity
    // declarations is accepted.
    static TXmlDocument Parse(std::string_view aBytes, std::string_view aSourceName);
    // A new document with version "1.0" and a document element of the given name.
    static TXmlDocument Create(const char* aRootName);

    // The document element, or nullptr.
    xmlNodePtr Root() const;
    // The document as UTF-8 text with the declaration (encoding "utf-8") and indentation.
    std::string SaveToString() const;

private:
    struct TFree {
        void operator()(xmlDoc* aDoc) const { xmlFreeDoc(aDoc); }
    };
    std::unique_ptr<xmlDoc, TFree> FDoc;
};

namespace Xml {

// True when the text can be stored in an XML document and read back unchanged: valid UTF-8 of
// characters XML 1.0 allows (no control characters other than tab, line feed and carriage return).
bool IsText(std::string_view aText);

// True for an element node of exactly that name.
bool IsElement(xmlNodePtr aNode, const char* aName);
// The first child element of that name, or nullptr.
xmlNodePtr FirstChild(xmlNodePtr aNode, const char* aName);
// The next sibling element after aNode with that name, or nullptr.
xmlNodePtr NextSibling(xmlNodePtr aNode, const char* aName);
// The attribute's value; the empty text when it is absent.
std::string Attribute(xmlNodePtr aNode, const char* aName);
bool HasAttribute(xmlNodePtr aNode, const char* aName);
// The text content of the node and its descendants.
std::string Text(xmlNodePtr aNode);

xmlNodePtr AddChild(xmlNodePtr aParent, const char* aName);
void SetAttribute(xmlNodePtr aNode, const char* aName, std::string_view aValue);
// Appends a text node; the text is stored as given (no entity references are interpreted).
void AddText(xmlNodePtr aNode, std::string_view aText);

// While alive, libxml2 messages that have no parser context to go to (I/O, encoding, output) are
// dropped instead of printed to stderr; the thread's previous handler comes back afterwards.
class TQuietErrors {
public:
    TQuietErrors();
    ~TQuietErrors();
    TQuietErrors(const TQuietErrors&) = delete;
    TQuietErrors& operator=(const TQuietErrors&) = delete;

private:
    xmlStructuredErrorFunc FHandler;
    void* FContext;
    xmlGenericErrorFunc FGenericHandler;
    void* FGenericContext;
};

// Calls aHandler(xmlNodePtr) for every child element named aName, in document order.
template <class F> void ForEachChild(xmlNodePtr aNode, const char* aName, F&& aHandler)
{
    for (xmlNodePtr n = FirstChild(aNode, aName); n; n = NextSibling(n, aName))
        aHandler(n);
}

} // namespace Xml
} // namespace Plankat
