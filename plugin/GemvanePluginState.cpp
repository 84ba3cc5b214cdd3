#include "plugin/GemvanePluginState.h"

#include <cstdio>
#include <cstring>

#include <tinyxml2.h>

#include "base/KxUtf8.h"
#include "plugin/GemvanePluginLimits.h"

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kTrailerBytes = 2;  // the zero byte and the byte of no meaning

uint32_t ReadLittle32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteLittle32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Whether a NUL-ended text is well-formed UTF-8. JUCE's strings trust their
// bytes (a bad lead byte makes them read past the end), so every text is
// checked before one is made.
bool IsUtf8(const char* text)
{
    for (const char* p = text; p && *p;)
    {
        uint32_t codePoint = 0;
        int length = 0;
        if (KxUtf8DecodeChar(p, false, &codePoint, &length) != KX_UTF8_OK || length < 1)
            return false;
        p += length;
    }
    return true;
}

// The root's attributes; false when a name or value is not UTF-8 (entities
// can also make bytes that are not).
bool CopyAttributes(const tinyxml2::XMLElement& from, juce::XmlElement& to)
{
    for (const tinyxml2::XMLAttribute* a = from.FirstAttribute(); a; a = a->Next())
    {
        if (!IsUtf8(a->Name()) || !IsUtf8(a->Value()))
            return false;
        to.setAttribute(juce::Identifier(juce::String::fromUTF8(a->Name())), juce::String::fromUTF8(a->Value()));
    }
    return true;
}

// Where a path that is not UTF-8 travels in the element, as hexadecimal bytes.
constexpr const char* kPathBytes = "pathBytes";

void AppendEscaped(std::string& out, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (c < 32 || c == 127)
                out += "&#" + std::to_string(c) + ";";
            else
                out += static_cast<char>(c);
        }
    }
}

void AppendElement(std::string& out, const juce::XmlElement& element)
{
    const std::string tag = element.getTagName().toStdString();
    out += "<" + tag;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const juce::String name = element.getAttributeName(i);
        const bool bytes = name == kPathBytes;
        const std::string value =
            bytes ? GemvanePluginEntryPath(element) : element.getAttributeValue(i).toStdString();
        out += " " + (bytes ? std::string("path") : name.toStdString()) + "=\"";
        AppendEscaped(out, value.data(), value.size());
        out += "\"";
    }
    bool children = false;
    for (const juce::XmlElement* child : element.getChildIterator())
    {
        if (child->isTextElement())
            continue;
        if (!children)
            out += ">";
        children = true;
        AppendElement(out, *child);
    }
    out += children ? "</" + tag + ">" : "/>";
}

}  // namespace

std::string GemvanePluginEntryPath(const juce::XmlElement& file)
{
    if (!file.hasAttribute(kPathBytes))
        return file.getStringAttribute("path").toStdString();
    juce::MemoryBlock bytes;
    bytes.loadFromHexString(file.getStringAttribute(kPathBytes));
    return std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
}

void GemvanePluginSetEntryPath(juce::XmlElement& file, const std::string& path)
{
    file.removeAttribute("path");
    file.removeAttribute(kPathBytes);
    if (path.find('\0') == std::string::npos && IsUtf8(path.c_str()))
        file.setAttribute("path", juce::String::fromUTF8(path.data(), static_cast<int>(path.size())));
    else
        file.setAttribute(kPathBytes, juce::String::toHexString(path.data(), static_cast<int>(path.size()), 0));
}

void GemvanePluginAddEntries(juce::XmlElement& state, const std::vector<GemvanePluginEntry>& entries)
{
    // Put in front from the last: adding at the end walks the whole list each time.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    {
        auto* file = new juce::XmlElement("file");
        state.prependChildElement(file);
        GemvanePluginSetEntryPath(*file, entry->path);
        file->setAttribute("play", entry->play ? 1 : 0);
    }
}

