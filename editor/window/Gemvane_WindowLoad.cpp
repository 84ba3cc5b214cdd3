// The window's load operations: a document file, a template, the clipboard
// and the built-in simple document, each into a new document adaptor, with
// their alerts.
#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxMemory.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/window/GemvaneNoticeBox.h"
#include "editor/window/GemvaneSimpleDocument.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxClipboard.h"
#include "platform/KxSafeFile.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"

// Document bytes from a file, a template, the clipboard or the built-in text become new adaptors
// that the caller owns. The sources meet in AdaptorFor, which checks the length, parses the bytes
// and binds the result, and returns null on failure without an alert. The loaders then choose
// their own wording and show it through ShowWarning, whose callback holds a safe pointer because
// the window may be gone when the notice closes.
void Gemvane_Window::ShowWarning(const juce::String& title, const juce::String& text)
{
    SuspendAlwaysOnTop();
    juce::Component::SafePointer<Gemvane_Window> window(this);
    GemvaneNoticeBox::Show(juce::MessageBoxIconType::WarningIcon, title, text, this, [window] {
        if (window != nullptr) window->ResumeAlwaysOnTop();
    });
}

// An empty result means the file may be opened. Open asks this before loading, so a file picked by
// hand gets a precise reason where LoadFile might stay silent.
juce::String Gemvane_Window::RefusedFileText(const juce::String& path)
{
    switch (KxCheckRegularFile(path.toStdString(), static_cast<size_t>(kGemvaneDocumentFileMaxBytes)))
    {
    case KxSafeFile::kOk: return {};
    case KxSafeFile::kNotRegular:
        return "The file " + path + " is not a file that holds a document (it is a device, a pipe or a folder).";
    case KxSafeFile::kTooLarge:
        // The division turns bytes into whole megabytes: 8388608 would read as 8 MB.
        return "The file " + path + " is too large to be a Gemvane file (the limit is " +
               juce::String(kGemvaneDocumentFileMaxBytes / (1024 * 1024)) + " MB).";
    default: return UnreadableFileText(path);
    }
}

Gemvane_FileAdaptor* Gemvane_Window::AdaptorFor(const uint8_t* bytes, int64_t length)
{
    // Lengths from 1 up to and including the limit pass. The check also bounds the value before it
    // is narrowed to int32_t below.
    if (bytes == nullptr || length <= 0 || length > kGemvaneDocumentFileMaxBytes) return nullptr;
    VosAppLibGenericStreamAom* player =
        VosMomMidifileMetaVrd::LoadGemvaneDocument(m_sound, bytes, static_cast<int32_t>(length));
    if (player == nullptr) return nullptr;
    Gemvane_FileAdaptor* adaptor = Gemvane_FileAdaptor::Create(m_application);
    // Until Bind succeeds both objects belong to this method, so a failure releases the player and
    // deletes the adaptor. After success neither is freed here.
    if (!Gemvane_FileAdaptor::Bind(adaptor, player))
    {
        player->Release();
        delete adaptor;
        return nullptr;
    }
    adaptor->SetPreferenceData(&m_preferences);
    return adaptor;
}

// LoadFile reads with this limit, but AdaptorFor tests the constant itself, so a higher value here
// alone would not admit larger documents.
int64_t Gemvane_Window::GetDocumentFileMaxBytes() const
{
    return kGemvaneDocumentFileMaxBytes;
}

Gemvane_FileAdaptor* Gemvane_Window::LoadFile(const juce::String& path)
{
    // An empty or relative path is refused without an alert.
    if (path.isEmpty() || !juce::File::isAbsolutePath(path)) return nullptr;
    // Only a regular file, opened without blocking: a pipe or a device named
    // by a restored plug-in state must not hold the message thread.
    std::string bytes;
    const int64_t largest = GetDocumentFileMaxBytes();
    const int32_t read = KxReadRegularFile(path.toStdString(), static_cast<size_t>(largest), bytes);
    if (read != KxSafeFile::kOk)
    {
        // A file too large to be a document still says so; one that cannot be read stays silent.
        if (read == KxSafeFile::kTooLarge) ShowWarning(kLoadAlertTitle, kLoadAlertText);
        return nullptr;
    }
    Gemvane_FileAdaptor* adaptor =
        AdaptorFor(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    // An empty file also ends here: it reads without error, but AdaptorFor refuses a length of
    // zero.
    if (adaptor == nullptr) ShowWarning(kLoadAlertTitle, kLoadAlertText);
    return adaptor;
}

Gemvane_FileAdaptor* Gemvane_Window::NewFromTemplate(juce::InputStream* stream)
{
    if (stream == nullptr) return nullptr;
    juce::MemoryBlock bytes;
    stream->readIntoMemoryBlock(bytes, static_cast<ssize_t>(kGemvaneDocumentFileMaxBytes + 1));
    // Nothing read gives null without a warning, while unusable bytes are reported below.
    if (bytes.getSize() == 0) return nullptr;
    Gemvane_FileAdaptor* adaptor =
        AdaptorFor(static_cast<const uint8_t*>(bytes.getData()), static_cast<int64_t>(bytes.getSize()));
    // The blank file promised in this text is made by the caller, NewFromTemplateSelection, when
    // it gets null back.
    if (adaptor == nullptr)
        ShowWarning("Template appears invalid!",
                    "The template file could not be used - creating a blank file instead.");
    return adaptor;
}

Gemvane_FileAdaptor* Gemvane_Window::ImportFromClipboard()
{
    int32_t length = 0;
    char* text = KxGetClipboardText(&length);
    // The null and length tests come first, so the two format checks see only real text. Either
    // format is enough.
    if (text == nullptr || length <= 0 || !(IsGemvaneText(text, length, nullptr) || IsSylbrinShareText(text, length, nullptr)))
    {
        KxFree(text);
        ShowWarning("Not found", "There is no Gemvane or Sylbrin file data currently in the clipboard.");
        return nullptr;
    }
    Gemvane_FileAdaptor* adaptor = AdaptorFor(reinterpret_cast<const uint8_t*>(text), length);
    // The clipboard buffer is ours to free, here once it has been parsed and above when it is
    // refused.
    KxFree(text);
    if (adaptor == nullptr) ShowWarning("Import Failed", "Import of Gemvane data from clipboard failed.");
    return adaptor;
}

// The built-in text takes the same route as a file, so it can fail too, for instance when binding
// fails. No further fallback follows, and the caller then opens no document.
Gemvane_FileAdaptor* Gemvane_Window::NewSimpleFile()
{
    Gemvane_FileAdaptor* adaptor =
        AdaptorFor(reinterpret_cast<const uint8_t*>(kGemvaneSimpleDocument), kGemvaneSimpleDocumentLength);
    if (adaptor == nullptr) ShowWarning("New Simple File failed!", "Failed to create a new simple file.");
    return adaptor;
}
