// Mix archives and links, reading a mix in any of its forms, loading,
// opening and saving mixes, the mix name and the mix list's header.
// Message thread.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <strings.h>

#include "base/KxBase64.h"
#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxWriteStreamToFile.h"
#include "base/KxZipFile.h"
#include "composer/document/Gemvane_File.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinMixText.h"
#include "mixer/mix/Brevlin_JsonParser.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

namespace brevlin_mix_files
{
// Voice objects and their pattern parameter; the one-bar rest pattern.
constexpr int32_t kVoiceObject = 7;
constexpr int32_t kVoicePatternParameter = 51;
const char kRestPattern[] = "<100 B 240 0>";
// The alert ids of the save failure and the message question.
constexpr int32_t kAlertSaveFailed = 15;
constexpr int32_t kFileBlockBytes = 64 << 10;
constexpr char kEndOfFileMark = 0x1A;
// The new-mix-ready event (it closes the menu and starts playback), 10 ms on.
constexpr int32_t kNewMixReadyEvent = 0x7FFF86F9;
constexpr int32_t kNewMixReadyDelayMs = 10;

struct FreeBytes
{
    void operator()(void* p) const { KxFree(p); }
};
using Bytes = std::unique_ptr<uint8_t, FreeBytes>;

struct ReleaseStream
{
    void operator()(KxStream* s) const
    {
        if (s)
            s->Release();
    }
};
using StreamPtr = std::unique_ptr<KxStream_ReadWrite_Memory, ReleaseStream>;

bool EndsWithNoCase(const char* text, const char* tail)
{
    const size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && strcasecmp(text + n - m, tail) == 0;
}

// The extension from the last "." of the file name (after the last "/").
const char* ExtensionOf(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* dot = std::strrchr(slash ? slash : path, '.');
    return dot ? dot : "";
}

const char* FileNameOf(const char* path)
{
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

bool IsShareTextPath(const char* path)
{
    return std::strncmp(path, "http://", 7) == 0;
}

void SkipByteOrderMark(const uint8_t*& bytes, int32_t& size)
{
    if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
    {
        bytes += 3;
        size -= 3;
    }
}

}  // namespace brevlin_mix_files

bool VosAppBrevlin::MixNeedsVersion4() const
{
    BrevlinSkin* skin = m_state.skin;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : nullptr;
    if (!skin || !app)
        return false;
    const int32_t first = skin->GetFirstTrackCellY();
    for (int32_t row = first; row < first + m_state.trackCount; ++row)
        for (int32_t column = 0; column < skin->GetColumnCount(); ++column)
        {
            const mm_cellinfo* cell = skin->GetCell(column, row);
            if (!cell || !cell->vars.optionalOn[2] || cell->vars.optionalText[2].IsEmpty())
                continue;
            const KxString& text = cell->vars.optionalText[2];
            Gemvane_File document(app, text.GetText(), text.GetLength());
            Gemvane_File_Object* voices = document.GetObjectOfType(brevlin_mix_files::kVoiceObject);
            for (int32_t n = 1; voices && voices->GetInstance(n); ++n)
            {
                Gemvane_File_ParameterInstance* pattern =
                    voices->GetInstance(n)->GetParameterInstanceById(brevlin_mix_files::kVoicePatternParameter);
                if (pattern && std::strcmp(pattern->GetValueText(), brevlin_mix_files::kRestPattern) != 0)
                    return true;
            }
        }
    return false;
}

bool VosAppBrevlin::WriteMixArchive(const char* mixPath, KxStream* out, bool asLink)
{
    using namespace brevlin_mix_files;
    if (!out)
        return false;
    StreamPtr compact(KxCreateMemoryStream(0));
    if (!compact)
        return false;
    WriteCompactMix(mixPath, compact.get());
    int32_t textLength = 0;
    Bytes text(reinterpret_cast<uint8_t*>(compact->CopyContents(&textLength)));
    if (!text || textLength <= 0)
        return false;

    StreamPtr archive(KxCreateMemoryStream(0));
    if (!archive)
        return false;
    KxMemoryBufferBase<unsigned char> content;
    content.Refer(text.get(), textLength);
    const char* names[] = {kBrevlinMixArchiveMember};
    const KxMemoryBufferBase<unsigned char>* contents[] = {&content};
    if (!KxZipWriteArchive(archive.get(), "brevlin.zip", 1, names, contents))
        return false;
    int32_t zipLength = 0;
    Bytes zip(reinterpret_cast<uint8_t*>(archive->CopyContents(&zipLength)));
    if (!zip || zipLength <= 0)
        return false;
    if (!asLink)
        return out->Write(zip.get(), zipLength) == zipLength;

    KxString base64;
    KxBase64Encode(zip.get(), zipLength, &base64, false, false);
    // No "=" at the end: the readers supply it.
    int32_t length = base64.GetLength();
    while (length > 0 && base64.GetText()[length - 1] == '=')
        --length;
    const char* prefix =
        m_visual.custom.IsNotEmpty() || MixNeedsVersion4() ? kBrevlinMixLinkPrefix4 : kBrevlinMixLinkPrefix3;
    return out->Write(prefix, kBrevlinMixLinkPrefixLength) == kBrevlinMixLinkPrefixLength &&
           out->Write(base64.GetText(), length) == length;
}

bool VosAppBrevlin::ReadMixData(const char* sourcePath, const uint8_t* data, int32_t length,
                                std::set<std::string>* missing, bool askForMessage)
{
    using namespace brevlin_mix_files;
    m_mixPathFromMix = false;
    m_mixReadPartial = false;
    if (!data || length < 4)
        return false;
    const uint8_t* bytes = data;
    int32_t size = length;
    // A text editor's byte-order mark before the text of any form.
    SkipByteOrderMark(bytes, size);
    bool version3 = false, version4 = false;
    bool acceptMessage = false;
    Bytes decoded;
    if (ParseMixLinkPrefix(reinterpret_cast<const char*>(bytes), size, &version3, &version4))
    {
        // Hostile input: the whole link is bounded before it is decoded.
        if (size > kBrevlinMaxMixLinkBytes)
            return false;
        const int32_t skip = MixLinkPrefixLength(reinterpret_cast<const char*>(bytes), size);
        int32_t n = 0;
        decoded.reset(KxBase64UrlDecode(reinterpret_cast<const char*>(bytes) + skip, size - skip, &n));
        if (!decoded || n < 4)
            return false;
        bytes = decoded.get();
        size = n;
        acceptMessage = version4;
        // A link always carries a mix archive: anything else is no mix (the
        // older XML reader would take any text as an empty mix).
        if (bytes[0] != 'P' || bytes[1] != 'K')
            return false;
    }
    Bytes member;
    if (size >= 2 && bytes[0] == 'P' && bytes[1] == 'K')
    {
        KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
        KxZipFile zip(app);
        if (!zip.OpenMemory(bytes, size) || zip.GetItemCount() == 0)
            return false;
        const KxZipItem* found = nullptr;
        for (int32_t i = 0; i < zip.GetItemCount() && !found; ++i)
        {
            const KxZipItem* item = zip.GetItem(i);
            if (item && strcasestr(item->GetMatchingName().GetText(), ".brevlin"))
                found = item;
        }
        // Only the first such member is read, and only within the limit.
        if (!found || found->GetSize() <= 0 || found->GetSize() > kBrevlinMaxMixMemberBytes)
            return false;
        int32_t n = 0;
        member.reset(zip.ReadItem(*found, &n));
        if (!member || n <= 0)
            return false;
        bytes = member.get();
        size = n;
        SkipByteOrderMark(bytes, size);
    }
    const char* text = reinterpret_cast<const char*>(bytes);
    // A text ended by the end-of-file mark older systems wrote (Ctrl-Z).
    while (size > 0 && text[size - 1] == kEndOfFileMark)
        --size;
    if (size < 5 || std::memcmp(text, "{\"m\":", 5) != 0)
    {
        // The older reader takes any text as a mix, an empty one where it
        // finds nothing of the form: its root and what it takes tell whether
        // this is one, from the one parse that reads it.
        BrevlinXmlMixRead shape = BrevlinXmlMixRead::kNoMix;
        const bool read = ReadXmlMix(sourcePath, text, size, missing, &shape);
        m_mixReadPartial = shape == BrevlinXmlMixRead::kPartial;
        return read;
    }

    m_mixVersion = 3;
    bool valid = false;
    {
        Brevlin_JsonParser parser(&m_state, sourcePath, text, size, missing, acceptMessage, askForMessage);
        valid = parser.Succeeded();
    }
    UpdateCellButtons();
    if (!valid)
        return false;
    if (askForMessage && (m_pendingMessage.IsNotEmpty() || MixNeedsVersion4()))
    {
        // The user decides whether a shared mix's message is shown; without
        // an answer (no alert) the message stays out.
        if (!ShowQuestion(new (std::nothrow) IKxAlertResult_BrevlinQueryUseCustomMessage(this), 0,
                          GetMessageText(1365), GetMessageText(1366), false))
            OnCustomMessageAnswer(false);
    }
    return true;
}

void VosAppBrevlin::OnCustomMessageAnswer(bool ok)
{
    if (ok)
        m_visual.custom = m_pendingMessage;
    m_pendingMessage.Clear();
    Repaint();
}

int32_t VosAppBrevlin::LoadMix(const char* path, const uint8_t* data, int32_t length, bool askForMessage)
{
    using namespace brevlin_mix_files;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!path)
        return -999;
    // 2. The path copy, with ".brevlin" unless it is a mix or autosave name.
    const bool shareText = IsShareTextPath(path);
    std::string extended(path);
    const char* extension = ExtensionOf(path);
    if (!shareText && strcasecmp(extension, ".brevlin") != 0 && strcasecmp(extension, ".autosave") != 0)
        extended += ".brevlin";
    // A path that cannot be held is refused before anything changes.
    if (!shareText && extended.size() > static_cast<size_t>(kBrevlinMaxMixPathBytes))
        return -999;
    // 3. The data, or the file; nothing readable leaves the mix untouched.
    Bytes owned;
    if (!data)
    {
        int32_t n = 0, result = 0;
        owned.reset(ReadMixFile(shareText ? path : extended.c_str(), &n, &result, kBrevlinMaxMixLinkBytes));
        if (!owned || n <= 0)
            return -999;
        data = owned.get();
        length = n;
    }
    if (length <= 0)
        return -999;
    // 4.
    ClearMix();
    m_visual.visualiser.Assign("Vortex");
    m_visual.particles.Assign("Rain");
    for (int32_t i : {0, 2, 3, 4, 5, 6})
        m_visual.values[i] = 1;
    m_visual.values[1] = 0;
    // 5.
    std::set<std::string> missing;
    const bool read = ReadMixData(path, data, length, &missing, askForMessage);
    owned.reset();
    // 6. Without a path of its own the mix takes the file's, in the pak
    // named in parentheses when that pak is installed.
    if (!m_mixPathFromMix)
    {
        std::string mixPath = shareText ? std::string(m_mixPath.GetText()) : extended;
        const std::string file = FileNameOf(mixPath.c_str());
        const std::string stem = file.substr(0, file.rfind('.'));
        const size_t open = stem.rfind('(');
        const size_t close = open == std::string::npos ? std::string::npos : stem.find(')', open);
        if (close != std::string::npos)
        {
            const std::string folder = stem.substr(open + 1, close - open - 1);
            if (BrevlinIsPlainName(folder.c_str()) && FindPakByFolderName(folder.c_str()))
            {
                const std::string inPak = "quenvar/brevlin/paks/" + folder + "/" + file;
                if (inPak.size() <= static_cast<size_t>(kBrevlinMaxMixPathBytes))
                    mixPath = inPak;
            }
        }
        m_mixPath.Assign(mixPath.c_str());
    }
    // 7.
    SelectPakOfMixPath(m_mixPath.GetText());
    // 8. A loaded autosave becomes an ordinary mix. Only the file this program
    // writes is deleted: the user-content autosave of the opened file's name,
    // never a path the mix names (a shared mix could name any file).
    if (strcasecmp(ExtensionOf(m_mixPath.GetText()), ".autosave") == 0)
    {
        const KxString own = UserContentPathOf(path);
        if (app && !shareText && strcasecmp(ExtensionOf(own.GetText()), ".autosave") == 0 &&
            BrevlinIsStoredMixPath(own.GetText()))
            KxFile(app, KxMakeDocumentsPath(app, own.GetText())).Delete();
        std::string renamed(m_mixPath.GetText());
        renamed.resize(renamed.size() - std::strlen(".autosave"));
        renamed += ".brevlin";
        if (renamed.size() <= static_cast<size_t>(kBrevlinMaxMixPathBytes))
            m_mixPath.Assign(renamed.c_str());
    }
    // 9.
    UpdateMixName();
    // A mix read in part is open, and the user is told what it is.
    if (read && m_mixReadPartial)
    {
        KxString message;
        message.Format(BrevlinAlertTexts::kPartialMixText,
                       std::strcmp(path, kBrevlinImportedMixPath) == 0 ? BrevlinAlertTexts::kPartialImportName
                                                                 : FileNameOf(path));
        ShowMessageAlert(BrevlinAlertTexts::kPartialMixTitle, message.GetText());
    }
    // 10.
    if (!missing.empty() && !IsEngineOnly())
    {
        KxString message("This mix references content not available to Brevlin, which is shown in red, from the "
                         "following:");
        for (const std::string& pak : missing)
        {
            message.Append("\n");
            message.Append(pak.c_str());
        }
        KxDialog_Alert::ShowMessage(this, "Missing Content", message.GetText());
    }
    Repaint();
    return read ? 0 : -1;
}

