#pragma once
// One type for sections (level 1), subsections (level 2) and classes (level 3 and deeper), and the
// pseudo-class that stands for one geometry-specific host style of a class.
#include "plankat/classifier/MetaSemTable.h"

#include <functional>

namespace Plankat {

class TMetaClass;
class TZemisStyleLink;
using TMetaClassPtr = std::shared_ptr<TMetaClass>;
using TMetaClassList = TMetaObjectList<TMetaClass>;

class TMetaClass : public TMetaObject {
public:
    TMetaClass() : FSubClasses(this), FSemTables(this), FStyleClasses(this) {}

    std::string FCode;                                // "601010100"; empty for sections and subsections
    TMetaClassList FSubClasses;                       // subsections or classes, file order
    TMetaSemTableList FSemTables;
    TClassifierGeometryTypes FSupportGeometryTypes;   // declared on this very class
    TMetaClassList FStyleClasses;                     // TMetaStyleClass objects made by the link table

    // Reads the element and, recursively, its "Подраздел" children, then its "КЛАСС" children, then
    // the tables of its first "Таблицы" child.
    void LoadFromXML(xmlNodePtr aNode) override;

    // The owning class, or nullptr.
    TMetaClass* Base() const { return dynamic_cast<TMetaClass*>(FParent); }
    // 1 for a section, 2 for a subsection, 3 for a class.
    int Level() const;
    // The tables of the root-most ancestor first, down to this class's own tables.
    std::vector<TMetaSemTablePtr> GetSemTables() const;

    bool IsSupportGeometry(TClassifierGeometryType aType) const;
    virtual TClassifierGeometryType BaseGeometryType() const;
    bool SupportMultiTypeGeometry() const;

    // First field in search order (own tables, then the base's, up to the root).
    TMetaSemTableFieldPtr FindFieldByName(std::string_view aName) const;
    TMetaSemTableFieldPtr FindStatusField(bool aWithRefBooks) const;
    TMetaSemTableFieldPtr FindRegionalStatusField(bool aWithRefBooks) const;
    TMetaSemTableFieldPtr FindField(const std::function<bool(const TMetaSemTableField&)>& aPredicate) const;

    // "name (guid)".
    std::string ToString() const;
};

// One host style of a class: the class's guid, the geometry word as name and caption.
class TMetaStyleClass : public TMetaClass {
public:
    TMetaStyleClass(const TMetaClass& aClass, std::shared_ptr<TZemisStyleLink> aLink);
    TClassifierGeometryType BaseGeometryType() const override;
};

} // namespace Plankat
