// The classifier model read from small documents: lookups, geometry forms, order, field searches
// and the load errors.
#include "ClassifierFixtures.h"

#include "plankat/classifier/Classifier.h"
#include "plankat/classifier/ZemisLink.h"
#include "plankat/support/Codepage.h"
#include "plankat/support/Exceptions.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Plankat;
using namespace ClassifierTest;

namespace {

// Runs the action and returns the exception text, or "<no error>" when nothing is thrown, so a
// single EXPECT_EQ can check the exact message of a load. Only descendants of std::exception are
// caught.
std::string Message(const std::function<void()>& aAction)
{
    try {
        aAction();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

void LoadClasses(TClassifier& aClassifier, const std::string& aXml)
{
    std::istringstream in(aXml);
    aClassifier.LoadClassesFromStream(in);
}

void LoadBooks(TClassifier& aClassifier, const std::string& aXml)
{
    std::istringstream in(aXml);
    aClassifier.LoadRefBooksFromStream(in);
}

class ModelTest : public ::testing::Test {
protected:
    // Classes load before books because field references to books are resolved when the books
    // load. ModelErrors shows a book load failing on a field whose reference has no match.
    void SetUp() override
    {
        LoadClasses(FClassifier, kClassifierXml);
        LoadBooks(FClassifier, kRefBooksXml);
    }
    // Returns null for a guid that belongs to no class.
    TMetaClassPtr Class(const char* aGuid) const { return FClassifier.TryGetClassById(aGuid); }
    TClassifier FClassifier;
};

} // namespace

TEST_F(ModelTest, GuidLookupsIgnoreLatinCaseAndTellKindsApart)
{
    // The section's guid is lower case in the document, and the upper-case query still finds it.
    std::string upper = "AAAAAAAA-0000-0000-0000-00000000000A";
    ASSERT_NE(FClassifier.TryGetClassById(upper), nullptr);
    EXPECT_EQ(FClassifier.TryGetClassById(upper)->FName, "MetaS1");

    // A table's guid is no class, but it is a metadata object.
    EXPECT_EQ(FClassifier.TryGetClassById(kSubTableGuid), nullptr);
    // The table is found by the wider metadata lookup, again with upper-case Latin letters, and
    // its class is the subsection that holds it.
    auto table = FClassifier.TryGetMetaObjectById("BBBBBBBB-0000-0000-0000-0000000000BB");
    ASSERT_NE(std::dynamic_pointer_cast<TMetaSemTable>(table), nullptr);
    EXPECT_EQ(table->GetMetaClass()->FName, "Sub1");

    // Reference books are found by guid after classes and tables.
    auto book = FClassifier.TryGetMetaObjectById("dddddddd-0000-0000-0000-000000000001");
    // A book comes back through the same lookup and belongs to no class.
    ASSERT_NE(std::dynamic_pointer_cast<TMetaRefBook>(book), nullptr);
    EXPECT_EQ(book->FName, "CLASSIDS");
    EXPECT_EQ(book->GetMetaClass(), nullptr);
    EXPECT_EQ(FClassifier.TryGetMetaObjectById("00000000-0000-0000-0000-000000000000"), nullptr);
    EXPECT_EQ(FClassifier.TryGetMetaObjectById(""), nullptr);
}

TEST_F(ModelTest, TreeOrderLevelsAndParents)
{
    // The top-level list holds the sections, and the fixture has one.
    const auto& sections = FClassifier.FClassses.FClassses;
    ASSERT_EQ(sections.Count(), 1u);
    auto section = sections[0];
    EXPECT_EQ(section->FParent, nullptr);
    // "Подраздел" children come before "КЛАСС" children whatever the document order.
    ASSERT_EQ(section->FSubClasses.Count(), 2u);
    EXPECT_EQ(section->FSubClasses[0]->FId, kSubGuid);
    EXPECT_EQ(section->FSubClasses[1]->FId, kClassC1Guid);

    auto c12 = Class(kClassC12Guid);
    // Levels count from 1 at a section: section 1, subsection 2, a class under the subsection 3.
    EXPECT_EQ(section->Level(), 1);
    EXPECT_EQ(Class(kSubGuid)->Level(), 2);
    EXPECT_EQ(c12->Level(), 3);
    // Base returns the parent class as a raw pointer, so it is compared with get() of the shared
    // pointer.
    EXPECT_EQ(c12->Base(), Class(kSubGuid).get());
    EXPECT_EQ(c12->FCode, "100000012");
    // ToString puts the guid in parentheses after a space. C12 has a caption but no name
    // attribute, and the part before the space is empty, so the caption is not used.
    EXPECT_EQ(c12->ToString(), " (cccccccc-0000-0000-0000-000000000012)");

    // Only the first "Таблицы" is read.
    EXPECT_EQ(Class(kSubGuid)->FSemTables.Count(), 1u);
    // The second block's table guid is registered nowhere, since the block is skipped.
    EXPECT_EQ(FClassifier.TryGetMetaObjectById("bbbbbbbb-0000-0000-0000-0000000009bb"), nullptr);

    // A field knows its table and, through it, the class that owns the table.
    auto field = c12->FSemTables[0]->FFields[0];
    EXPECT_EQ(field->SemTable(), c12->FSemTables[0].get());
    EXPECT_EQ(field->GetMetaClass(), c12.get());
}

TEST_F(ModelTest, GetSemTablesGoesFromTheRootDown)
{
    // The subsection's table comes before C12's own, the side nearer the root first. The section
    // declares no tables and gets an empty list.
    auto tables = Class(kClassC12Guid)->GetSemTables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0]->FId, kSubTableGuid);
    EXPECT_EQ(tables[1]->FId, kC12TableGuid);
    EXPECT_TRUE(Class(kSectionGuid)->GetSemTables().empty());
}

