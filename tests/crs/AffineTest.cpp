/*
 * Tests the list of affine steps in TTransformData: how its items compose into a TCoordSpace, its
 * bracketed UTF-16 stream and one-line-per-item forms, what a bad stream leaves behind, and how
 * change notices are grouped. It also covers the degree-minute-second text, the clipboard payload
 * with its length prefix, and the text that describes a matrix. Each test builds its own data and
 * coordinate spaces, so no state carries from one test to the next. The two local helpers run the
 * data through a coordinate space and build expected byte streams from plain ASCII.
 */
#include "TestHelpers.h"

#include "plankat/geometry/TransformData.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cmath>
#include <limits>
#include <sstream>

using namespace Plankat;

namespace {

// Builds a fresh coordinate space from the data on each call, so a change in item order shows in
// the very next call.
void Map(const TTransformData& aData, double x, double y, double& rx, double& ry)
{
    TCoordSpace space;
    aData.AddToCoordSpace(space);
    space.Transform(x, y, rx, ry);
}

// Puts a zero byte after each character, which gives the little-endian UTF-16 form of ASCII text
// that SaveToBytes produces.
std::string Utf16(const std::string& anAscii)
{
    std::string s;
    for (char c : anAscii) {
        s += c;
        s += '\0';
    }
    return s;
}

} // namespace

TEST(TransformData, CompositionOrder)
{
    TTransformData data;
    double x, y;
    // An empty list maps every point to itself.
    Map(data, 3, 4, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);

    // Items apply in list order: (1,0) is shifted to (11,0), and a quarter turn then takes it to
    // (0,11).
    data.Add(std::make_unique<TTransformTranslationItem>(10, 0));
    data.Add(std::make_unique<TTransformRotationItem>(M_PI / 2));
    Map(data, 1, 0, x, y);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 11, 1e-12);
    // Swapped order: the turn takes (1,0) to (0,1), and the shift then gives (10,1).
    data.Exchange(0, 1);
    Map(data, 1, 0, x, y);
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);

    TTransformData scale;
    scale.Add(std::make_unique<TTransformScalingItem>(2, 3));
    Map(scale, 1, 1, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    TTransformData shear;
    shear.Add(std::make_unique<TTransformShearItem>(0.5, 0));
    // The first shear factor adds 0.5·x to y: (2,4) becomes (2, 4+1) = (2,5).
    Map(shear, 2, 4, x, y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 5);
}

TEST(CoordSpace, InverseUnitLengthsAndMirror)
{
    TCoordSpace space;
    EXPECT_EQ(space.UnitLengthX(), 1);
    EXPECT_FALSE(space.Mirrored());
    // A negative x scale makes the space mirrored, and the unit length is the size of the scale,
    // 2.
    space.Add(TTransformMatrix::Scaling(-2, 3));
    space.Add(TTransformMatrix::Translation(5, 6));
    EXPECT_TRUE(space.Mirrored());
    EXPECT_EQ(space.UnitLengthX(), 2);
    EXPECT_EQ(space.UnitLengthY(), 3);
    double x, y, bx, by;
    space.Transform(1.5, -2, x, y);
    space.InverseTransform(x, y, bx, by);
    EXPECT_NEAR(bx, 1.5, 1e-12);
    EXPECT_NEAR(by, -2, 1e-12);
    // A singular step keeps the previous inverse.
    TTransformMatrix before = space.Inverse();
    space.Add(TTransformMatrix::Scaling(0, 1));
    EXPECT_EQ(space.Inverse().a, before.a);
}

TEST(TransformData, StreamAndLineForms)
{
    TTransformData data;
    // An empty list saves as "<>" alone.
    EXPECT_EQ(data.SaveToBytes(), Utf16("<>"));
    data.Add(std::make_unique<TTransformTranslationItem>(10, 20));
    data.Add(std::make_unique<TTransformRotationItem>(0.5));
    data.Add(std::make_unique<TTransformScalingItem>(2, 0.25));
    data.Add(std::make_unique<TTransformShearItem>(-1.5, 3));
    // Each item is its tag with the numbers in parentheses separated by spaces, and the whole list
    // is wrapped in angle brackets.
    EXPECT_EQ(data.SaveToBytes(), Utf16("<T(10 20)R(0.5)S(2 0.25)Shear(-1.5 3)>"));
    std::vector<std::string> lines = data.SaveToStrings();
    EXPECT_EQ(lines, (std::vector<std::string>{"T(10 20)", "R(0.5)", "S(2 0.25)", "Shear(-1.5 3)"}));

    TTransformData back;
    back.LoadFromBytes(data.SaveToBytes());
    EXPECT_EQ(back.SaveToStrings(), lines);
    TTransformData fromLines;
    // "T(1,5 2)" is read with the comma as a decimal point, giving 1.5. "garbage" has no "(",
    // "R(1" has no ")", and "S 2 3)" has no "(", so those three lines are skipped.
    fromLines.LoadFromStrings({"T(1,5 2)", "garbage", "R(1", "S 2 3)"});
    ASSERT_EQ(fromLines.Count(), 1) << "lines without \"(\" and a later \")\" are skipped";
    auto& t = dynamic_cast<TTransformTranslationItem&>(fromLines.Items(0));
    EXPECT_EQ(t.X(), 1.5);
    EXPECT_EQ(t.Y(), 2);
}