int32_t VosAppBrevlin::OpenMix(const char* path, bool newName, const uint8_t* data, int32_t length,
                               bool askForMessage)
{
    if (m_state.playing)
        StopPlayback(false);
    m_loadingMix = true;
    Repaint();
    const int32_t result = LoadMix(path, data, length, askForMessage);
    if (result != 0)
    {
        m_loadingMix = false;
        Repaint();
        return result;
    }
    // A new path keeps a save from overwriting the opened file.
    if (newName || m_fromMixMode)
    {
        ChooseNewMixPath();
        UpdateMixName();
    }
    if (m_fromMixMode)
    {
        RandomiseTempoAndRoot();
        if (m_newRandomize.usedcells)
            RandomiseUsedCells();
        else
            FillRandomMix(true, 0);
        PostTimedMessage(brevlin_mix_files::kNewMixReadyEvent, brevlin_mix_files::kNewMixReadyDelayMs);
    }
    m_fromMixMode = false;
    m_state.gridMode = 0;
    m_loadingMix = false;
    Repaint();
    return 0;
}

bool VosAppBrevlin::OpenMixFileOrBuffer(VosAppBrevlin* app, const char* path, const uint8_t* data, int32_t length)
{
    if (!app || !path)
        return false;
    if (data)
        return app->OpenMix(path, false, data, length, false) == 0;
    KxContext* context = app->m_state.vos ? app->m_state.vos->GetAppContext() : app->GetContext();
    KxStatRecord record;
    if (!context || !context->GetFileSystem() || context->GetFileSystem()->Stat(path, &record) != 0)
        return false;
    return app->OpenMix(path, false, nullptr, 0, false) == 0;
}