TEST_F(ModelTest, GeometryFormsAndInheritance)
{
    auto sub = Class(kSubGuid);
    // The padded text " точечный , площадной " is trimmed word by word into point and area. For
    // that pair, BaseGeometryType gives area and multi-type support is reported.
    EXPECT_EQ(sub->FSupportGeometryTypes, (TClassifierGeometryTypes{gtPoint, gtArea}));
    EXPECT_EQ(sub->BaseGeometryType(), gtArea);
    EXPECT_TRUE(sub->SupportMultiTypeGeometry());

    // No form of its own: the subsection answers.
    auto c12 = Class(kClassC12Guid);
    // C12 lists no form itself, yet point is accepted and line refused, and its base geometry is
    // area, all taken from the subsection's set.
    EXPECT_TRUE(c12->FSupportGeometryTypes.Empty());
    EXPECT_TRUE(c12->IsSupportGeometry(gtPoint));
    EXPECT_FALSE(c12->IsSupportGeometry(gtLine));
    EXPECT_TRUE(c12->SupportMultiTypeGeometry());
    EXPECT_EQ(c12->BaseGeometryType(), gtArea);

    // Its own single form: not multi-type, though the subsection's forms still count as supported.
    auto c11 = Class(kClassC11Guid);
    // C11 lists linear as its own form. Its base geometry is still the subsection's area.
    EXPECT_FALSE(c11->SupportMultiTypeGeometry());
    EXPECT_TRUE(c11->IsSupportGeometry(gtLine));
    EXPECT_TRUE(c11->IsSupportGeometry(gtPoint));
    EXPECT_EQ(c11->BaseGeometryType(), gtArea);

    // Nothing declared anywhere in the chain.
    auto c1 = Class(kClassC1Guid);
    // C1 sits directly under the section, and the section declares no form either.
    EXPECT_FALSE(c1->SupportMultiTypeGeometry());
    EXPECT_EQ(c1->BaseGeometryType(), gtNone);
}

