// The operations of the callback interfaces the dialogs report through (item
// selector, file dialog, network copy, text entry, the effect-network
// editor's file placement), the file request, relinking content paths and
// the wavetable module lent to players. Message thread.
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "sound/hostinfo/VosAppLibHostinfo.h"
#include "synth/dls/VosMomDls.h"
#include "synth/engine/VosMomRSoftDls1.h"

namespace brevlin_callbacks
{
// The two text entries OnEditTextResult acts on; a result carrying any other id is dropped there.
constexpr int32_t kSaveNameEntry = 1;
constexpr int32_t kFxRenameEntry = 4;
// The entered name fills the %s, so "demo" gives ".../User_Content/demo.brevlin". The path is
// built only to see whether a mix of that name already exists.
constexpr const char* kUserContentMix = "quenvar/brevlin/paks/User_Content/%s.brevlin";

bool StartsWithNoCase(const char* text, const char* prefix)
{
    // Only the prefix's length is compared, so longer text still matches, while text shorter than
    // the prefix differs at its terminating zero.
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// A path of the effect-network dialogs: "device/..." (or "/device/...")
// stays as it is; anything else must be relative plain components, which
// then resolve inside the documents folder. False for anything else.
bool ResolveFxmPath(const char* given, bool* device, std::string& relative)
{
    // The relative output is written only on success, whereas the device flag may already be set
    // when a later component is refused.
    if (!given || !*given) return false;
    std::string path(given);
    for (char& c : path)
        if (c == '\\') c = '/';
    *device = StartsWithNoCase(path.c_str(), "device/") || StartsWithNoCase(path.c_str(), "/device/");
    // Skips the leading slash of "/device/...", which would otherwise yield an empty first
    // component. "/device/a" is thus checked as "device" and then "a".
    size_t at = *device && path[0] == '/' ? 1 : 0;
    // Outside the device form a rooted path is refused, since the caller places the result below
    // the documents folder.
    if (!*device && path[0] == '/') return false;
    // Every component a plain name (no "..", drive letters or control bytes).
    while (at <= path.size())
    {
        // The last component has no slash after it, so its end is the end of the text; the next
        // start then lies one past the size and ends the loop. For "a/b" the starts are 0, 2 and
        // 4, and 4 exceeds the size of 3.
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (!BrevlinIsPlainName(part.c_str())) return false;
        at = end + 1;
    }
    // The result carries forward slashes only, and keeps the leading slash of a "/device/" path.
    relative = path;
    return true;
}
}  // namespace brevlin_callbacks

// ---------------------------------------------------------------------------
// Item selector, file dialog, network copy, text entry

void VosAppBrevlin::OnItemSelected(int32_t id, int32_t index, const char* text)
{
    switch (id)
    {
    case kExportSelector: OnExportChoice(index); break;
    case kImportSelector: OnImportChoice(index); break;
    case kVisualiserSelector: OnVisualiserChosen(index, text); break;
    default: break;
    }
}

void VosAppBrevlin::OnFileDialogResult(int32_t id, const char* path)
{
    // Id 2: a file was chosen for the selected cell.
    if (id == 2 && path) AssignContentToCell(path);
}

void VosAppBrevlin::OnFilesCopied()
{
    // The scan comes first because the listed flags are computed over m_paks.
    ScanPaks(true);
    BrevlinComputeListedFlags(m_paks, m_newRandomize.showgenpaks != 0, m_newRandomize.showlooppaks != 0);
}

void VosAppBrevlin::OnEditTextResult(bool accepted, int32_t id, const char* text)
{
    using namespace brevlin_callbacks;
    if (!accepted || !text) return;
    // Handled before the name rules below, which concern only names that become files.
    if (id == kFxRenameEntry)
    {
        RenameFxPreset(text);
        return;
    }
    if (id != kSaveNameEntry) return;
    // The name becomes a file name in the user's pak: one plain component.
    if (!BrevlinIsPlainName(text) || std::strlen(text) + 30 > static_cast<size_t>(kBrevlinMaxMixPathBytes))
    {
        ShowMessageAlert(GetMessageText(92), "You cannot use that name!");
        return;
    }
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    KxString file;
    file.Format(kUserContentMix, text);
    KxStatRecord record;
    // A Stat result of 0 means the file exists. Saving again under the current name skips the
    // question, so repeated saves of one mix don't ask each time.
    if (!m_saveName.Equals(text) && files && files->Stat(file.GetText(), &record) == 0)
    {
        // The alert's handler receives the name and nothing is saved here. m_saveName keeps its
        // old value while the question is open.
        ShowQuestion(new (std::nothrow) IKxAlertResult_BrevlinOverwriteWarning(this, text), 0,
                     BrevlinAlertTexts::kOverwriteTitle, BrevlinAlertTexts::kOverwriteText, false);
        return;
    }
    // SaveMixNow takes no name, so the member has to be set before the call.
    m_saveName.Assign(text);
    SaveMixNow();
}

// ---------------------------------------------------------------------------
// The effect-network editor's files

KxStream* VosAppBrevlin::OpenStream(VosAppSylbrinDialog_Fxm*, const char* path, const char* mode)
{
    if (!path) return nullptr;
    char buffer[kBrevlinMaxPathField + 2];
    // Equality is refused too, because the copy needs one more byte for the terminating zero.
    if (std::strlen(path) >= sizeof buffer) return nullptr;
    std::strcpy(buffer, path);
    // OpenFxmFile wants a writable buffer since its "c" mode writes into it; the local copy leaves
    // the caller's path untouched.
    return OpenFxmFile(buffer, static_cast<int32_t>(sizeof buffer), mode ? mode : "wb");
}

KxStream* VosAppBrevlin::OpenFxmFile(char* path, int32_t bufferSize, const char* mode)
{
    using namespace brevlin_callbacks;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!path || bufferSize < 1 || !app) return nullptr;
    bool device = false;
    std::string relative;
    // strnlen returns bufferSize when no terminating zero lies inside the buffer, so such a path
    // is refused before it is read as a string.
    if (strnlen(path, static_cast<size_t>(bufferSize)) >= static_cast<size_t>(bufferSize) ||
        !ResolveFxmPath(path, &device, relative))
        return nullptr;
    std::string native;
    if (device)
    {
        // A place the user chose outside the documents: the host's own path.
        std::vector<char> out(static_cast<size_t>(kBrevlinMaxLongPathField) + 1);
        // Only device paths need the host's conversion; a documents path resolves without
        // hostinfo.
        if (!m_state.hostinfo) return nullptr;
        m_state.hostinfo->ToHostPath(relative.c_str(), out.data(), static_cast<int32_t>(out.size()));
        native = out.data();
    }
    else
    {
        native = KxMakeDocumentsPath(app, relative.c_str()).GetText();
    }
    // Mode "c" only converts: the resolved path replaces the caller's text and no file is opened.
    // The null returned here therefore doesn't mean failure, unlike the earlier ones.
    if (mode && std::strcmp(mode, "c") == 0)
    {
        // The strict comparison leaves room for the terminating zero: a 10-character result needs
        // a buffer of at least 11. A longer result leaves the path as it was.
        if (native.size() < static_cast<size_t>(bufferSize)) std::memcpy(path, native.c_str(), native.size() + 1);
        return nullptr;
    }
    // Written to a temporary file that replaces the target on release.
    return KxFile::OpenForWriting(KxFile(app, native.c_str()), false);
}

