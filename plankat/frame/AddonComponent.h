#pragma once
// The working parts of an add-on object: components initialised with the add-on in list order and
// uninitialised in reverse order.
#include <memory>
#include <string>
#include <vector>

namespace Plankat {

class TZemisAPIHelper;

class TAddonComponent {
public:
    virtual ~TAddonComponent() = default;
    virtual void Initialize() {}
    virtual void Uninitialize() {}
};

// A component that talks to the host through the shared API helper (not owned).
class TZemisAddonComponent : public TAddonComponent {
public:
    explicit TZemisAddonComponent(TZemisAPIHelper* anAPIHelper) : FAPIHelper(anAPIHelper) {}

    TZemisAPIHelper* APIHelper() const { return FAPIHelper; }
    // The form of a host id used for comparisons and as a key: converted to a local id (unchanged
    // without a helper), then upper-cased.
    std::string NormalizeID(const std::string& anId) const;

protected:
    TZemisAPIHelper* FAPIHelper;
};

// Owns its components; one counted reference per element.
class TAddonComponentList {
public:
    void Add(std::shared_ptr<TAddonComponent> aComponent) { FItems.push_back(std::move(aComponent)); }
    size_t Count() const { return FItems.size(); }
    const std::shared_ptr<TAddonComponent>& Item(size_t anIndex) const { return FItems.at(anIndex); }
    void Clear() { FItems.clear(); }

    // Every component's Initialize, first to last.
    void Initialize();
    // Every component's Uninitialize, last to first.
    void Uninitialize();

private:
    std::vector<std::shared_ptr<TAddonComponent>> FItems;
};

} // namespace Plankat
