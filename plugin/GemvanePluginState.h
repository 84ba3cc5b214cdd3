#pragma once
// The plug-in state block the host stores with its project: a small header
// around the state's XML text.
//
//   bytes 0-3   magic 0x21324356, unsigned 32-bit little-endian
//   bytes 4-7   L, the length of the XML text, unsigned 32-bit little-endian
//   8 .. 8+L-1  the XML text in UTF-8, one line, no declaration
//   8+L         a zero byte
//   9+L         one byte of no meaning (zero): the block is L + 10 bytes
//
// The root element is "gemvanePluginSettings" with "pluginVersion" and one
// "file" child per open document ("path", "play"). The reader is the one
// entry of outside bytes into the plug-in: it checks the header against the
// block, caps sizes (plugin/GemvanePluginLimits.h) and keeps only the root's
// attributes and its "file" children. A path is a file name's bytes, of any
// encoding and length: read and written back as they are (GemvanePluginEntryPath
// and GemvanePluginSetEntryPath carry them through the element). Any thread;
// allocates.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_core/juce_core.h>

constexpr uint32_t kGemvanePluginStateMagic = 0x21324356;
constexpr const char* kGemvanePluginStateRoot = "gemvanePluginSettings";

// Why a block was refused.
enum class GemvanePluginStateError
{
    kNone,         // read
    kTooShort,     // under 9 bytes
    kTooLarge,     // over kGemvaneMaxPluginStateBytes
    kBadMagic,     // the first four bytes are not the magic
    kBadLength,    // L is 0 or runs past the block
    kBadText,      // the text is not one well-formed XML element
    kBadUtf8,      // the text (or a name or value its entities make) is not well-formed UTF-8
};

// A readable name of the error, for logs and messages.
const char* GemvanePluginStateErrorText(GemvanePluginStateError error);

// A "file" element's path bytes, and setting them (a path that is not UTF-8
// is kept as its bytes, written back unchanged).
std::string GemvanePluginEntryPath(const juce::XmlElement& file);
void GemvanePluginSetEntryPath(juce::XmlElement& file, const std::string& path);
// Adds a "file" child per entry, in order, before any child the root has
// (in time proportional to the entries, however many there are).
struct GemvanePluginEntry
{
    std::string path;
    bool play = false;
};
void GemvanePluginAddEntries(juce::XmlElement& state, const std::vector<GemvanePluginEntry>& entries);
// A path as text to show: its bytes that are not UTF-8 as \xNN.
juce::String GemvanePluginPathText(const std::string& path);

// The block for an element: its one-line text without declaration, framed as
// above. Attribute values are written as UTF-8 (a path's bytes as they are),
// with &, ", < and > and control bytes as references.
void GemvaneWritePluginState(const juce::XmlElement& state, juce::MemoryBlock& destination);

// The element a block holds (root tag and attributes, and its "file" children
// with their "path" and "play"), or null with the reason in `error`.
std::unique_ptr<juce::XmlElement> GemvaneReadPluginState(const void* data, size_t size,
                                                         GemvanePluginStateError* error = nullptr);