// ---------------------------------------------------------------------------
// Relinking content

void VosAppBrevlin::RelinkContentPath(const char* path)
{
    BrevlinSkin* skin = m_state.skin;
    if (!path || !skin) return;
    if (*path == '/') ++path;
    // An own copy, so the text stays valid even if the argument points into a string changed
    // below, such as a cell's content.
    const std::string target(path);
    std::vector<std::pair<int32_t, int32_t>> marked;
    for (int32_t row = 0; row < skin->GetRowCount(); ++row)
        for (int32_t column = 0; column < skin->GetColumnCount(); ++column)
        {
            mm_cellinfo* cell = skin->GetCell(column, row);
            if (!cell || GetCellKind(cell) != kCellContent) continue;
            if (strcasecmp(cell->vars.content.GetText(), target.c_str()) != 0) continue;
            // First pass: every cell using the path is emptied and reloaded before any of them
            // gets the content back in the second pass.
            cell->vars.content.Clear();
            ReloadCell(cell);
            // Positions are kept instead of pointers, and the second pass looks each cell up
            // again, because reloads happen in between.
            marked.emplace_back(column, row);
        }
    for (const auto& at : marked)
        if (mm_cellinfo* cell = skin->GetCell(at.first, at.second))
        {
            cell->vars.content.Assign(target.c_str());
            ReloadCell(cell);
        }
    // Cells still naming the previously relinked path move to the new one. After relinking "a" and
    // then "b", cells holding "a" end up with "b". If both are equal, the passes above have done
    // the work.
    if (m_previousRelinkPath.IsNotEmpty() && strcasecmp(m_previousRelinkPath.GetText(), target.c_str()) != 0)
        for (int32_t row = 0; row < skin->GetRowCount(); ++row)
            for (int32_t column = 0; column < skin->GetColumnCount(); ++column)
            {
                mm_cellinfo* cell = skin->GetCell(column, row);
                if (!cell || GetCellKind(cell) != kCellContent) continue;
                if (strcasecmp(cell->vars.content.GetText(), m_previousRelinkPath.GetText()) != 0) continue;
                cell->vars.content.Assign(target.c_str());
                ReloadCell(cell);
            }
    // Stored last, since the loop above compares against the old value.
    m_previousRelinkPath.Assign(target.c_str());
}

