// The composer-file panel's menus and file actions: pattern templates and
// random sub-patterns, new documents from the seed templates, clipboard
// import and export, saving into the user's content folder (asking before an
// existing file is replaced), and the edit menu on instances and parameters.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxXml.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/patterns/NPattern.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "platform/KxClipboard.h"
#include "platform/KxSafeFile.h"
#include "sound_dialogs/file/IKxAlertResult_GemvaneSave.h"
#include "sound_dialogs/file/VosAppSylbrinDialog_File_Gemvane.h"
#include "sound_dialogs/file/VosGemvaneFileViews.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"

namespace
{
// Shared heading of the file, edit and pattern menus; only the seed list opens under a title of
// its own.
constexpr const char* kVosGfmMenuTitle = "File...";
constexpr const char* kVosGfmSeedTitle = "New Gemvane...";
// Held without its dot: SeedNames compares it with the text after the last dot, and the path
// builders add the "." themselves.
constexpr const char* kVosGfmExtension = "gemvane";
// Case-sensitive prefix test; a null text counts as no match, but prefix must not be null.
bool VosGfmStartsWith(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The text after the first ':' with one following space skipped; "" without one.
std::string VosGfmAfterColon(const char* item)
{
    // Gives "Two notes: <100 B 240 0>" as "<100 B 240 0>". A second space after the colon would
    // stay in the result.
    const char* colon = item ? std::strchr(item, ':') : nullptr;
    if (!colon) return "";
    ++colon;
    if (*colon == ' ') ++colon;
    return colon;
}

// A name the user typed for a file in the user content folder: one plain
// component, so the file stays in that folder.
bool VosGfmIsPlainFileName(const char* name)
{
    // Refuses a leading dot and ".." anywhere, so "a..b" fails as well as "../a". SeedChosen and
    // SaveUnderName rely on this before they join the name into a path.
    if (!name || !*name || name[0] == '.') return false;
    if (std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and the
        // test below 0x20 would refuse UTF-8 names.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

// The value text of a parameter clipboard text; "" when it has none.
std::string VosGfmClipboardValue(const char* text)
{
    if (!text) return "";
    KxString param, parinst;
    // Narrows the search step by step: the param element, the parinst inside it, then that tag's
    // value attribute. A failure at either element ends with "".
    if (KxXmlFindElementText(text, static_cast<int32_t>(std::strlen(text)), "param", &param) < 0 ||
        KxXmlFindElementText(param.GetText(), param.GetLength(), "parinst", &parinst) < 0)
        return "";
    int32_t n = 0;
    // 7 is the length of the search text value=" including its quote, and must change with it.
    const char* v = KxXmlFindTagAttribute(parinst.GetText(), parinst.GetLength(), "value=\"", 7, &n);
    if (!v || n <= 0) return "";
    return KxXmlDecodeEntities(v, n).GetText();
}
}  // namespace

// ---- Menus

void VosAppSylbrinDialog_File_Gemvane::OnItemSelected(int32_t id, int32_t index, const char* text)
{
    // Handlers below receive a non-null text from here; FileMenuChosen and EditMenuChosen hand it
    // to strcmp without a check of their own.
    if (index < 0 || !text) return;
    switch (id)
    {
    // The text is passed on, not the index, because the rows of the file and edit menus shift with
    // the panel's state. The item texts therefore act as command names and must match the
    // handlers' comparisons.
    case kPatternMenu: PatternTemplateChosen(text); break;
    case kFileMenu: FileMenuChosen(text); break;
    case kEditMenu: EditMenuChosen(text); break;
    case kSeedMenu: SeedChosen(text); break;
    default: break;
    }
}

std::vector<std::string> VosAppSylbrinDialog_File_Gemvane::FileMenuItems() const
{
    std::vector<std::string> items;
    // Both of these items load a document through the file editor, so they appear only when there
    // is one. Export and save only read m_document.
    if (m_fileEditor)
    {
        items.push_back("New from Template");
        items.push_back("Import Gemvane File");
    }
    items.push_back("Export Gemvane File");
    items.push_back("Save Gemvane File to User_Content");
    return items;
}

std::vector<std::string> VosAppSylbrinDialog_File_Gemvane::EditMenuItems()
{
    std::vector<std::string> items;
    // The empty list tells ShowEditMenu not to open a menu.
    if (!m_instance) return items;
    const std::string label = CurrentLabel();
    // Cut and Delete need a second object in the list, so the last one cannot be removed.
    // EditMenuChosen checks the count again before acting.
    const bool several = m_g.objects && m_g.objects->GetCount() > 1;
    items.push_back("Rename");
    items.push_back("Add " + label);
    if (several) items.push_back("Cut " + label);
    items.push_back("Copy " + label);
    items.push_back("Copy Parameter");
    int32_t size = 0;
    // The clipboard text belongs to this method until the KxFree below; VosGfmClipboardValue still
    // reads it while the labels are built.
    if (char* clip = KxGetClipboardText(&size))
    {
        int32_t type = 0, id = 0;
        // The kind decides which Paste item fits, while type and id say what was copied. An
        // instance needs only a known type name; a parameter must also match the current
        // instance's type and the current parameter's id, the same match Paste requires.
        const int32_t kind = GemvaneClipboardKind(clip, &type, &id, nullptr, 0);
        const char* typeName = GemvaneObjectTypeName(type);
        if (kind == kGemvaneClipboardInstance && typeName)
            items.push_back(std::string("Paste ") + typeName);
        else if (kind == kGemvaneClipboardParameter && typeName && m_parameter && m_instance->GetType() == type &&
                 m_parameter->GetId() == id)
            items.push_back(std::string("Paste ") + typeName + " Parameter - " + VosGfmClipboardValue(clip));
        KxFree(clip);
    }
    if (several) items.push_back("Delete " + label);
    items.push_back("Default Parameter");
    return items;
}

void VosAppSylbrinDialog_File_Gemvane::ShowFileMenu()
{
    KxDialog_ItemSelector::Show(this, kFileMenu, GetSurface(), this, FileMenuItems(), 0, false, kVosGfmMenuTitle,
                                nullptr);
}

void VosAppSylbrinDialog_File_Gemvane::ShowEditMenu()
{
    const std::vector<std::string> items = EditMenuItems();
    if (items.empty()) return;
    KxDialog_ItemSelector::Show(this, kEditMenu, GetSurface(), this, items, 0, false, kVosGfmMenuTitle, nullptr);
}

void VosAppSylbrinDialog_File_Gemvane::ShowPatternMenu()
{
    // PatternTemplateChosen looks the chosen text up in this same table to find its preset index.
    const std::vector<std::string> items(kVosGemvanePatternMenu, kVosGemvanePatternMenu + kVosGemvanePatternMenuCount);
    KxDialog_ItemSelector::Show(this, kPatternMenu, GetSurface(), this, items, 0, false, kVosGfmMenuTitle, nullptr);
}

// ---- Pattern templates

std::string VosAppSylbrinDialog_File_Gemvane::RandomSubPattern(int32_t notes, int32_t duration)
{
    return GemvaneRandomEqualBar(m_random, notes, duration);
}

std::string VosAppSylbrinDialog_File_Gemvane::RandomSyncopatedSubPattern()
{
    return GemvaneRandomSyncopatedBar(m_random);
}

void VosAppSylbrinDialog_File_Gemvane::PatternTemplateChosen(const char* item)
{
    // Turns the menu text into a full pattern text, parses it as a test, and only then sets the
    // text field and the document value.
    if (!item || !m_value) return;
    // Stays -1 for a text outside the table; the branches below then fall back on the text itself
    // or on a default preset.
    int32_t index = -1;
    for (int32_t i = 0; i < kVosGemvanePatternMenuCount; ++i)
        if (std::strcmp(item, kVosGemvanePatternMenu[i]) == 0) index = i;
    std::string pattern;
    if (VosGfmStartsWith(item, "Sub-pattern - "))
    {
        // A known item gets its text from the preset of that index, which may draw on m_random; an
        // unknown one supplies its own text after the colon.
        const std::string sub = index >= 0 ? GemvanePatternPreset(index, m_random) : VosGfmAfterColon(item);
        KxGadget_List* list = m_g.subPatterns;
        // The new text replaces the selected row first, then the rows are joined in order to form
        // the whole pattern. With rows A, B, C and B selected, the value becomes A, new, C.
        if (list && list->GetSelectedIndex() >= 0) list->SetItemText(list->GetSelectedIndex(), sub.c_str());
        if (list)
            for (int32_t i = 0; i < list->GetCount(); ++i) pattern += list->GetItemText(i);
        else
            pattern = sub;
    }
    else if (VosGfmStartsWith(item, "Pattern - "))
    {
        // An unknown whole-pattern item makes the plain two bars.
        pattern = GemvanePatternPreset(index >= kGemvaneFirstWholePatternPreset ? index : kGemvaneFirstWholePatternPreset,
                                       m_random);
    }
    else
    {
        pattern = VosGfmAfterColon(item);
    }
    NPattern parsed;
    // Parsing comes before the text field and the document are touched, so a bad pattern leaves
    // both as they were. The sub-pattern row may already have been replaced above, hence the
    // refresh on this path.
    if (!parsed.Parse(pattern.c_str()))
    {
        Alert("Invalid value", "The pattern value is invalid, and cannot be set!");
        if (m_value) RefreshSubPatterns();
        return;
    }
    if (m_g.textEditor) m_g.textEditor->SetText(pattern.c_str());
    ApplyValue(pattern.c_str());
    // Comes after ApplyValue so that the list is refreshed against the value now in force.
    RefreshSubPatterns();
}

// ---- File menu

void VosAppSylbrinDialog_File_Gemvane::FileMenuChosen(const char* item)
{
    if (std::strcmp(item, "New from Template") == 0)
    {
        // Opens a second selector; its answer returns through OnItemSelected under kSeedMenu and
        // ends in SeedChosen.
        KxDialog_ItemSelector::Show(this, kSeedMenu, GetSurface(), this, SeedNames(), 0, false, kVosGfmSeedTitle,
                                    nullptr);
    }
    else if (std::strcmp(item, "Import Gemvane File") == 0)
    {
        ImportFromClipboard();
    }
    else if (std::strcmp(item, "Export Gemvane File") == 0)
    {
        ExportToClipboard();
    }
    else if (std::strcmp(item, "Save Gemvane File to User_Content") == 0)
    {
        KxEditTextDialogRequest request;
        request.title = "Save Gemvane File as";
        request.text = "";
        request.result = this;
        // This id brings the typed name back through OnEditTextResult to SaveUnderName; nothing is
        // written yet.
        request.id = kSaveNameEntry;
        KxDialog_EditTextDialog::Show(this, &request);
    }
}

std::vector<std::string> VosAppSylbrinDialog_File_Gemvane::SeedNames()
{
    std::vector<std::string> names;
    KxFileSystem* fs = KxFileSystem::ForContext(GetContext());
    KX_DIR* dir = fs ? fs->OpenDir(kSeedFolder) : nullptr;
    // A seed folder that cannot be opened gives an empty list.
    if (!dir) return names;
    while (KxDirEntry* entry = dir->NextEntry())
    {
        if (entry->isFolder) continue;
        // The last dot marks the extension, so "a.b.gemvane" is listed as "a.b". SeedChosen adds
        // the extension again, and the comparison is case-sensitive.
        const char* dot = std::strrchr(entry->name, '.');
        if (dot && std::strcmp(dot + 1, kVosGfmExtension) == 0) names.emplace_back(entry->name, static_cast<size_t>(dot - entry->name));
    }
    dir->Release();
    return names;
}

void VosAppSylbrinDialog_File_Gemvane::SeedChosen(const char* name)
{
    // The name is checked although it comes from a menu, because it becomes part of a path:
    // "Plain" gives kSeedFolder plus "/Plain.gemvane".
    if (!VosGfmIsPlainFileName(name)) return;
    const std::string file = std::string(kSeedFolder) + "/" + name + "." + kVosGfmExtension;
    if (m_fileEditor && !m_fileEditor->LoadDocument(m_cell, file.c_str(), nullptr, 0))
        Alert("Load failed", "Load of Gemvane file failed.");
    // Runs after a failed load too, so the list is rebuilt in either case.
    FillObjectList();
}

void VosAppSylbrinDialog_File_Gemvane::ImportFromClipboard()
{
    if (!m_fileEditor) return;
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    if (!text)
    {
        Alert("Not found", "There is no Gemvane file currently in the clipboard.");
        return;
    }
    // The size must exceed the prefix length: a bare prefix with no data after it is not handed to
    // LoadDocument.
    if (size > kGemvaneShareTextPrefixLength &&
        std::strncmp(text, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength) == 0)
    {
        if (!m_fileEditor->LoadDocument(m_cell, "", text, size))
            Alert("Import failed", "Import of Gemvane data from clipboard failed.");
        FillObjectList();
    }
    // Freed only after LoadDocument has returned, since the call reads this buffer.
    KxFree(text);
}

void VosAppSylbrinDialog_File_Gemvane::ExportToClipboard()
{
    int32_t length = 0;
    char* share = m_document ? m_document->GetShareText(&length) : nullptr;
    // KxSetClipboardText reports success as 0. No document, an empty share text and a clipboard
    // failure all lead to the same alert.
    if (share && length > 0 && KxSetClipboardText(share) == 0)
    {
        // The fixed words take 48 characters and a positive 32-bit count at most 10 digits, so 96
        // bytes leave room to spare.
        char message[96];
        std::snprintf(message, sizeof message, "Gemvane file exported to clipboard (%d characters)",
                      static_cast<int>(length));
        Alert("Done!", message);
    }
    else
    {
        Alert("Failed!", "Gemvane file could not be exported to clipboard");
    }
    // Both branches arrive here, so the share text is released after a failed copy as well.
    KxFree(share);
}

void VosAppSylbrinDialog_File_Gemvane::SaveUnderName(const char* name)
{
    if (!name || !*name) return;
    if (!VosGfmIsPlainFileName(name))
    {
        Alert("Invalid name!", "The name must be a plain file name, without folders.");
        return;
    }
    // "Song" becomes kUserContentFolder plus "/Song.gemvane". The path is relative; SaveToPath
    // resolves it below the documents folder.
    const std::string path = std::string(kUserContentFolder) + "/" + name + "." + kVosGfmExtension;
    KxFileSystem* fs = KxFileSystem::ForContext(GetContext());
    KxStatRecord record{};
    // A nonzero Stat result is taken to mean that no such file exists, and the save goes ahead
    // without a question.
    if (!fs || fs->Stat(path.c_str(), &record) != 0)
    {
        SaveToPath(path.c_str());
        return;
    }
    // Carries the panel and the path to the alert's answer, which comes after this method has
    // returned. It is deleted here only when ShowOkCancel returns false; deleting it after a
    // successful call would leave the alert with a dangling pointer.
    auto* result = new IKxAlertResult_GemvaneSave(this, path.c_str());
    if (!KxDialog_Alert::ShowOkCancel(this, result, 0, "Overwrite file?",
                                      "A Gemvane file with this name already exists - overwrite it?"))
        delete result;
}

bool VosAppSylbrinDialog_File_Gemvane::SaveToPath(const char* path)
{
    int32_t length = 0;
    char* share = m_document ? m_document->GetShareText(&length) : nullptr;
    if (!share || length <= 0)
    {
        KxFree(share);
        Alert("Failed!", "Gemvane file data could not be extracted");
        return false;
    }
    const KxString target = KxMakeDocumentsPath(GetContext(), path);
    // Writes exactly length bytes, and the outcome is kept in a flag so the share text can be
    // freed before an alert is shown.
    const bool saved = KxSafeWriteFile(target.GetText(), share, static_cast<size_t>(length)) == KxSafeFile::kOk;
    KxFree(share);
    if (saved)
        Alert("Done!", "Gemvane file saved.");
    else
        Alert("Failed!", "Gemvane file could not be saved.");
    return saved;
}

// ---- Edit menu

void VosAppSylbrinDialog_File_Gemvane::EditMenuChosen(const char* item)
{
    if (!m_instance || !m_document) return;
    // Read before any branch calls FillObjectList, which rebuilds the list and may lose the
    // selection.
    const int32_t previous = m_g.objects ? m_g.objects->GetSelectedIndex() : -1;
    if (std::strcmp(item, "Rename") == 0)
    {
        KxEditTextDialogRequest request;
        request.title = "Rename";
        request.text = m_instance->GetName();
        request.result = this;
        // Only opens the entry; the rename itself happens in RenameCurrent when the answer
        // arrives.
        request.id = kRenameEntry;
        KxDialog_EditTextDialog::Show(this, &request);
    }
    else if (VosGfmStartsWith(item, "Add "))
    {
        const KxString base(m_instance->GetName());
        {
            // The inner braces end the lock before FillObjectList runs, so the document is locked
            // only for the change itself. The other edits here follow the same pattern.
            GemvaneFileEditorLock lock(m_fileEditor);
            m_document->ClearUndoAndAddInstance(m_object, base.GetText(), m_instance);
        }
        FillObjectList();
        // Selects the row below the old one: 2 becomes 3, and with nothing selected -1 becomes 0.
        if (m_g.objects) m_g.objects->SetSelectedIndex(previous + 1);
    }
    else if (VosGfmStartsWith(item, "Cut "))
    {
        if (!m_g.objects || m_g.objects->GetCount() <= 1) return;
        // The copy comes first and the deletion depends on it, so an object that could not reach
        // the clipboard stays in the document.
        if (m_document->CopyObjectInstanceToClipboard(m_instance, nullptr))
        {
            {
                GemvaneFileEditorLock lock(m_fileEditor);
                // From here m_instance refers to a deleted object; nothing may use it before
                // FillObjectList has run.
                m_document->DeleteObjectInstance(m_instance);
            }
            FillObjectList();
            Alert("Cut!", "Object cut to clipboard!");
        }
    }
    else if (std::strcmp(item, "Copy Parameter") == 0)
    {
        // This test has to stand before the "Copy " prefix test, which would also match "Copy
        // Parameter" and copy the whole object.
        if (m_value) m_document->CopyParameterToClipboard(m_value, nullptr);
    }
    else if (VosGfmStartsWith(item, "Copy "))
    {
        if (m_document->CopyObjectInstanceToClipboard(m_instance, nullptr)) Alert("Cut!", "Object copied to clipboard!");
    }
    else if (VosGfmStartsWith(item, "Paste "))
    {
        Paste();
    }
    else if (VosGfmStartsWith(item, "Delete "))
    {
        if (!m_g.objects || m_g.objects->GetCount() <= 1) return;
        {
            GemvaneFileEditorLock lock(m_fileEditor);
            m_document->DeleteObjectInstance(m_instance);
        }
        FillObjectList();
    }
    else if (std::strcmp(item, "Default Parameter") == 0)
    {
        if (!m_parameter || !m_value) return;
        // No lock is taken here because ApplyValue takes it itself. ParameterChosen then reloads
        // the editor with the default.
        ApplyValue(m_parameter->GetRow()->defaultText);
        ParameterChosen();
    }
    RefreshUndoButtons();
}

void VosAppSylbrinDialog_File_Gemvane::Paste()
{
    if (!m_object || !m_document) return;
    int32_t size = 0;
    char* text = KxGetClipboardText(&size);
    if (!text) return;
    int32_t type = 0, id = 0;
    // The clipboard is classified afresh, as its content may have changed since the edit menu was
    // built.
    const int32_t kind = GemvaneClipboardKind(text, &type, &id, nullptr, 0);
    const int32_t previous = m_g.objects ? m_g.objects->GetSelectedIndex() : -1;
    if (kind == kGemvaneClipboardInstance)
    {
        Gemvane_File_ObjectInstance* added;
        {
            GemvaneFileEditorLock lock(m_fileEditor);
            // A null result means nothing was added; the list, the selection and the user then see
            // no change.
            added = m_document->PasteObjectInstance(text, m_instance);
        }
        if (added)
        {
            FillObjectList();
            if (m_g.objects) m_g.objects->SetSelectedIndex(previous + 1);
            Alert("Pasted object!", "Object pasted OK!");
        }
    }
    else if (kind == kGemvaneClipboardParameter && m_value && m_parameter && m_instance &&
             m_instance->GetType() == type && m_parameter->GetId() == id)
    {
        bool pasted;
        {
            GemvaneFileEditorLock lock(m_fileEditor);
            // Replaces the current value only, so afterwards the parameter's editor is reloaded
            // and the object list left alone.
            pasted = m_document->PasteParameterText(m_value, text);
        }
        if (pasted)
        {
            ParameterChosen();
            Alert("Pasted parameter!", "Parameter pasted OK!");
        }
    }
    // Both paste calls read this text, so it is released only at the end, whichever kind it was.
    KxFree(text);
}

// ---- Text entries

void VosAppSylbrinDialog_File_Gemvane::OnEditTextResult(bool accepted, int32_t id, const char* text)
{
    // A cancelled entry changes nothing, whatever text it holds.
    if (!accepted) return;
    if (id == kSaveNameEntry)
        SaveUnderName(text);
    else if (id == kRenameEntry)
        RenameCurrent(text);
}

bool VosAppSylbrinDialog_File_Gemvane::IsValidInstanceName(const char* name, bool alerts)
{
    // Doubles as the verdict: it stays null for a valid name, otherwise it holds the first rule
    // broken. With alerts false the check is silent.
    const char* message = nullptr;
    if (!name || !*name)
        message = "The name must not be empty!";
    else if (std::strcmp(name, "?") == 0)
        message = "The value ? is not allowed for a name!";
    else if (m_object && !m_object->IsInstanceNameFree(name))
        message = "The value you supply must be unique!";
    if (message && alerts) Alert("Invalid name!", message);
    return message == nullptr;
}

void VosAppSylbrinDialog_File_Gemvane::RenameCurrent(const char* name)
{
    if (m_instance && m_document && IsValidInstanceName(name, true))
    {
        // The row to relabel; -1 without a list or selection skips the relabelling but not the
        // rename.
        const int32_t selected = m_g.objects ? m_g.objects->GetSelectedIndex() : -1;
        bool renamed;
        {
            GemvaneFileEditorLock lock(m_fileEditor);
            renamed = m_document->RenameObjectInstance(m_instance, name);
        }
        if (renamed && m_g.objects && selected >= 0)
        {
            // Built after the rename so that it shows the new name. Changing this one row in place
            // avoids FillObjectList and keeps the selection.
            const std::string item = std::string(CurrentLabel()) + " - " + m_instance->GetName();
            // Voice rows carry their text twice around a colour field, as in "Voice -
            // Bass;c=0x000000ff;Voice - Bass"; other rows hold the plain text. The joined
            // temporary lives until SetItemText returns.
            m_g.objects->SetItemText(
                selected, m_object->GetType() == kZnObjectVoice ? (item + ";c=0x000000ff;" + item).c_str() : item.c_str());
            m_g.objects->Repaint();
        }
    }
    // Also runs when the name was refused or the rename failed.
    RefreshUndoButtons();
}
