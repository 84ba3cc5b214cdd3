/*
 * Runs one editing session on an effect network held as text. The constructor loads the text,
 * keeps a copy for Cancel, looks for a unit with a dialog and opens either that dialog or the
 * network editor. While the user edits, callbacks first write the text back to its cell or
 * explicit string, then patch or rebuild the running effect. Both dialogs complete through OnOk or
 * OnCancel, which store the final text and call Finish; that closes the dialogs and may delete the
 * object.
 */
#include "mixer_dialogs/fxslot/FxSlotEditor.h"

#include <cstring>
#include <new>

#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/graph/VosFxP.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxStockDialog.h"

namespace
{
constexpr const char* kFxSlotPresetFolder = "quenvar/brevlin/fx";
constexpr const char* kFxSlotNetworkClass = "quenvar/sylbrin/m/class";

// A unit type's dialog layout: the unit made, asked and released again.
bool FxSlotLayoutOf(const char* type, void* context, std::string& layout)
{
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.context = static_cast<VosContext*>(context);
    const intptr_t made = CreateFxUnitByClass(type, &record);
    // The maker returns a pointer or an error code in the same integer, so both zero and the error
    // range have to be ruled out before the cast.
    if (made == 0 || VosFxIsError(made))
        return false;
    VosFxP* unit = reinterpret_cast<VosFxP*>(made);
    // The path comes from the unit, so it is copied into the string before the unit is released.
    if (const char* path = reinterpret_cast<const char*>(unit->GetInfo(kVosFxInfoLayout)))
        layout = path;
    unit->Release();
    return !layout.empty();
}

void FxSlotReleaseNetworkEditor(VosAppSylbrinDialog* editor)
{
    if (!editor)
        return;
    KxHostSurface* surface = editor->GetSurface();
    if (!surface || !surface->IsWidgetAlive(editor))
        return;
    // The editor leaves the screen and the dialog stack now but is deleted later, since this can
    // run inside one of its own callbacks: OnNetworkOk leads through OnOk and Finish to here.
    editor->Hide();
    editor->PopFromDialogStack();
    editor->ReleaseLater();
}
}  // namespace

IBrevlinFxSlotEditor* MakeFxSlotEditor(IBrevlinFxSlotHost* host, KxWidget* parent, int32_t column, int32_t row,
                                       KxBase** explicitHolder, KxString* explicitText)
{
    return new (std::nothrow) FxSlotEditor(host, parent, column, row, explicitHolder, explicitText);
}

