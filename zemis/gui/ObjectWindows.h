#pragma once
// The host's read-only windows that add-ons open by name (IZemisApplication.OpenWindow):
// "MapObjectWindow" shows a map object's shapes and semantic values, "ExplorerWindow" the
// properties of a metadata object (area, map, layer, style, semantic table or reference book).
#include "plankat/host/ZemisAPI.h"

#include <QDialog>

#include <string>

namespace Zemis {

// A new window (deleted when closed) for the window name and the identifier given to OpenWindow.
// Throws EZemisHostError for an unknown window name or an identifier that names nothing.
QDialog* NewHostWindow(Plankat::IZemisApplication& anApp, const std::string& aName, const std::string& anId,
                       QWidget* aParent);

} // namespace Zemis
