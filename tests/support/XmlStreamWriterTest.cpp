// The streaming writer's layout, escaping, refusals and groups, and the fixed number form it is fed.
#include "TestFolder.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/XmlStreamWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

using namespace Plankat;

namespace {

// Reads in binary mode, so line endings are compared byte for byte with the expected text.
std::string ReadAll(const std::filesystem::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The reference form for AppendFixed, printf "%9.8f": at least 9 characters with 8 decimals. The
// 400-byte buffer holds the widest value in the list: 1.7976931348623157e308 prints 309 integer
// digits + point + 8 decimals = 318 characters, plus the terminator.
std::string Printf8(double aValue)
{
    char buf[400];
    std::snprintf(buf, sizeof buf, "%9.8f", aValue);
    std::string s = buf;
    for (char& c : s) // the test also runs under a comma locale
        if (c == ',')
            c = '.';
    return s;
}

} // namespace

// Layout shown by the expected buffer: one tab of indent per depth, text on its own line one tab
// deeper, and an element with attributes but no content closed with "/>". TextElement with ""
// still writes an open and close pair around an indented empty line. Line breaks in text become
// "\n" with no indent after the first line. In attributes, quote, tab, CR and LF become character
// references, while text keeps quotes raw. No newline follows the root's closing tag.
TEST(XmlStreamWriter, LayoutOfElementsTextAndEmptyElements)
{
    TXmlStreamWriter w;
    w.WriteDeclaration();
    w.StartElement("gml:Root");
    w.Attribute("xmlns", "http://x");
    w.StartElement("a");
    w.Text("one & <two> \"3\"");
    w.EndElement();
    w.StartElement("empty");
    w.Attribute("q", "a\"b\tc\r\nd<&>");
    w.EndElement();
    w.TextElement("blank", "");
    w.TextElement("lines", "x\r\ny\rz\nw");
    w.EndElement();
    // Open is never called, so the writer works purely in memory and Buffered returns everything
    // written.
    EXPECT_EQ(w.Buffered(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<gml:Root xmlns=\"http://x\">\n"
              "\t<a>\n\t\tone &amp; &lt;two&gt; \"3\"\n\t</a>\n"
              "\t<empty q=\"a&quot;b&#9;c&#13;&#10;d&lt;&amp;&gt;\"/>\n"
              "\t<blank>\n\t\t\n\t</blank>\n"
              "\t<lines>\n\t\tx\ny\nz\nw\n\t</lines>\n"
              "</gml:Root>");
}

// Each case starts a valid parent "r", then feeds one bad element name, attribute name or text.
// The thrown message is compared, and the buffer must not gain any part of the refused piece.
TEST(XmlStreamWriter, RefusesWhatXmlCannotHoldAndWritesNothingOfIt)
{
    struct {
        std::string Name, Attribute, Text, Expected;
    } cases[] = {
        {"", "", "", "\"\" is not a valid element name."},
        {"1abc", "", "", "\"1abc\" is not a valid element name."},
        {"a b", "", "", "\"a b\" is not a valid element name."},
        {"ok", "x y", "", "\"x y\" is not a valid attribute name."},
        {"ok", "", std::string("bell\x07", 5), "The text \"bell\x07\" holds a control character that XML cannot carry"},
        {"ok", "", "\xff\xfe", "The text is not valid UTF-8"},
    };
    for (const auto& c : cases) {
        TXmlStreamWriter w;
        w.StartElement("r");
        // The snapshot is taken after the parent is started, so a refused element name must leave
        // the buffer exactly as it was.
        std::string before = w.Buffered();
        std::string error;
        try {
            w.StartElement(c.Name);
            if (!c.Attribute.empty())
                w.Attribute(c.Attribute, "v");
            if (!c.Text.empty())
                w.Text(c.Text);
        } catch (const EXmlError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.Expected) << c.Name;
        if (c.Name == "ok") // the element itself went out; the refused piece did not
            EXPECT_EQ(w.Buffered(), "<r>\n\t<ok");
        else
            EXPECT_EQ(w.Buffered(), before);
    }
}

// The target file may exist only after Close. No "out.xml.tmp" may remain after a Close, and no
// file of either name may remain when a writer is destroyed without Close.
TEST(XmlStreamWriter, RollbackTakesBackAGroupAndFileAppearsOnlyWhenClosed)
{
    auto folder = FreshTestFolder("xmlwriter");
    auto path = folder / "out.xml";
    {
        TXmlStreamWriter w;
        w.Open(path.string());
        w.StartElement("r");
        // RollbackGroup discards everything since BeginGroup: the still-open "f" and "g" and their
        // text. The expected file therefore holds only "kept", which CommitGroup keeps.
        w.BeginGroup();
        w.StartElement("f");
        w.StartElement("g");
        w.Text("lost");
        w.RollbackGroup();
        w.BeginGroup();
        w.TextElement("kept", "1");
        w.CommitGroup();
        w.EndElement();
        // Content has been written but Close has not run, so the target path must still be absent.
        EXPECT_FALSE(std::filesystem::exists(path));
        w.Close();
    }
    EXPECT_EQ(ReadAll(path), "<r>\n\t<kept>\n\t\t1\n\t</kept>\n</r>");
    EXPECT_FALSE(std::filesystem::exists(folder / "out.xml.tmp"));
    {
        TXmlStreamWriter w; // never closed: no file, no leftovers
        w.Open((folder / "gone.xml").string());
        w.StartElement("r");
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "gone.xml"));
    EXPECT_FALSE(std::filesystem::exists(folder / "gone.xml.tmp"));
    {
        // A body streamed first and a head known only at the end.
        TXmlStreamWriter body;
        body.Open((folder / "late.xml").string());
        // ContinueInside("r") starts the body as if an "r" were already open at depth one. So "b"
        // is indented once and EndElement writes "</r>" with no matching start tag.
        // Close(head.Buffered()) then writes the head's text before the body, which gives the
        // joined file expected below.
        body.ContinueInside("r");
        body.TextElement("b", "2");
        body.EndElement();
        TXmlStreamWriter head;
        head.WriteDeclaration();
        head.StartElement("r");
        head.TextElement("a", "1");
        body.Close(head.Buffered());
    }
    EXPECT_EQ(ReadAll(folder / "late.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\n\t<a>\n\t\t1\n\t</a>\n\t<b>\n\t\t2\n\t</b>\n</r>");
    // Exactly two entries remain, out.xml and late.xml, so neither writer left a temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2) << "no temporary file is left";
    TXmlStreamWriter w;
    // A missing parent folder is reported by Open as EInOutError, not deferred until Close.
    EXPECT_THROW(w.Open((folder / "missing" / "x.xml").string()), EInOutError);
    std::filesystem::remove_all(folder);
}

// AppendFixed must match snprintf "%9.8f" byte for byte. The fixed list covers signed zero, values
// just below and at half a unit of the eighth decimal, decimal fractions with no exact binary
// form, the largest finite double and subnormals.
TEST(Numbers, AppendFixedIsThePrintfCoordinateForm)
{
    std::vector<double> values = {0.0, -0.0, 1234.5, -7, 0.5e-8, -0.5e-8, 1.5e-8, 2.5e-8, 0.125, 1e-9, -1e-9,
                                  0.000000005, 0.000000015, 0.000000025, 123456.123456785, 1e15, -1e15, 9.99999999995,
                                  4503599627370495.5, 1e22, 1.7976931348623157e308, -2.2250738585072014e-308,
                                  5e-324, 8388608.000000005, 0.1, 0.2, 0.3, 2.675, 1.005, 1e21 + 1};
    // A fixed seed of 42 makes the random values, and so any failure, repeat on every run.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> coordinate(-1e7, 1e7);
    std::uniform_int_distribution<int64_t> eighths(-8'000'000'000'000LL, 8'000'000'000'000LL);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(coordinate(random));
        // The integer part ranges over ±8e12 and is divided by 1e9, giving ±8000. Adding 5e-9 puts
        // the value near half a unit of the eighth decimal, e.g. 1230 / 1e9 + 5e-9 = 0.000001235,
        // so the binary value decides which way rounding goes.
        values.push_back(double(eighths(random)) / 1e9 + 5e-9); // near the rounding edge of the 8th decimal
        // random() >> 11 keeps 53 bits, a full double mantissa, which ldexp scales by 2^-100 to
        // 2^99. This covers magnitudes far from coordinates, all exactly representable.
        values.push_back(std::ldexp(double(random() >> 11), int(random() % 200) - 100));
    }
    for (double v : values) {
        std::string text = "x";
        AppendFixed(text, v, 8);
        // ASSERT_EQ stops at the first mismatch, so tens of thousands of values cannot flood the
        // output. The "x" prefix checks that AppendFixed appends rather than replaces.
        ASSERT_EQ(text, "x" + Printf8(v)) << v;
    }
    // FormatFixed gives the same form as a new string. A width of 9 adds no padding here, because
    // both results are already longer.
    EXPECT_EQ(FormatFixed(1234.5, 8), "1234.50000000");
    EXPECT_EQ(FormatFixed(-7, 8), "-7.00000000");
}
