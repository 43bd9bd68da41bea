/*
 * Keeps an ordered list of transform items that report each edit to their owning list. The list
 * passes each edit to FOnChanged at once, or, between BeginUpdate and EndUpdate, collapses all
 * edits into one call at the outermost EndUpdate. It builds a coordinate-space matrix by applying
 * the items in list order. It round-trips through a UTF-16LE stream of the form <K(v)K(v)>,
 * through a list of K(v) lines, and through a clipboard payload that prefixes the stream bytes
 * with their length. Loading creates items from their kind codes via CreateTransformItemByType.
 */
#include "plankat/geometry/TransformData.h"

#include "plankat/support/Codepage.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <cassert>
#include <cmath>
#include <istream>
#include <ostream>
#include <sstream>

namespace Plankat {

const char* const cTransformDataClipboardFormat = "TARNIK_TRANSFORM_DATA_{955FD938-6ACF-4F0F-97FF-2F5D6ACA3E89}";

namespace {

double ParseValue(const std::string& aText)
{
    // Trims the text and accepts a comma as the decimal separator, so " 1,5 " parses as 1.5.
    return StrToFloat(ReplaceAll(Trim(aText), ",", "."));
}

} // namespace

// ---- items ----

void TTransformItem::Changed()
{
    // An item outside any list changes silently.
    if (FOwner)
        FOwner->Changed();
}

void TTransformXYItem::SetX(double aValue)
{
    FX = aValue;
    Changed();
}

void TTransformXYItem::SetY(double aValue)
{
    FY = aValue;
    Changed();
}

void TTransformXYItem::SetXY(double aX, double aY)
{
    FX = aX;
    FY = aY;
    Changed();
}

std::string TTransformXYItem::GetAsString() const { return Format("%g %g", {FX, FY}); }

void TTransformXYItem::SetAsString(const std::string& aValue)
{
    // X is the text before the first space and Y everything after it.
    size_t space = aValue.find(' ');
    double x = ParseValue(aValue.substr(0, space));
    double y = ParseValue(space == std::string::npos ? std::string() : aValue.substr(space + 1));
    // One SetXY call gives a single change notification instead of two.
    SetXY(x, y);
}

std::string TTransformXYItem::Caption(const char* aFormat) const { return Format(aFormat, {FX, FY}); }

void TTransformRotationItem::SetAngle(double anAngle)
{
    FAngle = anAngle;
    Changed();
}

std::string TTransformRotationItem::GetCaption() const { return "Поворот: Угол = " + AngleToDMSText(FAngle); }
std::string TTransformRotationItem::GetAsString() const { return Format("%g", {FAngle}); }
void TTransformRotationItem::SetAsString(const std::string& aValue) { SetAngle(ParseValue(aValue)); }

std::unique_ptr<TTransformItem> CreateTransformItemByType(const std::string& aKindCode)
{
    if (aKindCode == "T")
        return std::make_unique<TTransformTranslationItem>();
    if (aKindCode == "S")
        return std::make_unique<TTransformScalingItem>();
    if (aKindCode == "R")
        return std::make_unique<TTransformRotationItem>();
    if (aKindCode == "Shear")
        return std::make_unique<TTransformShearItem>();
    // An unknown kind code aborts a load through this exception.
    throw EConvertError("CreateTransformItemByType: Ошибка конвертации");
}

std::string AngleToDMSText(double anAngle)
{
    // Takes radians. For example, 1.0 gives 57.29578 degrees, so d is 57, minutes is 17.747 so m
    // is 17, and seconds 44.8 round to 45, giving 57°17'45".
    if (!std::isfinite(anAngle))
        return "0°";
    // Whole turns off first (exactly, whatever the size): the degrees then fit any integer.
    anAngle = std::fmod(anAngle, 2 * M_PI);
    if (anAngle < 0)
        anAngle += 2 * M_PI;
    double degrees = anAngle * 180 / M_PI;
    long long d = (long long)std::floor(degrees);
    double minutes = (degrees - double(d)) * 60;
    long long m = (long long)std::floor(minutes);
    long long s = std::llround((minutes - double(m)) * 60);
    // Rounding can reach 60 seconds (59.6 rounds up), which carries into the minutes and, from
    // there, into the degrees.
    if (s >= 60) {
        s -= 60;
        ++m;
    }
    if (m >= 60) {
        m -= 60;
        ++d;
    }
    // The carry can reach 360, as with 359°59'59.7", which is shown as 0°.
    d %= 360;
    std::string text = Format("%d°", {d});
    // Minutes alone are written when the seconds are zero; both are written when the seconds are
    // non-zero; with zero minutes and seconds only the degrees remain.
    if (m != 0 && s == 0)
        text += Format("%2.2d'", {m});
    else if (s != 0)
        text += Format("%2.2d'%2.2d\"", {m, s});
    return text;
}

// ---- list ----

TTransformData::~TTransformData()
{
    for (auto& item : FItems)
        item->FOwner = nullptr;
}

void TTransformData::Changed()
{
    // Inside an update, the change is only recorded.
    if (FUpdateCount == 0) {
        if (FOnChanged)
            FOnChanged();
    } else {
        FChanged = true;
    }
}

void TTransformData::BeginUpdate()
{
    // Updates nest; only the outermost BeginUpdate clears the pending flag.
    if (FUpdateCount++ == 0)
        FChanged = false;
}

void TTransformData::EndUpdate()
{
    assert(FUpdateCount > 0 && "EndUpdate without BeginUpdate");
    // Unbalanced calls are ignored so that the count never goes negative.
    if (FUpdateCount <= 0)
        return;
    // At most one notification per outermost update, and only if something changed.
    if (--FUpdateCount == 0 && FChanged) {
        FChanged = false;
        if (FOnChanged)
            FOnChanged();
    }
}

void TTransformData::Assign(const TTransformData& aData)
{
    // Without this guard, Clear would destroy the source's own items before they are copied.
    if (&aData == this)
        return;
    // Batching turns Clear and every Add into a single notification.
    BeginUpdate();
    Clear();
    for (const auto& item : aData.FItems)
        Add(item->CreateCopy());
    EndUpdate();
}

void TTransformData::Clear()
{
    if (FItems.empty())
        return;
    for (auto& item : FItems)
        item->FOwner = nullptr;
    FItems.clear();
    Changed();
}

TTransformItem& TTransformData::Add(std::unique_ptr<TTransformItem> anItem)
{
    // The list takes ownership and becomes the item's change target.
    anItem->FOwner = this;
    FItems.push_back(std::move(anItem));
    Changed();
    return *FItems.back();
}

void TTransformData::Delete(int anIndex)
{
    // Items checks the index and throws EListError before anything is erased.
    Items(anIndex).FOwner = nullptr;
    FItems.erase(FItems.begin() + anIndex);
    Changed();
}

void TTransformData::Exchange(int anIndex1, int anIndex2)
{
    // Called only for their bounds check, so a bad index throws before the swap.
    Items(anIndex1);
    Items(anIndex2);
    if (anIndex1 == anIndex2)
        return;
    std::swap(FItems[size_t(anIndex1)], FItems[size_t(anIndex2)]);
    Changed();
}

TTransformItem& TTransformData::Items(int anIndex) const
{
    if (anIndex < 0 || anIndex >= Count())
        throw EListError(Format("List index out of bounds (%d)", {anIndex}));
    return *FItems[size_t(anIndex)];
}

int TTransformData::IndexOf(const TTransformItem* anItem) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == anItem)
            return int(i);
    return -1;
}

