#pragma once
// JSON text reading and writing over the module's document model. Numbers that are integral read as
// Int32 (Int64 when they do not fit), other numbers as Double; a repeated member name is an error,
// and so is nesting deeper than 512 levels.
#include "plankat/crs/json/JSONValue.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Plankat {

class TJSONReader {
public:
    virtual ~TJSONReader() = default;
    virtual void Read(TJSONValue& aValue) = 0;
    std::unique_ptr<TJSONValue> CreateAndRead();
};

class TJSONWriter {
public:
    virtual ~TJSONWriter() = default;
    virtual void Write(const TJSONValue& aValue) = 0;
};

// Reads one JSON text (a string, or a whole stream from its start). Raises EJSONException
// "Can't JSON parse text" for text that does not parse.
class TTextJSONReader : public TJSONReader {
public:
    explicit TTextJSONReader(std::string aText) : FText(std::move(aText)) {}
    explicit TTextJSONReader(std::istream& aStream);
    void Read(TJSONValue& aValue) override;

private:
    std::string FText;
};

// Writes the UTF-8 JSON text of a value into a string or a stream.
class TTextJSONWriter : public TJSONWriter {
public:
    explicit TTextJSONWriter(std::string& aText) : FText(&aText) {}
    explicit TTextJSONWriter(std::ostream& aStream) : FStream(&aStream) {}
    void Write(const TJSONValue& aValue) override;

private:
    std::string* FText = nullptr;
    std::ostream* FStream = nullptr;
};

// Shortcuts for the string forms.
std::string JSONToText(const TJSONValue& aValue);
void JSONFromText(const std::string& aText, TJSONValue& aValue);

} // namespace Plankat
