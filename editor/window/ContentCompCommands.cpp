// The commands of the window: their ids, what the menus show for them (texts,
// keys, active and ticked states, all read afresh on every request) and what
// they do.
#include <cstring>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneCommandIds.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxClipboard.h"
#include "sound/modules/VosMomSniff.h"

namespace gemvane_commands
{
// Text from the document and device lists is UTF-8, and a plain juce::String constructor would
// misread bytes above 127. Null gives an empty string, so a getter's result can be passed straight
// in.
juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}

// Whether the clipboard holds a composer document or a synth share text.
bool ClipboardHoldsDocument()
{
    int32_t length = 0;
    char* text = KxGetClipboardText(&length);
    // Null and empty text are ruled out first, so the two format tests get only real text. Either
    // format is enough.
    const bool holds = text != nullptr && length > 0 &&
                       (IsGemvaneText(text, length, nullptr) || IsSylbrinShareText(text, length, nullptr));
    // The buffer is released here on every path, because the test above only records its answer
    // and does not return early.
    KxFree(text);
    return holds;
}

// A default-built value means "nothing to paste": the plain text, greyed. getCommandInfo() uses
// one as it is when there is no panel.
struct PasteState
{
    juce::String text{"Paste"};
    bool active = false;
};

// What Paste would paste into the panel, from the classified clipboard.
PasteState ClassifyPaste(Gemvane_FileEditorComponent* panel)
{
    PasteState state;
    Gemvane_File* document = panel != nullptr ? panel->GetGemvaneFile() : nullptr;
    if (document == nullptr) return state;
    KxString name;
    // These start at zero because a type still 0 after the read is taken below as "nothing to
    // paste".
    int32_t kind = 0, type = 0, id = 0;
    document->ReadClipboard(&name, &kind, &type, &id);
    if (type == 0) return state;
    const juce::String typeName = Utf8(GemvaneObjectTypeName(type));
    // A copied instance can be pasted whatever is selected in the panel, so no selection is looked
    // at here. A kind other than the two handled keeps the plain, inactive "Paste".
    if (kind == kGemvaneClipboardInstance)
    {
        state.text = "Paste " + typeName;
        state.active = true;
    }
    else if (kind == kGemvaneClipboardParameter)
    {
        state.text = "Paste " + typeName + " Parameter - " + Utf8(name.GetText());
        Gemvane_File_ObjectInstance* instance = panel->GetSelectedInstance();
        Gemvane_File_ParameterInstance* value = panel->GetSelectedParameterInstance();
        // A parameter goes only onto its own kind: for type 3, parameter 7 on the clipboard, the
        // selected instance must be of type 3 and the selected value must belong to parameter 7.
        // The null tests come before the calls they guard. The text names the parameter even when
        // the command stays inactive.
        state.active = instance != nullptr && instance->GetType() == type && value != nullptr &&
                       value->GetParameter() != nullptr && value->GetParameter()->GetId() == id;
    }
    return state;
}

// The result points into the panel's document, so use it at once and do not keep it. It is null
// without a panel or a document.
KxUndoManager* UndoOf(Gemvane_FileEditorComponent* panel)
{
    Gemvane_File* document = panel != nullptr ? panel->GetGemvaneFile() : nullptr;
    return document != nullptr ? &document->GetUndoManager() : nullptr;
}
}  // namespace gemvane_commands

void ContentComp::getAllCommands(juce::Array<juce::CommandID>& commands)
{
    using namespace GemvaneCommand;
    // Ids that do not sit in one of the two runs below are listed by hand. A new command outside
    // those runs must be added here as well as to getCommandInfo() and perform().
    commands.addArray({kExit, kNew, kOpen, kClose, kSave, kSaveAs, kImport, kExportSynth, kCheckForUpdate, kHide,
                       kSaveAsRules, kExportRules, kExportMix, kMailMix});
    // The loops rely on the enum's numbering: 8214 to 8226 here and 8203 to 8210 in the next line,
    // with no gaps. An id inserted into either run is registered without further change.
    for (int id = kUndo; id <= kMergeFromFile; ++id) commands.add(id);
    for (int id = kPlay; id <= kAbout; ++id) commands.add(id);
    commands.addArray({kLyricGeneratorPage, kMixerPage, kPreferences, kScriptWindow, kDataFolder, kSynthTgFolder,
                       kSynthFxFolder, kMidiRecordings, kResetColumnWidths});
    // All ten slots of each direction are registered however many devices exist, giving 8288 to
    // 8297 and 8320 to 8329. Slots without a device are dealt with when their info is asked for.
    for (int i = 0; i < kDeviceSlots; ++i) commands.add(kOutputDevice + i);
    for (int i = 0; i < kDeviceSlots; ++i) commands.add(kInputDevice + i);
}

