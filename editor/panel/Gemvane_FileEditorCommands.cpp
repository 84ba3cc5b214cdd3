// The document panel's editing commands: instances added, copied, cut,
// pasted and deleted, parameter values copied, pasted and set to their
// defaults, other documents merged in, voices soloed and muted, undo and
// redo, and the panels' modal dialog window.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/document/GemvaneUndoMergeIn.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/panel/IGemvanePanelDialogs.h"
#include "editor/table/GemvaneTableComponent.h"
#include "editor/window/Gemvane_Window.h"
#include "platform/KxClipboard.h"
#include "platform/KxUserFolders.h"

namespace gemvane_panel_commands
{
// The value is ARGB, so the leading FF makes the colour opaque. RunModalDialog and the template
// selector's dialog share it.
constexpr juce::uint32 kDialogBackground = 0xFF99CCFF;
// Type numbers the commands treat apart: 1 and 6 are refused by AddNewInstance and skipped by
// MergeIn, while 7 gets its names made free before a merge.
constexpr int32_t kFileType = 1;
constexpr int32_t kPieceType = 6;
constexpr int32_t kVoiceType = 7;

// Shared by the panels and not owned here. It is null until SetPanelDialogFactory is called, and
// the commands that need it do nothing while it is null.
IGemvanePanelDialogFactory* g_dialogs = nullptr;

// Holds a playing document's lock across a change of its instances.
class DocumentLock
{
public:
    // A null document is accepted: then nothing is locked and the destructor unlocks nothing.
    explicit DocumentLock(Gemvane_File* document) : m_document(document)
    {
        if (m_document != nullptr) m_document->Lock();
    }
    ~DocumentLock()
    {
        if (m_document != nullptr) m_document->Unlock();
    }
    // A copy would unlock the same document a second time, so copying is ruled out.
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    // Not owned; the document must outlive the guard, whose destructor still calls it.
    Gemvane_File* m_document;
};

// Deleter for the unique_ptr in Paste: the clipboard text is released with KxFree, not with
// delete.
struct ClipboardFree
{
    void operator()(char* text) const { KxFree(text); }
};

// The name the table and the group list use for an object type: the
// next-note rule goes by its label there.
const char* TableNameOfType(int32_t type)
{
    // Type 2 answers its label when it has one; other types answer their name. An unknown type
    // gives null, which SwitchTableToType takes as a reason to leave the table alone.
    const ZnObjectTypeRow* row = ZnFindObjectTypeRow(type);
    if (row == nullptr) return nullptr;
    return type == 2 && row->label != nullptr ? row->label : row->name;
}

// "<base> <n>", the base cut on a character boundary so that the whole
// stays within the instance-name limit.
std::string NumberedName(const std::string& base, int n)
{
    // The suffix counts against the limit, so its length is taken off first: for n = 12 it is "
    // 12", three bytes, and the base may keep at most kGemvaneMaxNameLength - 3. A short base is
    // kept whole, so "Bass" with n = 1 becomes "Bass 1".
    const std::string suffix = " " + std::to_string(n);
    const int32_t room = kGemvaneMaxNameLength - static_cast<int32_t>(suffix.size());
    const int32_t keep = GemvaneCutNameLength(base.c_str(), room > 0 ? room : 0);
    return base.substr(0, static_cast<size_t>(keep)) + suffix;
}

// Compares names exactly, case included. The instance itself is passed over, since otherwise its
// present name would count as taken and MergeIn would rename voices that clash with nothing.
bool NameTakenByOther(Gemvane_File_Object* object, const std::string& name, Gemvane_File_ObjectInstance* self)
{
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
    while (Gemvane_File_ObjectInstance* instance = it.Next())
        if (instance != self && std::strcmp(instance->GetName(), name.c_str()) == 0) return true;
    return false;
}
}  // namespace gemvane_panel_commands

// Keeps the bare pointer, so the factory must live as long as panels may open dialogs. A later
// call replaces the earlier factory.
void Gemvane_FileEditorComponent::SetPanelDialogFactory(IGemvanePanelDialogFactory* factory)
{
    gemvane_panel_commands::g_dialogs = factory;
}