TEST(GeometryForm, Parsing)
{
    // Words are split at commas and trimmed of spaces and tabs. Empty and unknown words are
    // dropped, and Latin words are not forms. The third case shows the word order in the text does
    // not change the set.
    struct {
        const char* Text;
        TClassifierGeometryTypes Expected;
    } cases[] = {
        {"точечный, площадной", {gtPoint, gtArea}},
        {"линейный", {gtLine}},
        {"\t площадной ,линейный  ", {gtLine, gtArea}},
        {"Точечный", {}}, // Cyrillic case is not folded
        {"точечный,, неизвестный", {gtPoint}},
        {"", {}},
        {"point", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseGeometryForm(c.Text), c.Expected) << c.Text;
    // The host's geometry and object-type words match without Latin case. Unknown words give
    // gtNone and zotNull, and ObjectTypeWord writes the mixed-case spelling.
    EXPECT_EQ(GeometryTypeFromWord("LINE"), gtLine);
    EXPECT_EQ(GeometryTypeFromWord("curve"), gtNone);
    EXPECT_EQ(ObjectTypeFromWord("SEMTABLE"), zotSemTable);
    EXPECT_EQ(ObjectTypeFromWord("unknown"), zotNull);
    EXPECT_EQ(ObjectTypeWord(zotRefBook), "refBook");
}

TEST_F(ModelTest, FieldsReadAndLinkToBooks)
{
    auto table = Class(kSubGuid)->FSemTables[0];
    ASSERT_EQ(table->FFields.Count(), 4u);
    auto globalId = table->FFields[0];
    EXPECT_EQ(globalId->FDataType, "UUID");
    // The necessity value О makes GLOBALID required, and it has no book reference.
    EXPECT_TRUE(globalId->FRequaired);
    EXPECT_FALSE(globalId->IsUseRefBook());

    // The first reference counts; the link is rewritten with the book's own guid and name.
    auto classId = table->FFields[1];
    // CLASSID lists two references, and the first, to CLASSIDS, is linked. The link's id now holds
    // the book's upper-case guid, where the field had it in lower case.
    ASSERT_TRUE(classId->IsRefBookLinked());
    EXPECT_EQ(classId->FRefBook->FName, "CLASSIDS");
    EXPECT_EQ(classId->FRefBookLink.Id, "DDDDDDDD-0000-0000-0000-000000000001");

    // A reference by name alone, in another Latin case.
    auto status = table->FFields[2];
    ASSERT_TRUE(status->IsRefBookLinked());
    // The field named the book only as "status". After linking, its debug name joins the book's
    // guid and upper-case name with a colon. Its necessity Н leaves it optional.
    EXPECT_EQ(status->FRefBookLink.ToDebugName(), "dddddddd-0000-0000-0000-000000000002:STATUS");
    EXPECT_FALSE(status->FRequaired);

    // No "necessity": optional.
    EXPECT_FALSE(table->FFields[3]->FRequaired);

    const auto& books = FClassifier.FRefBooks;
    ASSERT_EQ(books.FRefBooks.Count(), 2u);
    // Values keep document order within each book.
    EXPECT_EQ(books.FRefBooks[0]->FValues[0]->FCaption, "Легенда");
    EXPECT_EQ(books.FRefBooks[0]->FValues[1]->FCode, 100000011);
    EXPECT_EQ(books.FRefBooks[1]->FValues[1]->FCode, 0); // absent code
    // Books are found by name without Latin case.
    EXPECT_EQ(books.TryRefBookByName("classids"), books.FRefBooks[0]);
    // An empty link, with neither guid nor name, matches no book.
    EXPECT_EQ(books.TryRefBookByLink({}), nullptr);
    // With an empty guid, the name alone decides, again without Latin case.
    EXPECT_EQ(books.TryRefBookByLink({"", "Status"}), books.FRefBooks[1]);
    // A guid that is given wins over the name.
    EXPECT_EQ(books.TryRefBookByLink({"dddddddd-0000-0000-0000-00000000ffff", "STATUS"}), nullptr);
}

TEST_F(ModelTest, FieldSearchOrderAndStatusPredicates)
{
    auto c12 = Class(kClassC12Guid);
    // Own tables first, then the base's.
    EXPECT_EQ(c12->FindFieldByName("OWN")->FCaption, "Собственное");
    // Field names match without Latin case, and globalid is found in the subsection's table once
    // C12's own table has no match.
    EXPECT_EQ(c12->FindFieldByName("globalid")->FName, "GLOBALID");
    EXPECT_EQ(c12->FindFieldByName("nothing"), nullptr);

    // The own STATUS_ADM (lower case, no book) is found only when books are not required.
    EXPECT_EQ(c12->FindStatusField(false)->FName, "status_adm");
    // With books required, C12's status_adm, which has no book, is passed over. The subsection's
    // STATUS, linked to its book, is returned instead.
    EXPECT_EQ(c12->FindStatusField(true)->FName, "STATUS");
    // REG_STATUS has no book reference, so it is returned only when books are not required.
    EXPECT_EQ(c12->FindRegionalStatusField(false)->FName, "REG_STATUS");
    EXPECT_EQ(c12->FindRegionalStatusField(true), nullptr);
    // C1 and the section above it have no tables, so there is nothing to find.
    EXPECT_EQ(Class(kClassC1Guid)->FindStatusField(false), nullptr);
}

TEST(ModelStatus, CaptionMatchesWithoutBookAndIgnoresCase)
{
    TClassifier classifier;
    // The only field, A, has no book; its caption begins with the object-status caption in upper
    // case and adds more text. The section guid is a lower-case s.
    LoadClasses(classifier, R"x(<?xml version="1.0"?><X><Раздел guid="s"><Таблицы><Таблица guid="t">
        <поле guid="f1" name="A" caption="СТАТУС ОБЪЕКТА (границы)"/></Таблица></Таблицы></Раздел></X>)x");
    LoadBooks(classifier, "<R/>");
    // The class is looked up as upper-case S. With books required, the field is still returned, so
    // the caption matches without a book.
    auto field = classifier.TryGetClassById("S")->FindStatusField(true);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->FName, "A");
}

