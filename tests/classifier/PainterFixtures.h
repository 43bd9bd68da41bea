#pragma once
// Host painter collections for the style-set tests, made through the host's own interfaces.
#include "plankat/host/ZemisAPI.h"

#include <string>
#include <vector>

namespace ClassifierTest {

using namespace Plankat;

inline ZPtr<IZemisPainters> NewPainters(IZemisApplication& anApp)
{
    return std::dynamic_pointer_cast<IZemisPainters>(anApp.CreateObject(zocPainters, {}));
}

// A standard painter of that pen colour, with its status comment.
inline ZPtr<IZemisStandardPainter> AddStandard(IZemisPainters& aPainters, uint32_t aColour, const std::string& aComment = {})
{
    auto p = std::dynamic_pointer_cast<IZemisStandardPainter>(aPainters.Add(ptStandard));
    p->Pen()->SetColor(aColour);
    p->Pen()->SetWidth(0.25);
    p->Pen()->SetViewScale(1); // drawn at a map scale of 1:1 until rescaled
    p->SetComment(aComment);
    return p;
}

// The figures of a symbol picture, in order: "_border3", "_border2", "_border1" (rings, only the
// first ring visible), "_picture" (hidden here, clear brush), "_cross" (hidden), an unnamed ring (visible).
inline const std::vector<std::string> kSymbolFigures = {"_border3", "_border2", "_border1", "_picture", "_cross", ""};

inline ZPtr<IZemisSymbolPainter> AddSymbol(IZemisPainters& aPainters)
{
    auto p = std::dynamic_pointer_cast<IZemisSymbolPainter>(aPainters.Add(ptSymbol));
    p->SetComment("символ");
    auto figures = p->Picture()->Figures();
    for (const auto& name : kSymbolFigures) {
        auto f = figures->Add(name == "_picture" ? fkPicture : name == "_cross" ? fkCross : fkRing);
        f->SetName(name);
        f->SetVisible(name == "_border1" || name.empty());
        f->Brush()->SetStyle(1);
    }
    return p;
}

// The visibility of each figure of the first symbol painter, as "1"/"0" in figure order.
inline std::string FigureVisibility(IZemisPainters& aPainters)
{
    std::string r;
    for (int i = 0; i < aPainters.Count(); ++i)
        if (auto s = std::dynamic_pointer_cast<IZemisSymbolPainter>(aPainters.Item(i))) {
            auto figures = s->Picture()->Figures();
            for (int f = 0; f < figures->Count(); ++f)
                r += figures->Item(f)->Visible() ? '1' : '0';
            break;
        }
    return r;
}

inline std::vector<uint32_t> PenColours(IZemisPainters& aPainters)
{
    std::vector<uint32_t> r;
    for (int i = 0; i < aPainters.Count(); ++i)
        if (auto s = std::dynamic_pointer_cast<IZemisStandardPainter>(aPainters.Item(i)))
            r.push_back(s->Pen()->Color());
    return r;
}

} // namespace ClassifierTest
