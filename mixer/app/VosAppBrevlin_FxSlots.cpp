// The FX slots seen from the mixer: the cell FX dialog, the preset chooser
// with rename and delete, the slot editor's opening and end, and the cell FX
// dialog's actions. Message thread.
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxSystem.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxDialogResults.h"
#include "toolkit/dialogs/KxDialog_EditTextDialog.h"
#include "toolkit/media/ListList.h"

namespace brevlin_fx_slots
{
// Relative to the documents folder. Bare preset names are completed with it, and DeleteFxPreset
// deletes only directly inside it.
constexpr const char* kFxFolder = "quenvar/brevlin/fx";
constexpr int32_t kPresetFilterFlags = 13;
constexpr int32_t kRenameRequestId = 4;

int32_t FxmFileFilter(const char* text, void*) { return IsFxmFileName(text) ? 1 : 0; }

// The application's slots as the editor sees them.
class BrevlinAppFxSlotHost : public IBrevlinFxSlotHost
{
public:
    // The host keeps a plain pointer back to the application, which holds the host in
    // m_fxSlotHost.
    explicit BrevlinAppFxSlotHost(VosAppBrevlin* app) : m_app(app) {}
    KxWidget* GetWidget() override { return m_app; }
    VosContext* GetSoundContext() override { return m_app->GetMixerState().vos; }
    // The result points at m_format, which each call fills anew, so it lives no longer than the
    // host and the next call overwrites what it shows.
    const void* GetOutputFormat() override
    {
        m_format = m_app->GetAudioFormat();
        return &m_format;
    }
    int32_t GetFxEditLevel() override { return m_app->GetOptions().fxmeditLevel; }
    // Slot 0 is the global chain, slots 1 to trackCount are the tracks, and -1 means the cell has
    // no slot. FxSlotOfCell maps cells the same way, so the two have to change together.
    int32_t GetCellSlot(int32_t column, int32_t row) override
    {
        const int32_t kind = m_app->GetCellKindAt(column, row);
        const BrevlinMixerState& s = m_app->GetMixerState();
        if (kind == kCellGlobalFx)
            return 0;
        if (kind != kCellTrackFx || !s.skin)
            return -1;
        // With the first track row at 2, row 2 gives slot 1 and row 4 gives slot 3; a row past the
        // last track gives -1.
        const int32_t slot = row - s.skin->GetFirstTrackCellY() + 1;
        return slot >= 1 && slot <= s.trackCount ? slot : -1;
    }
    bool GetCellText(int32_t column, int32_t row, KxString& text) override
    {
        mm_cellinfo* cell = m_app->GetCellInfo(column, row);
        if (!cell)
            return false;
        text = cell->vars.content;
        return true;
    }
    void StoreCellText(int32_t column, int32_t row, const char* text, int32_t length) override
    {
        mm_cellinfo* cell = m_app->GetCellInfo(column, row);
        if (!cell)
            return;
        // A null text empties the cell, whatever length came with it.
        cell->vars.content.Assign(text ? text : "", text ? length : 0);
        const int32_t slot = GetCellSlot(column, row);
        if (slot >= 0)
            m_app->UpdateEffectTitle(slot);
    }
    void ClearSlotBypass(int32_t slot) override
    {
        BrevlinMixerState& s = m_app->GetMixerState();
        // The per-track arrays hold trackCount + 1 entries, so a slot equal to trackCount is still
        // in range.
        if (s.fxBypass && slot >= 0 && slot <= s.trackCount)
            s.fxBypass[slot] = 0;
    }
    // The pointer is lent without a reference being added here; it is null for an empty slot or
    // one out of range.
    KxBase* GetSlotEffect(int32_t slot) override
    {
        BrevlinMixerState& s = m_app->GetMixerState();
        return s.fx && slot >= 0 && slot <= s.trackCount ? s.fx[slot] : nullptr;
    }
    // Takes over the caller's reference to the effect; a null effect empties the slot.
    void InstallSlotEffect(int32_t slot, KxBase* effect) override
    {
        BrevlinMixerState& s = m_app->GetMixerState();
        if (!s.fx || slot < 0 || slot > s.trackCount)
        {
            // The caller has already given its reference away, so an effect that finds no slot
            // would leak without this.
            if (effect)
                effect->Release();
            return;
        }
        // The engine lets go of the old chain before it is released.
        KxBase* old = s.fx[slot];
        s.fx[slot] = effect;
        m_app->EngineCommand(8, slot);
        if (old)
            old->Release();
    }
    bool ReleaseFxSlotEditor(IBrevlinFxSlotEditor* editor) override { return m_app->ReleaseFxSlotEditor(editor); }

private:
    VosAppBrevlin* m_app;
    BrevlinAudioFormat m_format;
};
}  // namespace brevlin_fx_slots

