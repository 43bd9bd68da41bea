// The sixteen entry points. Each one clears the calling thread's last error, runs, and turns any
// failure into a false result with the error kept for GetLastError.
#include "ZemisGdal.h"

#include "ProjObjects.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <new>

using namespace ZemisGdal;

namespace {

// Code 0 with an empty Message means no error; GetLastError returns NULL in that state.
struct TLastError {
    int Code = 0;
    std::string Message;
};
// Each thread keeps its own record, so an error raised on one thread never shows up in another
// thread's GetLastError.
thread_local TLastError tLastError;

// The copy includes the terminating zero and comes from malloc, so DestroyData can release it with
// free. A failed allocation throws bad_alloc, which Guarded records as zeInternal.
const char* NewText(const std::string& aText)
{
    char* text = static_cast<char*>(std::malloc(aText.size() + 1));
    if (!text)
        throw std::bad_alloc();
    std::memcpy(text, aText.c_str(), aText.size() + 1);
    return text;
}

// Clears the thread's error first, so a successful call leaves none behind. A call that returns
// false yields 0 with the error still cleared. TZgError and bad_alloc are caught before
// std::exception, so each keeps its own code and message.
template <typename F>
ZgBool Guarded(F&& aCall)
{
    tLastError = TLastError{};
    try {
        return aCall() ? 1 : 0;
    } catch (const TZgError& e) {
        tLastError = TLastError{e.Code, e.what()};
    } catch (const std::bad_alloc&) {
        tLastError = TLastError{zeInternal, "Недостаточно памяти"};
    } catch (const std::exception& e) {
        tLastError = TLastError{zeInternal, e.what()};
    } catch (...) {
        tLastError = TLastError{zeInternal, "Неизвестная ошибка"};
    }
    return 0;
}

void Require(bool aCondition, const char* aMessage)
{
    if (!aCondition)
        throw TZgError(zeArgument, aMessage);
}

// A null text becomes an empty string.
std::string Text(const char* aText) { return aText ? aText : ""; }

} // namespace