bool VosAppBrevlin::SaveMixToFile(const char* mixPath, KxStream* out, bool forced)
{
    using namespace brevlin_mix_files;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!mixPath || std::strlen(mixPath) > static_cast<size_t>(kBrevlinMaxMixPathBytes))
        return false;
    if (mixPath != m_mixPath.GetText())
        m_mixPath.Assign(mixPath);
    m_savingMix = true;
    Repaint();
    if (!forced)
        m_lastListMix.Assign(mixPath);
    bool saved = false;
    if (out)
    {
        saved = WriteMixArchive(mixPath, out, true);
    }
    else
    {
        // Written whole beside the target and renamed over it: a failed save
        // keeps the old file.
        const KxString file = UserContentPathOf(mixPath);
        StreamPtr memory(KxCreateMemoryStream(0));
        saved = app && memory && BrevlinIsStoredMixPath(file.GetText()) &&
                WriteMixArchive(mixPath, memory.get(), true) &&
                KxWriteStreamToFile(app, memory.get(), KxMakeDocumentsPath(app, file.GetText()).GetText(),
                                    kFileBlockBytes) == 0;
        // No alert from the teardown's autosave: the window is going.
        if (!saved && !IsEngineOnly() && !m_quietSave)
            KxDialog_Alert::ShowMessage(this, GetMessageText(kAlertSaveFailed), GetMessageText(16));
    }
    if (!IsEngineOnly())
    {
        RebuildMixList();
        m_savingMix = false;
        Repaint();
    }
    else
    {
        m_savingMix = false;
    }
    return saved;
}