// Only the last extension counts, in any case: "Hall.FXM" passes, "Hall.fxm.bak" and a null name
// do not.
bool IsFxmFileName(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    return dot && strcasecmp(dot, ".fxm") == 0;
}

int32_t VosAppBrevlin::FxSlotOfCell(int32_t column, int32_t row) const
{
    const int32_t kind = GetCellKindAt(column, row);
    if (kind == kCellGlobalFx)
        return 0;
    if (kind == kCellTrackFx && m_state.skin)
    {
        const int32_t slot = row - m_state.skin->GetFirstTrackCellY() + 1;
        return slot >= 1 && slot <= m_state.trackCount ? slot : -1;
    }
    return -1;
}

// A cell whose content yields a name opens the cell FX dialog; an empty cell, or one without a
// usable name, goes to the preset chooser. A cell without a slot does nothing.
void VosAppBrevlin::EditCellFx()
{
    const int32_t slot = FxSlotOfCell(m_state.selX, m_state.selY);
    mm_cellinfo* cell = GetCellInfo(m_state.selX, m_state.selY);
    if (slot < 0 || !cell)
        return;
    // Kept for the dialog's bypass action, which works on this slot and not on whatever cell is
    // selected by then.
    m_fxDialogSlot = slot;
    const bool enabled = !(m_state.fxBypass && m_state.fxBypass[slot] != 0);
    if (cell->vars.content.IsNotEmpty())
    {
        const char* shortName = GetContentShortName(cell->vars.content.GetText());
        // The name ends at the first quote, so a short name of Hall"x is shown as Hall.
        const char* quote = shortName ? std::strchr(shortName, '"') : nullptr;
        const std::string name =
            shortName ? std::string(shortName, quote ? static_cast<size_t>(quote - shortName) : std::strlen(shortName))
                      : std::string();
        if (!name.empty())
        {
            // Registered by the mixer dialogs' set-up; without it nothing opens.
            if (s_dialogOpeners.cellFx)
                s_dialogOpeners.cellFx(this, name.c_str(), enabled);
            return;
        }
    }
    ShowFxPresetList(nullptr);
}

void VosAppBrevlin::EditCellFxByName()
{
    mm_cellinfo* cell = GetCellInfo(m_state.selX, m_state.selY);
    ShowFxPresetList(cell && cell->vars.content.IsNotEmpty() ? cell->vars.content.GetText() : nullptr);
}

// Fills the effect list for the chooser's present state: pinned option rows first, then the
// presets. There is one pinned row, or three when the options are expanded with no action pending.
// OnFxPresetChosen reads row numbers against this layout, so a change here needs one there.
void VosAppBrevlin::ShowFxPresetList(const char* current)
{
    using namespace brevlin_fx_slots;
    std::vector<std::string> options;
    if (m_fxPendingAction == 1)
        options.push_back(GetMessageText(509));
    else if (m_fxPendingAction == 2)
        options.push_back(GetMessageText(510));
    else if (m_fxOptionsExpanded)
        for (int32_t message : {506, 507, 508})
            options.push_back(GetMessageText(message));
    else
        options.push_back(GetMessageText(505));
    // EnterGridMode reads the m_effectList member itself and hides the current list when that is
    // null, so the list is asked for first.
    ListList* list = GetEffectList();
    // Grid mode 2 makes the effect list current and freezes it while it is refilled.
    EnterGridMode(2);
    if (!list)
        return;
    std::vector<const char*> pinned;
    // These pointers lead into the strings of options, which must not change until the scan is
    // done.
    for (const std::string& o : options)
        pinned.push_back(o.c_str());
    // The array is passed without a count; the null marks its end.
    pinned.push_back(nullptr);
    list->ScanFolder(kFxFolder, &FxmFileFilter, nullptr, pinned.data(), kPresetFilterFlags, nullptr);
    if (m_fxPendingAction == 0)
    {
        // The rows hold the presets' paths; a bare file name is one of the effect folder.
        const bool network = current && current[0] == '<';
        const std::string path = !current || !*current           ? std::string()
                                 : std::strchr(current, '/') ? std::string(current)
                                                             : std::string(kFxFolder) + "/" + current;
        // A preset that is not found, or none given, selects the first row after the pinned ones:
        // row 1 collapsed, row 3 expanded. A text starting with '<' leaves the selection alone.
        if (!network && (path.empty() || list->SelectByName(path.c_str(), false) < 0))
            list->Select(static_cast<int32_t>(options.size()), false);
    }
    // Lifts the repaint freeze set by EnterGridMode, so it has to follow the refill.
    ShowCurrentListOnly();
}

