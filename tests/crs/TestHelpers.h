#pragma once
#include "plankat/support/Exceptions.h"

#include <functional>
#include <string>

// The message of the exception a call raises, or "" when it raises none.
inline std::string ErrorText(const std::function<void()>& aCall)
{
    try {
        aCall();
    } catch (const Plankat::Exception& e) {
        return e.what();
    }
    return "";
}