FxSlotEditor::FxSlotEditor(IBrevlinFxSlotHost* host, KxWidget* parent, int32_t column, int32_t row,
                           KxBase** explicitHolder, KxString* explicitText)
    : m_host(host), m_parent(parent)
{
    if (!m_host)
    {
        // A result of -998 means there was nothing to edit, either no host or no readable cell
        // text; -999 further down means that no dialog could be opened.
        m_result = -998;
        return;
    }
    if (!m_parent)
        m_parent = m_host->GetWidget();
    // 1. The text: the caller's, or the cell's.
    KxString text;
    if (explicitText)
    {
        // m_forCell stays false on this path, which is what keeps later stores and effect swaps
        // away from the grid.
        m_explicitHolder = explicitHolder;
        m_explicitText = explicitText;
        text = *explicitText;
    }
    else
    {
        m_column = column;
        m_row = row;
        m_forCell = true;
        const int32_t slot = m_host->GetCellSlot(column, row);
        // Zero and negative slot numbers both become slot 0, so a host answer of -1 gives 0 and 5
        // stays 5.
        m_slot = slot > 0 ? slot : 0;
        if (!m_host->GetCellText(column, row, text))
        {
            m_result = -998;
            return;
        }
    }
    // 2. Kept for Cancel.
    m_savedText.assign(text.GetText(), static_cast<size_t>(text.GetLength()));
    // 3. A preset name is read as the network it names: only an ".fxm" file
    // of the effect folder (anything else, or a missing file, is an empty network).
    if (text.IsNotEmpty() && text.GetText()[0] != '<')
    {
        // Text that starts with '<' is the network itself and anything else counts as a preset
        // name. m_savedText has already taken the name, so Cancel puts the name back and not the
        // contents of the file.
        KxString read;
        KxContext* app = m_host->GetSoundContext() ? m_host->GetSoundContext()->GetAppContext() : nullptr;
        if (BrevlinReadFxmFile(app, text.GetText(), read))
            m_networkText.assign(read.GetText(), static_cast<size_t>(read.GetLength()));
    }
    else
    {
        m_networkText = m_savedText;
    }
    // 4. The first unit with a dialog.
    m_span = BrevlinFindEditableFxUnit(m_networkText.data(), static_cast<int32_t>(m_networkText.size()),
                                       &FxSlotLayoutOf, m_host->GetSoundContext());
    // These are the unit's starting parameters. Each change in the unit dialog replaces them, and
    // BuildNetworkText puts them back into the network.
    m_unitParameters = m_span.parameters;
    // 5.
    if (m_forCell)
        m_host->ClearSlotBypass(m_slot);
    // 6. The unit's dialog.
    if (m_host->GetFxEditLevel() == 0 && m_span.found)
    {
        // A nonzero edit level skips the unit dialog even when a suitable unit was found. If the
        // dialog cannot be made, control falls through to the network editor.
        VosFxDialogOpenParams open;
        open.parent = m_parent;
        open.soundContext = m_host->GetSoundContext();
        open.parameterText = m_unitParameters.c_str();
        open.parameterTextLength = static_cast<int32_t>(m_unitParameters.size());
        open.userData = this;
        open.onOk = &FxSlotEditor::OnUnitOk;
        open.onCancel = &FxSlotEditor::OnUnitCancel;
        open.onChange = &FxSlotEditor::OnUnitChange;
        // The editor argument is null because no network editor is involved; OpenUnitDialog does
        // not use it.
        const intptr_t made = OpenUnitDialog(nullptr, m_span.layout.c_str(), &open);
        if (made != 0 && !VosSoundDialogFailed(made))
        {
            m_unitDialog = reinterpret_cast<VosFxDialog*>(made);
            return;
        }
    }
    // 7. The network editor on the whole text.
    VosFxmEditorOpenParams open;
    open.parent = m_parent;
    open.text = m_networkText.empty() ? nullptr : m_networkText.c_str();
    open.textLength = static_cast<int32_t>(m_networkText.size());
    open.format = m_host->GetOutputFormat();
    open.fixed = 4;
    open.soundContext = m_host->GetSoundContext();
    open.userData = this;
    open.onOk = &FxSlotEditor::OnNetworkOk;
    open.onCancel = &FxSlotEditor::OnNetworkCancel;
    open.flags = kVosFxmEffectNetwork;
    // The same object serves as both callback interfaces, so live edits and preset saving come
    // back here. It therefore has to outlive its connection to the network editor.
    open.edit = this;
    open.open = this;
    m_networkEditor = OpenFxmEditor(m_parent, &open);
    if (!m_networkEditor)
        m_result = -999;
}

FxSlotEditor::~FxSlotEditor() { CloseEditors(); }

std::string FxSlotEditor::BuildNetworkText() const
{
    if (!m_unitDialog)
        return m_networkText;
    // m_span was found by scanning m_networkText, so that string must stay as it was while the
    // unit dialog is open. Edits are collected in m_unitParameters instead.
    return BrevlinBuildNetworkText(m_networkText.data(), static_cast<int32_t>(m_networkText.size()), m_span,
                                   m_unitParameters.c_str());
}

void FxSlotEditor::StoreText(const char* text, int32_t length)
{
    // Null text or a length of zero or less stores an empty text: (nullptr, 12) gives n = 0 and
    // "". A caller that wants the old text kept must not call this at all.
    const int32_t n = text && length > 0 ? length : 0;
    if (m_explicitText)
        m_explicitText->Assign(text ? text : "", n);
    else if (m_forCell)
        m_host->StoreCellText(m_column, m_row, text ? text : "", n);
}

void FxSlotEditor::WriteBack()
{
    if (m_networkEditor)
    {
        // The returned buffer belongs to the caller and is freed with KxFree below, whether or not
        // its text was stored.
        char* text = m_networkEditor->GetText();
        if (!text)
            return;
        // Counting stops one byte past the limit, which is enough to tell a text that fits from
        // one that does not. Exactly kBrevlinMaxFxTextBytes bytes are stored; one more leaves the
        // previously stored text in place.
        const size_t n = strnlen(text, static_cast<size_t>(kBrevlinMaxFxTextBytes) + 1);
        if (n <= static_cast<size_t>(kBrevlinMaxFxTextBytes))
            StoreText(text, static_cast<int32_t>(n));
        KxFree(text);
        return;
    }
    const std::string text = BuildNetworkText();
    StoreText(text.data(), static_cast<int32_t>(text.size()));
}

