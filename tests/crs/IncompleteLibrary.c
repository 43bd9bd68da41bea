/* Fifteen of the sixteen entry points: "TransformBounds" is missing. Never called. */
#include <stdint.h>
/* API gives each function default visibility, so every stub is exported from the shared library
   even when the build hides symbols by default. */
#define API __attribute__((visibility("default")))
/* InitializeModule, FinalizeModule and DestroyData return 1; every other stub returns 0. */
API uint8_t InitializeModule(const char* p) { (void)p; return 1; }
API uint8_t FinalizeModule(void) { return 1; }
/* A null pointer is returned here, not text. */
API const char* GetLastError(void) { return 0; }
API uint8_t DestroyData(const char* t) { (void)t; return 1; }
/* The stubs that take output pointers set them to zero or null before returning, so a caller never
   reads an unset handle, text or flag. */
API uint8_t CreateCoordinateSystem(const char* c, const char* f, const char* p, uintptr_t* h) { (void)c; (void)f; (void)p; *h = 0; return 0; }
API uint8_t DestroyCoordinateSystem(uintptr_t h) { (void)h; return 0; }
API uint8_t GetCoordinateSystemInfo(uintptr_t h, const char** t) { (void)h; *t = 0; return 0; }
API uint8_t IsCoordinateSystemSame(uintptr_t a, uintptr_t b, uint8_t* r) { (void)a; (void)b; *r = 0; return 0; }
API uint8_t CreateCoordinateTransformer(uintptr_t a, uintptr_t b, const char* p, uintptr_t* h) { (void)a; (void)b; (void)p; *h = 0; return 0; }
API uint8_t DestroyCoordinateTransformer(uintptr_t h) { (void)h; return 0; }
/* The arguments are ignored and the point buffer is left as it was. */
API uint8_t TransformPoints(uintptr_t h, int32_t n, void* p, uint8_t* s) { (void)h; (void)n; (void)p; (void)s; return 0; }
API uint8_t TransformPoint(uintptr_t h, double* x, double* y, double* z) { (void)h; (void)x; (void)y; (void)z; return 0; }
API uint8_t InverseTransformBounds(uintptr_t h, void* r) { (void)h; (void)r; return 0; }
API uint8_t GetPredefinedCoordinateSystems(const char** t) { *t = 0; return 0; }
API uint8_t GetSupportedCoordinateSystemFormats(const char** t) { *t = 0; return 0; }
