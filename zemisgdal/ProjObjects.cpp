/*
 * Wraps the PROJ library: coordinate systems built from a PROJ string, an EPSG code or WKT text,
 * transformers between two systems, integer handles standing for both, and JSON catalogue texts.
 * Each system and transformer owns a TProjContext whose log callback keeps the last error message,
 * so failures throw TZgError with PROJ's reason attached. A transformer clones both systems' CRS
 * objects under their locks into its own context, then builds an operation with longitude or
 * easting first. Handles are the objects' addresses, kept in global maps behind one mutex and
 * handed out as shared pointers.
 */
#include "ProjObjects.h"

#include "plankat/support/Numbers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace ZemisGdal {

// ---- context ----

TProjContext::TProjContext() : FContext(proj_context_create())
{
    // Failing here means no object is ever left holding a null context.
    if (!FContext)
        throw TZgError(zeInternal, "Не удалось создать контекст PROJ");
    // PROJ passes this object's address back to Log, so messages land in this context's
    // FLastLogged.
    proj_log_func(FContext, this, &TProjContext::Log);
}

TProjContext::~TProjContext() { proj_context_destroy(FContext); }

void TProjContext::Log(void* aData, int aLevel, const char* aMessage)
{
    // Only error-level messages are kept, each replacing the one before; debug and trace messages
    // are dropped.
    if (aLevel <= PJ_LOG_ERROR && aMessage)
        static_cast<TProjContext*>(aData)->FLastLogged = aMessage;
}

// Prefers the last logged message, then the text for the context's error number, then aFallback;
// the logged message is cleared so it is reported only once.
std::string TProjContext::TakeError(const std::string& aFallback)
{
    std::string message = FLastLogged;
    FLastLogged.clear();
    int error = proj_context_errno(FContext);
    if (message.empty() && error != 0) {
        const char* text = proj_context_errno_string(FContext, error);
        message = text ? text : "";
    }
    return message.empty() ? aFallback : message;
}

void TProjContext::Fail(const std::string& aWhat)
{
    // Without PROJ detail the message is just aWhat, else aWhat, a colon and PROJ's reason.
    std::string detail = TakeError("");
    throw TZgError(zeProj, detail.empty() ? aWhat : aWhat + ": " + detail);
}

// ---- systems ----

namespace {

std::string Trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The general number form of bounding-box texts: up to 15 significant digits, "." separator.
std::string Number(double v) { return Plankat::FormatGeneral(v, 15); }

// The 2D, 3D and generic geographic kinds all count as geographic.
bool IsGeographic(PJ_TYPE t)
{
    return t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_GEOGRAPHIC_3D_CRS || t == PJ_TYPE_GEOGRAPHIC_CRS;
}

// The horizontal CRS that decides the type: the base of a bound CRS, the first part of a compound one.
TPJPtr HorizontalCrs(PJ_CONTEXT* ctx, PJ* crs)
{
    PJ_TYPE t = proj_get_type(crs);
    if (t == PJ_TYPE_BOUND_CRS)
        return TPJPtr(proj_get_source_crs(ctx, crs));
    if (t == PJ_TYPE_COMPOUND_CRS)
        return TPJPtr(proj_crs_get_sub_crs(ctx, crs, 0));
    // Other kinds are cloned so the caller always owns a separate object to release.
    return TPJPtr(proj_clone(ctx, crs));
}

} // namespace

