#pragma once
// Failure reporting to the host through its error interface, and the error raised for a failed
// result of an add-on API call.
#include "plankat/addon/vx/VxComPtr.h"

#include <string>

namespace Plankat {

// The host's error interface held for the whole module (null when not connected).
void SetVxErrorInfo(IVxErrorInfo* anErrorInfo);
IVxErrorInfo* VxErrorInfo();

// Reports a failure to the host: the source and the message, each cut to 255 characters.
// Does nothing when no error interface is held.
void ReportVxError(const std::string& aSource, const std::string& aMessage);

// The host's last error: the message, ". [", the source and "]"; empty when no error interface
// is held or it cannot be read.
std::string VxLastErrorText();

// Raises EHResultError with the host's last error when aResult is a failure code.
void CheckVx(HRESULT aResult);

} // namespace Plankat