// SelectInList passes a preset row's path, or a pinned row's label. What the index means depends
// on the pending action and on whether the options are expanded. Returns 1 for an empty text, 2
// once a preset is in the cell, and 0 otherwise.
int32_t VosAppBrevlin::OnFxPresetChosen(int32_t index, const char* text)
{
    using namespace brevlin_fx_slots;
    if (!text || !*text)
        return 1;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    // For a pinned row this is built from a label and means nothing; those rows return before it
    // is used.
    const std::string path = std::strchr(text, '/') ? std::string(text) : std::string(kFxFolder) + "/" + text;
    if (m_fxPendingAction == 1)
    {
        // While an action is pending, row 0 is the only pinned row and cancels it.
        if (index == 0)
        {
            m_fxPendingAction = 0;
            ShowFxPresetList(nullptr);
            return 0;
        }
        // RenameFxPreset takes the old path from here, since the dialog is given only the bare
        // name.
        m_fxRenamePath.Assign(path.c_str());
        const char* slash = std::strrchr(path.c_str(), '/');
        std::string base = slash ? slash + 1 : path;
        // Only the last extension is cut: "My.Hall.fxm" is offered as "My.Hall", and
        // RenameFxPreset puts ".fxm" back.
        const size_t dot = base.rfind('.');
        if (dot != std::string::npos)
            base.resize(dot);
        KxEditTextDialogRequest request;
        request.title = GetMessageText(511);
        request.text = base.c_str();
        request.result = this;
        request.id = kRenameRequestId;
        KxDialog_EditTextDialog::Show(this, &request);
        return 0;
    }
    if (m_fxPendingAction == 2)
    {
        if (index == 0)
        {
            m_fxPendingAction = 0;
            ShowFxPresetList(nullptr);
            return 0;
        }
        // DeleteFxPreset compares against the full documents path, so the relative path is
        // completed first.
        const KxString full = KxMakeDocumentsPath(app, path.c_str());
        ShowQuestion(new (std::nothrow) IKxAlertResult_BrevlinUnlink(this, full.GetText()), 0, GetMessageText(512),
                     GetMessageText(513), false);
        return 0;
    }
    if (index == 0)
    {
        m_fxOptionsExpanded = !m_fxOptionsExpanded;
        ShowFxPresetList(nullptr);
        return 0;
    }
    if (m_fxOptionsExpanded && (index == 1 || index == 2))
    {
        // Rows 1 and 2 of the expanded options carry the same numbers as the pending actions, 1
        // for rename and 2 for delete, so their order matters.
        m_fxPendingAction = index;
        ShowFxPresetList(nullptr);
        return 0;
    }
    mm_cellinfo* cell = GetCellInfo(m_state.selX, m_state.selY);
    if (!cell)
        return 0;
    // LoadCellEffect is given only the cell's position, so the path has to be in the cell before
    // the call.
    cell->vars.content.Assign(path.c_str());
    cell->vars.cellMode = 0;
    if (FxSlotOfCell(m_state.selX, m_state.selY) >= 0)
        LoadCellEffect(m_state.selX, m_state.selY, true);
    Repaint();
    return 2;
}

// Takes a name without extension and keeps the old folder and extension. Whether refused or
// carried out, the pending action ends and the chooser is filled again.
void VosAppBrevlin::RenameFxPreset(const char* name)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    const std::string old = m_fxRenamePath.GetText();
    const char* slash = std::strrchr(old.c_str(), '/');
    // A last dot before the last slash belongs to a folder name, so such a path has no extension
    // and is refused below.
    const char* dot = std::strrchr(old.c_str(), '.');
    // The entered name is one file-name component, and the old path one of
    // the chooser's presets.
    if (!slash || !dot || dot < slash || !BrevlinIsPlainName(name) || !BrevlinIsAllowedFxmName(old.c_str()))
    {
        ShowListAlert(GetMessageText(560), GetMessageText(529));
        m_fxPendingAction = 0;
        ShowFxPresetList(nullptr);
        return;
    }
    // With "quenvar/brevlin/fx/Hall.fxm" and the name "Room" this gives
    // "quenvar/brevlin/fx/Room.fxm".
    const std::string renamed = old.substr(0, static_cast<size_t>(slash - old.c_str()) + 1) + name + dot;
    const KxString from = KxMakeDocumentsPath(app, old.c_str());
    const KxString to = KxMakeDocumentsPath(app, renamed.c_str());
    RenameContentFile(from.GetText(), to.GetText(), false);
    m_fxPendingAction = 0;
    ShowFxPresetList(nullptr);
}

