#pragma once
// The module's exception hierarchy. Every exception carries a UTF-8 message that is shown to the
// user as it stands; class names follow the conventions of the rest of the module.
#include <stdexcept>
#include <string>

namespace Plankat {

// Base of every error the module raises or reports.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& aMessage) : std::runtime_error(aMessage) {}
    std::string Message() const { return what(); }
};

// A silent abort of an operation.
class EAbort : public Exception {
public:
    using Exception::Exception;
};

// A user's stop of a long operation.
class EExecutionTerminated : public EAbort {
public:
    using EAbort::EAbort;
};

// Base for expected errors that are shown to the user.
class ENonVivazoException : public Exception {
public:
    using Exception::Exception;
};

// A failed result of a call into the host's add-on API; the text is the host's last error.
class EHResultError : public ENonVivazoException {
public:
    using ENonVivazoException::ENonVivazoException;
};

class ECoordinateSystemError : public ENonVivazoException {
public:
    using ENonVivazoException::ENonVivazoException;
};

class ECoordinateSystemTransformerError : public ECoordinateSystemError {
public:
    using ECoordinateSystemError::ECoordinateSystemError;
};

// The module's own refusals.
class EPlankatAddonException : public Exception {
public:
    using Exception::Exception;
};

// Text that does not convert to a number, a date or a GUID.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// JSON text or document errors.
class EJSONException : public Exception {
public:
    using Exception::Exception;
};

// Errors of XML documents the module reads.
class EXmlError : public Exception {
public:
    using Exception::Exception;
};

// A list operation outside its bounds or a refused duplicate.
class EListError : public Exception {
public:
    using Exception::Exception;
};

// An object asked for an interface it does not implement.
class EIntfCastError : public Exception {
public:
    EIntfCastError() : Exception("Interface not supported") {}
    using Exception::Exception;
};

// Input/output failures (files, streams, archives).
class EInOutError : public Exception {
public:
    using Exception::Exception;
};

} // namespace Plankat
