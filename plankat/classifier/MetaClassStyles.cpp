/*
 * Gives per-class drawing overrides for host objects by status and region level. CreateFromNode
 * picks the concrete type from the "type" attribute. LoadFromXML and SaveToXmlNode move the guid,
 * style id and optional geometry; complex sets also keep one painter list per status in binary
 * form. Modify receives the host's painters for one object: complex sets replace them with the
 * stored list for its status, symbol sets adjust named figures and fill colours, and every kind
 * then rescales pens, fonts and pictures.
 */
#include "plankat/classifier/MetaClassStyles.h"

#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/settings/ModuleParameters.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "plankat/support/XmlDocument.h"

namespace Plankat {

namespace {

const std::string cStatusWords[cDataObjectStatusCount] = {"", "existing", "plannedForPlacement", "plannedForReconstruction",
                                                          "plannedToBeEliminated"};
const std::string cTypeWords[] = {"default", "complex", "symbol"};

const uint32_t cWhite = 0xFFFFFF;
const uint32_t cRed = 0x0000FF;
const uint32_t cYellow = 0x00FFFF;
const int cBrushSolid = 0;

const std::string cBorderNames[] = {"_border1", "_border2", "_border3"};

// Whether a named figure is shown for an object of that level; nullopt: leave it as it is.
std::optional<bool> BorderVisible(const std::string& aName, TDataObjectRegionStatus aRegion)
{
    // Levels draw their own ring and those of the levels below.
    int rings = aRegion == dorsLocal ? 1 : aRegion == dorsRegional ? 2 : aRegion == dorsFederal ? 3 : 0;
    // An unknown region leaves every figure as the symbol has it.
    if (rings == 0)
        return std::nullopt;
    // A local object shows only "_border1", a regional one also "_border2", a federal one all
    // three; every other named figure gets false.
    for (int i = 0; i < rings; ++i)
        if (SameTextLatin(aName, cBorderNames[i]))
            return true;
    return false;
}

} // namespace

const std::string& DataObjectStatusWord(TDataObjectStatus aStatus)
{
    // A status outside the table gives the word of dosUnknown.
    return cStatusWords[aStatus < cDataObjectStatusCount ? aStatus : dosUnknown];
}

TDataObjectStatus DataObjectStatusFromWord(std::string_view aWord)
{
    // Words are compared exactly; anything unmatched gives dosUnknown.
    for (int s = dosExisting; s < cDataObjectStatusCount; ++s)
        if (aWord == cStatusWords[s])
            return TDataObjectStatus(s);
    return dosUnknown;
}

const std::string& MetaClassStylesTypeWord(TMetaClassStylesType aType) { return cTypeWords[aType <= mcsSymbol ? aType : mcsDefault]; }

void TMetaClassStyles::LoadFromXML(const TZemisAPIHelper& aHelper, xmlNodePtr aNode)
{
    FMetaObjectId = Xml::Attribute(aNode, "guid");
    // The id is kept in local form; saving turns it back into global form.
    FStyleId = aHelper.ToLocalId(Xml::Attribute(aNode, "styleId"));
    FGeometryType.reset();
    // Without the attribute the set keeps no geometry, and TryGetForClass never matches it.
    if (Xml::HasAttribute(aNode, "geometryType"))
        FGeometryType = GeometryTypeFromWord(Xml::Attribute(aNode, "geometryType"));
}

void TMetaClassStyles::SaveToXmlNode(const TZemisAPIHelper& aHelper, xmlNodePtr aNode) const
{
    Xml::SetAttribute(aNode, "type", MetaClassStylesTypeWord(FType));
    Xml::SetAttribute(aNode, "guid", FMetaObjectId);
    Xml::SetAttribute(aNode, "styleId", aHelper.ToGlobalId(FStyleId));
    if (FGeometryType)
        Xml::SetAttribute(aNode, "geometryType", GeometryWord(*FGeometryType));
}

TMetaClassStylesPtr TMetaClassStyles::CreateFromNode(xmlNodePtr aNode)
{
    std::string type = Xml::Attribute(aNode, "type");
    // A missing type or "complex" (Latin case folded) gives a complex set and "symbol" a symbol
    // set; any other word raises.
    if (type.empty() || SameTextLatin(type, cTypeWords[mcsComplex]))
        return std::make_shared<TComplexMetaClassStyles>();
    if (SameTextLatin(type, cTypeWords[mcsSymbol]))
        return std::make_shared<TSymbolMetaClassStyles>();
    throw EPlankatAddonException("Не известный тип класса TMetaClassStyles");
}

void TMetaClassStyles::Rescale(IZemisPainters& aPainters, int32_t aScale)
{
    // The view scale is the reciprocal of the parameter, so 2000 gives 0.0005; zero gives 0
    // instead of a division by zero.
    double v = aScale == 0 ? 0.0 : 1.0 / double(aScale);
    for (int i = 0, n = aPainters.Count(); i < n; ++i) {
        auto painter = aPainters.Item(i);
        // The painter type selects the interface; a cast that fails, or a painter type not listed,
        // leaves that painter untouched.
        switch (painter->PainterType()) {
        case ptStandard:
            if (auto* p = dynamic_cast<IZemisStandardPainter*>(painter.get()))
                p->Pen()->SetViewScale(v);
            break;
        case ptText:
            if (auto* p = dynamic_cast<IZemisTextPainter*>(painter.get()))
                p->Font()->SetViewScale(v);
            break;
        case ptSymbol:
            if (auto* p = dynamic_cast<IZemisSymbolPainter*>(painter.get()))
                p->SetPictureZoomScale(v);
            break;
        default:
            break;
        }
    }
}

void TDefaultMetaClassStyle::Modify(const TModuleParameters& aParameters, TDataObjectStatus, TDataObjectRegionStatus,
                                    IZemisPainters& aPainters)
{
    Rescale(aPainters, aParameters.FStylesViewScale);
}

void TComplexMetaClassStyles::Clear()
{
    for (auto& p : FStyles)
        p.reset();
}

void TComplexMetaClassStyles::ReplacePaintersFor(TDataObjectStatus aStatus, const ZPtr<IZemisPainters>& aPainters,
                                                 bool aMakeClone)
{
    // With aMakeClone the slot holds a clone, so later changes to the caller's list do not reach
    // it; a null list empties the slot.
    FStyles.at(aStatus) = aMakeClone && aPainters ? aPainters->Clone() : aPainters;
}

void TComplexMetaClassStyles::Modify(const TModuleParameters& aParameters, TDataObjectStatus anObjectStatus,
                                     TDataObjectRegionStatus, IZemisPainters& aPainters)
{
    // An out-of-range status uses the dosUnknown slot; an empty slot keeps the host's painters and
    // only rescales them.
    if (const auto& stored = FStyles[anObjectStatus < cDataObjectStatusCount ? anObjectStatus : dosUnknown]) {
        aPainters.Clear();
        aPainters.AddFrom(stored);
    }
    Rescale(aPainters, aParameters.FStylesViewScale);
}

void TComplexMetaClassStyles::LoadFromXML(const TZemisAPIHelper& aHelper, xmlNodePtr aNode)
{
    TMetaClassStyles::LoadFromXML(aHelper, aNode);
    Clear();
    Xml::ForEachChild(aNode, "style", [&](xmlNodePtr aStyle) {
        // An unknown or missing status word lands in the dosUnknown slot; a later style element
        // with the same status replaces an earlier one.
        TDataObjectStatus status = DataObjectStatusFromWord(Xml::Attribute(aStyle, "status"));
        ZPtr<IZemisPainters> painters;
        std::string text = Xml::Text(aStyle);
        // Empty text stores no painters; otherwise the host must be active, and text that fails to
        // parse also stores none.
        if (!text.empty()) {
            aHelper.CheckZemisActive();
            painters = std::dynamic_pointer_cast<IZemisPainters>(aHelper.App()->CreateObject(zocPainters, {}));
            if (painters && !painters->TryParseFromString(text, pfBinary))
                painters.reset();
        }
        FStyles[status] = painters;
    });
}

void TComplexMetaClassStyles::SaveToXmlNode(const TZemisAPIHelper& aHelper, xmlNodePtr aNode) const
{
    TMetaClassStyles::SaveToXmlNode(aHelper, aNode);
    for (int s = 0; s < cDataObjectStatusCount; ++s) {
        const auto& painters = FStyles[s];
        // Missing or empty lists are skipped, so a save and reload drops them; slot 0 is written
        // with the empty status word.
        if (!painters || painters->Count() == 0)
            continue;
        xmlNodePtr style = Xml::AddChild(aNode, "style");
        Xml::SetAttribute(style, "status", cStatusWords[s]);
        Xml::SetAttribute(style, "paintersType", "binary");
        Xml::AddText(style, painters->ToString(pfBinary));
    }
}

void TSymbolMetaClassStyles::Modify(const TModuleParameters& aParameters, TDataObjectStatus anObjectStatus,
                                    TDataObjectRegionStatus anObjectRegionStatus, IZemisPainters& aPainters)
{
    for (int i = 0, n = aPainters.Count(); i < n; ++i) {
        auto painter = aPainters.Item(i);
        if (painter->PainterType() != ptSymbol)
            continue;
        auto* symbol = dynamic_cast<IZemisSymbolPainter*>(painter.get());
        if (!symbol)
            continue;
        auto figures = symbol->Picture()->Figures();
        for (int f = 0, nf = figures->Count(); f < nf; ++f) {
            auto figure = figures->Item(f);
            std::string name = figure->Name();
            if (!name.empty()) {
                // Region rings are set first; "_cross" is then shown for an object planned to be
                // eliminated, after BorderVisible may have hidden it.
                if (auto visible = BorderVisible(name, anObjectRegionStatus))
                    figure->SetVisible(*visible);
                if (anObjectStatus == dosPlannedToBeEliminated && SameTextLatin(name, "_cross"))
                    figure->SetVisible(true);
            }
            if (figure->Kind() != fkPicture)
                continue;
            // Every picture figure is shown, whatever its name decided above, and gets a solid
            // fill by status: cWhite for existing and eliminated objects, cRed for planned
            // placement, cYellow for reconstruction; any other status keeps its brush.
            figure->SetVisible(true);
            std::optional<uint32_t> colour;
            if (anObjectStatus == dosExisting || anObjectStatus == dosPlannedToBeEliminated)
                colour = cWhite;
            else if (anObjectStatus == dosPlannedForPlacement)
                colour = cRed;
            else if (anObjectStatus == dosPlannedForReconstruction)
                colour = cYellow;
            if (colour) {
                auto brush = figure->Brush();
                brush->SetColor(*colour);
                brush->SetStyle(cBrushSolid);
            }
        }
    }
    // Symbol sets use their own scale parameter rather than FStylesViewScale.
    Rescale(aPainters, aParameters.FSymbolStylesViewScale);
}

} // namespace Plankat