void TTransformData::AddToCoordSpace(TCoordSpace& aTransform) const
{
    // Items are applied in list order, so reordering the list changes the resulting matrix.
    for (const auto& item : FItems)
        item->AddTo(aTransform);
}

TTransformMatrix TTransformData::ToMatrix() const
{
    TCoordSpace space;
    AddToCoordSpace(space);
    return space.Matrix();
}

// ---- text forms ----

namespace {

void WriteUtf16(std::ostream& aStream, const std::string& aUtf8)
{
    std::string bytes = FromUtf8(aUtf8, "UTF-16LE");
    aStream.write(bytes.data(), std::streamsize(bytes.size()));
}

// One UTF-16 code unit as a character (the stream form uses ASCII only outside value texts).
bool ReadChar(std::istream& aStream, char16_t& aChar)
{
    char bytes[2];
    if (!aStream.read(bytes, 2))
        return false;
    // Assembles the code unit from its two bytes, low byte first.
    aChar = char16_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8));
    return true;
}

// Characters up to aStop (not included); false at the end of the stream.
bool ReadUntil(std::istream& aStream, char16_t aStop, std::string& aText)
{
    std::u16string units;
    char16_t c;
    while (ReadChar(aStream, c)) {
        if (c == aStop) {
            std::string bytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
            aText = ToUtf8(bytes, "UTF-16LE");
            return true;
        }
        units += c;
    }
    return false;
}