// Tells by number alone whether an id belongs to the panel: 8214 to 8226 or 8204 to 8207, which
// leaves out kPlay (8203) and kUserGuide (8208). The 17 ids must match the cases of
// PerformPanelCommand(), and perform() repeats the same ranges.
bool ContentComp::PanelOffers(int id)
{
    using namespace GemvaneCommand;
    // Every editing command has its panel operation.
    return (id >= kUndo && id <= kMergeFromFile) || (id >= kSoloVoice && id <= kMidiFileCooker);
}

// Reads the active panel and its selection once, then answers for the one id asked about. Device
// slots are settled by range before the switch, since they have no cases of their own. The `return
// set(...)` form works because the lambda returns nothing.
void ContentComp::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    using namespace GemvaneCommand;
    using gemvane_commands::Utf8;
    const auto ctrl = juce::ModifierKeys::commandModifier;
    Gemvane_FileEditorComponent* panel = GetActivePanel();
    const bool hasPanel = panel != nullptr;
    // This is called before the null test, so ObjectTypeName() has to accept a null panel.
    const juce::String type = ObjectTypeName(panel);
    // Both names stay empty without a panel, and an empty name is what turns off the commands that
    // need a selection.
    KxString instanceName, parameterName;
    if (panel != nullptr)
    {
        panel->GetSelectedInstanceName(instanceName);
        panel->GetSelectedParameterName(parameterName);
    }
    const juce::String instance = Utf8(instanceName.GetText());
    const juce::String parameter = Utf8(parameterName.GetText());
    const bool typeAndInstance = hasPanel && type.isNotEmpty() && instance.isNotEmpty();

    auto set = [&info](const char* category, const juce::String& text, bool active, int key = 0,
                       juce::ModifierKeys modifiers = {}) {
        // setInfo() overwrites all the flags, so the active state, and the tick some callers add,
        // must be set after it. A key of 0 means the command has no shortcut.
        info.setInfo(text, {}, category, 0);
        info.setActive(active);
        if (key != 0) info.addDefaultKeypress(key, modifiers);
    };

    if (id >= kOutputDevice && id < kOutputDevice + kDeviceSlots)
    {
        KxContext* context = m_window.GetAppContext();
        const int i = id - kOutputDevice;
        // With three devices, slots 0 to 2 carry names and 3 to 9 read "Dummy". Those stay active,
        // but perform() makes the same bounds test and changes nothing for them.
        if (context == nullptr || i >= context->GetOutputDeviceNames().GetCount())
            return set("Options", "Dummy", true);
        const juce::String name = Utf8(context->GetOutputDeviceNames().Get(i).GetText());
        set("Options", name, true);
        // The current device is known by name, not by index, so two devices with the same name are
        // both ticked.
        info.setTicked(name == Utf8(context->GetOutputDeviceName().GetText()));
        return;
    }
    // The input slots follow the same rules as the output slots, with their own list and current
    // name.
    if (id >= kInputDevice && id < kInputDevice + kDeviceSlots)
    {
        KxContext* context = m_window.GetAppContext();
        const int i = id - kInputDevice;
        if (context == nullptr || i >= context->GetInputDeviceNames().GetCount()) return set("Options", "Dummy", true);
        const juce::String name = Utf8(context->GetInputDeviceNames().Get(i).GetText());
        set("Options", name, true);
        info.setTicked(name == Utf8(context->GetInputDeviceName().GetText()));
        return;
    }

    switch (id)
    {
    case kNew: return set("File", "New", true, 'n', ctrl);
    case kOpen: return set("File", "Open...", true, 'o', ctrl);
    case kClose:
        // Any open tab will do here, while the save and export commands need a document panel.
        return set("File", "Close", m_panel != nullptr && m_panel->getActiveDocument() != nullptr, 'w', ctrl);
    case kSave: return set("File", "Save", hasPanel, 's', ctrl);
    case kSaveAs: return set("File", "Save As...", hasPanel, 's', ctrl | juce::ModifierKeys::shiftModifier);
    case kExportSynth: return set("File", "Export With Sylbrin Sounds", hasPanel);
    // The clipboard is fetched and tested each time this state is asked for, so both format tests
    // should stay quick.
    case kImport: return set("File", "Import", gemvane_commands::ClipboardHoldsDocument());
    case kHide: return set("File", "Hide", true);
    case kExit: return set("File", "Exit", true, 'q', ctrl);
    case kSaveAsRules: return set("File", "Save As Gemvane Rules...", hasPanel);
    case kExportRules: return set("File", "Export Gemvane Rules", hasPanel);
    case kExportMix: return set("File", "Export as Brevlin mix", hasPanel);
    case kMailMix: return set("File", "Export as Brevlin mix attached to mail", hasPanel);

    case kUndo:
    {
        KxUndoManager* undo = gemvane_commands::UndoOf(panel);
        const bool can = undo != nullptr && undo->CanUndo();
        // The step's name is asked for only when there is a step to undo, which also keeps a null
        // manager from being used.
        return set("Edit", can ? "Undo " + Utf8(undo->GetUndoName().GetText()) : juce::String("Undo"),
                   can && PanelOffers(id), 'z', ctrl);
    }
    case kRedo:
    {
        KxUndoManager* undo = gemvane_commands::UndoOf(panel);
        const bool can = undo != nullptr && undo->CanRedo();
        return set("Edit", can ? "Redo " + Utf8(undo->GetRedoName().GetText()) : juce::String("Redo"),
                   can && PanelOffers(id), 'y', ctrl);
    }
    case kAdd: return set("Edit", hasPanel ? "Add " + type : juce::String("Add"), hasPanel && PanelOffers(id), 'a', ctrl);
    case kCut:
        return set("Edit", typeAndInstance ? "Cut " + type + " - " + instance : juce::String("Cut"),
                   typeAndInstance && PanelOffers(id), 'x', ctrl);
    case kCopy:
        return set("Edit", typeAndInstance ? "Copy " + type + " - " + instance : juce::String("Copy"),
                   typeAndInstance && PanelOffers(id), 'c', ctrl);
    case kCopyParameter:
    {
        // Needs an instance and a parameter name but, unlike Cut and Copy, not the object type.
        const bool named = hasPanel && instance.isNotEmpty() && parameter.isNotEmpty();
        return set("Edit", named ? "Copy Parameter: " + instance + " - " + parameter : juce::String("Copy Parameter"),
                   named && PanelOffers(id), 'c', ctrl | juce::ModifierKeys::shiftModifier);
    }
    case kPaste:
    {
        const gemvane_commands::PasteState paste =
            hasPanel ? gemvane_commands::ClassifyPaste(panel) : gemvane_commands::PasteState();
        return set("Edit", paste.text, paste.active && PanelOffers(id), 'v', ctrl);
    }
    case kDelete:
        return set("Edit", typeAndInstance ? "Delete " + type + " - " + instance : juce::String("Delete"),
                   typeAndInstance && PanelOffers(id), 'd', ctrl);
    case kDefaultParameter: return set("Edit", "Default Parameter", hasPanel && PanelOffers(id));
    case kDefaultRow: return set("Edit", "Default Row", hasPanel && PanelOffers(id));
    case kDefaultColumn: return set("Edit", "Default Column", hasPanel && PanelOffers(id));
    case kMergeFromTemplate:
        // Compares with the text ObjectTypeName() returns, so changing that word there would
        // switch off both merge commands.
        return set("Edit", "Merge-In Gemvane Data from Template", type == "Voice" && PanelOffers(id));
    case kMergeFromFile: return set("Edit", "Merge-In Gemvane Data from File", type == "Voice" && PanelOffers(id));
    case kSoloVoice: return set("Edit", "Solo Voice", hasPanel && PanelOffers(id));
    case kUnmuteAllVoices: return set("Edit", "Unmute All Voices", hasPanel && PanelOffers(id));
    case kMuteAllVoices: return set("Edit", "Mute All Voices", hasPanel && PanelOffers(id));

    case kPlay:
    {
        Gemvane_FileEditorComponent* controlled = GetControlledPanel();
        const bool hosted = m_window.IsHosted();
        const juce::String text = controlled != nullptr && controlled->IsPlaying() ? "Stop" : "Play";
        // In a host the command is greyed and gets no shortcut at all; perform() refuses it there
        // too.
        if (hosted) return set("Control", text, false);
        return set("Control", text, true, '.', ctrl);
    }
    case kMidiFileCooker: return set("Tools", "MIDI File Cooker", hasPanel && PanelOffers(id));
    case kUserGuide: return set("Help", "Online User Guide", true);
    case kForum: return set("Help", "Gemvane Forum", true);
    case kAbout: return set("Help", "About Gemvane", true);
    case kLyricGeneratorPage: return set("Help", "Chantrow - song lyrics, written for you", true);
    case kMixerPage: return set("Help", "Brevlin - mix generative music live", true);

    case kCheckForUpdate:
        set("Options", "Check for Update when Gemvane Starts", true);
        info.setTicked(m_window.GetCheckForUpdateAtStart());
        return;
    case kPreferences: return set("Options", "Preferences...", true);
    case kResetColumnWidths: return set("Options", "Reset Column Widths", true);
    case kScriptWindow: return set("Options", "Gemvane Script Window", true);
    case kDataFolder: return set("Options", "Gemvane data folder", true);
    case kSynthTgFolder: return set("Options", "Sylbrin TG", true);
    case kSynthFxFolder: return set("Options", "Sylbrin FX", true);
    case kMidiRecordings: return set("Options", "Gemvane MIDI Recordings", true);
    // An id not handled above leaves `info` as the caller passed it.
    default: break;
    }
}