TEST_F(ModelTest, ForEachClassWalksDepthFirstWithStyleClassesLast)
{
    auto sub = Class(kSubGuid);
    auto styleLink = std::make_shared<TZemisStyleLink>("STYL00000001");
    styleLink->FGeometryType = gtLine;
    // The style class takes the subsection's guid and gets the geometry word of its style link as
    // caption and as base geometry. Once added to the subsection, it sits one level below it.
    auto style = std::make_shared<TMetaStyleClass>(*sub, styleLink);
    sub->FStyleClasses.Add(style);
    EXPECT_EQ(style->Level(), 3);
    EXPECT_EQ(style->FId, kSubGuid);
    EXPECT_EQ(style->FCaption, "линейный");
    EXPECT_EQ(style->BaseGeometryType(), gtLine);

    std::vector<std::string> order;
    // The walk visits a class, then its subclasses depth first, then its style classes. The
    // section's own class C1 comes last, because subsections are ordered before classes.
    FClassifier.FClassses.ForEachClass([&](const TMetaClassPtr& c) { order.push_back(c->FCaption); });
    std::vector<std::string> expected = {"Раздел 1", "Подраздел 1", "Класс 11", "Класс 12", "линейный", "Класс раздела"};
    EXPECT_EQ(order, expected);
}