bool VosAppBrevlin::SaveMixAs(const char* extension, bool forced)
{
    // Without a current pak (its folder missing) the mix belongs to the user's pak.
    const char* folder = m_currentPak.folderPath.IsNotEmpty() ? m_currentPak.folderPath.GetText()
                                                              : "quenvar/brevlin/paks/User_Content";
    KxString path;
    path.Format("%s/%s%s", folder, m_saveName.GetText(), extension ? extension : ".brevlin");
    if (m_saveName.IsEmpty() || !BrevlinIsPlainName(m_saveName.GetText()) ||
        path.GetLength() > kBrevlinMaxMixPathBytes)
        return false;
    m_mixPath = path;
    UpdateMixName();
    return SaveMixToFile(m_mixPath.GetText(), nullptr, forced);
}

bool VosAppBrevlin::AutosaveMix()
{
    std::string name(m_mixName.GetText());
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    if (name.size() > static_cast<size_t>(kBrevlinMaxMixPathBytes))
        return false;
    m_saveName.Assign(name.c_str());
    return SaveMixAs(".autosave", true);
}

void VosAppBrevlin::UpdateMixName()
{
    if (!NameMixAfterPath())
        ChooseNewMixPath();
}

bool VosAppBrevlin::NameMixAfterPath()
{
    const char* path = m_mixPath.GetText();
    const char* slash = std::strrchr(path, '/');
    const char* dot = slash ? std::strrchr(slash, '.') : nullptr;
    if (!slash || !dot)
    {
        m_mixName.Clear();
        return false;
    }
    m_mixName.Assign(slash + 1, static_cast<int32_t>(dot - slash - 1));
    return true;
}

