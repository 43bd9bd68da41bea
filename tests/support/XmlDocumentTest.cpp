// Reading XML from outside: entity declarations are refused before anything is expanded, libxml2
// never writes to stderr, and the text check agrees with what a document gives back.
#include "support/EntityBomb.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/XmlDocument.h"

#include <gtest/gtest.h>


using namespace Plankat;

namespace {

// Runs the parser and returns the text of the EXmlError it throws, or the marker "<no error>" when
// parsing succeeds, so one EXPECT_EQ checks both that a document is refused and the exact wording.
// Exceptions of any other type are not caught here and fail the test on their own.
std::string ParseError(const std::string& aText)
{
    try {
        TXmlDocument::Parse(aText, "x.xml");
    } catch (const EXmlError& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(XmlDocument, EntityDeclarationsAreRefusedBeforeAnyExpansion)
{
    // Every entity case expects this same message, including a declaration that is never used. So
    // the refusal comes from the declaration itself, before any expansion, and it carries no line
    // number, unlike the well-formedness error in the last case.
    const std::string refused = "Ошибка разбора XML \"x.xml\": объявления сущностей не допускаются";
    struct {
        const char* Name;
        std::string Text;
        std::string Expected;
    } cases[] = {
        {"internal", "<!DOCTYPE r [<!ENTITY e \"x\">]><r a=\"&e;\"/>", refused},
        {"declared, never used", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", refused},
        {"external", "<!DOCTYPE r [<!ENTITY e SYSTEM \"/etc/hostname\">]><r>&e;</r>", refused},
        {"parameter", "<!DOCTYPE r [<!ENTITY % p \"<!ELEMENT r ANY>\"> %p;]><r/>", refused},
        {"windows-1251", "<?xml version=\"1.0\" encoding=\"windows-1251\"?><!DOCTYPE r [<!ENTITY e \"\xcf\">]><r/>", refused},
        {"bomb", TestXml::EntityBomb("r", "a b"), refused},
        {"not well-formed", "<r/><r/>", "Ошибка разбора XML \"x.xml\" (строка 1): Extra content at the end of the document"},
    };
    // Peak memory is sampled before the loop and compared after it. Growth must stay under 16 *
    // 1024 KB (16 MB), so an expanded entity bomb fails the test even if its message were right.
    long before = TestXml::PeakMemoryKb();
    for (const auto& c : cases) {
        // Stderr is captured around each case separately, so any diagnostic the parser prints is
        // tied to that case's name in the failure output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ParseError(c.Text), c.Expected) << c.Name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.Name;
    }
    EXPECT_LT(TestXml::PeakMemoryKb() - before, 16 * 1024);

    // A document type without declarations, and the predefined and character references, are fine.
    TXmlDocument doc = TXmlDocument::Parse("<!DOCTYPE r><r a=\"&amp;&lt;&#1055;\"/>", "x.xml");
    // The predefined references and the numeric character reference are still resolved, giving the
    // three characters shown.
    EXPECT_EQ(Xml::Attribute(doc.Root(), "a"), "&<П");
    EXPECT_TRUE(Xml::IsElement(TXmlDocument::Parse("<!DOCTYPE r [<!ELEMENT r ANY>]><r/>", "x.xml").Root(), "r"));
}

TEST(XmlDocument, TextCheckAgreesWithWhatADocumentGivesBack)
{
    // Each accepted text goes into an attribute and into element content, is saved and parsed
    // back, and must come out unchanged. This shows that everything IsText accepts survives the
    // writer's escaping, including empty and whitespace-only strings.
    for (const std::string text : {"", "plain", "Планкат", "tab\tfeed\nreturn\r", "&amp; <x/> ]]> \"'", "  ", " a ",
                                   "\x7F", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"}) {
        EXPECT_TRUE(Xml::IsText(text)) << text;
        TXmlDocument doc = TXmlDocument::Create("r");
        Xml::SetAttribute(doc.Root(), "a", text);
        Xml::AddText(doc.Root(), text);
        TXmlDocument back = TXmlDocument::Parse(doc.SaveToString(), "back.xml");
        EXPECT_EQ(Xml::Attribute(back.Root(), "a"), text);
        EXPECT_EQ(Xml::Text(back.Root()), text);
    }
    // IsText must reject each of these. The first is built with an explicit length of 3 so that
    // its embedded zero byte is kept rather than ending the string.
    for (const std::string& text : {std::string("a\0b", 3), std::string("\x01"), std::string("x\x0B"),
                                   std::string("\x1B[31m"), std::string("\xFF"), std::string("\xC0\x80"),
                                   std::string("\xED\xA0\x80"), std::string("\xEF\xBF\xBE"), std::string("\xEF\xBF\xBF"),
                                   std::string("cut \xE2\x82")})
        EXPECT_FALSE(Xml::IsText(text)) << text;
}