juce::String GemvanePluginPathText(const std::string& path)
{
    std::string text;
    for (const char* p = path.c_str(); p < path.c_str() + path.size();)
    {
        uint32_t codePoint = 0;
        int length = 0;
        if (*p != 0 && KxUtf8DecodeChar(p, false, &codePoint, &length) == KX_UTF8_OK && length >= 1)
        {
            text.append(p, static_cast<size_t>(length));
            p += length;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(*p));
        text += hex;
        ++p;
    }
    return juce::String::fromUTF8(text.data(), static_cast<int>(text.size()));
}

const char* GemvanePluginStateErrorText(GemvanePluginStateError error)
{
    switch (error)
    {
    case GemvanePluginStateError::kNone: return "read";
    case GemvanePluginStateError::kTooShort: return "the plug-in state is shorter than its header";
    case GemvanePluginStateError::kTooLarge: return "the plug-in state is larger than allowed";
    case GemvanePluginStateError::kBadMagic: return "the plug-in state does not start with its marker";
    case GemvanePluginStateError::kBadLength: return "the plug-in state's text length does not fit the block";
    case GemvanePluginStateError::kBadText: return "the plug-in state's text is not readable XML";
    case GemvanePluginStateError::kBadUtf8: return "the plug-in state's text is not UTF-8";
    }
    return "unknown";
}

void GemvaneWritePluginState(const juce::XmlElement& state, juce::MemoryBlock& destination)
{
    std::string text;
    AppendElement(text, state);
    const size_t length = text.size();
    destination.setSize(kHeaderBytes + length + kTrailerBytes, true);
    auto* bytes = static_cast<uint8_t*>(destination.getData());
    WriteLittle32(bytes, kGemvanePluginStateMagic);
    WriteLittle32(bytes + 4, static_cast<uint32_t>(length));
    std::memcpy(bytes + kHeaderBytes, text.data(), length);
}

std::unique_ptr<juce::XmlElement> GemvaneReadPluginState(const void* data, size_t size, GemvanePluginStateError* error)
{
    GemvanePluginStateError unused;
    GemvanePluginStateError& result = error ? *error : unused;
    result = GemvanePluginStateError::kNone;
    if (!data || size < kHeaderBytes + 1)
    {
        result = GemvanePluginStateError::kTooShort;
        return nullptr;
    }
    if (size > kGemvaneMaxPluginStateBytes)
    {
        result = GemvanePluginStateError::kTooLarge;
        return nullptr;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (ReadLittle32(bytes) != kGemvanePluginStateMagic)
    {
        result = GemvanePluginStateError::kBadMagic;
        return nullptr;
    }
    const uint32_t length = ReadLittle32(bytes + 4);
    if (length < 1 || length > size - (kHeaderBytes + 1))
    {
        result = GemvanePluginStateError::kBadLength;
        return nullptr;
    }

    // Every name and value is checked before a string is made of it; a path
    // of another encoding is kept as its bytes, never guessed.
    const std::string text(reinterpret_cast<const char*>(bytes + kHeaderBytes), length);
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS || !document.RootElement())
    {
        result = GemvanePluginStateError::kBadText;
        return nullptr;
    }
    const tinyxml2::XMLElement& root = *document.RootElement();
    if (!IsUtf8(root.Name()))
    {
        result = GemvanePluginStateError::kBadUtf8;
        return nullptr;
    }
    auto state = std::make_unique<juce::XmlElement>(juce::String::fromUTF8(root.Name()));
    if (!CopyAttributes(root, *state))
    {
        result = GemvanePluginStateError::kBadUtf8;
        return nullptr;
    }
    if (!state->hasTagName(kGemvanePluginStateRoot))
        return state;  // another root: kept as it is, its children are not ours to read

    // Every entry: those past the ones a restore opens are still listed and
    // saved back. Put in front from the last (adding at the end walks the list).
    for (const tinyxml2::XMLElement* child = root.LastChildElement("file"); child;
         child = child->PreviousSiblingElement("file"))
    {
        const char* path = child->Attribute("path");
        const char* play = child->Attribute("play");
        auto* file = new juce::XmlElement("file");
        state->prependChildElement(file);
        GemvanePluginSetEntryPath(*file, path ? std::string(path) : std::string());
        // A tick that is not text reads as none.
        if (play && IsUtf8(play))
            file->setAttribute("play", juce::String::fromUTF8(play).substring(0, 8));
    }
    return state;
}