extern "C" {

// The parameters are ignored; the call only clears the thread's error and succeeds.
ZgBool InitializeModule(const char*) { return Guarded([] { return true; }); }

ZgBool FinalizeModule(void) { return Guarded([] { return true; }); }

// This does not go through Guarded, so reading the error does not clear it, and repeated calls
// return the same error. The replace handler substitutes invalid UTF-8 in the message instead of
// throwing. Any failure while building the text returns NULL.
const char* GetLastError(void)
{
    if (tLastError.Code == 0 && tLastError.Message.empty())
        return nullptr;
    try {
        nlohmann::ordered_json j{{"Code", tLastError.Code}, {"Message", tLastError.Message}};
        return NewText(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (...) {
        return nullptr;
    }
}

ZgBool DestroyData(const char* aText)
{
    // free does nothing with a null pointer, so passing NULL is harmless.
    std::free(const_cast<char*>(aText));
    return 1;
}

ZgBool CreateCoordinateSystem(const char* aCaption, const char* aFormat, const char* aParameters, ZgHandle* aSystem)
{
    return Guarded([&] {
        // The handle is zeroed first, so a failed construction or registration leaves the caller
        // with 0.
        Require(aSystem != nullptr, "Не задан адрес результата");
        *aSystem = 0;
        *aSystem = RegisterSystem(std::make_unique<TProjSystem>(Text(aCaption), Text(aFormat), Text(aParameters)));
        return true;
    });
}

ZgBool DestroyCoordinateSystem(ZgHandle aSystem)
{
    return Guarded([&] {
        if (!ReleaseSystem(aSystem))
            throw TZgError(zeHandle, "Неверный дескриптор системы координат");
        return true;
    });
}

ZgBool GetCoordinateSystemInfo(ZgHandle aSystem, const char** aText)
{
    return Guarded([&] {
        Require(aText != nullptr, "Не задан адрес результата");
        *aText = nullptr;
        // The shared_ptr keeps the system alive for the rest of the call, even if another thread
        // releases its handle meanwhile.
        auto system = FindSystem(aSystem);
        std::scoped_lock lock(system->Lock);
        *aText = NewText(system->InfoJson());
        return true;
    });
}

ZgBool IsCoordinateSystemSame(ZgHandle aSystem1, ZgHandle aSystem2, ZgBool* aSame)
{
    return Guarded([&] {
        Require(aSame != nullptr, "Не задан адрес результата");
        auto a = FindSystem(aSystem1);
        auto b = FindSystem(aSystem2);
        // Two handles to one object compare equal without locking, which avoids taking the same
        // mutex twice.
        if (a == b) {
            *aSame = 1;
            return true;
        }
        // scoped_lock takes both mutexes with deadlock avoidance, so concurrent calls with the
        // arguments swapped cannot deadlock.
        std::scoped_lock lock(a->Lock, b->Lock);
        *aSame = a->IsSame(*b) ? 1 : 0;
        return true;
    });
}

ZgBool CreateCoordinateTransformer(ZgHandle aSource, ZgHandle aTarget, const char*, ZgHandle* aTransformer)
{
    return Guarded([&] {
        Require(aTransformer != nullptr, "Не задан адрес результата");
        *aTransformer = 0;
        auto source = FindSystem(aSource);
        auto target = FindSystem(aTarget);
        *aTransformer = RegisterTransformer(std::make_unique<TProjTransformer>(*source, *target));
        return true;
    });
}

ZgBool DestroyCoordinateTransformer(ZgHandle aTransformer)
{
    return Guarded([&] {
        if (!ReleaseTransformer(aTransformer))
            throw TZgError(zeHandle, "Неверный дескриптор преобразования");
        return true;
    });
}

ZgBool TransformPoints(ZgHandle aTransformer, int32_t aCount, ZgPoint* aPoints, ZgBool* aSuccess)
{
    return Guarded([&] {
        // A negative count is rejected before the handle is looked up. A count of 0 still needs a
        // valid handle, but a null point array then succeeds.
        Require(aCount >= 0, "Отрицательное число точек");
        auto transformer = FindTransformer(aTransformer);
        if (aCount == 0)
            return true;
        Require(aPoints != nullptr, "Не задан массив точек");
        std::scoped_lock lock(transformer->Lock);
        // This passes the points as one flat array of three doubles per point (X, Y, Z), which
        // relies on ZgPoint holding exactly three doubles.
        return transformer->TransformPoints(aCount, &aPoints[0].X, aSuccess);
    });
}

ZgBool TransformPoint(ZgHandle aTransformer, double* aX, double* aY, double* aZ)
{
    return Guarded([&] {
        Require(aX && aY && aZ, "Не задан адрес координаты");
        auto transformer = FindTransformer(aTransformer);
        std::scoped_lock lock(transformer->Lock);
        return transformer->TransformPoint(*aX, *aY, *aZ);
    });
}

ZgBool TransformBounds(ZgHandle aTransformer, ZgRect* aRect)
{
    return Guarded([&] {
        Require(aRect != nullptr, "Не задан прямоугольник");
        auto transformer = FindTransformer(aTransformer);
        std::scoped_lock lock(transformer->Lock);
        // P1 followed by P2 gives six contiguous doubles, which is the layout TransformBounds
        // expects.
        return transformer->TransformBounds(&aRect->P1.X, false);
    });
}

ZgBool InverseTransformBounds(ZgHandle aTransformer, ZgRect* aRect)
{
    return Guarded([&] {
        Require(aRect != nullptr, "Не задан прямоугольник");
        auto transformer = FindTransformer(aTransformer);
        std::scoped_lock lock(transformer->Lock);
        return transformer->TransformBounds(&aRect->P1.X, true);
    });
}

ZgBool GetPredefinedCoordinateSystems(const char** aText)
{
    return Guarded([&] {
        // The result is set to NULL before the text is built, so a failure leaves no stale
        // pointer.
        Require(aText != nullptr, "Не задан адрес результата");
        *aText = nullptr;
        *aText = NewText(PredefinedSystemsJson());
        return true;
    });
}

ZgBool GetSupportedCoordinateSystemFormats(const char** aText)
{
    return Guarded([&] {
        Require(aText != nullptr, "Не задан адрес результата");
        *aText = nullptr;
        *aText = NewText(FormatsJson());
        return true;
    });
}

} // extern "C"
