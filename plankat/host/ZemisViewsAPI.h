#pragma once
// Project, map, layer and style views, and the drawing callbacks add-ons register on style views.
#include "plankat/host/ZemisMetadataAPI.h"

namespace Plankat {

// A view context card handed to style-view modifiers (IZemisApplication.CreateObject(1, ...)).
class IZeContextCard : public virtual IZemisUnknown {
public:
    virtual std::string Name() = 0;
    virtual void SetName(const std::string& aValue) = 0;
};

// A shape about to be drawn.
class IZemisShapeView : public virtual IZemisUnknown {
public:
    virtual std::string ObjectID() = 0;
    virtual std::string StyleID() = 0;
    virtual int ShapeIndex() = 0;
    // The painters that will be used for this shape; a modifier may change them.
    virtual ZPtr<IZemisPainters> Painters() = 0;
    virtual ZPtr<IZemisSemData> SemData() = 0;
};

// Implemented by add-ons: called for every drawn shape of a style it is registered on.
class IZemisStyleViewModifier : public virtual IZemisUnknown {
public:
    virtual void Modify(const ZPtr<IZeContextCard>& aViewContext, const ZPtr<IZemisShapeView>& aShape) = 0;
};

class IZemisMapView : public virtual IZemisUnknown {
public:
    virtual std::string MapID() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
};

class IZemisLayerView : public virtual IZemisUnknown {
public:
    virtual std::string LayerID() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
};

class IZemisStyleView : public virtual IZemisUnknown {
public:
    virtual std::string StyleID() = 0;
    virtual bool Visible() = 0;
    virtual void SetVisible(bool aValue) = 0;
    // Order 1 is the default place among the style's modifiers.
    virtual void RegisterModifier(const ZPtr<IZeContextCard>& aContext, const std::string& aSchema, int anOrder,
                                  const ZPtr<IZemisStyleViewModifier>& aModifier) = 0;
    virtual void UnregisterModifier(const ZPtr<IZemisStyleViewModifier>& aModifier) = 0;
    virtual int ModifierCount() = 0;
    virtual ZPtr<IZemisStyleViewModifier> Modifier(int anIndex) = 0;
};

class IZemisProjectView : public virtual IZemisUnknown {
public:
    virtual ZPtr<IZemisProject> Project() = 0;
    // nullptr when the project does not show the map / layer / style.
    virtual ZPtr<IZemisMapView> FindMapView(const std::string& aMapId) = 0;
    virtual ZPtr<IZemisLayerView> FindLayerView(const std::string& aLayerId) = 0;
    virtual ZPtr<IZemisStyleView> FindStyleView(const std::string& aStyleId) = 0;
};

} // namespace Plankat