TEST(MetaObjectList, ParentsAndSearches)
{
    // A default TMetaClass acts as the owner, and adding to its list sets the element's parent to
    // it.
    TMetaClass owner;
    auto a = std::make_shared<TMetaClass>();
    a->FId = "abc-Д";
    a->FName = "Name";
    a->FCaption = "Заголовок";
    owner.FSubClasses.Add(a);
    EXPECT_EQ(a->FParent, &owner);
    // FindById folds Latin case only: ABC matches abc, while Д and д differ.
    EXPECT_EQ(owner.FSubClasses.FindById("ABC-Д"), a);
    EXPECT_EQ(owner.FSubClasses.FindById("ABC-д"), nullptr); // Cyrillic compares exactly
    // Names match without Latin case. The Cyrillic caption differs only in case and is still not
    // found.
    EXPECT_EQ(owner.FSubClasses.FindByName("nAME"), a);
    EXPECT_EQ(owner.FSubClasses.FindByCaption("заголовок"), nullptr);
    // Extract returns the same shared pointer, clears its parent and leaves the list empty.
    auto taken = owner.FSubClasses.Extract(a.get());
    EXPECT_EQ(taken, a);
    EXPECT_EQ(a->FParent, nullptr);
    EXPECT_TRUE(owner.FSubClasses.Empty());

    // An element that outlives its list does not keep a dangling owner.
    auto b = std::make_shared<TMetaClass>();
    {
        // Inside temporary's list, b is one level below a top-level owner, so its level is 2.
        TMetaClass temporary;
        temporary.FSubClasses.Add(b);
        EXPECT_EQ(b->Level(), 2);
    }
    // Destroying the owning list resets the parent, so Level falls back to 1.
    EXPECT_EQ(b->FParent, nullptr);
    EXPECT_EQ(b->Level(), 1);

    EXPECT_TRUE(TMetaObjectLink{}.IsEmpty());
    // A link built from null has an empty guid and an empty name, shown as a lone colon.
    EXPECT_EQ(CreateMetaObjectLink(nullptr).ToDebugName(), ":");
}

TEST(ModelErrors, DuplicatesUnresolvedBooksAndBadCodes)
{
    TClassifier classifier;
    // A table with the guid of a class (case differs): the load keeps the sections read.
    std::string duplicate = R"(<X><Раздел guid="s1" caption="Первый"/><Раздел guid="s2"><Таблицы><Таблица guid="S1" caption="Т"/></Таблицы></Раздел></X>)";
    // Guids compare without Latin case, so table S1 collides with section s1. The message names
    // the new object first, then the one already held.
    EXPECT_EQ(Message([&] { LoadClasses(classifier, duplicate); }),
              "Duplicates not allowed: guid \"S1\" (таблица \"Т\"; уже есть: раздел \"Первый\")");
    // Both sections stay, including s2, whose table caused the failure.
    EXPECT_EQ(classifier.FClassses.FClassses.Count(), 2u);

    TClassifier books;
    LoadClasses(books, "<X/>");
    // Book names collide without Latin case. The message starts with the later book's name, then a
    // CRLF.
    EXPECT_EQ(Message([&] { LoadBooks(books, R"(<R><Справочник name="A"/><Справочник name="a"/></R>)"); }),
              "RefBook: a\r\nDuplicates not allowed");

    TClassifier unresolved;
    LoadClasses(unresolved, R"(<X><Раздел guid="s"><Таблицы><Таблица guid="t" name="T">
        <поле guid="f1" name="F1"><СсылкаНаСправочник name="A"/></поле>
        <поле guid="f2" name="F2"><СсылкаНаСправочник guid="g" name="B"/></поле>
        </Таблица></Таблицы></Раздел></X>)");
    // Books ga and gb exist, but F2 gives guid g with name B. A given guid wins over the name, so
    // B is not matched and the load fails, naming the table and field.
    EXPECT_EQ(Message([&] { LoadBooks(unresolved, R"(<R><Справочник guid="ga" name="A"/><Справочник guid="gb" name="B"/></R>)"); }),
              "Не найден справочник \"g:B\" по ссылке. Таблица \"T\". Поле \"F2\"");
    // The walk stops at the failing field; the ones before stay linked.
    auto table = std::dynamic_pointer_cast<TMetaSemTable>(unresolved.TryGetMetaObjectById("t"));
    // F1, placed before the failure, keeps its link to A.
    EXPECT_TRUE(table->FFields[0]->IsRefBookLinked());
    EXPECT_FALSE(table->FFields[1]->IsRefBookLinked());
}