[[noreturn]] void StreamError()
{
    throw EConvertError("Ошибка при считывании трансформации. Ожидается \"<\"");
}

} // namespace

void TTransformData::SaveToStream(std::ostream& aStream) const
{
    std::string text = "<";
    // LoadFromStream reads this form back through CreateTransformItemByType, so KindCode must
    // return a code it knows, as in <T(1 2)R(0.5)>.
    for (const auto& item : FItems)
        text += item->KindCode() + "(" + item->GetAsString() + ")";
    text += ">";
    WriteUtf16(aStream, text);
}

void TTransformData::LoadFromStream(std::istream& aStream)
{
    // The whole load produces one notification at most.
    BeginUpdate();
    try {
        Clear();
        char16_t c;
        if (!ReadChar(aStream, c) || c != u'<')
            StreamError();
        for (;;) {
            // The position is saved so that a character that is not '>' can be read again as the
            // start of the kind code.
            std::streampos position = aStream.tellg();
            if (!ReadChar(aStream, c))
                throw EConvertError("Ошибка при считывании трансформации. Ожидается \">\"");
            if (c == u'>')
                break;
            aStream.seekg(position);
            std::string kind, value;
            if (!ReadUntil(aStream, u'(', kind))
                throw EConvertError("Ошибка при считывании трансформации. Ожидается \"(\"");
            auto item = CreateTransformItemByType(kind);
            if (!ReadUntil(aStream, u')', value))
                throw EConvertError("Ошибка при считывании трансформации. Ожидается \")\"");
            item->SetAsString(value);
            Add(std::move(item));
        }
    } catch (...) {
        // Keeps the update count balanced; the list then holds whatever items were parsed before
        // the error.
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::string TTransformData::SaveToBytes() const
{
    std::ostringstream stream;
    SaveToStream(stream);
    return stream.str();
}

void TTransformData::LoadFromBytes(const std::string& aBytes)
{
    std::istringstream stream(aBytes);
    LoadFromStream(stream);
}

std::vector<std::string> TTransformData::SaveToStrings() const
{
    std::vector<std::string> lines;
    for (const auto& item : FItems)
        lines.push_back(item->KindCode() + "(" + item->GetAsString() + ")");
    return lines;
}

void TTransformData::LoadFromStrings(const std::vector<std::string>& aList)
{
    BeginUpdate();
    try {
        Clear();
        for (const std::string& line : aList) {
            size_t open = line.find('(');
            // Lines without parentheses are skipped here, whereas the stream form throws on them.
            if (open == std::string::npos)
                continue;
            size_t close = line.find(')', open);
            if (close == std::string::npos)
                continue;
            auto item = CreateTransformItemByType(line.substr(0, open));
            // The value is the text between the first '(' and the first ')' after it.
            item->SetAsString(line.substr(open + 1, close - open - 1));
            Add(std::move(item));
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// ---- clipboard ----

std::string TransformDataToClipboard(const TTransformData& aData)
{
    std::string stream = aData.SaveToBytes();
    uint32_t size = uint32_t(stream.size());
    std::string payload(4, '\0');
    for (int i = 0; i < 4; ++i)
        payload[size_t(i)] = char((size >> (8 * i)) & 0xFF);
    return payload + stream;
}

void TransformDataFromClipboard(const std::string& aPayload, TTransformData& aData)
{
    const char* message = "Ошибка вставки данных: буфер обмена не содержит данных в необходимом формате.";
    if (aPayload.size() < 4)
        throw EConvertError(message);
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i)
        size |= uint32_t(uint8_t(aPayload[size_t(i)])) << (8 * i);
    // The stated length must match the remaining bytes exactly.
    if (size_t(size) != aPayload.size() - 4)
        throw EConvertError(message);
    // Load into a fresh list first so that a bad payload leaves the target as it was.
    TTransformData loaded;
    loaded.LoadFromBytes(aPayload.substr(4));
    // Assign copies the loaded items into the target with one notification.
    aData.Assign(loaded);
}

} // namespace Plankat