// The pointer is borrowed, so callers do not release it. It is null when there is no holder, no
// cell or no effect running, and callers then update just the text.
KxBase* FxSlotEditor::LiveEffect() const
{
    if (m_explicitText)
        return m_explicitHolder ? *m_explicitHolder : nullptr;
    return m_forCell ? m_host->GetSlotEffect(m_slot) : nullptr;
}

void FxSlotEditor::RebuildEffect(const char* text, int32_t length)
{
    // Empty text leaves this null, and the null is installed like any other result, which takes
    // the running effect out.
    KxBase* made = nullptr;
    if (text && length > 0)
    {
        VosFxInitRecord record{};
        record.size = sizeof record;
        record.unitText = text;
        record.unitTextLength = length;
        record.context = m_host->GetSoundContext();
        const intptr_t result = CreateFxUnitByClass(kFxSlotNetworkClass, &record);
        // A text that makes no effect leaves the running one in place.
        if (result == 0 || VosFxIsError(result))
            return;
        made = reinterpret_cast<KxBase*>(result);
    }
    if (m_explicitText)
    {
        if (!m_explicitHolder)
        {
            // With no holder to receive it, the new effect is released here, or its reference
            // would be lost.
            if (made)
                made->Release();
            return;
        }
        KxBase* old = nullptr;
        {
            // The lock covers nothing but the pointer swap. The old effect is released after the
            // scope ends, so its teardown does not hold up the sound side.
            VosSoundLockScoped lock(m_host->GetSoundContext());
            old = *m_explicitHolder;
            *m_explicitHolder = made;
        }
        if (old)
            old->Release();
        return;
    }
    if (m_forCell)
        m_host->InstallSlotEffect(m_slot, made);
    else if (made)
        made->Release();
}

int32_t FxSlotEditor::OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t unitNumber, const char*, const char* all)
{
    // The stored text is brought up to date first, even if no effect is running. The live effect
    // is then patched in place by unit number, without the rebuild that OnNetworkText needs.
    WriteBack();
    if (KxBase* live = LiveEffect())
    {
        VosSoundLockScoped lock(m_host->GetSoundContext());
        static_cast<VosFxP*>(live)->SetUnitParametersText(unitNumber, all ? all : "");
    }
    return 0;
}

int32_t FxSlotEditor::OnNetworkText(VosAppSylbrinDialog_Fxm*, const char* text, int32_t length)
{
    // Overlong text is dropped before it reaches either the store or the effect, so the two stay
    // in step. A length of 0 is accepted and clears both.
    if (!text || length < 0 || length > kBrevlinMaxFxTextBytes)
        return 0;
    StoreText(text, length);
    RebuildEffect(text, length);
    return 0;
}

intptr_t FxSlotEditor::OpenUnitDialog(VosAppSylbrinDialog_Fxm*, const char* layoutPath,
                                      const VosFxDialogOpenParams* params)
{
    // The constructor and the network editor both open unit dialogs through here; a request
    // without a parent falls back to the host's widget.
    KxWidget* parent = params && params->parent ? params->parent : m_host->GetWidget();
    const intptr_t made = CreateFxDialogForUnit(layoutPath, parent, params);
    if (made == 0 || VosSoundDialogFailed(made))
        return 0;
    // The second 32-bit value of the output format goes to the dialog as its rate option. Without
    // a format the option is left alone.
    if (const void* format = m_host->GetOutputFormat())
        reinterpret_cast<VosFxDialog*>(made)->SetOption(kVosFxDialogOptionRate,
                                                          static_cast<const int32_t*>(format)[1]);
    return made;
}

int32_t FxSlotEditor::OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo* info)
{
    WriteBack();
    if (KxBase* live = LiveEffect())
    {
        VosSoundLockScoped lock(m_host->GetSoundContext());
        static_cast<VosFxP*>(live)->SetParameter(kVosFxParamControlScale, reinterpret_cast<intptr_t>(info));
    }
    return 0;
}