bool VosAppBrevlin::DeleteFxPreset(const char* path)
{
    using namespace brevlin_fx_slots;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!app || !path)
        return false;
    const KxString folder = KxMakeDocumentsPath(app, kFxFolder);
    // The closing slash keeps a sibling such as "fx2" from matching. The prefix test also runs
    // first because it proves the path long enough for the offset used after it.
    const std::string prefix = std::string(folder.GetText()) + "/";
    const std::string full = path;
    // Only a plain ".fxm" name directly inside the effect folder of the documents.
    if (full.compare(0, prefix.size(), prefix) != 0 || !BrevlinIsPlainName(full.c_str() + prefix.size()) ||
        !IsFxmFileName(full.c_str()))
        return false;
    return KxDeletePath(app, full.c_str()) == 0;
}

// Returns 0 with the editor open and kept in m_fxSlotEditor, -999 without a registered opener,
// -998 when the host or editor cannot be made, or else the editor's own result. An earlier editor
// is closed first, so only one is held at a time.
int32_t VosAppBrevlin::OpenFxSlotEditor(KxWidget* parent, KxBase** explicitHolder, KxString* explicitText)
{
    CloseFxSlotEditor();
    if (!s_dialogOpeners.fxSlotEditor)
        return -999;
    if (!m_fxSlotHost)
        m_fxSlotHost.reset(new (std::nothrow) brevlin_fx_slots::BrevlinAppFxSlotHost(this));
    if (!m_fxSlotHost)
        return -998;
    // The editor sets its own keys once it is on the dialog stack.
    ClearSoftKeys();
    IBrevlinFxSlotEditor* editor = s_dialogOpeners.fxSlotEditor(
        m_fxSlotHost.get(), parent ? parent : this, m_state.selX, m_state.selY, explicitText ? explicitHolder : nullptr,
        explicitText);
    if (!editor)
        return -998;
    const int32_t result = editor->GetResult();
    if (result == 0)
    {
        m_fxSlotEditor = editor;
        return 0;
    }
    // An editor that reports a failure is never stored, so it is deleted here and the soft keys
    // cleared above are set again.
    delete editor;
    UpdateSoftKeys();
    return result;
}

// Forgets the editor without deleting it, so a later CloseFxSlotEditor will not delete it either.
// Focus, grid mode and soft keys are reset even when the editor is not the current one; only the
// result tells the difference.
bool VosAppBrevlin::ReleaseFxSlotEditor(IBrevlinFxSlotEditor* editor)
{
    const bool current = editor && editor == m_fxSlotEditor;
    if (current)
        m_fxSlotEditor = nullptr;
    RestoreFocus();
    EndGridMode();
    UpdateSoftKeys();
    return current;
}

void VosAppBrevlin::CloseFxSlotEditor()
{
    IBrevlinFxSlotEditor* editor = m_fxSlotEditor;
    // Cleared before the delete, so a ReleaseFxSlotEditor call made meanwhile finds no current
    // editor and returns false.
    m_fxSlotEditor = nullptr;
    delete editor;
    if (editor)
        EndGridMode();
}

void VosAppBrevlin::RunFxSlotAction(int32_t action)
{
    BrevlinMixerState& s = m_state;
    switch (action)
    {
    case 1:
        ClearSelectedCell(0);
        break;
    case 2:
    case 3:
        // Set before opening, because the editor reads the level through the host's
        // GetFxEditLevel: action 2 gives level 0, action 3 level 1.
        m_options.fxmeditLevel = action == 3 ? 1 : 0;
        OpenFxSlotEditor(this, nullptr, nullptr);
        break;
    case 4:
        if (s.fxBypass && m_fxDialogSlot >= 0 && m_fxDialogSlot <= s.trackCount)
        {
            // Any non-zero value counts as bypassed and turns to 0; the title is refreshed after
            // the switch.
            s.fxBypass[m_fxDialogSlot] = s.fxBypass[m_fxDialogSlot] ? 0 : 1;
            UpdateEffectTitle(m_fxDialogSlot);
        }
        break;
    case 5:
        EditCellFxByName();
        break;
    default:
        break;
    }
}
