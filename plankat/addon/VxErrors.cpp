/*
 * Keeps one host error interface for the module and turns a failed result into an exception
 * carrying the host's last error text. While no interface is held, reporting does nothing and the
 * text is empty.
 */
#include "plankat/addon/VxErrors.h"

#include "plankat/support/Exceptions.h"

namespace Plankat {

namespace {
TVxPtr<IVxErrorInfo>& GlobalErrorInfo()
{
    // A function-local static, so the reference is built on first use and released at static
    // destruction; SetVxErrorInfo(nullptr) releases it earlier.
    static TVxPtr<IVxErrorInfo> info;
    return info;
}
} // namespace

void SetVxErrorInfo(IVxErrorInfo* anErrorInfo) { GlobalErrorInfo() = TVxPtr<IVxErrorInfo>(anErrorInfo); }

IVxErrorInfo* VxErrorInfo() { return GlobalErrorInfo().Get(); }

void ReportVxError(const std::string& aSource, const std::string& aMessage)
{
    IVxErrorInfo* info = VxErrorInfo();
    if (!info)
        return;
    TVxString source, message;
    source.Set(aSource);
    message.Set(aMessage);
    info->ReportError(&source, &message);
}

std::string VxLastErrorText()
{
    IVxErrorInfo* info = VxErrorInfo();
    if (!info)
        return "";
    TVxString message{}, source{};
    if (Failed(info->GetLastError(&message, &source)))
        return "";
    return message.Get() + ". [" + source.Get() + "]";
}

void CheckVx(HRESULT aResult)
{
    if (Failed(aResult))
        throw EHResultError(VxLastErrorText());
}

} // namespace Plankat
