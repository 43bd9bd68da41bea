#pragma once
// The Zemis host automation interface as the module sees it: abstract classes held by
// std::shared_ptr. A host object answers for another of its interfaces through
// std::dynamic_pointer_cast. Every failing host call throws EZemisHostError with the host's text.
//
// Conventions: identifiers are local ids (4-character prefix + 8 hexadecimal digits) as std::string;
// texts are UTF-8; indexed items are 0-based; an index of -1 in Insert* appends. A readable property
// `Name` is `Name()`, a writable one also has `SetName(v)`. Methods that look an object up return
// nullptr when it does not exist (the "Find..." family); "...FromID" throws for an unknown id.
#include "plankat/host/ZemisApplicationAPI.h"
