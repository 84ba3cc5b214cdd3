/*
 * Loads the editor's settings from an XML file and writes them back, through a state whose
 * pointers may be null: such a setting is skipped on reading and gets a default or empty value, or
 * no element, on writing. Reading narrows step by step: the file is read up to a size limit, its
 * bytes are checked as UTF-8, the text is screened before the XML parser sees it, and the values
 * then go to their owners, several of them only after a check. Writing goes from the state to an
 * XML tree, to text, to a memory stream and to the file.
 */
#include "editor/prefs/GemvanePreferencesFile.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxContext.h"
#include "base/KxStream.h"
#include "base/KxWriteStreamToFile.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/prefs/GemvaneColumnWidths.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "platform/KxSafeFile.h"
#include "platform/KxUserFolders.h"

namespace
{
// An empty File stands for an application data folder that is not an absolute path. Both path
// functions pass it on, and reading and writing give up on it instead of resolving a relative
// path.
juce::File AppDataFolder()
{
    const juce::String folder(juce::CharPointer_UTF8(KxPlatformAppDataFolder().c_str()));
    return juce::File::isAbsolutePath(folder) ? juce::File(folder) : juce::File();
}

bool Listed(KxStringArray& names, const juce::String& name)
{
    for (int32_t i = 0; i < names.GetCount(); ++i)
        if (name == juce::String(juce::CharPointer_UTF8(names.Get(i).GetText()))) return true;
    return false;
}

// A device name from the file: taken unchanged in hosted mode, else only when
// the context lists it (exactly).
void TakeDeviceName(const juce::String& value, KxString& current, KxStringArray& names, bool hosted)
{
    if (hosted || Listed(names, value)) current.Assign(value.toRawUTF8());
}

// The recent files of the "list" attribute: one full path a line. Lines that
// are not absolute paths (which JUCE would resolve against the working folder)
// or too long are dropped with the files that no longer exist.
void RestoreRecentFiles(juce::RecentlyOpenedFilesList& recent, const juce::String& list)
{
    // The leading slash is asked for separately because JUCE also counts a path beginning with ~
    // as absolute. Once the list's capacity is reached further lines are dropped, so the first
    // ones win.
    juce::StringArray kept;
    for (const juce::String& line : juce::StringArray::fromLines(list))
        if (line.length() <= kGemvaneRecentPathMaxChars && juce::File::isAbsolutePath(line) && line[0] == '/' &&
            juce::File(line).existsAsFile() && kept.size() < recent.getMaxNumberOfItems())
            kept.add(line);
    // Replaces the whole list, so an empty attribute also empties the recent files.
    recent.restoreFromString(kept.joinIntoString("\n"));
    recent.removeNonExistentFiles();
}
}  // namespace

juce::File GemvanePreferencesFile()
{
    const juce::File folder = AppDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile("gemvane").getChildFile("gemvane.dat");
}

juce::File GemvaneOldPreferencesFile()
{
    const juce::File folder = AppDataFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile("data").getChildFile("gemvane.dat");
}