TEST(TransformData, BadStreamsKeepWhatWasRead)
{
    TTransformData data;
    // A stream has to begin with "<"; the empty stream below fails with the same message.
    EXPECT_EQ(ErrorText([&] { data.LoadFromBytes(Utf16("T(1 2)>")); }),
              "Ошибка при считывании трансформации. Ожидается \"<\"");
    EXPECT_EQ(ErrorText([&] { data.LoadFromBytes(""); }), "Ошибка при считывании трансформации. Ожидается \"<\"");
    // An unknown tag raises an error, but the translation read before it stays in the list.
    EXPECT_EQ(ErrorText([&] { data.LoadFromBytes(Utf16("<T(1 2)X(3)>")); }), "CreateTransformItemByType: Ошибка конвертации");
    EXPECT_EQ(data.Count(), 1) << "the item read before the error stays";
    // A number that does not parse raises an error too, and here the list ends up empty.
    EXPECT_NE(ErrorText([&] { data.LoadFromBytes(Utf16("<T(1 abc)>")); }), "");
    EXPECT_EQ(data.Count(), 0);
    // A missing final ">", an unclosed parenthesis and a zero byte in place of a character each
    // raise an error.
    EXPECT_NE(ErrorText([&] { data.LoadFromBytes(Utf16("<T(1 2)")); }), "");
    EXPECT_NE(ErrorText([&] { data.LoadFromBytes(Utf16("<T(1 2")); }), "");
    EXPECT_NE(ErrorText([&] { data.LoadFromBytes(std::string("<\0T", 3)); }), "");
}

TEST(TransformData, ChangeNotification)
{
    int calls = 0;
    // The callback counts change notices from the list and its items.
    TTransformData data([&] { ++calls; });
    // Adding an item notifies once; setting a value on an item then notifies through the list that
    // owns it.
    auto& item = dynamic_cast<TTransformTranslationItem&>(data.Add(std::make_unique<TTransformTranslationItem>()));
    EXPECT_EQ(calls, 1);
    item.SetX(5);
    EXPECT_EQ(calls, 2);
    // Between BeginUpdate and EndUpdate, changes are gathered, and EndUpdate sends a single notice
    // for them.
    data.BeginUpdate();
    item.SetY(1);
    data.Add(std::make_unique<TTransformRotationItem>(1));
    data.Exchange(0, 0);
    EXPECT_EQ(calls, 2);
    data.EndUpdate();
    EXPECT_EQ(calls, 3) << "one call for the whole update";
    // An update with no change inside sends no notice.
    data.BeginUpdate();
    data.EndUpdate();
    EXPECT_EQ(calls, 3) << "no change, no call";
    data.Exchange(0, 1);
    EXPECT_EQ(calls, 4);
    data.Clear();
    EXPECT_EQ(calls, 5);
    data.Clear();
    EXPECT_EQ(calls, 5) << "clearing an empty list is no change";

    TTransformData source;
    source.Add(std::make_unique<TTransformScalingItem>(2, 2));
    // Assign sends one notice, copies the items so later edits to the source do not reach them,
    // and makes this list their owner.
    data.Assign(source);
    EXPECT_EQ(calls, 6);
    dynamic_cast<TTransformScalingItem&>(source.Items(0)).SetX(7);
    EXPECT_EQ(dynamic_cast<TTransformScalingItem&>(data.Items(0)).X(), 2) << "Assign copies the items";
    EXPECT_EQ(data.Items(0).Owner(), &data);
}