// Blocks until the dialog is closed and answers its modal result, or 0 without content. The window
// serves just for the always-on-top handling; a null one is replaced by the main window, and if
// that is null too the dialog still runs.
int Gemvane_FileEditorComponent::RunModalDialog(const juce::String& title, juce::Component* content,
                                                Gemvane_Window* window)
{
    if (content == nullptr) return 0;
    if (window == nullptr) window = GetMainWindow();
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour(gemvane_panel_commands::kDialogBackground);
    // The caller keeps ownership. ShowMidiFileCooker holds its component in a unique_ptr, so a
    // dialog that owned the content would delete it a second time.
    options.content.setNonOwned(content);
    options.componentToCentreAround = nullptr;  // centred on the screen
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    // A window that stays on top could cover the dialog and leave the user facing a blocked
    // program, so this is lifted for the modal run and must be paired with the resume below.
    if (window != nullptr) window->SuspendAlwaysOnTop();
    const int result = options.runModal();
    if (window != nullptr) window->ResumeAlwaysOnTop();
    return result;
}

// With a window the message goes through it; without one an asynchronous box is shown, and the
// call returns before the user has answered.
void Gemvane_FileEditorComponent::ShowSorry(const juce::String& text)
{
    if (Gemvane_Window* window = GetWindow())
        window->ShowWarning("Sorry...", text);
    else
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Sorry...", text);
}

// Finds the row by walking the document's instances of the table's current type, counting from 0:
// the third instance gives 2. An instance of another type is not in that list and gives -1, as do
// a null instance and a missing table or document.
int Gemvane_FileEditorComponent::RowOf(Gemvane_File_ObjectInstance* instance)
{
    Gemvane_File* document = GetGemvaneFile();
    Gemvane_File_Object* object =
        document != nullptr && m_table != nullptr ? document->GetObjectOfType(m_table->GetObjectType()) : nullptr;
    if (object == nullptr || instance == nullptr) return -1;
    int row = 0;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
    while (Gemvane_File_ObjectInstance* shown = it.Next())
    {
        if (shown == instance) return row;
        ++row;
    }
    return -1;
}

// The selected instance may be of another type than the one the view shows, so commands ask this
// before they copy, delete or insert next to it. Null on either side answers false.
bool Gemvane_FileEditorComponent::BelongsToViewObject(Gemvane_File_ObjectInstance* instance)
{
    Gemvane_File_Object* object = GetViewObject();
    return object != nullptr && instance != nullptr && instance->GetObject() == object;
}

// Sets the table to the type it already shows, so that its rows are built again with the new
// instance among them, and then selects it. Callers must have checked m_table.
void Gemvane_FileEditorComponent::ShowInstance(Gemvane_File_ObjectInstance* instance, int column)
{
    const KxString type(m_table->GetObjectTypeName().GetText());
    m_table->SetObjectType(type, false);
    // Looked up after the reload, so that the row matches what the table now shows. At -1 no cell
    // is selected.
    const int row = RowOf(instance);
    if (row >= 0) m_table->SelectCell(column, row);
}

// The table changes first, then the view selection and the network view follow it. An unknown type
// or a missing table leaves all three as they are.
void Gemvane_FileEditorComponent::SwitchTableToType(int32_t type)
{
    const char* name = gemvane_panel_commands::TableNameOfType(type);
    if (name == nullptr || m_table == nullptr) return;
    m_table->SetObjectType(KxString(name), true);
    SelectViewForObject();
    RefreshNetworkView();
}

// Adds an instance of the view's type and selects it in the column that was selected before. Types
// 1 and 6 are refused before anything is marked as changed.
bool Gemvane_FileEditorComponent::AddNewInstance()
{
    Gemvane_File_Object* object = GetViewObject();
    Gemvane_File* document = GetGemvaneFile();
    if (object == nullptr || document == nullptr || m_table == nullptr) return false;
    const KxString name = GetViewObjectName();
    const int32_t type = object->GetType();
    if (type == gemvane_panel_commands::kFileType || type == gemvane_panel_commands::kPieceType) return false;

    changed();
    Gemvane_File_ObjectInstance* selected = GetSelectedInstance();
    Gemvane_File_ObjectInstance* added = nullptr;
    {
        // The inner block ends the lock before the table and the network view are refreshed, so
        // playback does not wait for the drawing work.
        gemvane_panel_commands::DocumentLock lock(document);
        // The selection is handed over only when it is of the type being added; otherwise the
        // document gets null in its place.
        added = document->ClearUndoAndAddInstance(object, name.GetText(),
                                                  BelongsToViewObject(selected) ? selected : nullptr);
    }
    if (added == nullptr) return false;  // the document's instance limit
    ShowInstance(added, m_table->GetSelectedColumn());
    m_table->RefreshReferenceCells();
    RefreshNetworkView();
    return true;
}

