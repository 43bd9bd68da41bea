#include "zemis/cli/DbSetCsCommand.h"

#include "zemis/app/ZemisHost.h"

#include "plankat/support/Numbers.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace Zemis {

const char* const cDatabaseConfigurationProperty = "Zemis.Database\\Configuration";

namespace {

struct TDocFree {
    void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using TDocPtr = std::unique_ptr<xmlDoc, TDocFree>;

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

xmlNode* Child(xmlNode* aNode, const char* aName)
{
    for (xmlNode* c = aNode ? aNode->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, X(aName)) == 0)
            return c;
    return nullptr;
}

std::string Attribute(xmlNode* aNode, const char* aName)
{
    xmlChar* v = aNode ? xmlGetProp(aNode, X(aName)) : nullptr;
    std::string result = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return result;
}

std::string Content(xmlNode* aNode)
{
    xmlChar* v = aNode ? xmlNodeGetContent(aNode) : nullptr;
    std::string result = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return result;
}

TDocPtr Parse(const std::string& aBytes)
{
    if (aBytes.empty())
        return nullptr;
    return TDocPtr(xmlReadMemory(aBytes.data(), int(aBytes.size()), "configuration.xml", nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Four numbers, "." or "," as decimal separator, written back in the "." form; throws otherwise.
std::string NormalizeBoundingBox(const std::string& aText)
{
    std::string text = aText;
    for (char& c : text)
        if (c == ',')
            c = '.';
    std::istringstream words(text);
    std::string word, result;
    int count = 0;
    while (words >> word) {
        double v;
        if (!Plankat::TryStrToFloat(word, v))
            throw std::invalid_argument("--bbox: \"" + word + "\" is not a number");
        if (count++)
            result += ' ';
        result += Plankat::FormatGeneral(v, 15);
    }
    if (count != 4)
        throw std::invalid_argument("--bbox needs four numbers: \"X1 Y1 X2 Y2\"");
    return result;
}

void Usage()
{
    std::cerr << "usage: zemis db set-cs FILE --caption TEXT --format FORMAT --params TEXT [--bbox \"X1 Y1 X2 Y2\"] [--switch-xy]\n";
}

} // namespace

std::string BuildDatabaseConfiguration(const std::string& anExisting, const std::string& aCaption,
                                       const std::string& aFormat, const std::string& aParameters,
                                       const std::string& aBoundingBox, bool aSwitchXY)
{
    TDocPtr doc = Parse(anExisting);
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || xmlStrcmp(root->name, X("Configuration")) != 0) {
        doc.reset(xmlNewDoc(X("1.0")));
        root = xmlNewNode(nullptr, X("Configuration"));
        xmlDocSetRootElement(doc.get(), root);
    }
    xmlNode* old = Child(root, "DatabaseCoordinateReference");
    xmlNode* reference = xmlNewNode(nullptr, X("DatabaseCoordinateReference"));
    if (old) {
        xmlReplaceNode(old, reference);
        xmlFreeNode(old);
    } else if (root->children) {
        xmlAddPrevSibling(root->children, reference); // the reference comes first
    } else {
        xmlAddChild(root, reference);
    }
    xmlNewProp(reference, X("caption"), X(aCaption.c_str()));
    xmlNewProp(reference, X("switchXY"), X(aSwitchXY ? "true" : "false"));
    if (!aBoundingBox.empty())
        xmlNewTextChild(reference, nullptr, X("BoundingBox"), X(NormalizeBoundingBox(aBoundingBox).c_str()));
    xmlNode* definition = xmlNewTextChild(reference, nullptr, X("Definition"), nullptr);
    xmlNewProp(definition, X("format"), X(aFormat.c_str()));
    xmlNodeAddContent(definition, X(aParameters.c_str()));

    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &text, &size, "UTF-8", 1);
    std::string result(reinterpret_cast<const char*>(text), size_t(size));
    xmlFree(text);
    return result;
}

int RunDbSetCs(const std::vector<std::string>& anArgs)
{
    std::vector<std::string> args = anArgs;
    if (!args.empty() && args[0] == "set-cs")
        args.erase(args.begin());
    std::string file, caption, format, parameters, box;
    bool haveCaption = false, switchXY = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& aTarget) {
            if (i + 1 >= args.size())
                throw std::invalid_argument(a + " needs a value");
            aTarget = args[++i];
        };
        if (a == "--caption") {
            value(caption);
            haveCaption = true;
        } else if (a == "--format")
            value(format);
        else if (a == "--params")
            value(parameters);
        else if (a == "--bbox")
            value(box);
        else if (a == "--switch-xy")
            switchXY = true;
        else if (file.empty() && a.rfind("--", 0) != 0)
            file = a;
        else {
            std::cerr << "zemis db set-cs: unknown argument \"" << a << "\"\n";
            Usage();
            return 2;
        }
    }
    auto blank = [](const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; };
    if (file.empty() || !haveCaption || blank(format) || blank(parameters)) {
        Usage();
        return 2;
    }
    if (!box.empty())
        NormalizeBoundingBox(box); // refuse a bad box before the database is touched
    auto host = TZemisHost::Open(file);
    std::string existing;
    host->GetDatabaseProperty(cDatabaseConfigurationProperty, existing);
    host->SetDatabaseProperty(cDatabaseConfigurationProperty,
                              BuildDatabaseConfiguration(existing, caption, format, parameters, box, switchXY));
    for (const std::string& line : DescribeDatabaseCoordinateSystem(*host))
        std::cout << line << "\n";
    return 0;
}

std::vector<std::string> DescribeDatabaseCoordinateSystem(TZemisHost& aHost)
{
    const std::vector<std::string> local = {"Система координат: <Локальная система координат>"};
    std::string bytes;
    if (!aHost.GetDatabaseProperty(cDatabaseConfigurationProperty, bytes))
        return local;
    TDocPtr doc = Parse(bytes);
    xmlNode* reference = Child(doc ? xmlDocGetRootElement(doc.get()) : nullptr, "DatabaseCoordinateReference");
    xmlNode* definition = Child(reference, "Definition");
    if (!definition)
        return local;
    std::string caption = reference && xmlHasProp(reference, X("caption")) ? Attribute(reference, "caption")
                                                                            : Attribute(definition, "caption");
    std::string switchXY = xmlHasProp(reference, X("switchXY")) ? Attribute(reference, "switchXY") : Attribute(definition, "switchXY");
    xmlNode* box = Child(reference, "BoundingBox");
    std::string boxText = box ? Content(box) : Attribute(definition, "boundingBox");
    return {"Система координат: " + caption,
            "Параметры: " + Attribute(definition, "format") + ":" + Content(definition),
            "Область определения: " + (boxText.empty() ? std::string("не определена") : boxText),
            std::string("Координаты X и Y поменяны местами: ") + (switchXY == "true" || switchXY == "1" ? "Да" : "Нет")};
}

} // namespace Zemis