TEST(ModelErrors, DuplicateGuidsAndBadCodesNameTheCulprit)
{
    // Fields and reference books are held to unique guids like classes; a field or book without a
    // guid collides with nothing.
    const char* fieldTwice = R"(<X><Раздел guid="s"><Таблицы><Таблица guid="t">
        <поле guid="f" name="A"/><поле name="B"/><поле name="C"/><поле guid="F" name="D"/></Таблица></Таблицы></Раздел></X>)";
    // The field's guid c is registered first, so the class C, later in the document, is the one
    // reported as new.
    const char* fieldAsClass = R"(<X><Раздел guid="s"><Таблицы><Таблица guid="t"><поле guid="c" name="A"/></Таблица></Таблицы>
        <КЛАСС guid="C" caption="Класс"/></Раздел></X>)";
    // Two fields without guid load without error.
    const char* fieldsWithoutGuid = R"(<X><Раздел guid="s"><Таблицы><Таблица guid="t"><поле name="A"/><поле name="B"/></Таблица></Таблицы></Раздел></X>)";
    struct {
        const char* Classes;
        const char* Expected;
    } classCases[] = {
        {fieldTwice, "Duplicates not allowed: guid \"F\" (поле \"D\"; уже есть: поле \"A\")"},
        {fieldAsClass, "Duplicates not allowed: guid \"C\" (класс \"Класс\"; уже есть: поле \"A\")"},
        {fieldsWithoutGuid, "<no error>"},
    };
    for (const auto& c : classCases) {
        TClassifier classifier;
        EXPECT_EQ(Message([&] { LoadClasses(classifier, c.Classes); }), c.Expected) << c.Classes;
    }

    // Book messages carry the "RefBook: <name>" prefix and CRLF. Codes are bounded to the 32-bit
    // signed range: -2147483648 and +7 pass, while 2147483648, one above the maximum, is rejected.
    struct {
        const char* Books;
        const char* Expected;
    } bookCases[] = {
        {R"(<R><Справочник guid="g1" name="A"/><Справочник name="B"/><Справочник guid="G1" name="C" caption="Ц"/></R>)",
         "RefBook: C\r\nDuplicates not allowed: guid \"G1\" (справочник \"Ц\"; уже есть: справочник \"A\")"},
        {R"(<R><Справочник name="A"/><Справочник name="B"/></R>)", "<no error>"},
        // Codes are decimal: no runtime-library hexadecimal forms.
        {R"(<R><Справочник name="A"><вариант code="1x"/></Справочник></R>)", "RefBook: A\r\n'1x' is not a valid integer value"},
        {R"(<R><Справочник name="A"><вариант code="$1F"/></Справочник></R>)", "RefBook: A\r\n'$1F' is not a valid integer value"},
        {R"(<R><Справочник name="B"><вариант code="1"/><вариант code="0x10"/></Справочник></R>)",
         "RefBook: B\r\n'0x10' is not a valid integer value"},
        {R"(<R><Справочник name="A"><вариант code="-2147483648"/><вариант code="+7"/></Справочник></R>)", "<no error>"},
        {R"(<R><Справочник name="A"><вариант code="2147483648"/></Справочник></R>)",
         "RefBook: A\r\n'2147483648' is not a valid integer value"},
    };
    for (const auto& c : bookCases) {
        // Each case gets a new classifier with an empty class list, so only the book text decides
        // the outcome.
        TClassifier books;
        LoadClasses(books, "<X/>");
        EXPECT_EQ(Message([&] { LoadBooks(books, c.Books); }), c.Expected) << c.Books;
    }
}

