/*
 * Declares a wrapper around a dynamically loaded C library: after Initialize resolves the entry
 * points into the function-pointer fields, each public method forwards to one of them and returns
 * whether that call reported success, with results coming back through reference parameters.
 * Active reports whether FHandle is set. The class cannot be copied, so each object stands for one
 * load of the file, and the provider shares it through shared_ptr. After a failed call,
 * GetLastError reads the error back and RaiseLastError turns it into an exception.
 */
#pragma once
// An external coordinate-system library loaded at run time: its sixteen C entry points, the texts it
// hands out (always given back with DestroyData) and its last error.
#include "plankat/crs/CoordinateReference.h"

#include <cstdint>
#include <string>

namespace Plankat {

struct TCoordinateSystemError {
    int Code = 0;
    std::string Message;
};

using TCSHandle = uintptr_t;
using TCSBool = uint8_t;

class TCoordinateSystemLibrary {
public:
    // Only stores the file name; nothing is loaded until Initialize, so Active is false until
    // then.
    explicit TCoordinateSystemLibrary(std::string aFileName) : FFileName(std::move(aFileName)) {}
    ~TCoordinateSystemLibrary();
    TCoordinateSystemLibrary(const TCoordinateSystemLibrary&) = delete;
    TCoordinateSystemLibrary& operator=(const TCoordinateSystemLibrary&) = delete;

    const std::string& FileName() const { return FFileName; }
    bool Active() const { return FHandle != nullptr; }

    // Loads the file, resolves every entry point and initialises the library; any failure unloads
    // it again and raises ECoordinateSystemError.
    void Initialize(const std::string& aParameters);
    void Finalize();

    // Read after a failed call; the provider code uses only the Message part.
    TCoordinateSystemError GetLastError();
    void RaiseLastError();

    bool TryLoadCoordinateSystemFormats(TCoordinateReferenceFormatList& aCoordinateSystemFormats);
    bool TryLoadCoordinateSystems(TCoordinateReferenceList& aCoordinateSystems);
    bool TryGetCoordinateSystemDef(TCSHandle aSystem, TCoordinateReferenceDef& aDef);
    TCoordinateReferenceDef GetCoordinateSystemDef(TCSHandle aSystem);

    bool CreateCoordinateSystem(const std::string& aCaption, const std::string& aFormat, const std::string& aParameters,
                                TCSHandle& aSystem);
    bool DestroyCoordinateSystem(TCSHandle aSystem);
    // The return value tells whether the comparison ran; the answer itself is written to aSame.
    bool IsCoordinateSystemSame(TCSHandle aSystem1, TCSHandle aSystem2, bool& aSame);
    bool CreateCoordinateTransformer(TCSHandle aSource, TCSHandle aTarget, const std::string& aParameters,
                                     TCSHandle& aTransformer);
    bool DestroyCoordinateTransformer(TCSHandle aTransformer);
    // aPoints is transformed in place and aSuccess gets one flag per point; both must hold at
    // least aCount elements, because the library writes through the raw pointers.
    bool TransformPoints(TCSHandle aTransformer, int32_t aCount, TCSPoint* aPoints, TCSBool* aSuccess);
    bool TransformPoint(TCSHandle aTransformer, double& aX, double& aY, double& aZ);
    bool TransformBounds(TCSHandle aTransformer, TCSRect& aRect);
    bool InverseTransformBounds(TCSHandle aTransformer, TCSRect& aRect);

private:
    void CheckActive() const;
    // Calls a text-returning entry point; the text is given back to the library before returning.
    template <typename F>
    bool TakeText(F&& aCall, std::string& aText);
    void ReleaseText(const char* aText);

    std::string FFileName;
    void* FHandle = nullptr;

    using TInitializeModule = TCSBool (*)(const char*);
    using TFinalizeModule = TCSBool (*)();
    using TGetLastError = const char* (*)();
    using TDestroyData = TCSBool (*)(const char*);
    using TCreateCoordinateSystem = TCSBool (*)(const char*, const char*, const char*, TCSHandle*);
    using TDestroyHandle = TCSBool (*)(TCSHandle);
    using TGetCoordinateSystemInfo = TCSBool (*)(TCSHandle, const char**);
    using TIsCoordinateSystemSame = TCSBool (*)(TCSHandle, TCSHandle, TCSBool*);
    using TCreateCoordinateTransformer = TCSBool (*)(TCSHandle, TCSHandle, const char*, TCSHandle*);
    using TTransformPoints = TCSBool (*)(TCSHandle, int32_t, TCSPoint*, TCSBool*);
    using TTransformPoint = TCSBool (*)(TCSHandle, double*, double*, double*);
    using TTransformBounds = TCSBool (*)(TCSHandle, TCSRect*);
    using TGetText = TCSBool (*)(const char**);

    // Each pointer stays null until Initialize resolves it; every entry point except FGetLastError
    // reports success as a TCSBool.
    TInitializeModule FInitializeModule = nullptr;
    TFinalizeModule FFinalizeModule = nullptr;
    TGetLastError FGetLastError = nullptr;
    TDestroyData FDestroyData = nullptr;
    TCreateCoordinateSystem FCreateCoordinateSystem = nullptr;
    // Systems and transformers are released through entry points of the same TDestroyHandle type,
    // so the two fields differ only in which symbol is stored.
    TDestroyHandle FDestroyCoordinateSystem = nullptr;
    TGetCoordinateSystemInfo FGetCoordinateSystemInfo = nullptr;
    TIsCoordinateSystemSame FIsCoordinateSystemSame = nullptr;
    TCreateCoordinateTransformer FCreateCoordinateTransformer = nullptr;
    TDestroyHandle FDestroyCoordinateTransformer = nullptr;
    TTransformPoints FTransformPoints = nullptr;
    TTransformPoint FTransformPoint = nullptr;
    TTransformBounds FTransformBounds = nullptr;
    TTransformBounds FInverseTransformBounds = nullptr;
    TGetText FGetPredefinedCoordinateSystems = nullptr;
    TGetText FGetSupportedCoordinateSystemFormats = nullptr;
};

} // namespace Plankat