TEST(TransformData, CaptionsAndAngleText)
{
    // Angles are brought into [0°,360°); minutes and seconds are printed only when not zero, as
    // two digits with a leading zero, e.g. "10°05'03\"".
    EXPECT_EQ(AngleToDMSText(M_PI / 2), "90°");
    EXPECT_EQ(AngleToDMSText(M_PI / 360), "0°30'");
    EXPECT_EQ(AngleToDMSText(-M_PI / 2), "270°");
    EXPECT_EQ(AngleToDMSText((10 + 5 / 60.0 + 3 / 3600.0) * M_PI / 180), "10°05'03\"");
    // 59'59.7" rounds to 60 seconds, which carry up to 60 minutes and then to 1°.
    EXPECT_EQ(AngleToDMSText((59 / 60.0 + 59.7 / 3600.0) * M_PI / 180), "1°") << "seconds carry into minutes and degrees";
    EXPECT_EQ(AngleToDMSText(2 * M_PI), "0°");
    // Whole turns are removed even when there are a thousand of them.
    EXPECT_EQ(AngleToDMSText(M_PI / 2 + 2 * M_PI * 1000), "90°");
    EXPECT_EQ(AngleToDMSText(-M_PI / 2 - 2 * M_PI * 1000), "270°");
    // Angles far beyond any integer number of degrees (a pasted "R(7777…)") still give an angle of a turn.
    for (double huge : {4.5e48, -4.5e48, 1e300, -1e300, std::numeric_limits<double>::max()}) {
        std::string text = AngleToDMSText(huge);
        int degrees = std::stoi(text);
        EXPECT_TRUE(degrees >= 0 && degrees < 360) << huge << ": " << text;
    }
    // Offsets are shown with two decimals, and a rotation shows its angle as degree text.
    EXPECT_EQ(TTransformTranslationItem(1.5, -2).GetCaption(), "Смещение: по X = 1.50; по Y = -2.00");
    EXPECT_EQ(TTransformRotationItem(M_PI).GetCaption(), "Поворот: Угол = 180°");
    // A default scaling item is 1 by 1.
    EXPECT_EQ(TTransformScalingItem().GetAsString(), "1 1");
}

TEST(TransformData, ClipboardPayloadAndMatrixText)
{
    TTransformData data;
    data.Add(std::make_unique<TTransformRotationItem>(0.25));
    data.Add(std::make_unique<TTransformTranslationItem>(100, -5));
    // The payload is the saved stream with 4 bytes in front, the first of which is the stream's
    // length. Here "<R(0.25)T(100 -5)>" is 18 characters, so 36 bytes, and the payload is 40
    // bytes.
    std::string payload = TransformDataToClipboard(data);
    std::string stream = data.SaveToBytes();
    ASSERT_EQ(payload.size(), stream.size() + 4);
    EXPECT_EQ(uint8_t(payload[0]), stream.size());
    TTransformData pasted;
    TransformDataFromClipboard(payload, pasted);
    EXPECT_EQ(pasted.SaveToStrings(), data.SaveToStrings());
    const char* refused = "Ошибка вставки данных: буфер обмена не содержит данных в необходимом формате.";
    // A payload that is too short, or one with a byte added at the end, is refused, and the list
    // it was pasted into keeps its two items.
    EXPECT_EQ(ErrorText([&] { TransformDataFromClipboard("ab", pasted); }), refused);
    EXPECT_EQ(ErrorText([&] { TransformDataFromClipboard(payload + "x", pasted); }), refused);
    EXPECT_EQ(pasted.Count(), 2);

    std::string text;
    // The matrix is described as a rotation, then a scaling, then a translation; rounding in the
    // product shows in Y=0.999999999999999889.
    ASSERT_TRUE(TryDescribeMatrix(data.ToMatrix(), text));
    EXPECT_EQ(text, "Rotate Angle=0.25 Rad\r\nScaling X=1 Y=0.999999999999999889\r\nTranslate X=100 Y=-5");
    TTransformData other;
    other.Add(std::make_unique<TTransformRotationItem>(3.0));
    other.Add(std::make_unique<TTransformScalingItem>(2, 2));
    ASSERT_TRUE(TryDescribeMatrix(other.ToMatrix(), text));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "Rotate Angle=3 Rad");
    // Up to 18 significant digits, exponents without padding.
    for (auto [x, y, expected] : {std::tuple{0.1, 1e20, "Translate X=0.100000000000000006 Y=1E20"},
                                  std::tuple{0x1p-20, -0x1p-30, "Translate X=9.5367431640625E-7 Y=-9.31322574615478516E-10"}}) {
        TTransformData shifted;
        shifted.Add(std::make_unique<TTransformTranslationItem>(x, y));
        ASSERT_TRUE(TryDescribeMatrix(shifted.ToMatrix(), text));
        // A pure translation has no rotate line but still lists a unit scaling first.
        EXPECT_EQ(text, std::string("Scaling X=1 Y=1\r\n") + expected);
    }
    other.Add(std::make_unique<TTransformScalingItem>(0, 0));
    // A zero scale makes the matrix singular, so no description is given.
    EXPECT_FALSE(TryDescribeMatrix(other.ToMatrix(), text));
}
