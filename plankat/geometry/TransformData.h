#pragma once
// An affine transformation described as an ordered list of elementary steps (translation, scaling,
// rotation, shear), with its stream, line and clipboard forms. The first step is applied first.
#include "plankat/geometry/CoordSpace.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class TTransformData;

class TTransformItem {
public:
    virtual ~TTransformItem() = default;
    virtual std::unique_ptr<TTransformItem> CreateCopy() const = 0;
    // Multiplies the step into the transformation.
    virtual void AddTo(TCoordSpace& aTransform) const = 0;
    virtual std::string GetCaption() const = 0;
    // The value text ("%g %g", or "%g" of the angle); SetAsString accepts "." or "," decimals and
    // raises EConvertError for a value that does not parse.
    virtual std::string GetAsString() const = 0;
    virtual void SetAsString(const std::string& aValue) = 0;
    // "T", "S", "R" or "Shear".
    virtual std::string KindCode() const = 0;
    TTransformData* Owner() const { return FOwner; }

protected:
    void Changed();

private:
    friend class TTransformData;
    TTransformData* FOwner = nullptr;
};

// Steps with an X and a Y value.
class TTransformXYItem : public TTransformItem {
public:
    double X() const { return FX; }
    double Y() const { return FY; }
    void SetX(double aValue);
    void SetY(double aValue);
    void SetXY(double aX, double aY);
    std::string GetAsString() const override;
    void SetAsString(const std::string& aValue) override;

protected:
    TTransformXYItem(double aX, double aY) : FX(aX), FY(aY) {}
    std::string Caption(const char* aFormat) const;
    double FX, FY;
};

class TTransformTranslationItem : public TTransformXYItem {
public:
    TTransformTranslationItem(double aX = 0, double aY = 0) : TTransformXYItem(aX, aY) {}
    std::unique_ptr<TTransformItem> CreateCopy() const override { return std::make_unique<TTransformTranslationItem>(FX, FY); }
    void AddTo(TCoordSpace& aTransform) const override { aTransform.Add(TTransformMatrix::Translation(FX, FY)); }
    std::string GetCaption() const override { return Caption("Смещение: по X = %f; по Y = %f"); }
    std::string KindCode() const override { return "T"; }
};

class TTransformScalingItem : public TTransformXYItem {
public:
    TTransformScalingItem(double aX = 1, double aY = 1) : TTransformXYItem(aX, aY) {}
    std::unique_ptr<TTransformItem> CreateCopy() const override { return std::make_unique<TTransformScalingItem>(FX, FY); }
    void AddTo(TCoordSpace& aTransform) const override { aTransform.Add(TTransformMatrix::Scaling(FX, FY)); }
    std::string GetCaption() const override { return Caption("Увел./Сжатие: по X = %f; по Y = %f"); }
    std::string KindCode() const override { return "S"; }
};

class TTransformShearItem : public TTransformXYItem {
public:
    TTransformShearItem(double aX = 0, double aY = 0) : TTransformXYItem(aX, aY) {}
    std::unique_ptr<TTransformItem> CreateCopy() const override { return std::make_unique<TTransformShearItem>(FX, FY); }
    void AddTo(TCoordSpace& aTransform) const override { aTransform.Add(TTransformMatrix::Shear(FX, FY)); }
    std::string GetCaption() const override { return Caption("Сдвиг: по X = %f; по Y = %f"); }
    std::string KindCode() const override { return "Shear"; }
};

class TTransformRotationItem : public TTransformItem {
public:
    explicit TTransformRotationItem(double anAngle = 0) : FAngle(anAngle) {}
    double Angle() const { return FAngle; }
    void SetAngle(double anAngle);
    std::unique_ptr<TTransformItem> CreateCopy() const override { return std::make_unique<TTransformRotationItem>(FAngle); }
    void AddTo(TCoordSpace& aTransform) const override { aTransform.Add(TTransformMatrix::Rotation(FAngle)); }
    std::string GetCaption() const override;
    std::string GetAsString() const override;
    void SetAsString(const std::string& aValue) override;
    std::string KindCode() const override { return "R"; }

private:
    double FAngle;
};

// A new item of the kind code with its defaults; EConvertError for an unknown code.
std::unique_ptr<TTransformItem> CreateTransformItemByType(const std::string& aKindCode);

// Degrees-minutes-seconds text of an angle in radians: 90°, 0°30', 10°05'03".
std::string AngleToDMSText(double anAngle);

class TTransformData {
public:
    using TChangedEvent = std::function<void()>;
    explicit TTransformData(TChangedEvent anOnChanged = {}) : FOnChanged(std::move(anOnChanged)) {}
    ~TTransformData();
    TTransformData(const TTransformData&) = delete;
    TTransformData& operator=(const TTransformData&) = delete;

    void SetOnChanged(TChangedEvent anOnChanged) { FOnChanged = std::move(anOnChanged); }
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return FUpdateCount; }

    // Replaces the items by copies of the other list's items.
    void Assign(const TTransformData& aData);
    void Clear();
    TTransformItem& Add(std::unique_ptr<TTransformItem> anItem);
    void Delete(int anIndex);
    void Exchange(int anIndex1, int anIndex2);
    int Count() const { return int(FItems.size()); }
    TTransformItem& Items(int anIndex) const;
    int IndexOf(const TTransformItem* anItem) const;

    void AddToCoordSpace(TCoordSpace& aTransform) const;
    TTransformMatrix ToMatrix() const;

    // "<" kind "(" value ")" ... ">" as UTF-16LE characters.
    void SaveToStream(std::ostream& aStream) const;
    // Raises "Ошибка при считывании трансформации. Ожидается \"<\"" when the first character is not
    // "<"; the items read before an error stay.
    void LoadFromStream(std::istream& aStream);
    std::string SaveToBytes() const;
    void LoadFromBytes(const std::string& aBytes);
    // One "%s(%s)" line per item; lines without "(" and a later ")" are skipped when loading.
    std::vector<std::string> SaveToStrings() const;
    void LoadFromStrings(const std::vector<std::string>& aList);

    // Called by items when a value changes.
    void Changed();

private:
    std::vector<std::unique_ptr<TTransformItem>> FItems;
    TChangedEvent FOnChanged;
    int FUpdateCount = 0;
    bool FChanged = false;
};

// The private clipboard format and its payload: a 32-bit little-endian byte count followed by the
// stream form.
extern const char* const cTransformDataClipboardFormat;
std::string TransformDataToClipboard(const TTransformData& aData);
// Raises "Ошибка вставки данных: буфер обмена не содержит данных в необходимом формате." for a
// payload that is not of that form.
void TransformDataFromClipboard(const std::string& aPayload, TTransformData& aData);

} // namespace Plankat
