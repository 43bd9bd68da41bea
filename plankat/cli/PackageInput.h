#pragma once
// The classifier package the tool works on: the one built into the module, or a ZIP file or folder.
#include "plankat/classifier/ClassifierFile.h"
#include "plankat/classifier/MetaObjectStorage.h"

#include <memory>
#include <string>

namespace PlankatCli {

// An empty path opens the built-in package. A missing path raises EInOutError.
std::unique_ptr<Plankat::TClassifierFile> OpenPackage(const std::string& aPath);
// Loads the package into the storage (and binds its link table when the storage has a linked host
// helper); a package without the classifier or the registry raises EInOutError.
void LoadPackage(Plankat::TMetaObjectStorage& aStorage, Plankat::TClassifierFile& aPackage);
// Replaces the loaded link table by the file's and binds it to the host.
void BindLinkTable(Plankat::TMetaObjectStorage& aStorage, const std::string& aLinksFile);

} // namespace PlankatCli
