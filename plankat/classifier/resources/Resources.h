#pragma once
// Data linked into the module itself (the default classifier package "DEFAULT_CLASSIFIER", ...).
// The data live in a separate static library; a program or shared library that calls FindResource
// links it.
#include <optional>
#include <string_view>

namespace Plankat {

// The bytes of the named resource (names compared exactly); nothing when there is no such resource.
std::optional<std::string_view> FindResource(std::string_view aName);

} // namespace Plankat