std::vector<std::string> VosAppBrevlin::GetMixListHeaderItems() const
{
    if (m_mixListDelete)
        return {GetMessageText(38)};
    if (m_mixListOptions)
        return {GetMessageText(36), GetMessageText(35)};
    return {GetMessageText(33)};
}

int32_t VosAppBrevlin::OnMixListSelect(int32_t index, const char* path)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (index < 0 || !path)
        return 2;
    if (m_mixListDelete)
    {
        if (index == 0)
        {
            m_mixListDelete = false;
        }
        else if (app)
        {
            // Only mixes of the user's pak folder are files this program may delete.
            const KxString own = UserContentPathOf(path);
            const char* extension = brevlin_mix_files::ExtensionOf(own.GetText());
            const bool mixFile = strcasecmp(extension, ".brevlin") == 0 || strcasecmp(extension, ".autosave") == 0;
            const bool deleted = mixFile && BrevlinIsStoredMixPath(own.GetText()) &&
                                 KxFile(app, KxMakeDocumentsPath(app, own.GetText())).Delete();
            if (!deleted && !IsEngineOnly())
                KxDialog_Alert::ShowMessage(this, "File not deleted", "Could not delete file...\n... is it write protected?");
        }
        RebuildMixList();
        return 0;
    }
    if (index == 0)
    {
        m_mixListOptions = !m_mixListOptions;
        RebuildMixList();
        return 0;
    }
    if (index == 1 && m_mixListOptions)
    {
        m_mixListDelete = true;
        RebuildMixList();
        return 0;
    }
    m_lastListMix.Assign(path);
    OpenListedMix(path);
    return 2;
}

void VosAppBrevlin::OpenListedMix(const char* path)
{
    if (OpenMixKeepingCurrent(path, nullptr, 0, false) != 0)
        ShowMessageAlert(BrevlinAlertTexts::kLoadFailedTitle, BrevlinAlertTexts::kLoadFailedText);
}

int32_t VosAppBrevlin::OpenMixKeepingCurrent(const char* path, const uint8_t* data, int32_t length,
                                             bool askForMessage)
{
    using namespace brevlin_mix_files;
    // The open mix as its link first: data that cannot be read as a mix
    // leaves the mix the user had (a damaged text would otherwise leave the
    // grid cleared). -999 is a failure before anything was cleared.
    const KxString keptPath(m_mixPath);
    StreamPtr kept(KxCreateMemoryStream(0));
    const bool saved = kept && WriteMixArchive(keptPath.GetText(), kept.get(), true);
    const int32_t result = OpenMix(path, false, data, length, askForMessage);
    if (result == 0 || result == -999 || !saved)
        return result;
    int32_t n = 0;
    Bytes link(reinterpret_cast<uint8_t*>(kept->CopyContents(&n)));
    if (link && n > 0)
        OpenMix(keptPath.GetText(), false, link.get(), n, false);
    return result;
}

void VosAppBrevlin::ShowMixList()
{
    // The list opens over the grid as grid mode 1, held still while it is refilled.
    EnterGridMode(1);
    m_mixListDelete = false;
    FreezeCurrentList();
    RebuildMixList();
    ShowCurrentListOnly();
}