// Runs the panel operation for an id at once, without a window message. False means no panel or an
// id with no operation here; perform() does not look at the result.
bool ContentComp::PerformPanelCommand(int id, Gemvane_FileEditorComponent* panel)
{
    using namespace GemvaneCommand;
    if (panel == nullptr) return false;
    switch (id)
    {
    case kUndo: panel->Undo(); break;
    case kRedo: panel->Redo(); break;
    case kAdd: panel->AddNewInstance(); break;
    case kCut: panel->CutInstance(); break;
    case kCopy: panel->CopyInstance(); break;
    case kCopyParameter: panel->CopyParameter(); break;
    case kPaste: panel->Paste(); break;
    case kDelete: panel->DeleteInstance(); break;
    case kDefaultParameter: panel->DefaultParameter(); break;
    case kDefaultRow: panel->DefaultRow(); break;
    case kDefaultColumn: panel->DefaultColumn(); break;
    case kMergeFromTemplate: panel->MergeInFromTemplate(); break;
    case kMergeFromFile: panel->MergeInFromFile(); break;
    case kSoloVoice: panel->SoloVoice(); break;
    case kUnmuteAllVoices: panel->UnmuteAllVoices(); break;
    case kMuteAllVoices: panel->MuteAllVoices(); break;
    case kMidiFileCooker: panel->ShowMidiFileCooker(); break;
    default: return false;
    }
    return true;
}