// Leaves the document as it is, so changed() is not called. With null as the second argument no
// text is wanted back; MergeIn passes a string there to collect it.
bool Gemvane_FileEditorComponent::CopyInstance()
{
    Gemvane_File* document = GetGemvaneFile();
    Gemvane_File_ObjectInstance* selected = GetSelectedInstance();
    if (document == nullptr || !BelongsToViewObject(selected)) return false;
    return document->CopyObjectInstanceToClipboard(selected, nullptr);
}

// The row count is checked before the copy, so a refused cut leaves the clipboard untouched too.
bool Gemvane_FileEditorComponent::CutInstance()
{
    if (m_table == nullptr || m_table->GetRowCount() <= 1)
    {
        ShowSorry("You may not cut the last object of any type. Try copying it instead.");
        return false;
    }
    changed();
    // Deleting depends on the copy having worked; otherwise the instance would be gone without
    // being on the clipboard.
    if (!CopyInstance()) return false;
    return DeleteInstance();
}

// Keeps at least one instance of the shown type: with two rows one may go, with one row the user
// is told and nothing happens. The table does the removal, by type name and instance.
bool Gemvane_FileEditorComponent::DeleteInstance()
{
    if (m_table == nullptr || m_table->GetRowCount() <= 1)
    {
        ShowSorry("You may not delete the last object of any type");
        return false;
    }
    Gemvane_File* document = GetGemvaneFile();
    Gemvane_File_ObjectInstance* selected = GetSelectedInstance();
    if (document == nullptr || !BelongsToViewObject(selected)) return false;
    changed();
    bool result = false;
    {
        // Held while the instance is taken out, so that playback does not meet it half removed;
        // released before the network view is refreshed.
        gemvane_panel_commands::DocumentLock lock(document);
        const KxString type(m_table->GetObjectTypeName().GetText());
        result = m_table->DeleteInstance(type, selected);
    }
    RefreshNetworkView();
    return result;
}

bool Gemvane_FileEditorComponent::CopyParameter()
{
    Gemvane_File* document = GetGemvaneFile();
    Gemvane_File_ParameterInstance* value = GetSelectedParameterInstance();
    if (document == nullptr || value == nullptr) return false;
    return document->CopyParameterToClipboard(value, nullptr);
}

// The kind of the clipboard text decides the path: an instance is added to the document, a
// parameter value overwrites the selected one, and other text answers false.
bool Gemvane_FileEditorComponent::Paste()
{
    Gemvane_File* document = GetGemvaneFile();
    if (GetViewObject() == nullptr || document == nullptr || m_table == nullptr) return false;
    int32_t size = 0;
    // Read once and freed on every path.
    const std::unique_ptr<char, gemvane_panel_commands::ClipboardFree> text(KxGetClipboardText(&size));
    if (text == nullptr) return false;
    changed();
    int32_t type = 0;
    int32_t id = 0;
    // Besides the kind this fills in type and id, which the parameter branch compares with the
    // selected cell.
    const int32_t kind = GemvaneClipboardKind(text.get(), &type, &id, nullptr, 0);

    if (kind == kGemvaneClipboardInstance)
    {
        Gemvane_File_ObjectInstance* selected = GetSelectedInstance();
        // No outer lock: the paste parses and builds its runtime object's parts first
        // and takes the lock the render waits on only to link them in.
        Gemvane_File_ObjectInstance* added = document->PasteObjectInstance(text.get(), selected);
        if (added == nullptr) return false;
        // The pasted instance need not be of the type on screen. If it is, the table stays and
        // selects it in the current column; if not, the table moves to the instance's type so that
        // the user sees what was added.
        if (added->GetType() == m_table->GetObjectType())
        {
            ShowInstance(added, m_table->GetSelectedColumn());
        }
        else
        {
            SwitchTableToType(added->GetType());
        }
        m_table->RefreshReferenceCells();
        RefreshNetworkView();
        return true;
    }

    if (kind == kGemvaneClipboardParameter)
    {
        // Each step of this chain yields null when the one before did, so a non-null owner proves
        // that value and parameter exist as well. Type and id must both match: a value copied from
        // one parameter cannot land on a different one.
        Gemvane_File_ParameterInstance* value = GetSelectedParameterInstance();
        Gemvane_File_Parameter* parameter = value != nullptr ? value->GetParameter() : nullptr;
        Gemvane_File_ObjectInstance* owner = parameter != nullptr ? parameter->GetInstance() : nullptr;
        if (owner == nullptr || owner->GetType() != type ||
            value->GetParameter()->GetId() != id)
            return false;
        // Kept because PasteParameterText writes straight into the value, outside the undo
        // history.
        const std::string before = value->GetValueText();
        if (document->PasteParameterText(value, text.get()))
        {
            // The pasted text becomes an undo step like any other edit.
            const std::string pasted = value->GetValueText();
            // The old text goes back first, so that the undo step records the right starting
            // point. With "5" in the cell and "8" pasted, the value goes to 8, back to 5, and then
            // from 5 to 8 as one step that undo can reverse.
            value->SetValue(before.c_str());
            document->SetParameterValueWithUndo(value, pasted.c_str(), 0);
            m_table->RefreshCellForParameterInstance(value);
            RefreshNetworkView();
        }
        return true;
    }
    return false;
}

