#include "plugin/GemvanePluginState.h"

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

}  // namespace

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
    const juce::String text = state.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const size_t length = text.getNumBytesAsUTF8();
    destination.setSize(kHeaderBytes + length + kTrailerBytes, true);
    auto* bytes = static_cast<uint8_t*>(destination.getData());
    WriteLittle32(bytes, kGemvanePluginStateMagic);
    WriteLittle32(bytes + 4, static_cast<uint32_t>(length));
    std::memcpy(bytes + kHeaderBytes, text.toRawUTF8(), length);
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

    // Checked before any string is made of it (a path of a foreign encoding is refused, never guessed).
    const std::string text(reinterpret_cast<const char*>(bytes + kHeaderBytes), length);
    if (!IsUtf8(text.c_str()))
    {
        result = GemvanePluginStateError::kBadUtf8;
        return nullptr;
    }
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

    int32_t files = 0;
    for (const tinyxml2::XMLElement* child = root.FirstChildElement("file"); child && files < kGemvaneMaxPluginStateFiles;
         child = child->NextSiblingElement("file"), ++files)
    {
        const char* path = child->Attribute("path");
        const char* play = child->Attribute("play");
        if ((path && !IsUtf8(path)) || (play && !IsUtf8(play)))
        {
            result = GemvanePluginStateError::kBadUtf8;
            return nullptr;
        }
        auto* file = state->createNewChildElement("file");
        if (path && std::strlen(path) <= kGemvaneMaxPluginStatePathBytes)
            file->setAttribute("path", juce::String::fromUTF8(path));
        else
            file->setAttribute("path", juce::String());
        if (play)
            file->setAttribute("play", juce::String::fromUTF8(play).substring(0, 8));
    }
    return state;
}
