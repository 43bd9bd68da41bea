#pragma once
// PROJ-backed objects behind the library's handles. Each object owns its PROJ context; errors are
// thrown as TZgError and turned into the calling thread's last error by the entry points.
#include <proj.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace ZemisGdal {

enum TZgErrorCode { zeNone = 0, zeArgument = 1, zeFormat = 2, zeProj = 3, zeHandle = 4, zeInternal = 5 };

class TZgError : public std::runtime_error {
public:
    TZgError(int aCode, const std::string& aMessage) : std::runtime_error(aMessage), Code(aCode) {}
    int Code;
};

// A PROJ context that keeps the last error message PROJ logged in it.
class TProjContext {
public:
    TProjContext();
    ~TProjContext();
    TProjContext(const TProjContext&) = delete;
    TProjContext& operator=(const TProjContext&) = delete;
    PJ_CONTEXT* Get() const { return FContext; }
    // The last logged message, else PROJ's text of the current error number, else aFallback.
    std::string TakeError(const std::string& aFallback);
    [[noreturn]] void Fail(const std::string& aWhat);

private:
    static void Log(void* aData, int aLevel, const char* aMessage);
    PJ_CONTEXT* FContext;
    std::string FLastLogged;
};

struct TPJFree {
    void operator()(PJ* p) const { proj_destroy(p); }
};
using TPJPtr = std::unique_ptr<PJ, TPJFree>;

class TProjSystem {
public:
    TProjSystem(const std::string& aCaption, const std::string& aFormat, const std::string& aParameters);
    // The description as a JSON object text: Caption, Format, Parameters, Type and BBox when known.
    std::string InfoJson();
    bool IsSame(TProjSystem& anOther);
    PJ* Crs() const { return FCrs.get(); }
    std::mutex Lock;

private:
    void ComputeBoundingBox();
    TProjContext FContext;
    TPJPtr FCrs;
    std::string FCaption, FFormat, FParameters, FType;
    bool FBoxValid = false;
    double FBox[4] = {0, 0, 0, 0};
};

class TProjTransformer {
public:
    TProjTransformer(TProjSystem& aSource, TProjSystem& aTarget);
    // Points in place; a point that fails keeps its input and gets a false flag.
    bool TransformPoints(int aCount, double* aXYZ, unsigned char* aSuccess);
    bool TransformPoint(double& aX, double& aY, double& aZ);
    bool TransformBounds(double* aRect6, bool anInverse);
    std::mutex Lock;

private:
    TProjContext FContext;
    TPJPtr FOperation;
};

// Handles: live objects are registered so that a stale or foreign handle is refused, not followed.
uintptr_t RegisterSystem(std::unique_ptr<TProjSystem> aSystem);
uintptr_t RegisterTransformer(std::unique_ptr<TProjTransformer> aTransformer);
std::shared_ptr<TProjSystem> FindSystem(uintptr_t aHandle);
std::shared_ptr<TProjTransformer> FindTransformer(uintptr_t aHandle);
bool ReleaseSystem(uintptr_t aHandle);
bool ReleaseTransformer(uintptr_t aHandle);

// The JSON texts of the formats and the predefined systems (computed once).
std::string FormatsJson();
std::string PredefinedSystemsJson();

} // namespace ZemisGdal
