/*
 * Builds indented XML in an in-memory buffer and streams it to a temporary file, which Close
 * renames over the target path. Each write call checks names and escapes text before appending. It
 * also tracks the stack of open elements and whether the last start tag still lacks its '>'. The
 * buffer is flushed once it passes a size threshold. A group snapshot of the buffer length and the
 * element stack lets a series of writes be cut away, so flushing is held back while a group is
 * active. Without Open, all output stays in the buffer.
 */
#include "plankat/support/XmlStreamWriter.h"

#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstring>

namespace Plankat {

namespace {

// Flush threshold: 1 << 18 = 262144 bytes. The constructor reserves 4096 more, leaving room for
// the write that crosses the threshold.
constexpr size_t cFlushSize = 1 << 18;

// Bytes that need more than copying: markup characters and controls.
struct TSpecials {
    // Indexed by byte value; a true entry is a byte at which AppendEscaped stops copying.
    bool Text[256] = {};
    bool Attribute[256] = {};
    constexpr TSpecials()
    {
        // All C0 controls start out special: the allowed ones get entities or CR handling, and the
        // rest make AppendEscaped throw.
        for (int c = 0; c < 0x20; ++c)
            Text[c] = Attribute[c] = true;
        for (unsigned char c : {'&', '<', '>'})
            Text[c] = Attribute[c] = true;
        // Only attributes escape the double quote, because their values are written inside "...".
        Attribute[unsigned('"')] = true;
        // In text, tab and line feed are copied as they are; in attributes they stay special and
        // become &#9; and &#10;, so attribute-value normalisation does not turn them into spaces.
        Text[unsigned('\t')] = Text[unsigned('\n')] = false;
    }
};
constexpr TSpecials cSpecials;

// Appends the system text for the current errno, so callers use it straight after the failing C
// call.
std::string SystemError(const char* aFormat, const std::string& aPath)
{
    return Format(aFormat, {aPath}) + ": " + std::strerror(errno);
}

} // namespace

TXmlStreamWriter::TXmlStreamWriter() { FBuffer.reserve(cFlushSize + 4096); }

TXmlStreamWriter::~TXmlStreamWriter()
{
    // Close clears FFile before any step that can fail, so only a writer that was never closed (or
    // whose final Flush threw) reaches this cleanup.
    if (FFile) {
        std::fclose(FFile);
        std::remove(FTempPath.c_str());
    }
}

void TXmlStreamWriter::Open(const std::string& aPath)
{
    FPath = aPath;
    // For example, "out.xml" is written as "out.xml.tmp"; any existing "out.xml" is untouched
    // until the rename in Close.
    FTempPath = aPath + ".tmp";
    FFile = std::fopen(FTempPath.c_str(), "wb");
    if (!FFile)
        throw EInOutError(SystemError("Не удалось создать файл \"%s\"", aPath));
}

void TXmlStreamWriter::Close(std::string_view aHead)
{
    // If Flush throws here, FFile is still set and the destructor removes the temporary file.
    if (!FFile)
        return;
    Flush();
    std::FILE* file = FFile;
    // FFile is cleared before the fallible steps below, so a throw from them cannot make the
    // destructor close the stream a second time.
    FFile = nullptr;
    bool ok = std::fflush(file) == 0;
    // fclose runs even when fflush failed; both results must be good for ok to stay true.
    ok = std::fclose(file) == 0 && ok;
    std::string written = FTempPath;
    if (ok && !aHead.empty()) {
        // The head, then the body copied after it, in a second temporary file.
        written = FPath + ".head.tmp";
        ok = false;
        if (std::FILE* out = std::fopen(written.c_str(), "wb")) {
            ok = std::fwrite(aHead.data(), 1, aHead.size(), out) == aHead.size();
            if (std::FILE* in = std::fopen(FTempPath.c_str(), "rb")) {
                std::vector<char> chunk(1 << 20);
                // Copies in 1 MiB chunks and stops at end of input or at the first short write.
                for (size_t n; ok && (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;)
                    ok = std::fwrite(chunk.data(), 1, n, out) == n;
                ok = ok && !std::ferror(in);
                std::fclose(in);
            } else
                ok = false;
            ok = std::fclose(out) == 0 && ok;
        }
        // The body file is removed whether or not the copy worked, so on failure only the head
        // file remains to clean up below.
        std::remove(FTempPath.c_str());
    }
    // A failed rename also lands here. The file prepared for renaming is removed before throwing,
    // so a failed Close leaves no temporary file and does not replace FPath.
    if (!ok || std::rename(written.c_str(), FPath.c_str()) != 0) {
        std::string message = SystemError("Не удалось записать файл \"%s\"", FPath);
        std::remove(written.c_str());
        throw EInOutError(message);
    }
}

void TXmlStreamWriter::ContinueInside(std::string_view anElement)
{
    // Writes nothing. FEmpty false makes the next NewLine start with a line break, and the other
    // writer's start tag is treated as already closed.
    FOpen.Push(anElement);
    FStartTagOpen = false;
    FEmpty = false;
}

void TXmlStreamWriter::Flush()
{
    // Without a file this does nothing, so an unopened writer keeps everything in Buffered(). A
    // short write throws and leaves the buffer as it was.
    if (!FFile || FBuffer.empty())
        return;
    if (std::fwrite(FBuffer.data(), 1, FBuffer.size(), FFile) != FBuffer.size())
        throw EInOutError(SystemError("Не удалось записать файл \"%s\"", FPath));
    FBuffer.clear();
}

void TXmlStreamWriter::FlushIfLarge()
{
    // Held back during a group, because RollbackGroup truncates the buffer to the length recorded
    // at BeginGroup, which works only while those bytes are still in memory.
    if (!FGroup.Active && FBuffer.size() >= cFlushSize)
        Flush();
}

void TXmlStreamWriter::WriteDeclaration()
{
    FBuffer += "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    FEmpty = false;
}

void TXmlStreamWriter::CheckName(std::string_view aName, const char* aKind)
{
    // Each accepted name is cached, so a repeated element name is validated once.
    if (FValidNames.find(aName) != FValidNames.end())
        return;
    std::string name(aName);
    // An embedded NUL is rejected first because libxml2 reads a C string and would stop at it. The
    // 0 disallows surrounding spaces.
    if (name.empty() || name.find('\0') != std::string::npos || !IsValidUtf8(name) ||
        xmlValidateName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) != 0)
        throw EXmlError(Format("\"%s\" is not a valid %s name.", {name, aKind}));
    FValidNames.insert(std::move(name));
}

void TXmlStreamWriter::CloseStartTag()
{
    if (FStartTagOpen) {
        FBuffer += '>';
        FStartTagOpen = false;
    }
}

// Adds a line break before everything except the very first output, then aLevel tabs; for example,
// at level 2 after earlier output this appends "\n\t\t".
void TXmlStreamWriter::NewLine(size_t aLevel)
{
    if (!FEmpty)
        FBuffer += '\n';
    FBuffer.append(aLevel, '\t');
    FEmpty = false;
}

void TXmlStreamWriter::StartElement(std::string_view aName)
{
    // Validation comes first, so a bad name leaves the buffer unchanged. The indent equals the
    // number of open elements, so the document element has none and its child one tab.
    CheckName(aName, "element");
    CloseStartTag();
    FlushIfLarge();
    NewLine(FOpen.Starts.size());
    FBuffer += '<';
    FBuffer += aName;
    FOpen.Push(aName);
    FStartTagOpen = true;
}

void TXmlStreamWriter::Attribute(std::string_view aName, std::string_view aValue)
{
    if (!FStartTagOpen)
        throw EXmlError(Format("Attribute \"%s\" outside a start tag", {std::string(aName)}));
    CheckName(aName, "attribute");
    // If escaping throws, the buffer is cut back to before the leading space, so no half-written
    // attribute remains.
    size_t size = FBuffer.size();
    FBuffer += ' ';
    FBuffer += aName;
    FBuffer += "=\"";
    try {
        AppendEscaped(aValue, true);
    } catch (...) {
        FBuffer.resize(size);
        throw;
    }
    FBuffer += '"';
}

void TXmlStreamWriter::Text(std::string_view aText)
{
    if (FOpen.Starts.empty())
        throw EXmlError("Text outside the document element");
    // On failure, both the buffer and the open-start-tag flag are restored, undoing the '>' and
    // the line break added below.
    size_t size = FBuffer.size();
    bool startTagOpen = FStartTagOpen;
    CloseStartTag();
    NewLine(FOpen.Starts.size());
    try {
        AppendEscaped(aText, false);
    } catch (...) {
        FBuffer.resize(size);
        FStartTagOpen = startTagOpen;
        throw;
    }
}

void TXmlStreamWriter::TrustedText(std::string_view aText)
{
    // Same layout as Text, but with no escaping, no UTF-8 check and no check for an open element.
    CloseStartTag();
    NewLine(FOpen.Starts.size());
    FBuffer += aText;
}

void TXmlStreamWriter::EndElement()
{
    if (FOpen.Starts.empty())
        throw EXmlError("No element to end");
    // An element with nothing after its start tag closes as "<a/>". Otherwise the end tag goes on
    // a new line at the element's own level, one less than its content's.
    if (FStartTagOpen) {
        FBuffer += "/>";
        FStartTagOpen = false;
    } else {
        NewLine(FOpen.Starts.size() - 1);
        FBuffer += "</";
        FBuffer += FOpen.Back();
        FBuffer += '>';
    }
    FOpen.Pop();
}

void TXmlStreamWriter::TextElement(std::string_view aName, std::string_view aText)
{
    // Because Text closes the start tag, even an empty aText gives "<a>", an indented empty line,
    // and "</a>" rather than "<a/>".
    StartElement(aName);
    Text(aText);
    EndElement();
}

// Runs of ordinary bytes are copied in one append; special bytes are handled one at a time. UTF-8
// is checked only if some byte is 0x80 or above, and only after appending, so a throw leaves
// partial output that Attribute and Text cut back.
void TXmlStreamWriter::AppendEscaped(std::string_view aText, bool anAttribute)
{
    const bool* specials = anAttribute ? cSpecials.Attribute : cSpecials.Text;
    size_t i = 0, n = aText.size();
    bool ascii = true;
    while (i < n) {
        size_t start = i;
        while (i < n && !specials[static_cast<unsigned char>(aText[i])]) {
            ascii = ascii && static_cast<unsigned char>(aText[i]) < 0x80;
            ++i;
        }
        FBuffer.append(aText.data() + start, i - start);
        if (i == n)
            break;
        char c = aText[i++];
        switch (c) {
        case '&': FBuffer += "&amp;"; break;
        case '<': FBuffer += "&lt;"; break;
        case '>': FBuffer += "&gt;"; break;
        case '"': FBuffer += "&quot;"; break;
        case '\t': FBuffer += "&#9;"; break;
        case '\n': FBuffer += "&#10;"; break;
        case '\r':
            // For example, "a\r\nb" stays "a&#13;&#10;b" in an attribute but becomes "a\nb" in
            // text.
            if (anAttribute)
                FBuffer += "&#13;";
            else { // CR LF and a lone CR become one line feed
                FBuffer += '\n';
                if (i < n && aText[i] == '\n')
                    ++i;
            }
            break;
        default:
            // Any other control byte, e.g. 0x01, cannot be carried, and the message quotes the
            // whole input.
            throw EXmlError(Format("The text \"%s\" holds a control character that XML cannot carry",
                                   {std::string(aText)}));
        }
    }
    if (!ascii && !IsValidUtf8(aText))
        throw EXmlError("The text is not valid UTF-8");
}

void TXmlStreamWriter::BeginGroup()
{
    // Records the buffer length, the open-element stack and both layout flags, so RollbackGroup
    // can restore them exactly.
    FGroup.Active = true;
    FGroup.BufferSize = FBuffer.size();
    FGroup.Open.Names.assign(FOpen.Names);
    FGroup.Open.Starts.assign(FOpen.Starts.begin(), FOpen.Starts.end());
    FGroup.StartTagOpen = FStartTagOpen;
    FGroup.Empty = FEmpty;
}

void TXmlStreamWriter::CommitGroup()
{
    FGroup.Active = false;
    // A flush that was held back during the group can happen here.
    FlushIfLarge();
}

void TXmlStreamWriter::RollbackGroup()
{
    // Without an active group nothing is undone, so a rollback after CommitGroup or a second
    // rollback does nothing.
    if (!FGroup.Active)
        return;
    FBuffer.resize(FGroup.BufferSize);
    FOpen.Names.assign(FGroup.Open.Names);
    FOpen.Starts.assign(FGroup.Open.Starts.begin(), FGroup.Open.Starts.end());
    FStartTagOpen = FGroup.StartTagOpen;
    FEmpty = FGroup.Empty;
    FGroup.Active = false;
}

} // namespace Plankat
