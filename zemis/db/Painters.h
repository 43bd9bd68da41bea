#pragma once
// The host painter model: standard, text and symbol painters in collections that serialise to a
// binary form (Base64 text for format 0).
#include "plankat/host/ZemisAPI.h"

#include <memory>
#include <string>

namespace Zemis {

std::shared_ptr<Plankat::IZemisPainters> NewPainters();
// Binary form of a collection (as stored with a style).
std::string PaintersToBytes(const std::shared_ptr<Plankat::IZemisPainters>& aPainters);
// Reads the binary form; throws EZemisHostError for bytes that are not a painter collection.
std::shared_ptr<Plankat::IZemisPainters> PaintersFromBytes(const std::string& aBytes);

// Strict Base64 (RFC 4648 alphabet, padded); Decode returns false for anything else.
std::string Base64Encode(const std::string& aBytes);
bool Base64Decode(const std::string& aText, std::string& aBytes);

} // namespace Zemis