TProjSystem::TProjSystem(const std::string& aCaption, const std::string& aFormat, const std::string& aParameters)
    : FFormat(aFormat), FParameters(Trimmed(aParameters))
{
    PJ_CONTEXT* ctx = FContext.Get();
    std::string format = Upper(Trimmed(aFormat));
    if (FParameters.empty())
        throw TZgError(zeArgument, "Не заданы параметры системы координат");
    if (format == "PROJ4") {
        std::string text = FParameters;
        // A PROJ string starting with "+" but lacking +type=crs gets it appended, so proj_create
        // builds a CRS and not a coordinate operation.
        if (text.find("+type=crs") == std::string::npos && text.rfind("+", 0) == 0)
            text += " +type=crs";
        FCrs.reset(proj_create(ctx, text.c_str()));
        if (!FCrs)
            FContext.Fail("Неверная строка PROJ \"" + FParameters + "\"");
    } else if (format == "EPSG") {
        std::string code = FParameters;
        // An "EPSG:" prefix in any case is dropped, so "epsg: 28407" leaves "28407"; what remains
        // must be all digits.
        if (Upper(code).rfind("EPSG:", 0) == 0)
            code = Trimmed(code.substr(5));
        if (code.empty() || !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); }))
            throw TZgError(zeArgument, "Неверный код EPSG \"" + FParameters + "\"");
        // Codes are looked up only among CRSs, so an EPSG code of a datum or operation is not
        // found.
        FCrs.reset(proj_create_from_database(ctx, "EPSG", code.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
        if (!FCrs)
            FContext.Fail("Код EPSG " + code + " не найден");
    } else if (format == "WKT") {
        PROJ_STRING_LIST warnings = nullptr, errors = nullptr;
        FCrs.reset(proj_create_from_wkt(ctx, FParameters.c_str(), nullptr, &warnings, &errors));
        std::string detail;
        // Parser errors are joined with "; " and preferred to the context's message; warnings are
        // discarded.
        for (PROJ_STRING_LIST e = errors; e && *e; ++e)
            detail += (detail.empty() ? "" : "; ") + std::string(*e);
        proj_string_list_destroy(warnings);
        proj_string_list_destroy(errors);
        if (!FCrs)
            throw TZgError(zeProj, "Неверный текст WKT" + (detail.empty() ? FContext.TakeError("") : detail).insert(0, ": "));
    } else {
        throw TZgError(zeFormat, "Неизвестный формат описания системы координат \"" + aFormat + "\"");
    }
    // PROJ strings and WKT can also describe non-CRS objects such as operations, which are refused
    // here.
    if (!proj_is_crs(FCrs.get()))
        throw TZgError(zeArgument, "Параметры \"" + FParameters + "\" не описывают систему координат");
    const char* name = proj_get_name(FCrs.get());
    // A given caption wins; otherwise PROJ's name for the CRS, or empty when it has none.
    FCaption = !aCaption.empty() ? aCaption : (name ? name : "");
    TPJPtr horizontal = HorizontalCrs(ctx, FCrs.get());
    PJ_TYPE t = horizontal ? proj_get_type(horizontal.get()) : PJ_TYPE_UNKNOWN;
    // Bound and compound systems take their horizontal part's type; geocentric and other kinds
    // give an empty type.
    FType = IsGeographic(t) ? "Geographic" : t == PJ_TYPE_PROJECTED_CRS ? "Projected" : t == PJ_TYPE_ENGINEERING_CRS ? "Local" : "";
    ComputeBoundingBox();
    // Clears messages logged during a successful build, so a later failure does not report them.
    FContext.TakeError("");
}

void TProjSystem::ComputeBoundingBox()
{
    PJ_CONTEXT* ctx = FContext.Get();
    double w, s, e, n;
    // PROJ reports -1000 as the west bound when the area of use is unknown.
    if (!proj_get_area_of_use(ctx, FCrs.get(), &w, &s, &e, &n, nullptr) || w == -1000) {
        // A bound CRS keeps its area on its base.
        TPJPtr horizontal = HorizontalCrs(ctx, FCrs.get());
        if (!horizontal || !proj_get_area_of_use(ctx, horizontal.get(), &w, &s, &e, &n, nullptr) || w == -1000)
            return;
    }
    // West 170 and east -170 become 170 and 190.
    if (e < w)
        e += 360; // crosses the antimeridian: keep a continuous longitude range
    // Geographic systems keep the area in degrees, in the order west, south, east, north.
    if (FType == "Geographic") {
        FBox[0] = w, FBox[1] = s, FBox[2] = e, FBox[3] = n;
        FBoxValid = true;
        return;
    }
    // Other systems get the area projected from their own geodetic CRS; any failing step leaves
    // the box unset while the system stays usable.
    TPJPtr geodetic(proj_crs_get_geodetic_crs(ctx, FCrs.get()));
    if (!geodetic)
        return;
    TPJPtr op(proj_create_crs_to_crs_from_pj(ctx, geodetic.get(), FCrs.get(), nullptr, nullptr));
    if (!op)
        return;
    TPJPtr normalized(proj_normalize_for_visualization(ctx, op.get()));
    if (!normalized)
        return;
    double x1, y1, x2, y2;
    // 21 points are sampled along each edge, so edges that curve when projected still lie within
    // the box.
    if (proj_trans_bounds(ctx, normalized.get(), PJ_FWD, w, s, e, n, &x1, &y1, &x2, &y2, 21) &&
        std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2)) {
        FBox[0] = x1, FBox[1] = y1, FBox[2] = x2, FBox[3] = y2;
        FBoxValid = true;
    }
}