// True means the id is one of this window's commands, even when nothing could be done, for
// instance for lack of a panel. False is left for ids that match no range and no case.
bool ContentComp::perform(const InvocationInfo& invocation)
{
    using namespace GemvaneCommand;
    using Message = GemvaneWindowMessage;
    const int id = invocation.commandID;
    Gemvane_FileEditorComponent* panel = GetActivePanel();

    if (id >= kOutputDevice && id < kOutputDevice + kDeviceSlots)
    {
        KxContext* context = m_window.GetAppContext();
        const int i = id - kOutputDevice;
        // The list is read again here, so a slot is checked against the devices present now, not
        // those present when the menu was filled. Only the name is stored.
        if (context != nullptr && i < context->GetOutputDeviceNames().GetCount())
            context->GetOutputDeviceName().Assign(context->GetOutputDeviceNames().Get(i).GetText());
        return true;
    }
    if (id >= kInputDevice && id < kInputDevice + kDeviceSlots)
    {
        KxContext* context = m_window.GetAppContext();
        const int i = id - kInputDevice;
        if (context != nullptr && i < context->GetInputDeviceNames().GetCount())
            context->GetInputDeviceName().Assign(context->GetInputDeviceNames().Get(i).GetText());
        return true;
    }

    // The commands that post carry the active panel; those that need one do
    // nothing without it. A key runs its command at once: keys are acted on
    // in the order they were typed (posted, a key typed after it reached a
    // cell first, and a save stored it).
    const bool now = invocation.invocationMethod == InvocationInfo::fromKeyPress;
    auto post = [this, now](int message, void* pointer) {
        if (now)
            m_window.RunWindowMessage(GemvaneWindowMessage(message, pointer));
        else
            m_window.PostWindowMessage(message, pointer);
        return true;
    };
    auto postForPanel = [&post, panel](int message, bool needsPanel) {
        // Without a panel, kSave sends nothing and still counts as handled. A command that needs
        // none, such as kNew, sends a null pointer even when a panel is open.
        return needsPanel && panel == nullptr ? true : post(message, needsPanel ? panel : nullptr);
    };
    switch (id)
    {
    case kNew: return postForPanel(Message::kNew, false);
    case kOpen: return postForPanel(Message::kOpen, false);
    // Uses `post` directly, so with no tab open the message still goes out, carrying null.
    case kClose:
        // The active tab whatever it holds: a document panel or the script console.
        return post(Message::kClose, m_panel != nullptr ? m_panel->getActiveDocument() : nullptr);
    case kSave: return postForPanel(Message::kSave, true);
    case kSaveAs: return postForPanel(Message::kSaveAs, true);
    case kExportSynth: return postForPanel(Message::kExportSynth, true);
    case kSaveAsRules: return postForPanel(Message::kSaveAsRules, true);
    case kExportRules: return postForPanel(Message::kExportRules, true);
    case kExportMix: return postForPanel(Message::kExportMix, true);
    case kMailMix: return postForPanel(Message::kMailMix, true);
    case kImport:
        menuItemsChanged();
        // Runs directly however it was invoked, not through `post` like the other file commands.
        m_window.ImportClipboardDocument();
        return true;
    case kHide: m_window.setVisible(false); return true;
    case kExit:
        // The check comes first, and a false answer leaves the program running.
        if (m_window.QuitCheck()) m_window.RequestProgramQuit();
        return true;
    case kPlay:
        if (m_window.IsHosted() || panel == nullptr) return true;
        if (panel->IsPlaying())
            panel->Stop();
        else
            panel->Play();
        return true;
    case kUserGuide: m_window.OpenWebPage("/tools/gemvane/doc/index.html"); return true;
    case kForum: m_window.OpenWebPage("/forum/redirs/gemvane.html"); return true;
    case kLyricGeneratorPage: m_window.OpenWebPage("/tools/chantrow/index.html"); return true;
    case kMixerPage: m_window.OpenWebPage("/tools/brevlin/index.html"); return true;
    case kAbout: OpenSplash(kAboutSplashMs); return true;
    case kCheckForUpdate:
        // Flips the stored setting; the tick follows when the command's info is next asked for.
        m_window.SetCheckForUpdateAtStart(!m_window.GetCheckForUpdateAtStart());
        return true;
    case kPreferences: return postForPanel(Message::kPreferences, false);
    case kResetColumnWidths: return postForPanel(Message::kResetColumnWidths, false);
    case kScriptWindow: return postForPanel(Message::kScriptWindow, false);
    case kDataFolder: return postForPanel(Message::kDataFolder, false);
    case kSynthTgFolder: return postForPanel(Message::kSynthTgFolder, false);
    case kSynthFxFolder: return postForPanel(Message::kSynthFxFolder, false);
    case kMidiRecordings: return postForPanel(Message::kMidiRecordingsFolder, false);
    default: break;
    }
    if ((id >= kUndo && id <= kMergeFromFile) || (id >= kSoloVoice && id <= kMidiFileCooker))
    {
        // A null panel is caught inside PerformPanelCommand(), so the command is then handled
        // without effect.
        if (PanelOffers(id)) PerformPanelCommand(id, panel);
        return true;
    }
    // A recent-file id, 1000 plus its index, would end here, as it is not among these commands.
    return false;
}