bool GemvaneReadPreferencesText(const juce::String& text, const GemvanePreferenceState& state)
{
    // Counted before parsing, so a text with too much markup costs one pass over its characters
    // and no tree. Every refusal in this function comes before the first value is stored, so an
    // answer of false leaves the state untouched.
    int markup = 0;
    int entities = 0;
    for (const juce::juce_wchar c : text)
        if ((c == '<' && ++markup > kGemvanePreferencesMaxMarkup) ||
            (c == '&' && ++entities > kGemvanePreferencesMaxEntities))
            return false;
    // A document type declares entities that expand into each other without
    // bound; the file the editor writes has none (comments stay allowed).
    for (int at = text.indexOf("<!"); at >= 0; at = text.indexOf(at + 2, "<!"))
        if (text.substring(at, at + 4) != "<!--") return false;
    // A processing instruction stands only first (the XML declaration): JUCE's
    // reader loops without end on one among the elements.
    const int declaration = text.indexOf("<?");
    // An XML declaration after optional white space passes. In "<a><?x?></a>" the text before the
    // instruction is "<a>", so it is refused, as is any second "<?".
    if (declaration >= 0 && (!text.substring(0, declaration).trim().isEmpty() || text.indexOf(declaration + 2, "<?") >= 0))
        return false;
    const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(text);
    if (root == nullptr) return false;
    if (state.widths != nullptr)
    {
        // Looked up by name instead of in the loop below, so that a file without this element
        // still clears the widths.
        const juce::XmlElement* widths = root->getChildByName("colwidths");
        state.widths->Parse(widths != nullptr ? widths->getStringAttribute("value").toRawUTF8() : "");
    }
    // Other settings keep their value when their element is absent, and unknown tags are ignored.
    // When a tag is repeated, the last acceptable value stands.
    for (const juce::XmlElement* child : root->getChildIterator())
    {
        const juce::String& tag = child->getTagName();
        if (tag == "timerms")
        {
            // SetTimerMs limits the value: "50" becomes 10, and a text that is no number reads as
            // 0 and becomes 1.
            if (state.data != nullptr) state.data->SetTimerMs(child->getIntAttribute("value", 10));
        }
        else if (tag == "layoutmode")
        {
            const int mode = child->getIntAttribute("value", 1);
            // A mode other than 0 or 1 leaves the current one in place, while an element without
            // the attribute sets 1.
            if ((mode == 0 || mode == 1) && state.layoutMode != nullptr) *state.layoutMode = mode;
        }
        else if (tag == "autorecordmidi")
        {
            if (state.data != nullptr) state.data->SetAutoRecordMidi(child->getBoolAttribute("value", false));
        }
        else if (tag == "checkforupdateatstart")
        {
            if (state.checkForUpdate != nullptr) *state.checkForUpdate = child->getBoolAttribute("value", true);
        }
        else if (tag == "midirecordfolder")
        {
            const juce::String folder = child->getStringAttribute("value");
            // The folder must exist now; if it has been removed or its volume is not mounted, the
            // current folder stays.
            if (state.data != nullptr && juce::File::isAbsolutePath(folder) && folder[0] == '/' &&
                juce::File(folder).isDirectory())
                state.data->SetMidiRecordFolder(folder);
        }
        else if (tag == "audiodeviceoutput")
        {
            if (state.context != nullptr)
                TakeDeviceName(child->getStringAttribute("value"), state.context->GetOutputDeviceName(),
                               state.context->GetOutputDeviceNames(), state.hosted);
        }
        else if (tag == "audiodeviceinput")
        {
            if (state.context != nullptr)
                TakeDeviceName(child->getStringAttribute("value"), state.context->GetInputDeviceName(),
                               state.context->GetInputDeviceNames(), state.hosted);
        }
        else if (tag == "webhost")
        {
            // A bare host name only: it becomes the start of the pages' addresses.
            const juce::String host = child->getStringAttribute("value");
            // 253 characters is the longest name DNS allows. The permitted characters exclude the
            // colon, slash and @, so the value cannot bring along a scheme, a port, a user name or
            // a path.
            if (state.data != nullptr && host.isNotEmpty() && host.length() <= 253 &&
                host.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") && host[0] != '-' &&
                host[0] != '.')
                state.data->SetWebHost(host);
        }
        else if (tag == "mru")
        {
            if (state.recent != nullptr) RestoreRecentFiles(*state.recent, child->getStringAttribute("list"));
        }
    }
    return true;
}

bool GemvaneReadPreferencesBytes(const std::string& bytes, const GemvanePreferenceState& state)
{
    // Checked before the conversion, because String::fromUTF8 expects valid UTF-8.
    if (bytes.size() > static_cast<size_t>(kGemvanePreferencesFileMaxBytes) ||
        !juce::CharPointer_UTF8::isValidString(bytes.data(), static_cast<int>(bytes.size())))
        return false;
    return GemvaneReadPreferencesText(juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size())), state);
}