TEST(ModelXml, MalformedDocumentsLeaveTheModelEmpty)
{
    // The model is filled first, so the test shows that a failed load drops what was already
    // there.
    TClassifier classifier;
    LoadClasses(classifier, kClassifierXml);
    std::string message = Message([&] { LoadClasses(classifier, "<X><Раздел guid='a'></X>"); });
    // The message names the classifier member file and the line in Russian, although the text came
    // from a stream.
    EXPECT_NE(message.find("ПЛАНКАТ.xml"), std::string::npos) << message;
    EXPECT_NE(message.find("строка 1"), std::string::npos) << message;
    EXPECT_TRUE(classifier.FClassses.FClassses.Empty());
    EXPECT_EQ(classifier.TryGetClassById(kSectionGuid), nullptr);

    // Empty text is a document without element: nothing to load, no error.
    LoadClasses(classifier, "");
    EXPECT_TRUE(classifier.FClassses.FClassses.Empty());
    // The length 9 keeps the leading NUL byte, where a C string would end. Any error passes, so
    // the text is only compared with the no-error marker.
    EXPECT_NE(Message([&] { LoadClasses(classifier, std::string("\x00\x01garbage", 9)); }), "<no error>");
}

TEST(ModelXml, DeclaredEncodingAndByteOrderMarkAreHonoured)
{
    std::string caption = "Раздел в кодировке";
    std::string cp1251 = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><X><Раздел guid=\"a\" caption=\"" + caption +
                         "\"/></X>";
    TClassifier classifier;
    // The document declares windows-1251 and is converted to those bytes, yet the caption read
    // back equals the UTF-8 original. The loader therefore decodes by the declaration.
    LoadClasses(classifier, Utf8ToCp1251(cp1251));
    ASSERT_NE(classifier.TryGetClassById("A"), nullptr);
    EXPECT_EQ(classifier.TryGetClassById("A")->FCaption, caption);

    // There is no declaration here: the byte order mark, converted to UTF-16LE along with the
    // text, is what tells the loader the encoding.
    std::string utf16 = FromUtf8("\xEF\xBB\xBF<X><Раздел guid=\"b\" caption=\"" + caption + "\"/></X>", "UTF-16LE");
    LoadClasses(classifier, utf16);
    ASSERT_NE(classifier.TryGetClassById("b"), nullptr);
    EXPECT_EQ(classifier.TryGetClassById("b")->FCaption, caption);
}

TEST(ModelXml, EntitiesAreNotExpandedFromFilesOrNetwork)
{
    TClassifier classifier;
    // Both entities are external: one names a local file, the other a local port.
    std::string external = R"(<?xml version="1.0"?>
<!DOCTYPE X [ <!ENTITY secret SYSTEM "file:///etc/hostname"> <!ENTITY remote SYSTEM "http://127.0.0.1:9/x"> ]>
<X><Раздел guid="a" caption="&secret;&remote;"/></X>)";
    // Either outcome passes: a load with an empty caption, or an XML error.
    try {
        LoadClasses(classifier, external);
        ASSERT_NE(classifier.TryGetClassById("a"), nullptr);
        EXPECT_EQ(classifier.TryGetClassById("a")->FCaption, "");
    } catch (const EXmlError&) {
        // Refusing the document is as good as not expanding.
    }

    // A billion-laughs document is refused or stays small, never expanded to gigabytes.
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE X [<!ENTITY a0 \"hahahahahahahahahaha\">";
    // Each level i defines a(i) as ten references to a(i-1). a9 would then expand to 10^9 copies
    // of the 20-character base, about 20 GB.
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY a" + std::to_string(i) + " \"" + std::string("&a") + std::to_string(i - 1) + ";&a" +
                  std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" +
                  std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" +
                  std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";&a" + std::to_string(i - 1) + ";\">";
    laughs += "]><X><Раздел guid=\"a\" caption=\"&a9;\"/></X>";
    try {
        LoadClasses(classifier, laughs);
        auto section = classifier.TryGetClassById("a");
        ASSERT_NE(section, nullptr);
        // A caption under 1000 bytes shows the nested entities were not expanded.
        EXPECT_LT(section->FCaption.size(), 1000u);
    } catch (const EXmlError&) {
    }
}
