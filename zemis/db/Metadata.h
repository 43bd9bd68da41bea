#pragma once
// Host metadata objects over the database: areas, maps, layers, styles, semantic tables, field
// infos, reference books and projects. Property writes stay on the object until Update.
#include "plankat/host/ZemisAPI.h"

#include <memory>
#include <string>

namespace Zemis {

class TZemisDatabase;
using TDbPtr = std::shared_ptr<TZemisDatabase>;

std::shared_ptr<Plankat::IZemisArea> OpenArea(const TDbPtr& aDb, const std::string& anId);
std::shared_ptr<Plankat::IZemisVectorMap> OpenMap(const TDbPtr& aDb, const std::string& anId);
std::shared_ptr<Plankat::IZemisLayer> OpenLayer(const TDbPtr& aDb, const std::string& anId);
std::shared_ptr<Plankat::IZemisStyle> OpenStyle(const TDbPtr& aDb, const std::string& anId);
std::shared_ptr<Plankat::IZemisSemTable> OpenSemTable(const TDbPtr& aDb, const std::string& anId);
std::shared_ptr<Plankat::IZemisRefBook> OpenRefBook(const TDbPtr& aDb, const std::string& anId);
std::shared_ptr<Plankat::IZemisProject> OpenProject(const TDbPtr& aDb, const std::string& anId);

std::shared_ptr<Plankat::IZemisAreas> NewAreas(const TDbPtr& aDb);
std::shared_ptr<Plankat::IZemisProjects> NewProjects(const TDbPtr& aDb);
std::shared_ptr<Plankat::IZemisRefBooks> NewRefBooks(const TDbPtr& aDb);

} // namespace Zemis
