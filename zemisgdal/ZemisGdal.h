/* The external coordinate-system library of the Zemis host: sixteen C entry points over PROJ.
 *
 * Every entry point returns a one-byte Boolean (non-zero for success) except GetLastError, which
 * returns the last error of the calling thread as a JSON text {"Code": n, "Message": "..."} (or
 * NULL when there is none). Texts returned by the library stay owned by it until handed back with
 * DestroyData. Texts are UTF-8. Handles are pointer-sized; 0 is never a valid handle.
 *
 * Formats: "PROJ4" (a PROJ string), "EPSG" (a code, optionally written "EPSG:n") and "WKT"
 * (WKT1 or WKT2). Points are in east/north (longitude/latitude) order whatever the authority says.
 * A handle may be used from any thread, one call at a time per handle; every handle owns its own
 * PROJ context, so no context is shared between threads. */
#ifndef ZEMISGDAL_H
#define ZEMISGDAL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ZEMISGDAL_API __attribute__((visibility("default")))

typedef uint8_t ZgBool;
typedef uintptr_t ZgHandle;

typedef struct ZgPoint {
    double X, Y, Z;
} ZgPoint;

typedef struct ZgRect {
    ZgPoint P1, P2;
} ZgRect;

ZEMISGDAL_API ZgBool InitializeModule(const char* aParameters);
ZEMISGDAL_API ZgBool FinalizeModule(void);
ZEMISGDAL_API const char* GetLastError(void);
ZEMISGDAL_API ZgBool DestroyData(const char* aText);
ZEMISGDAL_API ZgBool CreateCoordinateSystem(const char* aCaption, const char* aFormat, const char* aParameters,
                                            ZgHandle* aSystem);
ZEMISGDAL_API ZgBool DestroyCoordinateSystem(ZgHandle aSystem);
ZEMISGDAL_API ZgBool GetCoordinateSystemInfo(ZgHandle aSystem, const char** aText);
ZEMISGDAL_API ZgBool IsCoordinateSystemSame(ZgHandle aSystem1, ZgHandle aSystem2, ZgBool* aSame);
ZEMISGDAL_API ZgBool CreateCoordinateTransformer(ZgHandle aSource, ZgHandle aTarget, const char* aParameters,
                                                 ZgHandle* aTransformer);
ZEMISGDAL_API ZgBool DestroyCoordinateTransformer(ZgHandle aTransformer);
ZEMISGDAL_API ZgBool TransformPoints(ZgHandle aTransformer, int32_t aCount, ZgPoint* aPoints, ZgBool* aSuccess);
ZEMISGDAL_API ZgBool TransformPoint(ZgHandle aTransformer, double* aX, double* aY, double* aZ);
ZEMISGDAL_API ZgBool TransformBounds(ZgHandle aTransformer, ZgRect* aRect);
ZEMISGDAL_API ZgBool InverseTransformBounds(ZgHandle aTransformer, ZgRect* aRect);
ZEMISGDAL_API ZgBool GetPredefinedCoordinateSystems(const char** aText);
ZEMISGDAL_API ZgBool GetSupportedCoordinateSystemFormats(const char** aText);

#ifdef __cplusplus
}
#endif

#endif