// ---------------------------------------------------------------------------
// The wavetable module and the file request

int32_t VosAppBrevlin::LoadDlsBank(const char* path, bool keep)
{
    BrevlinMixerState& s = m_state;
    int32_t length = 0;
    int32_t result = -999;
    uint8_t* bytes = ReadMixFile(path, &length, &result, kBrevlinMaxDlsBytes);
    // Only -998 is passed on from the reader; every other read failure is reported as -999.
    if (!bytes) return result == -998 ? -998 : -999;
    VosMomDlsOptions options{16, s.dlsBoost, s.vos};
    VosMomDls* module = VosMomDls::CreateAndOpen(bytes, length, &options);
    if (!module)
    {
        KxFree(bytes);
        return -999;
    }
    // Without keep the call is a trial: the file is read and opened, then dropped, and the current
    // bank and playback stay untouched.
    if (!keep)
    {
        module->Release();
        KxFree(bytes);
        return 0;
    }
    StopPlayback(false);
    // The synthesizer holds the bank without a reference: whatever plays
    // through the previous one is released or made anew before it goes.
    StopSamplePreview();
    StopRecordingPreview();
    KxBase* previous = s.dlsModule;
    uint8_t* previousBytes = m_dlsBuffer;
    // The new bank is in place before the cells reload, so players configured through
    // ApplyFileRequest during the reload get it and not the old one.
    s.dlsModule = module;
    m_dlsBuffer = bytes;
    ReloadCellPlayers();
    // The module goes before its bytes, because it was opened on that buffer.
    if (previous) previous->Release();
    KxFree(previousBytes);
    return 0;
}

void VosAppBrevlin::ReloadCellPlayers()
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin) return;
    // Cells with a player are gathered before editors close and reloads begin, so the choice rests
    // on the state before either.
    std::vector<mm_cellinfo*> cells;
    for (int32_t r = 0; r < skin->GetRowCount(); ++r)
        for (int32_t c = 0; c < skin->GetColumnCount(); ++c)
            if (mm_cellinfo* cell = skin->GetCell(c, r))
                if (cell->vars.player) cells.push_back(cell);
    // With no player to remake, open editors are left alone.
    if (cells.empty()) return;
    // The editors hold a cell's player.
    CloseFxSlotEditor();
    for (int32_t kind : {kBrevlinFxmsEditor, kBrevlinEffectsEditor, kBrevlinDocumentEditor})
        if (m_state.editors[kind]) CloseCellEditor(kind);
    for (mm_cellinfo* cell : cells) ReloadCell(cell);
}

void VosAppBrevlin::FillFileRequest(BrevlinFileRequest* request) const
{
    if (!request) return;
    *request = BrevlinFileRequest();
    // Copied after the reset above, which would otherwise wipe it.
    std::memcpy(request->block, m_fileRequestBlock, sizeof request->block);
    request->context = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    // Without a bank the dls fields keep their defaults, and dlsPresent tells readers whether they
    // count.
    if (m_state.dlsModule)
    {
        request->dls = m_state.dlsModule;
        request->dlsRed = m_state.dlsRed;
        request->dlsSpmidi = m_state.dlsSpmidi;
        request->dlsPresent = 1;
    }
}

void VosAppBrevlin::ApplyFileRequest(VosMomConfig* config) const
{
    if (!config) return;
    BrevlinFileRequest request;
    FillFileRequest(&request);
    // With no bank loaded, the configuration is left exactly as the caller made it.
    if (!request.dlsPresent) return;
    // The cast holds because LoadDlsBank stores a VosMomDls in this field. The bank is lent, which
    // is why players are remade before it is released.
    config->bank = static_cast<VosMomDls*>(request.dls);
    config->bankSetting = request.dlsRed;
    VosMomConfigSetSpMidi(config, request.dlsSpmidi);
}

void VosAppBrevlin::InitDialogHostRecords()
{
    BrevlinDialogHostRecord& host = m_hostRecord;
    host.app = this;
    host.context = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    // The record holds a copy of the request as it stands at this call, including the bank loaded
    // by then.
    FillFileRequest(&host.fileRequest);
}

// ---------------------------------------------------------------------------
// Clear everything, the recording's cell

void VosAppBrevlin::ClearEverything()
{
    ClearAllLoops(false);
    UnqueueAllCells();
    ClearAllTrackSettings();
}

void VosAppBrevlin::BeginRecordCellChoice()
{
    // Set before the button update, which takes no argument and so has to find the tool in the
    // state.
    m_state.tool = 9;
    UpdateToolButtons();
}