// The three default commands check their selection before calling changed(), so that a command
// with nothing to act on does not mark the document.
bool Gemvane_FileEditorComponent::DefaultParameter()
{
    if (m_table == nullptr || GetSelectedParameterInstance() == nullptr) return false;
    changed();
    m_table->DefaultSelectedParameter();
    return true;
}

bool Gemvane_FileEditorComponent::DefaultRow()
{
    if (m_table == nullptr || GetSelectedInstance() == nullptr) return false;
    changed();
    m_table->DefaultSelectedRow();
    return true;
}

// Needs a column from 1 upwards and at least one row; column 0 is refused, as is a negative index.
bool Gemvane_FileEditorComponent::DefaultColumn()
{
    if (m_table == nullptr || m_table->GetSelectedColumn() < 1 || m_table->GetRowCount() == 0) return false;
    changed();
    m_table->DefaultSelectedColumn();
    return true;
}

// Runs in a fixed order: free the voice names, copy the instances as text, paste them in one undo
// step, then show the voices. The source itself is altered by the renaming, so pass a document
// loaded for this purpose and not one the user is editing.
bool Gemvane_FileEditorComponent::MergeIn(Gemvane_File* source)
{
    Gemvane_File* document = GetGemvaneFile();
    if (source == nullptr || document == nullptr || source == document || m_table == nullptr) return false;
    // Read before the table is reloaded or switched, so that the same cell position can be
    // selected again at the end.
    const int column = m_table->GetSelectedColumn();
    const int row = m_table->GetSelectedRow();

    // Voice names made free: in the panel's document, and among the source's
    // other voices (a rename onto one of them would be refused and the
    // pasted voice would take a name its rules and links do not follow).
    Gemvane_File_Object* ownVoices = document->GetObjectOfType(gemvane_panel_commands::kVoiceType);
    Gemvane_File_Object* sourceVoices = source->GetObjectOfType(gemvane_panel_commands::kVoiceType);
    if (ownVoices != nullptr && sourceVoices != nullptr)
    {
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(sourceVoices->GetInstances());
        while (Gemvane_File_ObjectInstance* voice = it.Next())
        {
            // Numbers are always put on the original name. If "Bass" and "Bass 1" are both taken
            // the result is "Bass 2", not "Bass 1 1".
            const std::string base = voice->GetName();
            std::string name = base;
            for (int n = 1; !ownVoices->IsInstanceNameFree(name.c_str()) ||
                            gemvane_panel_commands::NameTakenByOther(sourceVoices, name, voice);
                 ++n)
                name = gemvane_panel_commands::NumberedName(base, n);
            // Must happen before the copying below, because the copied text carries the name the
            // instance has at that moment.
            if (name != base) source->RenameObjectInstance(voice, name.c_str());
        }
    }

    // Copied first, pasted by one undoable step.
    std::vector<std::string> texts;
    {
        TKxElementListIterator<Gemvane_File_Object> objects(source->GetObjects());
        while (Gemvane_File_Object* object = objects.Next())
        {
            const int32_t type = object->GetType();
            if (type == gemvane_panel_commands::kFileType || type == gemvane_panel_commands::kPieceType) continue;
            Gemvane_File_Object* own = document->GetObjectOfType(type);
            // A type the panel's document does not have offers no place to paste into, so its
            // instances are passed over.
            if (own == nullptr) continue;
            TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
            while (Gemvane_File_ObjectInstance* instance = instances.Next())
            {
                // The hidden live rules belong to the document that holds them.
                if (std::strcmp(instance->GetName(), kGemvaneLiveRuleName) == 0) continue;
                // For types other than voices a name clash means the document's own instance stays
                // and the source's is left out. Voices need no such test, as their names were made
                // free above.
                if (type != gemvane_panel_commands::kVoiceType && !own->IsInstanceNameFree(instance->GetName()))
                    continue;
                KxString xml;
                if (source->CopyObjectInstanceToClipboard(instance, &xml)) texts.emplace_back(xml.GetText());
            }
        }
    }
    // Without anything to paste no step is performed, so the undo history gets no empty "Merge-In"
    // entry.
    if (texts.empty()) return false;
    // The texts are moved into the step, which makes the list empty here; nothing below may read
    // it.
    if (!document->GetUndoManager().Perform(new GemvaneUndoMergeIn(document, std::move(texts)), "Merge-In"))
        return false;

    const char* voice = gemvane_panel_commands::TableNameOfType(gemvane_panel_commands::kVoiceType);
    // When voices are already on screen a reload is enough to show the new rows; otherwise the
    // table, the view selection and the network view all move to the voices.
    if (m_table->GetObjectType() == gemvane_panel_commands::kVoiceType)
        m_table->SetObjectType(KxString(voice), false);
    else
        SwitchTableToType(gemvane_panel_commands::kVoiceType);
    m_table->SelectCell(column, row);
    m_table->RefreshReferenceCells();
    RefreshNetworkView();
    changed();
    return true;
}

