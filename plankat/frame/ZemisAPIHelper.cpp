/*
 * Wraps the linked host application: methods reach the active database, project, area, map window
 * and selection through the pointer set by LinkWithZemis, convert object ids between the
 * 12-character local form and the global form, and locate or select map objects. Most methods
 * raise an add-on exception when no application is linked; HasAdminRight returns false and
 * InvalidateMapWindow does nothing instead.
 */
#include "plankat/frame/ZemisAPIHelper.h"

#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"

#include <algorithm>

namespace Plankat {

namespace {
[[noreturn]] void RaiseBadId(const std::string& anId)
{
    throw EPlankatAddonException(Format("Ошибочный идентификатор объекта \"%s\"", {anId}));
}
} // namespace

void RaiseZemisNotLinked(const std::string& aClassName)
{
    throw EPlankatAddonException(Format("Ошибка доступа %s, не установлена связь с Земис", {aClassName}));
}

void TZemisAPIHelper::CheckZemisActive() const
{
    if (!FApp)
        RaiseZemisNotLinked("TZemisAPIHelper");
}

void TZemisAPIHelper::LinkWithZemis(const ZPtr<IZemisApplication>& anApp) { FApp = anApp; }

std::string TZemisAPIHelper::ToLocalId(const std::string& anId) const
{
    CheckZemisActive();
    // An empty id maps to empty without consulting the database; a 12-character id is returned as
    // is.
    if (anId.empty())
        return {};
    if (anId.size() == 12)
        return anId;
    // Longer ids split after character 38: a 41-character id gives a 38-character space and a
    // three-digit decimal number, which the database turns into the local id; lengths 1 to 11 and
    // 13 to 38 raise.
    if (anId.size() < 39)
        RaiseBadId(anId);
    std::string space = anId.substr(0, 38);
    int64_t number = DecimalStrToInt64(anId.substr(38)); // the object number is decimal
    return FApp->ActiveDb()->GlobalIDToLocalID(space, number);
}

std::string TZemisAPIHelper::ToGlobalId(const std::string& anId) const
{
    CheckZemisActive();
    if (anId.empty())
        return {};
    if (anId.size() < 12)
        RaiseBadId(anId);
    int64_t number;
    // Characters from the fifth onward are read as hexadecimal, so a tail of 1F4 gives 500 and the
    // result ends in "500"; the database supplies only the space part.
    if (!TryHexToInt(anId.substr(4), number))
        throw EConvertError("'$" + anId.substr(4) + "' is not a valid integer value");
    std::string space;
    int64_t unused = 0;
    FApp->ActiveDb()->LocalIDToGlobalID(anId, space, unused);
    return space + IntToStr(number);
}

ZPtr<IZemisDb> TZemisAPIHelper::ActiveDb() const
{
    CheckZemisActive();
    return FApp->ActiveDb();
}

ZPtr<IZemisProject> TZemisAPIHelper::ActiveProject() const
{
    CheckZemisActive();
    auto view = FApp->ActiveProjectView();
    // Null when there is no active project view, rather than an error.
    return view ? view->Project() : nullptr;
}

ZPtr<IZemisArea> TZemisAPIHelper::ActiveArea() const
{
    auto project = ActiveProject();
    return project ? project->Area() : nullptr;
}

bool TZemisAPIHelper::HasAdminRight() const
{
    if (!FApp)
        return false;
    return FApp->ActiveDb()->AC()->HasRights(2);
}

void TZemisAPIHelper::InvalidateMapWindow() const
{
    if (FApp)
        FApp->MainWindow()->MapWindow()->Invalidate();
}

ZPtr<IZemisMapObject> TZemisAPIHelper::TryGetObject(const std::string& anId) const
{
    std::string id = ToLocalId(anId);
    auto objects = FApp->ActiveDb()->MapObjects();
    // Existence is checked first, so a missing object yields null.
    if (!objects->IsObjectExists(id))
        return nullptr;
    return objects->GetObject(id);
}

bool TZemisAPIHelper::TryNavigateToObject(const std::string& anId, TMapObjectNavigateMode aMode) const
{
    auto object = TryGetObject(anId);
    if (!object)
        return false;
    // With monmNone the object only has to exist.
    if (aMode == monmNone)
        return true;
    bool any = false;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    auto shapes = object->Shapes();
    for (int i = 0, n = shapes->Count(); i < n; ++i) {
        double a1, b1, a2, b2;
        if (!shapes->Item(i)->Contour()->GetBounds(a1, b1, a2, b2))
            continue;
        // Corners may come in any order; they are sorted and the union of all bounded shapes is
        // taken, e.g. shape bounds (5,0,1,2) and (0,1,3,4) give (0,0,5,4).
        if (a1 > a2) std::swap(a1, a2);
        if (b1 > b2) std::swap(b1, b2);
        if (!any) {
            x1 = a1; y1 = b1; x2 = a2; y2 = b2;
            any = true;
        } else {
            x1 = std::min(x1, a1); y1 = std::min(y1, b1);
            x2 = std::max(x2, a2); y2 = std::max(y2, b2);
        }
    }
    // No shape with bounds means nothing to fit, reported as failure.
    if (!any)
        return false;
    FApp->MainWindow()->MapWindow()->Navigator()->FitWorldBounds(x1, y1, x2, y2, int(aMode) - 1);
    return true;
}

bool TZemisAPIHelper::TrySelectAloneObject(const std::string& anId, TMapObjectNavigateMode aMode, int aShapeIndex) const
{
    if (!TryNavigateToObject(anId, aMode))
        return false;
    // Selection happens only after navigation succeeds.
    FApp->Selection()->SelectAlone(anId, aShapeIndex);
    return true;
}

void TZemisAPIHelper::SelectAloneObject(const std::string& anId, TMapObjectNavigateMode aMode, int aShapeIndex) const
{
    if (!TrySelectAloneObject(anId, aMode, aShapeIndex))
        throw EPlankatAddonException(Format("Ошибка позиционирования объекта [%s]: объект удален.", {anId}));
}

} // namespace Plankat