std::string TProjSystem::InfoJson()
{
    nlohmann::ordered_json j;
    // ordered_json keeps keys in insertion order; BBox appears only when an area was computed.
    j["Caption"] = FCaption;
    j["Format"] = FFormat;
    j["Parameters"] = FParameters;
    j["Type"] = FType;
    if (FBoxValid)
        j["BBox"] = Number(FBox[0]) + " " + Number(FBox[1]) + " " + Number(FBox[2]) + " " + Number(FBox[3]);
    // Compact output; invalid UTF-8 in the texts is replaced instead of throwing.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool TProjSystem::IsSame(TProjSystem& anOther)
{
    // Compares CRS definitions, not objects, so systems given in different formats can be the
    // same.
    return proj_is_equivalent_to(FCrs.get(), anOther.FCrs.get(), PJ_COMP_EQUIVALENT) != 0;
}

// ---- transformers ----

TProjTransformer::TProjTransformer(TProjSystem& aSource, TProjSystem& aTarget)
{
    PJ_CONTEXT* ctx = FContext.Get();
    TPJPtr source, target;
    {
        // Clones under each system's lock into the transformer's own context, so no PJ object is
        // shared with the systems, which may be released first.
        std::scoped_lock lock(aSource.Lock);
        source.reset(proj_clone(ctx, aSource.Crs()));
    }
    {
        std::scoped_lock lock(aTarget.Lock);
        target.reset(proj_clone(ctx, aTarget.Crs()));
    }
    if (!source || !target)
        FContext.Fail("Не удалось создать преобразование");
    TPJPtr op(proj_create_crs_to_crs_from_pj(ctx, source.get(), target.get(), nullptr, nullptr));
    if (!op)
        FContext.Fail("Не удалось создать преобразование");
    // Normalization puts longitude or easting first on both sides, whatever axis order the
    // definitions use.
    FOperation.reset(proj_normalize_for_visualization(ctx, op.get()));
    if (!FOperation)
        FContext.Fail("Не удалось создать преобразование");
    // Clears messages logged during the successful build, as TProjSystem does.
    FContext.TakeError("");
}

bool TProjTransformer::TransformPoints(int aCount, double* aXYZ, unsigned char* aSuccess)
{
    // aXYZ holds aCount interleaved x, y, z triples, transformed in place; the copy restores
    // failed points.
    std::vector<double> input(aXYZ, aXYZ + size_t(aCount) * 3);
    proj_errno_reset(FOperation.get());
    const size_t stride = 3 * sizeof(double);
    // One call covers all points: the x, y and z arrays are offsets into the same buffer with a
    // stride of one triple.
    proj_trans_generic(FOperation.get(), PJ_FWD, aXYZ, stride, size_t(aCount), aXYZ + 1, stride, size_t(aCount),
                       aXYZ + 2, stride, size_t(aCount), nullptr, 0, 0);
    int failed = 0;
    int firstFailed = -1;
    for (int i = 0; i < aCount; ++i) {
        double* p = aXYZ + size_t(i) * 3;
        bool ok = std::isfinite(p[0]) && std::isfinite(p[1]) && p[0] != HUGE_VAL && p[1] != HUGE_VAL;
        if (!ok) {
            // A failed point gets its input coordinates back, so the buffer never keeps
            // infinities.
            std::memcpy(p, input.data() + size_t(i) * 3, stride);
            if (firstFailed < 0)
                firstFailed = i;
            ++failed;
        }
        if (aSuccess)
            aSuccess[i] = ok ? 1 : 0;
    }
    // The throw comes after every point is processed and aSuccess filled, so a caller that catches
    // it can still use the good results; the first failure is numbered from 1.
    if (failed > 0) {
        std::string detail = FContext.TakeError("");
        proj_errno_reset(FOperation.get());
        throw TZgError(zeProj, "Не удалось преобразовать точек: " + std::to_string(failed) + " из " + std::to_string(aCount) +
                                   " (первая: " + std::to_string(firstFailed + 1) + ")" + (detail.empty() ? "" : ". " + detail));
    }
    return true;
}

bool TProjTransformer::TransformPoint(double& aX, double& aY, double& aZ)
{
    // Earlier errors are cleared so Fail reports only this point; on failure the arguments stay
    // unchanged.
    proj_errno_reset(FOperation.get());
    PJ_COORD c = proj_coord(aX, aY, aZ, 0);
    PJ_COORD r = proj_trans(FOperation.get(), PJ_FWD, c);
    if (!std::isfinite(r.xyz.x) || !std::isfinite(r.xyz.y) || r.xyz.x == HUGE_VAL)
        FContext.Fail("Не удалось преобразовать точку");
    aX = r.xyz.x;
    aY = r.xyz.y;
    aZ = r.xyz.z;
    return true;
}

bool TProjTransformer::TransformBounds(double* r, bool anInverse)
{
    // r holds two corners as x, y, z triples at 0-2 and 3-5, sorted first: {10,5,0, 2,8,0} gives x
    // 2 to 10 and y 5 to 8; the z values are left untouched.
    double x1 = std::min(r[0], r[3]), y1 = std::min(r[1], r[4]);
    double x2 = std::max(r[0], r[3]), y2 = std::max(r[1], r[4]);
    double o[4];
    // With anInverse the box goes from target back to source; 21 points are sampled per edge.
    if (!proj_trans_bounds(FContext.Get(), FOperation.get(), anInverse ? PJ_INV : PJ_FWD, x1, y1, x2, y2, &o[0], &o[1],
                           &o[2], &o[3], 21) ||
        !std::isfinite(o[0]) || !std::isfinite(o[1]) || !std::isfinite(o[2]) || !std::isfinite(o[3]))
        FContext.Fail("Не удалось преобразовать прямоугольник");
    r[0] = o[0], r[1] = o[1], r[3] = o[2], r[4] = o[3];
    return true;
}

// ---- handles ----

namespace {
std::mutex gHandlesLock;
std::map<uintptr_t, std::shared_ptr<TProjSystem>> gSystems;
std::map<uintptr_t, std::shared_ptr<TProjTransformer>> gTransformers;
} // namespace

uintptr_t RegisterSystem(std::unique_ptr<TProjSystem> aSystem)
{
    std::scoped_lock lock(gHandlesLock);
    // The handle is the object's address, unique while it is registered.
    auto handle = reinterpret_cast<uintptr_t>(aSystem.get());
    gSystems[handle] = std::move(aSystem);
    return handle;
}

uintptr_t RegisterTransformer(std::unique_ptr<TProjTransformer> aTransformer)
{
    std::scoped_lock lock(gHandlesLock);
    auto handle = reinterpret_cast<uintptr_t>(aTransformer.get());
    gTransformers[handle] = std::move(aTransformer);
    return handle;
}

std::shared_ptr<TProjSystem> FindSystem(uintptr_t aHandle)
{
    std::scoped_lock lock(gHandlesLock);
    auto it = gSystems.find(aHandle);
    if (it == gSystems.end())
        throw TZgError(zeHandle, "Неверный дескриптор системы координат");
    // The shared pointer lets a caller keep using the object after another thread releases the
    // handle.
    return it->second;
}

std::shared_ptr<TProjTransformer> FindTransformer(uintptr_t aHandle)
{
    std::scoped_lock lock(gHandlesLock);
    auto it = gTransformers.find(aHandle);
    if (it == gTransformers.end())
        throw TZgError(zeHandle, "Неверный дескриптор преобразования");
    return it->second;
}

bool ReleaseSystem(uintptr_t aHandle)
{
    // Declared before the lock, so the object is destroyed after the mutex is unlocked, and only
    // if no caller still holds it.
    std::shared_ptr<TProjSystem> released;
    std::scoped_lock lock(gHandlesLock);
    auto it = gSystems.find(aHandle);
    if (it == gSystems.end())
        return false;
    released = std::move(it->second);
    gSystems.erase(it);
    return true;
}

bool ReleaseTransformer(uintptr_t aHandle)
{
    // As in ReleaseSystem, the transformer is destroyed after unlocking; an unknown handle returns
    // false.
    std::shared_ptr<TProjTransformer> released;
    std::scoped_lock lock(gHandlesLock);
    auto it = gTransformers.find(aHandle);
    if (it == gTransformers.end())
        return false;
    released = std::move(it->second);
    gTransformers.erase(it);
    return true;
}

// ---- catalogue texts ----

std::string FormatsJson()
{
    nlohmann::ordered_json formats = nlohmann::ordered_json::array();
    // The names match the formats TProjSystem accepts, which it compares in upper case.
    formats.push_back({{"Name", "PROJ4"}, {"Caption", "Строка PROJ"},
                       {"Description", "Система координат, заданная строкой параметров PROJ, например "
                                       "\"+proj=tmerc +lat_0=0 +lon_0=39 +k=1 +x_0=7500000 +y_0=0 +ellps=krass "
                                       "+towgs84=23.57,-140.95,-79.8,0,0.35,0.79,-0.22 +units=m +no_defs\""}});
    formats.push_back({{"Name", "EPSG"}, {"Caption", "Код EPSG"},
                       {"Description", "Система координат из реестра EPSG, заданная её кодом, например \"4326\" или \"EPSG:28407\""}});
    formats.push_back({{"Name", "WKT"}, {"Caption", "WKT"},
                       {"Description", "Система координат, заданная текстом Well-Known Text (WKT1 или WKT2)"}});
    return formats.dump();
}

namespace {

// Russian captions of the predefined systems; PROJ's own names stay in the description it gives.
std::string PredefinedCaption(int aCode)
{
    // Codes without a caption here give an empty caption, so TProjSystem falls back to PROJ's
    // name.
    if (aCode == 4326)
        return "WGS 84";
    if (aCode == 3857)
        return "WGS 84 / Pseudo-Mercator";
    if (aCode == 4284)
        return "Пулково 1942";
    if (aCode == 4200)
        return "Пулково 1995";
    if (aCode == 7683)
        return "ГСК-2011";
    // Zone numbers follow from the code: 28407 is zone 7 and 32637 is 37N.
    if (aCode >= 28404 && aCode <= 28432)
        return "Пулково 1942 / Гаусс-Крюгер, зона " + std::to_string(aCode - 28400);
    if (aCode >= 20004 && aCode <= 20032)
        return "Пулково 1995 / Гаусс-Крюгер, зона " + std::to_string(aCode - 20000);
    if (aCode >= 32601 && aCode <= 32660)
        return "WGS 84 / UTM, зона " + std::to_string(aCode - 32600) + "N";
    return "";
}

} // namespace

std::string PredefinedSystemsJson()
{
    static std::once_flag once;
    static std::string text;
    // Built once under call_once: concurrent first callers wait, and later calls return the same
    // text.
    std::call_once(once, [] {
        std::vector<int> codes = {4326, 3857, 4284};
        for (int c = 28404; c <= 28432; ++c)
            codes.push_back(c);
        codes.push_back(4200);
        for (int c = 20004; c <= 20032; ++c)
            codes.push_back(c);
        codes.push_back(7683);
        // Only UTM zones 34N to 60N are listed, though captions exist from 1N.
        for (int c = 32634; c <= 32660; ++c)
            codes.push_back(c);
        std::string items;
        for (int code : codes) {
            try {
                // Each code goes through the full EPSG path, so type and box match a system
                // created by the user.
                TProjSystem system(PredefinedCaption(code), "EPSG", std::to_string(code));
                if (!items.empty())
                    items += ',';
                items += system.InfoJson();
            } catch (const TZgError&) {
                // A code missing from this PROJ database is simply not offered.
            }
        }
        // A JSON array of InfoJson objects, empty when no code was found.
        text = "[" + items + "]";
    });
    return text;
}

} // namespace ZemisGdal