// The adaptor owns the loaded document, so it has to live until MergeIn returns. It can go right
// after, since the merge carries text over and not the source's instances.
bool Gemvane_FileEditorComponent::MergeInFromPath(const juce::String& path)
{
    std::unique_ptr<Gemvane_FileAdaptor> adaptor(LoadDocumentAdaptor(path));
    if (adaptor == nullptr || adaptor->GetDocument() == nullptr) return false;
    const bool result = MergeIn(adaptor->GetDocument());
    adaptor.reset();
    changed();
    return result;
}

// Asks for permission, lets the user choose, checks that the file can be read, and then merges it.
// Any of these failing answers false with the document unchanged.
bool Gemvane_FileEditorComponent::MergeInFromFile()
{
    Gemvane_Window* window = GetWindow();
    const KxFile folder = window != nullptr ? window->GetDefaultFolder() : KxFile();
    const juce::String start = juce::String(juce::CharPointer_UTF8(folder.GetText()));
    // The window decides when there is one; without it the platform check does. This comes before
    // the chooser is built, so a refusal opens nothing.
    if (window != nullptr ? !window->MayShowFileChooser() : !KxJuceCanReadUserDirsFile()) return false;
    // juce::File expects an absolute path, so an empty or relative folder is replaced by an empty
    // File, which leaves the starting place to the chooser.
    juce::FileChooser chooser("Choose a file to merge-in...",
                              juce::File::isAbsolutePath(start) ? juce::File(start) : juce::File(), "*.gemvane", true);
    if (window != nullptr) window->SuspendAlwaysOnTop();
    const bool chosen = chooser.browseForFileToOpen();
    if (window != nullptr) window->ResumeAlwaysOnTop();
    if (!chosen) return false;
    // Told as File > Open tells it, not taken for a file that is no document.
    if (window != nullptr && window->TellIfUnreadable(chooser.getResult().getFullPathName())) return false;
    return MergeInFromPath(chooser.getResult().getFullPathName());
}

// The selector is asked for its outcome after the dialog has closed, so it must outlive the
// dialog. Closed without a choice, it ends the command silently; a choice without data gets a
// message instead.
bool Gemvane_FileEditorComponent::MergeInFromTemplate()
{
    IGemvanePanelDialogFactory* factory = gemvane_panel_commands::g_dialogs;
    Gemvane_Window* owner = GetWindow() != nullptr ? GetWindow() : GetMainWindow();
    std::unique_ptr<IGemvaneTemplateSelector> selector =
        factory != nullptr ? factory->CreateTemplateSelector(owner) : nullptr;
    if (selector == nullptr) return false;
    // The frame New's selector has: its own title bar with a close button.
    if (owner != nullptr) owner->SuspendAlwaysOnTop();
    // showModalDialog does not take over the component, so the selector goes on owning it.
    juce::DialogWindow::showModalDialog(kMergeTemplateTitle, selector->GetComponent(), nullptr,
                                        juce::Colour(gemvane_panel_commands::kDialogBackground), true, false);
    if (owner != nullptr) owner->ResumeAlwaysOnTop();
    if (!selector->WasTemplateChosen()) return false;
    std::unique_ptr<juce::InputStream> data = selector->TakeTemplateData();
    Gemvane_Window* window = GetWindow();
    if (data == nullptr)
    {
        // "Simple file" holds nothing to merge: the user is told, the document stays as it was.
        if (window != nullptr) window->ShowInformation(kNothingMergedTitle, kNothingMergedText);
        return false;
    }
    if (window == nullptr) return false;
    // The stream has to stay open until the document has been built from it, and is released
    // straight afterwards.
    std::unique_ptr<Gemvane_FileAdaptor> adaptor(window->NewFromTemplate(data.get()));
    data.reset();
    if (adaptor == nullptr || adaptor->GetDocument() == nullptr) return false;
    // The adaptor is destroyed when this function returns, after MergeIn has finished reading its
    // document.
    return MergeIn(adaptor->GetDocument());
}