int32_t FxSlotEditor::OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo* info)
{
    WriteBack();
    if (KxBase* live = LiveEffect())
    {
        VosSoundLockScoped lock(m_host->GetSoundContext());
        static_cast<VosFxP*>(live)->SetParameter(kVosFxParamInputGain, reinterpret_cast<intptr_t>(info));
    }
    return 0;
}

const char* FxSlotEditor::GetFilePath(VosAppSylbrinDialog_Fxm*) { return kFxSlotPresetFolder; }

KxStream* FxSlotEditor::OpenStream(VosAppSylbrinDialog_Fxm*, const char* path, const char* mode)
{
    return OpenFile(path, mode);
}

KxStream* FxSlotEditor::OpenFile(const char* path, const char* mode)
{
    if (!path || !mode || (std::strcmp(mode, "wb") != 0 && std::strcmp(mode, "w") != 0))
        return nullptr;
    // The name is checked as the caller gave it, before it is joined to the documents folder
    // below.
    if (!BrevlinIsAllowedFxmName(path))
        return nullptr;
    VosContext* sound = m_host->GetSoundContext();
    KxContext* app = sound ? sound->GetAppContext() : nullptr;
    if (!app)
        return nullptr;
    const KxString full = KxMakeDocumentsPath(app, path);
    return KxFile::OpenForWriting(KxFile(app, full), false);
}

void FxSlotEditor::OnUnitChange(void* self, VosFxDialog*, void*, const char* nonDefault, const char* all)
{
    auto* editor = static_cast<FxSlotEditor*>(self);
    if (!editor || !nonDefault || !all)
        return;
    // The stored text keeps only the changed parameters; the live unit gets all.
    editor->m_unitParameters = nonDefault;
    // m_unitParameters must already hold the new values here, because OnUnitParameters calls
    // WriteBack, which builds the stored text from that member.
    editor->OnUnitParameters(nullptr, editor->m_span.unitIndex, nonDefault, all);
}

void FxSlotEditor::OnUnitOk(void* self, VosFxDialog*, void*)
{
    if (auto* editor = static_cast<FxSlotEditor*>(self))
        editor->OnOk();
}

void FxSlotEditor::OnUnitCancel(void* self, VosFxDialog*, void*)
{
    if (auto* editor = static_cast<FxSlotEditor*>(self))
        editor->OnCancel();
}

void FxSlotEditor::OnNetworkOk(void* self, VosAppSylbrinDialog_Fxm*, void*)
{
    if (auto* editor = static_cast<FxSlotEditor*>(self))
        editor->OnOk();
}

void FxSlotEditor::OnNetworkCancel(void* self, VosAppSylbrinDialog_Fxm*, void*)
{
    if (auto* editor = static_cast<FxSlotEditor*>(self))
        editor->OnCancel();
}

void FxSlotEditor::OnOk()
{
    // Finish sets this flag before it closes anything, so a completion callback arriving during
    // the close does not store or finish a second time.
    if (m_finishing)
        return;
    // This has to come before Finish: CloseEditors clears the dialog pointers from which WriteBack
    // takes the edited text.
    WriteBack();
    Finish();
}

void FxSlotEditor::OnCancel()
{
    if (m_finishing)
        return;
    StoreText(m_savedText.data(), static_cast<int32_t>(m_savedText.size()));
    m_savedText.clear();
    Finish();
}

void FxSlotEditor::CloseEditors()
{
    if (VosFxDialog* dialog = m_unitDialog)
    {
        // The member is cleared before the dialog is touched, so a second pass, such as the one
        // from the destructor, finds nothing to close.
        m_unitDialog = nullptr;
        KxHostSurface* surface = dialog->GetSurface();
        if (surface && surface->IsWidgetAlive(dialog))
        {
            // The dialog is released later and can outlive this object, so its tie to the opener
            // is cut before it is hidden.
            dialog->ForgetOpener();
            KxHideAndReleaseLater(dialog);
        }
    }
    if (VosAppSylbrinDialog* editor = m_networkEditor)
    {
        m_networkEditor = nullptr;
        FxSlotReleaseNetworkEditor(editor);
    }
}

void FxSlotEditor::Finish()
{
    m_finishing = true;
    CloseEditors();
    // A true answer leaves deletion to this object. Nothing may use a member after this line, and
    // OnOk and OnCancel therefore end with Finish.
    if (m_host->ReleaseFxSlotEditor(this))
        delete this;
}
