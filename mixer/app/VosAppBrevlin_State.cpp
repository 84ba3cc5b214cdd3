// What the mixer keeps between runs (the state text in the autosave file,
// the options file) and the texts by which other code hands it a mix or a
// document (mix references, links, share texts). Message thread.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxSafePath.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinSavedState.h"
#include "mixer/app/IBrevlinEditorState.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinShareTextCheck.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxPlatformFiles.h"
#include "platform/KxSafeFile.h"
#include "platform/KxUserFolders.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomSniff.h"

namespace brevlin_state
{
const char kPaksPrefix[] = "quenvar/brevlin/paks/";
const char kUserContentFolder[] = "quenvar/brevlin/paks/User_Content";
const char kDefaultMix[] = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin";
const char kWebFolder[] = "quenvar/media/web";
const char kOptionsFile[] = "quenvar/brevlin/configuration/options.xml";
const char* const kLoadFailed = BrevlinAlertTexts::kLoadFailedTitle;
const char kImportFailed[] = "Import failed";

// A regular file of at most maxBytes, read whole. Missing, empty, too large
// or no regular file: false (text empty); tooLarge tells the last apart.
bool ReadBoundedFile(const std::string& path, int32_t maxBytes, std::string& text, bool* tooLarge)
{
    text.clear();
    *tooLarge = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info{};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && info.st_size > maxBytes)
    {
        *tooLarge = true;
        ok = false;
    }
    if (ok)
    {
        // Read to the bound, whatever the size said (the file may grow).
        text.resize(static_cast<size_t>(maxBytes) + 1);
        size_t have = 0;
        while (have < text.size())
        {
            const ssize_t n = ::read(fd, &text[have], text.size() - have);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            have += static_cast<size_t>(n);
        }
        if (have > static_cast<size_t>(maxBytes))
        {
            *tooLarge = true;
            have = 0;
        }
        text.resize(have);
        ok = have > 0;
    }
    ::close(fd);
    return ok;
}

// The folder path of a listed pak named by folder name or folder path.
bool FindListedPakFolder(BrevlinPakList& paks, const std::string& value, std::string& folder)
{
    std::string wanted = value;
    if (value.find('/') == std::string::npos)
    {
        if (!BrevlinIsPlainName(value.c_str()))
            return false;
        wanted = kPaksPrefix + value;
    }
    for (int32_t i = 0; i < paks.Count(); ++i)
        if (strcasecmp(paks.At(i)->folderPath.GetText(), wanted.c_str()) == 0)
        {
            folder = paks.At(i)->folderPath.GetText();
            return true;
        }
    return false;
}

bool StartsWith(const char* text, size_t length, const char* prefix, size_t prefixLength)
{
    return length >= prefixLength && std::strncmp(text, prefix, prefixLength) == 0;
}
}  // namespace brevlin_state

std::string VosAppBrevlin::GetAutosavePath()
{
    return KxPlatformAppDataFolder() + "/" + kBrevlinAutosaveName;
}

void VosAppBrevlin::SaveState(KxString& out)
{
    out.Assign("<bvstate");
    // The synth editor on top of the application stack keeps its own state.
    auto* editor = dynamic_cast<IBrevlinEditorState*>(m_state.editors[0]);
    if (editor && m_state.vos && m_state.vos->TopApplication() == static_cast<void*>(m_state.editors[0]))
    {
        out.Append(" mode=\"sylbrin\"");
        editor->AppendStateText(out);
    }
    else
    {
        out.Append(" mode=\"mixer\"");
        AutosaveMix();
    }
    BrevlinAppendStateAttribute(out, "bvpath", m_mixPath.GetText());
    BrevlinAppendStateAttribute(out, "bvpak", m_pakName.GetText());
    out.Append("> </bvstate>");
}

void VosAppBrevlin::WriteAutosave()
{
    // Never the engine-only object: every export would overwrite the user's state.
    if (IsEngineOnly() || !m_initialised)
        return;
    KxString text;
    m_quietSave = true;
    SaveState(text);
    m_quietSave = false;
    const std::string folder = KxPlatformAppDataFolder();
    KxPlatformCreateFolder(folder.c_str());
    KxSafeWriteFile(GetAutosavePath(), text.GetText(), static_cast<size_t>(text.GetLength()));
}

void VosAppBrevlin::RestoreAtStart()
{
    using namespace brevlin_state;
    const std::string path = GetAutosavePath();
    std::string text;
    bool tooLarge = false;
    const bool read = ReadBoundedFile(path, kBrevlinMaxStateBytes, text, &tooLarge);
    // A state is used once; an over-large one is no state and goes too.
    if (read || tooLarge)
        KxPlatformDeletePath(path.c_str());
    if (read)
    {
        RestoreState(text.data(), static_cast<int32_t>(text.size()));
        return;
    }
    RestoreState(nullptr, 0);
    if (IsEngineOnly())
        return;
    if (OpenMixFileOrBuffer(this, kDefaultMix, nullptr, 0))
        PostTransportCommand(1);
}

