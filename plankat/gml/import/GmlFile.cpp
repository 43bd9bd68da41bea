#include "plankat/gml/import/GmlFile.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

#include <libxml/xmlreader.h>

namespace Plankat {

namespace {

struct TReaderErrors {
    std::string Message;
    int Line = 0;
};

void KeepFirstError(void* anArg, xmlErrorPtr anError)
{
    auto errors = static_cast<TReaderErrors*>(anArg);
    if (errors->Message.empty() && anError && anError->level >= XML_ERR_ERROR) {
        errors->Message = anError->message ? Trim(anError->message) : std::string("unknown error");
        errors->Line = anError->line;
    }
}

struct TFreeReader {
    void operator()(xmlTextReader* aReader) const { xmlFreeTextReader(aReader); }
};

// The document type node that the reader reports before the root element, when it declares
// entities. (Asking the reader for its document instead would make it keep the whole tree.)
bool DeclaresEntities(xmlTextReaderPtr aReader)
{
    if (xmlTextReaderNodeType(aReader) != XML_READER_TYPE_DOCUMENT_TYPE)
        return false;
    xmlNodePtr node = xmlTextReaderCurrentNode(aReader);
    if (!node || node->type != XML_DTD_NODE)
        return false;
    auto dtd = reinterpret_cast<xmlDtdPtr>(node);
    return dtd->entities || dtd->pentities;
}

} // namespace

TGmlFile::TGmlFile(std::string aFileName) : FFileName(std::move(aFileName)) {}

void TGmlFile::Load()
{
    ReadMembers([this](std::unique_ptr<TFeatureMember> aMember) {
        FeatureCollection.FeatureMembers.push_back(std::move(aMember));
    });
}

void TGmlFile::ReadMembers(const std::function<void(std::unique_ptr<TFeatureMember>)>& aHandler)
{
    Xml::TQuietErrors quiet;
    TReaderErrors errors;
    // NONET only: no entity substitution, no DTD loading, libxml2's default size limits for text.
    // COMPACT keeps short texts inside their nodes (the subtrees are only read).
    std::unique_ptr<xmlTextReader, TFreeReader> reader(xmlReaderForFile(
        FFileName.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_COMPACT | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!reader)
        throw EXmlError(Format("Не удалось открыть файл \"%s\"", {FFileName}));
    xmlTextReaderSetStructuredErrorHandler(reader.get(), KeepFirstError, &errors);
    auto fail = [&]() {
        if (errors.Message.empty())
            errors.Message = "unknown error";
        throw EXmlError(Format("Ошибка разбора XML \"%s\" (строка %d): %s", {FFileName, errors.Line, errors.Message}));
    };

    int ret = xmlTextReaderRead(reader.get());
    while (ret == 1 && xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) {
        // Entity declarations precede the root element: nothing has been expanded yet.
        if (DeclaresEntities(reader.get()))
            throw EXmlError(Format("Ошибка разбора XML \"%s\": объявления сущностей не допускаются", {FFileName}));
        ret = xmlTextReaderRead(reader.get());
    }
    if (ret < 0 || (ret == 0 && !errors.Message.empty()))
        fail();
    if (ret == 0)
        return;
    const char* rootName = reinterpret_cast<const char*>(xmlTextReaderConstName(reader.get()));
    bool isCollection = rootName && std::string_view(rootName) == "gml:FeatureCollection";

    if (isCollection && !xmlTextReaderIsEmptyElement(reader.get())) {
        ret = xmlTextReaderRead(reader.get());
        while (ret == 1 && xmlTextReaderDepth(reader.get()) >= 1) {
            if (xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) {
                ret = xmlTextReaderNext(reader.get());
                continue;
            }
            // The expanded subtree lives until the reader moves on.
            xmlNodePtr node = xmlTextReaderExpand(reader.get());
            if (!node)
                fail();
            std::string name = Gml::QualifiedName(node);
            if (name == "gml:boundedBy") {
                FeatureCollection.BoundedBy.LoadFromXml(node);
            } else if (name == "gml:featureMember") {
                if (xmlNodePtr featureNode = Gml::FirstChildElement(node)) {
                    std::unique_ptr<TFeatureMember> member = CreateFeatureMember(Gml::QualifiedName(featureNode));
                    member->LoadFromXml(featureNode);
                    aHandler(std::move(member));
                }
            }
            ret = xmlTextReaderNext(reader.get());
        }
    }
    // The rest of the document must still be well-formed.
    while (ret == 1)
        ret = xmlTextReaderNext(reader.get());
    if (ret < 0 || !errors.Message.empty())
        fail();
}

} // namespace Plankat