juce::String GemvaneWritePreferencesText(const GemvanePreferenceState& state)
{
    juce::XmlElement root("gemvane");
    // Each setting becomes one child element with a single attribute; root owns the children and
    // frees them with itself.
    auto add = [&root](const char* tag, const char* attribute, const juce::String& value) {
        root.createNewChildElement(tag)->setAttribute(attribute, value);
    };
    // The list holds one path a line, and JUCE writes line breaks in attributes as character
    // references. Each therefore counts towards the limit on & when the file is read back, which
    // matters if either limit is changed.
    add("mru", "list", state.recent != nullptr ? state.recent->toString() : juce::String());
    add("colwidths", "value", state.widths != nullptr ? juce::String(state.widths->Format()) : juce::String());
    add("timerms", "value", juce::String(state.data != nullptr ? state.data->GetTimerMs() : 10));
    add("layoutmode", "value", juce::String(state.layoutMode != nullptr ? *state.layoutMode : 1));
    add("autorecordmidi", "value", state.data != nullptr && state.data->GetAutoRecordMidi() ? "1" : "0");
    // The condition covers the whole "or", so a null pointer writes 1, the same value reading
    // assumes for an absent attribute.
    add("checkforupdateatstart", "value", state.checkForUpdate == nullptr || *state.checkForUpdate ? "1" : "0");
    add("midirecordfolder", "value", state.data != nullptr ? state.data->GetMidiRecordFolder() : juce::String());
    // Takes a pointer so that a state without a context writes both device names as empty.
    const auto name = [](const KxString* s) {
        return s != nullptr ? juce::String(juce::CharPointer_UTF8(s->GetText())) : juce::String();
    };
    add("audiodeviceoutput", "value", name(state.context ? &state.context->GetOutputDeviceName() : nullptr));
    add("audiodeviceinput", "value", name(state.context ? &state.context->GetInputDeviceName() : nullptr));
    // Written only once it is changed by hand, so the usual file stays as it was.
    if (state.data != nullptr && state.data->GetWebHost() != GemvanePreferenceData::kDefaultWebHost)
        add("webhost", "value", state.data->GetWebHost());
    juce::XmlElement::TextFormat format;
    format.customEncoding = "UTF-8";
    format.lineWrapLength = 60;
    return root.toString(format);
}

void GemvaneReadPreferences(const juce::File& file, const juce::File& oldFile, const GemvanePreferenceState& state)
{
    // The old location counts only while the new file does not exist; a new file that is refused
    // does not bring the old one back.
    const juce::File source = file.existsAsFile() ? file : oldFile;
    if (source == juce::File()) return;
    // A device, a pipe or an oversized file is never read: the program starts
    // with its defaults and the file stays as it is.
    std::string bytes;
    if (KxReadRegularFile(source.getFullPathName().toStdString(), kGemvanePreferencesFileMaxBytes, bytes) != 0) return;
    GemvaneReadPreferencesBytes(bytes, state);
}

bool GemvaneWritePreferences(const juce::File& file, const GemvanePreferenceState& state)
{
    if (file == juce::File()) return false;
    const juce::File folder = file.getParentDirectory();
    // createDirectory makes absent parents as well, so a first save works before any folder
    // exists.
    if (!folder.isDirectory() && !folder.createDirectory().wasOk()) return false;
    // Kept in a variable so that the pointer from toRawUTF8 stays valid until the write has
    // finished.
    const juce::String text = GemvaneWritePreferencesText(state);
    // Bytes, not characters: an é in a path is one character but two bytes, and a character count
    // would cut off the end of the document.
    const int32_t size = static_cast<int32_t>(text.getNumBytesAsUTF8());
    KxStream* source = KxCreateMemoryBlockStream(text.toRawUTF8(), size);
    if (source == nullptr) return false;
    const int32_t result = KxWriteStreamToFile(state.context, source, file.getFullPathName().toRawUTF8(), 64 * 1024);
    // Released before the result is looked at, so a failed write does not leak the stream.
    source->Release();
    return result == 0;
}
