#pragma once
// Base of the classifier's metadata objects and the lists that own them.
#include "plankat/classifier/ClassifierTypes.h"

#include <libxml/tree.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Plankat {

class TZemisLink;
class TMetaClass;
using TZemisLinkPtr = std::shared_ptr<TZemisLink>;

// Reference-counted base of everything the classifier files describe.
class TMetaBase : public std::enable_shared_from_this<TMetaBase> {
public:
    virtual ~TMetaBase() = default;
    // Reads the object from its element; nothing at this level.
    virtual void LoadFromXML(xmlNodePtr aNode) {}
};

// A reference by identity (guid and name) to a metadata object, as a field names its reference book.
struct TMetaObjectLink {
    std::string Id;
    std::string Name;

    void Clear()
    {
        Id.clear();
        Name.clear();
    }
    bool IsEmpty() const { return Id.empty() && Name.empty(); }
    // "Id:Name".
    std::string ToDebugName() const { return Id + ":" + Name; }
};

// An object with a guid, a name, a caption, an owner and the host object built for it.
class TMetaObject : public TMetaBase {
public:
    TMetaObject();
    ~TMetaObject() override;

    TMetaObject* FParent = nullptr; // the owner; not counted
    std::string FId;                // guid text as read
    std::string FName;
    std::string FCaption;
    TZemisLinkPtr FZemisLink; // never null: a fresh object holds a null link

    // Reads "guid", "name" and "caption" (absent attributes read as empty).
    void LoadFromXML(xmlNodePtr aNode) override;
    // Replaces the host link; nullptr stands for a new null link.
    virtual void LinkWithZemis(TZemisLinkPtr aLink);

    // The nearest class among this object and its owners (a field's class is its table's owner).
    TMetaClass* GetMetaClass();
    TMetaObjectLink CreateMetaObjectLink() const { return {FId, FName}; }

    template <class T> std::shared_ptr<T> SharedAs() { return std::dynamic_pointer_cast<T>(shared_from_this()); }
};
using TMetaObjectPtr = std::shared_ptr<TMetaObject>;

// A link for the object, empty when there is no object.
inline TMetaObjectLink CreateMetaObjectLink(const TMetaObject* anObject)
{
    return anObject ? anObject->CreateMetaObjectLink() : TMetaObjectLink{};
}

// An ordered list of counted references.
template <class T> class TMetaBaseList {
public:
    using TPtr = std::shared_ptr<T>;
    explicit TMetaBaseList(bool anOwnObjects = true) : FOwnObjects(anOwnObjects) {}

    size_t Count() const { return FItems.size(); }
    bool Empty() const { return FItems.empty(); }
    const TPtr& operator[](size_t anIndex) const { return FItems.at(anIndex); }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    virtual void Add(TPtr anItem) { FItems.push_back(std::move(anItem)); }
    virtual void Clear() { FItems.clear(); }

protected:
    std::vector<TPtr> FItems;
    bool FOwnObjects;
};

// A list of metadata objects that sets each element's owner on insertion and clears it on removal.
template <class T> class TMetaObjectList : public TMetaBaseList<T> {
public:
    using typename TMetaBaseList<T>::TPtr;
    explicit TMetaObjectList(TMetaObject* aParent = nullptr, bool anOwnObjects = true)
        : TMetaBaseList<T>(anOwnObjects), FParent(aParent)
    {
    }
    TMetaObjectList(const TMetaObjectList&) = delete;
    TMetaObjectList& operator=(const TMetaObjectList&) = delete;
    ~TMetaObjectList() { ReleaseAll(); }

    TMetaObject* FParent;

    void Add(TPtr anItem) override
    {
        anItem->FParent = FParent;
        this->FItems.push_back(std::move(anItem));
    }
    void Clear() override
    {
        ReleaseAll();
        this->FItems.clear();
    }
    // Takes the element out of the list; its owner is cleared. Nothing when it is not in the list.
    TPtr Extract(const T* anItem)
    {
        auto it = std::find_if(this->FItems.begin(), this->FItems.end(), [&](const TPtr& p) { return p.get() == anItem; });
        if (it == this->FItems.end())
            return nullptr;
        TPtr item = *it;
        this->FItems.erase(it);
        item->FParent = nullptr;
        return item;
    }
    void Remove(const T* anItem) { Extract(anItem); }

    // First element whose guid / name / caption equals the text, Latin letters case-insensitive.
    TPtr FindById(std::string_view anId) const { return FindBy(&TMetaObject::FId, anId); }
    TPtr FindByName(std::string_view aName) const { return FindBy(&TMetaObject::FName, aName); }
    TPtr FindByCaption(std::string_view aCaption) const { return FindBy(&TMetaObject::FCaption, aCaption); }

private:
    void ReleaseAll()
    {
        // Elements may outlive the list through other references: they must not keep a dangling owner.
        for (auto& item : this->FItems)
            if (item && item->FParent == FParent)
                item->FParent = nullptr;
    }
    TPtr FindBy(std::string TMetaObject::*aField, std::string_view aText) const;
};

bool MetaTextEquals(std::string_view a, std::string_view b);

template <class T>
typename TMetaObjectList<T>::TPtr TMetaObjectList<T>::FindBy(std::string TMetaObject::*aField, std::string_view aText) const
{
    for (const auto& item : this->FItems)
        if (MetaTextEquals((*item).*aField, aText))
            return item;
    return nullptr;
}

// Upper-cased key of a guid or name index.
std::string MetaIndexKey(std::string_view aText);

// What kind of object it is and its caption (its name when it has no caption): "таблица \"Своя\"".
std::string DescribeMetaObject(const TMetaObject& anObject);
// The refusal of aSecond whose guid aFirst already holds; names the guid and both objects.
std::string DuplicateIdMessage(const TMetaObject& aFirst, const TMetaObject& aSecond);

} // namespace Plankat