void VosAppBrevlin::RestoreState(const char* data, int32_t length)
{
    using namespace brevlin_state;
    if (!data || length <= 0)
    {
        m_stateRestore = 2;
        return;
    }
    if (length > kBrevlinMaxStateBytes)
        length = kBrevlinMaxStateBytes;
    std::string pak;
    std::string folder;
    // Only a listed pak: selecting an unknown one would fall back to the default.
    if (BrevlinFindStateAttribute(data, length, "bvpak", kBrevlinMaxPathField, pak) &&
        FindListedPakFolder(m_paks, pak, folder) && SelectPakByFolder(folder.c_str()))
    {
        std::string mix;
        if (BrevlinFindStateAttribute(data, length, "bvpath", kBrevlinMaxMixPathBytes, mix) &&
            KxIsSafeRelativeName(mix.c_str()) && !OpenMixFileOrBuffer(this, mix.c_str(), nullptr, 0))
        {
            // The autosave of a mix of another pak is written to the user's
            // pak under the same file name.
            std::string name;
            if (BrevlinFileNameComponent(mix.c_str(), name))
                OpenMixFileOrBuffer(this, (std::string(kUserContentFolder) + "/" + name).c_str(), nullptr, 0);
        }
    }
    m_stateRestore = 1;
    MarkStateRestored();
    StartupStep();
}

void VosAppBrevlin::SaveOptions()
{
    using namespace brevlin_state;
    if (IsEngineOnly() || !m_state.vos || !m_state.vos->GetAppContext())
        return;
    WriteOptions(KxMakeDocumentsPath(m_state.vos->GetAppContext(), kOptionsFile).GetText());
}

void VosAppBrevlin::LoadMixReference(const char* name, const char* data, int32_t)
{
    using namespace brevlin_state;
    const size_t length = data ? strnlen(data, static_cast<size_t>(kBrevlinMaxMixReferenceBytes) + 1) : 0;
    if (length > static_cast<size_t>(kBrevlinMaxMixReferenceBytes))
    {
        ShowListAlert(kLoadFailed, BrevlinAlertTexts::kLoadFailedText);
        return;
    }
    const int32_t n = static_cast<int32_t>(length);
    if (data && (IsMixLink(data) || BrevlinIsMixReferenceHeader(data, n)))
    {
        std::string file;
        std::string given;
        if (BrevlinFindReferenceAttribute(data, n, "filename", kBrevlinMaxMixPathBytes, given))
            BrevlinFileNameComponent(given.c_str(), file);
        else if (name)
            BrevlinFileNameComponent(name, file);
        std::string pak;
        if (!BrevlinFindReferenceAttribute(data, n, "pak", kBrevlinMaxPathField, pak) || pak.empty() ||
            file.empty())
        {
            ShowListAlert(kLoadFailed, BrevlinAlertTexts::kLoadFailedText);
            return;
        }
        std::string folder;
        if (!FindListedPakFolder(m_paks, pak, folder) || !SelectPakByFolder(folder.c_str()))
        {
            ShowListAlert(kLoadFailed, ("You must first install the " + pak + " Vexapak!").c_str());
            return;
        }
        const std::string path = folder + "/" + file;
        OpenMixFileOrBuffer(this, path.c_str(), reinterpret_cast<const uint8_t*>(data), n);
        EnterGridMode(0);
        StartPlayback(0, true);
        return;
    }
    if (!data || (!StartsWith(data, length, kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength) &&
                  !StartsWith(data, length, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength)))
    {
        ShowListAlert("Nothing to import", "No Brevlin data found to import");
        return;
    }
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    // A link that does not read as a document (a mail program cuts long
    // ones) would replace the open mix by a cell that never plays.
    std::string cause;
    if (!BrevlinShareTextReads(app, data, n, &cause))
    {
        ShowMessageAlert(kImportFailed, cause.c_str());
        return;
    }
    StopPlayback(false);
    std::string file;
    if (!app || !name || !BrevlinFileNameComponent(name, file))
        return;
    KxString renamed(file.c_str());
    renamed.ReplaceAll(".brevlin", ".sylbrin");
    const std::string relative = std::string(kWebFolder) + "/" + renamed.GetText();
    if (!BrevlinIsPlainName(renamed.GetText()) || relative.size() > static_cast<size_t>(kBrevlinMaxMixPathBytes))
        return;
    KxFile(app, KxMakeDocumentsPath(app, kWebFolder).GetText()).CreateFolder();
    if (KxSafeWriteFile(KxMakeDocumentsPath(app, relative.c_str()).GetText(), data, length) != KxSafeFile::kOk)
    {
        ShowMessageAlert(kImportFailed, ("The link could not be written to " + relative + ".").c_str());
        return;
    }
    NewMix(m_currentPak.displayName.GetText(), false, false, false);
    mm_cellinfo* cell = GetTrackCell(0, 0);
    int32_t column = 0, row = 0;
    if (cell && FindCell(cell, &column, &row))
        SetCellContentByName(column, row, relative.c_str());
    m_state.lockedColumn = 0;
    // The lock button's picture follows with the screen's button words.
    QueueColumn(m_state.selX);
    EnterGridMode(0);
    StartPlayback(0, true);
}