// The first text is for the selected voice and the second for the others: with the second of three
// voices selected, it gets "No" and the first and third get "Yes". Nothing happens unless the view
// shows voices and the selection is one of them.
void Gemvane_FileEditorComponent::SoloVoice()
{
    Gemvane_File_Object* object = GetViewObject();
    Gemvane_File_ObjectInstance* selected = GetSelectedInstance();
    if (object == nullptr || object->GetType() != gemvane_panel_commands::kVoiceType || selected == nullptr ||
        selected->GetObject() != object || m_model == nullptr)
        return;
    m_model->SetVoicesMute(selected, "No", "Yes");
}

// With no voice singled out, both texts are the same, so all voices end up alike whichever one
// applies.
void Gemvane_FileEditorComponent::UnmuteAllVoices()
{
    if (m_model != nullptr) m_model->SetVoicesMute(nullptr, "No", "No");
}

void Gemvane_FileEditorComponent::MuteAllVoices()
{
    if (m_model != nullptr) m_model->SetVoicesMute(nullptr, "Yes", "Yes");
}

// CanUndo is asked before the step is undone, because afterwards the answer would describe the
// remaining history. With nothing to undo the document is not marked, yet the table and network
// view are still refreshed.
void Gemvane_FileEditorComponent::Undo()
{
    Gemvane_File* document = GetGemvaneFile();
    if (document == nullptr) return;
    // An undone step leaves the document unlike its file: it must not close unasked.
    if (document->GetUndoManager().CanUndo()) changed();
    document->Undo();
    RefreshTableRows();
    RefreshNetworkView();
}

// The mirror of Undo: a redone step also marks the document as changed, and the question again has
// to come first.
void Gemvane_FileEditorComponent::Redo()
{
    Gemvane_File* document = GetGemvaneFile();
    if (document == nullptr) return;
    if (document->GetUndoManager().CanRedo()) changed();
    document->Redo();
    RefreshTableRows();
    RefreshNetworkView();
}

void Gemvane_FileEditorComponent::RefreshTableRows()
{
    // A merge-in undone or redone changes the rows, not only values.
    if (m_table == nullptr || m_table->GetObjectTypeName().IsEmpty()) return;
    // Noted before the reload below, which may leave fewer rows than there were.
    const int column = m_table->GetSelectedColumn();
    const int row = m_table->GetSelectedRow();
    m_table->SetObjectType(KxString(m_table->GetObjectTypeName().GetText()), false);
    // The row is limited to the last one left: if row 5 was selected and 4 rows remain, min(5, 3)
    // selects row 3. An empty table is skipped, since its last row would come out as -1.
    if (m_table->GetRowCount() > 0) m_table->SelectCell(column, juce::jmin(row, m_table->GetRowCount() - 1));
    m_table->RefreshReferenceCells();
}

// The component is owned here and the dialog is modal, so it stays alive until the dialog has
// closed. Without a factory, or if that makes no cooker, nothing opens.
void Gemvane_FileEditorComponent::ShowMidiFileCooker()
{
    IGemvanePanelDialogFactory* factory = gemvane_panel_commands::g_dialogs;
    std::unique_ptr<juce::Component> cooker = factory != nullptr ? factory->CreateMidiFileCooker(*this) : nullptr;
    if (cooker == nullptr) return;
    RunModalDialog("MIDI File Cooker", cooker.get(), GetWindow());
}

void Gemvane_FileEditorComponent::ResetColumnWidths()
{
    if (m_table == nullptr) return;
    // The widths are set first, so that the content update after it lays out the cells at their
    // new sizes.
    m_table->GetTableBox().autoSizeAllColumns();
    m_table->GetTableBox().updateContent();
}
