#pragma once
// The module's result record: a state and a message; merging keeps the worst state.
#include <string>

namespace Plankat {

enum TFunctionResultState { frsSuccess = 0, frsWarning = 1, frsError = 2 };

struct TFunctionResult {
    TFunctionResultState State = frsSuccess;
    std::string Message;

    static TFunctionResult Success() { return {}; }
    static TFunctionResult Warning(std::string aMessage) { return {frsWarning, std::move(aMessage)}; }
    static TFunctionResult Error(std::string aMessage) { return {frsError, std::move(aMessage)}; }

    // Anything but an error counts as succeeded.
    bool Succeeded() const { return State != frsError; }
    bool IsError() const { return State == frsError; }
    // Keeps the higher state; the message follows a result whose state is higher or equal.
    void Merge(const TFunctionResult& anOther)
    {
        if (anOther.State >= State)
            Message = anOther.Message;
        if (anOther.State > State)
            State = anOther.State;
    }
};

} // namespace Plankat
