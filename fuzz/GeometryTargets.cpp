// The affine transformation's stored forms: the stream (also behind the clipboard) and the lines.
#include "FuzzSupport.h"

#include "plankat/geometry/TransformData.h"

namespace PlankatFuzz {

using namespace Plankat;

namespace {

// What a dialog does with loaded steps: show them and build the matrix.
void UseSteps(const TTransformData& aData)
{
    for (int i = 0; i < aData.Count(); ++i) {
        aData.Items(i).GetCaption();
        aData.Items(i).GetAsString();
    }
    aData.ToMatrix();
}

// The steps written in one form load as the same steps.
template <class TForm>
void CheckWrittenForm(const TTransformData& aData, TForm (TTransformData::*aSave)() const,
                      void (TTransformData::*aLoad)(const TForm&))
{
    const TForm written = (aData.*aSave)();
    TTransformData again;
    try {
        (again.*aLoad)(written);
    } catch (const Exception& e) {
        Broken("written steps do not load", e.what());
    }
    if ((again.*aSave)() != written)
        Broken("written steps load as other steps");
}

} // namespace

// The stream form and the clipboard payload; steps that load are written, and what is written loads
// as the same steps.
int FuzzTransformationStream(const uint8_t* aData, size_t aSize)
{
    const std::string bytes = AsText(aData, aSize);
    TTransformData data;
    Refusable([&] { data.LoadFromBytes(bytes); });
    UseSteps(data);
    CheckWrittenForm(data, &TTransformData::SaveToBytes, &TTransformData::LoadFromBytes);
    TTransformData pasted;
    Refusable([&] { TransformDataFromClipboard(bytes, pasted); });
    UseSteps(pasted);
    return 0;
}

// One step per line; as above for the lines written.
int FuzzTransformationLines(const uint8_t* aData, size_t aSize)
{
    TTransformData data;
    Refusable([&] { data.LoadFromStrings(SplitAt(AsText(aData, aSize), "\n")); });
    UseSteps(data);
    CheckWrittenForm(data, &TTransformData::SaveToStrings, &TTransformData::LoadFromStrings);
    return 0;
}

} // namespace PlankatFuzz
