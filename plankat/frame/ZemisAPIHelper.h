#pragma once
// The one gateway through which the module's components reach the host: identifier conversions,
// the active database and project, the administrator right, repainting, and finding, framing and
// selecting map objects.
#include "plankat/host/ZemisAPI.h"

#include <memory>
#include <string>

namespace Plankat {

struct TCoordinateReferenceDef;

enum TMapObjectNavigateMode : uint8_t { monmNone = 0, monmNoScale = 1, monmScaleIfNeed = 2, monmAlwaysScale = 3 };

// "Ошибка доступа %s, не установлена связь с Земис" for the named class.
[[noreturn]] void RaiseZemisNotLinked(const std::string& aClassName);

class TZemisAPIHelper {
public:
    virtual ~TZemisAPIHelper() = default;

    virtual void CheckZemisActive() const;
    // Stores the host root; null unlinks.
    virtual void LinkWithZemis(const ZPtr<IZemisApplication>& anApp);

    const ZPtr<IZemisApplication>& App() const { return FApp; }
    bool Linked() const { return FApp != nullptr; }

    // Local id of a local or global id ("" for ""). Fails with "Ошибочный идентификатор объекта \"%s\"".
    std::string ToLocalId(const std::string& anId) const;
    // Global id (space GUID + decimal number) of a local id.
    std::string ToGlobalId(const std::string& anId) const;

    ZPtr<IZemisDb> ActiveDb() const;
    // The project of the active project view; null when no project view is open.
    ZPtr<IZemisProject> ActiveProject() const;
    ZPtr<IZemisArea> ActiveArea() const;

    // False when unlinked; otherwise the database administration right.
    bool HasAdminRight() const;
    void InvalidateMapWindow() const;

    ZPtr<IZemisMapObject> TryGetObject(const std::string& anId) const;
    bool TryNavigateToObject(const std::string& anId, TMapObjectNavigateMode aMode) const;
    bool TrySelectAloneObject(const std::string& anId, TMapObjectNavigateMode aMode, int aShapeIndex) const;
    // Raises "Ошибка позиционирования объекта [%s]: объект удален." when the object cannot be framed.
    void SelectAloneObject(const std::string& anId, TMapObjectNavigateMode aMode, int aShapeIndex) const;

    // The host database's coordinate reference, read at start-up by the add-on (the local
    // description when the database has none); null before. Its users know the type; the helper
    // only carries it.
    std::shared_ptr<const TCoordinateReferenceDef> FDatabaseCoordinateReference;

private:
    ZPtr<IZemisApplication> FApp;
};

} // namespace Plankat
