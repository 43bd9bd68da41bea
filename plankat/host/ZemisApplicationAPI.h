#pragma once
// The automation root and the host's windows: user profile, selection, map window, task panels.
#include "plankat/host/ZemisViewsAPI.h"

namespace Plankat {

// Scopes: 0 global, 1 user, 2 project, 3 user and project.
class IZemisUserProfile : public virtual IZemisUnknown {
public:
    virtual std::string Get(int aScope, const std::string& anObjectId, const std::string& aKey,
                            const std::string& aDefault) = 0;
    virtual void Put(int aScope, const std::string& anObjectId, const std::string& aKey,
                     const std::string& aValue) = 0;
    virtual bool Exists(int aScope, const std::string& anObjectId, const std::string& aKey) = 0;
    virtual void Delete(int aScope, const std::string& anObjectId, const std::string& aKey) = 0;
};

class IZemisSelection : public virtual IZemisUnknown {
public:
    virtual int Count() = 0;
    virtual std::string IDs(int anIndex) = 0;
    // A shape index of -1 selects all the object's shapes.
    virtual void Select(const std::string& anId, int aShapeIndex) = 0;
    virtual void SelectAlone(const std::string& anId, int aShapeIndex) = 0;
    virtual void DeselectAll() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

class IZemisMapNavigator : public virtual IZemisUnknown {
public:
    // Modes: 0 no scaling, 1 scale if needed, 2 always scale.
    virtual void FitWorldBounds(double anX1, double anY1, double anX2, double anY2, int aMode) = 0;
    // The world rectangle currently shown.
    virtual void GetWorldBounds(double& anX1, double& anY1, double& anX2, double& anY2) = 0;
};

class IZemisMapWindow : public virtual IZemisUnknown {
public:
    virtual void Invalidate() = 0;
    // Flags 1: one shape only.
    virtual void StartObjectCreation(const std::string& aStyleId, int aFlags) = 0;
    virtual ZPtr<IZemisMapNavigator> Navigator() = 0;
};

class IZemisTaskPanel : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual std::string Caption() = 0;
    // In a host with windows, the address of the QWidget that holds the panel's content: it has a
    // layout, and the module adds its form to that layout. 0 in a host without windows.
    virtual intptr_t WindowHandle() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
};

class IZemisMainWindow : public virtual IZemisUnknown {
public:
    // In a host with windows, the address of the main window's QWidget (the owner of the module's
    // windows); 0 in a host without windows.
    virtual intptr_t Handle() = 0;
    virtual ZPtr<IZemisMapWindow> MapWindow() = 0;
    virtual ZPtr<IZemisTaskPanel> CreateTaskPanel(const std::string& aName, const std::string& aCaption) = 0;
};

// Object classes of IZemisApplication::CreateObject.
enum TZemisObjectClass { zocContextCard = 1, zocPainters = 4 };

class IZemisApplication : public virtual IZemisUnknown {
public:
    virtual ZPtr<IZemisDb> ActiveDb() = 0;
    // nullptr when no project is open.
    virtual ZPtr<IZemisProjectView> ActiveProjectView() = 0;
    virtual ZPtr<IZemisMainWindow> MainWindow() = 0;
    virtual ZPtr<IZemisSelection> Selection() = 0;
    virtual ZPtr<IZemisUserProfile> UserProfile() = 0;
    // The host program's folder, with a trailing path separator.
    virtual std::string ExePath() = 0;
    virtual ZPtr<IZemisUnknown> CreateObject(int anObjectClass, const TZemisVariant& aParam) = 0;
    // Windows: "MapObjectWindow" (params: object id), "ExplorerWindow" (params: object id).
    virtual void OpenWindow(const std::string& aName, const TZemisVariant& aParams) = 0;
};

} // namespace Plankat
