#pragma once
// The panel's images, drawn here: toolbar images 0-9 and the tree's visibility images 10 (shown)
// and 11 (hidden).
#include <QIcon>

#include <vector>

namespace Plankat {

// Index: 0 parameters, 1-4 the statuses existing, placement, reconstruction, elimination, 5 export,
// 6 data check, 7 identifier filling, 8 search, 9 import, 10 visible, 11 hidden.
std::vector<QIcon> PanelImages();
// The funnel shown in the filter box.
QIcon FilterImage();

} // namespace Plankat
