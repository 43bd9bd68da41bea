/*
 * Provides coordinate systems that differ only by an offset, so expected transform results are
 * plain sums. TShiftProvider registers the "SHIFT" format and one predefined "0 0" system, and
 * parses each description's two numbers with ParseShift. It builds a TShiftTransformation holding
 * the source offset minus the target offset, and reports parse failures through GetLastError.
 * Shift and Zoned build descriptions for tests, and Zoned packs several SHIFT zones into the JSON
 * parameters of an "MSK" description.
 */
#pragma once
// A small coordinate-system provider for tests: format "SHIFT", parameters "dx dy" — a system whose
// origin is shifted by (dx, dy). A point with X below -1e6 cannot be transformed ("too far").
#include "plankat/crs/CoordinateSystemProvider.h"
#include "plankat/crs/json/JSONText.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ShiftTest {

using namespace Plankat;

inline bool ParseShift(const std::string& aParameters, double& dx, double& dy)
{
    // Exactly two numbers must remain after trimming and splitting at spaces. With any other
    // count, or a part that is not a number, it returns false.
    auto parts = Split(Trim(aParameters), ' ');
    return parts.size() == 2 && TryStrToFloat(parts[0], dx) && TryStrToFloat(parts[1], dy);
}

class TShiftTransformation : public TCoordinateTransformation {
public:
    TShiftTransformation(const TCoordinateReferenceDef& s, const TCoordinateReferenceDef& t, double dx, double dy)
        : TCoordinateTransformation(s, t), FDx(dx), FDy(dy) {}
    bool TryTransformPoints(TCSPointArray& aPoints, TCSBooleanArray& aSuccess, std::string& aMessage) override
    {
        // A static counter shared by all instances, so a test can see how many batch calls were
        // made.
        ++Batches;
        // Every point is flagged 1 first. A failing point ends the batch at once, so points after
        // it stay unshifted and still flagged.
        aSuccess.assign(aPoints.size(), 1);
        for (auto& p : aPoints)
            if (!TryTransformPoint(p, aMessage))
                return false;
        return true;
    }
    bool TryTransformPoint(TCSPoint& p, std::string& aMessage) override
    {
        // A point such as (-2e6, 7) fails with "too far" and is left unchanged.
        if (p.X < -1e6) {
            aMessage = "too far";
            return false;
        }
        // FDx and FDy are the source offset minus the target offset. From "5 0" to "0 0", X gains
        // 5, so (1, 2) becomes (6, 2).
        p.X += FDx;
        p.Y += FDy;
        return true;
    }
    // && stops at the first failure, so P2 is left untransformed when P1 fails.
    bool TryTransformRect(TCSRect& r, std::string& m) override { return TryTransformPoint(r.P1, m) && TryTransformPoint(r.P2, m); }
    // The inverse subtracts the offset with no range check, so it reports success for any
    // rectangle.
    bool TryInverseTransformRect(TCSRect& r, std::string&) override
    {
        for (TCSPoint* p : {&r.P1, &r.P2}) {
            p->X -= FDx;
            p->Y -= FDy;
        }
        return true;
    }
    // Declared static inline so the counter needs no out-of-class definition. Nothing here resets
    // it.
    static inline int Batches = 0;

private:
    double FDx, FDy;
};

class TShiftProvider : public TCoordinateSystemProvider {
public:
    TShiftProvider() : TCoordinateSystemProvider("Test.Shift") {}
    void Initialize() override {}
    void LoadCoordinateReferenceFormats(TCoordinateReferenceFormatList& f) override
    {
        f.Add(std::make_shared<TCoordinateReferenceFormat>("SHIFT", "Shift", ""));
    }
    void LoadCoordinateReferences(TCoordinateReferenceList& r) override
    {
        TCoordinateReferenceDef def;
        def.Format = "SHIFT";
        // The single predefined system has no offset.
        def.Parameters = "0 0";
        r.Add(std::make_shared<TCoordinateReference>(def));
    }
    void LoadCoordinateTransformations(TCoordinateTransformationList&) override {}
    bool TryCreateCoordinateReference(const TCoordinateReferenceDef& d, TCoordinateReferencePtr& r) override
    {
        double dx, dy;
        if (!ParseShift(d.Parameters, dx, dy)) {
            // FError keeps the last failure's text. A later success does not clear it.
            FError = "bad shift";
            return false;
        }
        r = std::make_shared<TCoordinateReference>(d);
        return true;
    }
    bool TryCreateCoordinateTransformation(const TCoordinateReferenceDef& s, const TCoordinateReferenceDef& t,
                                           TCoordinateTransformationPtr& r) override
    {
        double sx, sy, tx, ty;
        if (!ParseShift(s.Parameters, sx, sy) || !ParseShift(t.Parameters, tx, ty)) {
            FError = "bad shift";
            return false;
        }
        // Only the difference of the two offsets matters: "5 0" to "3 0" shifts by 2, the same as
        // "2 0" to "0 0".
        r = std::make_shared<TShiftTransformation>(s, t, sx - tx, sy - ty);
        return true;
    }
    std::string GetLastError() override { return FError; }

private:
    std::string FError;
};

inline TCoordinateReferenceDef Shift(const std::string& aParameters, bool aSwitchXY = false)
{
    TCoordinateReferenceDef def;
    // The caption repeats the parameters, e.g. "shift 5 0".
    def.Caption = "shift " + aParameters;
    def.Format = "SHIFT";
    def.Parameters = aParameters;
    def.SwitchXY = aSwitchXY;
    return def;
}

// A zoned system of SHIFT zones; a zone without a box when aBox is empty.
inline TCoordinateReferenceDef Zoned(const std::vector<std::pair<std::string, std::string>>& aZones)
{
    TJSONValue root;
    // The zones go into an array under "Zones", in the order given.
    TJSONArray& zones = root.AsObject().Ensure("Zones").AsArray();
    for (const auto& [parameters, box] : aZones) {
        TCoordinateReferenceDef zone = Shift(parameters);
        if (!box.empty())
            zone.TryParseBbox(box);
        zone.WriteToJson(zones.Add().AsObject());
    }
    TCoordinateReferenceDef def;
    def.Caption = "МСК-тест";
    def.Format = "MSK";
    // The MSK description carries no parameters of its own beyond the JSON text of its zones.
    def.Parameters = JSONToText(root);
    return def;
}

} // namespace ShiftTest
