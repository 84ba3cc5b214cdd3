#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "base/KxSafePath.h"
#include "base/KxSystem.h"
#include "base/StringResource.h"
#include "composer/runtime/KxTempoSync.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinStartUp.h"
#include "mixer/app/BrevlinRecordingNames.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/cache/ZipMount.h"
#include "mixer/content/BrevlinUserMixMove.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxPlatform.h"
#include "platform/KxUserFolders.h"
#include "resources/GemvaneMountArchives.h"
#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/VosHostMenuClass.h"
#include "sound/codecs/Codecs.h"
#include "sound/dsp/VosDspTables.h"
#include "sound/hostinfo/VosAppLibHostinfo.h"
#include "sound/modules/VosMomR.h"
#include "sound/output/AomSession.h"
#include "toolkit/core/KxHostSurface.h"

namespace
{
constexpr int32_t kTickIntervalMs = 20;
constexpr uint32_t kSplashMs = 4000;
const char kStringsPath[] = "quenvar/brevlin/strings.xml";
const char kOptionsPath[] = "quenvar/brevlin/configuration/options.xml";
const char kSkinsFolder[] = "quenvar/brevlin/skins";
const char kUserContent[] = "quenvar/brevlin/paks/User_Content";

// The full path of a name under the documents folder.
std::string DocumentsPath(KxContext* context, const char* name)
{
    KxString path = KxMakeDocumentsPath(context, name);
    return path.GetText();
}

void CreateDocumentsFolder(KxContext* context, const char* name)
{
    KxFile(context, DocumentsPath(context, name).c_str()).CreateFolder();
}

// Removes a folder of the documents folder that the catalogue names, when it
// is empty. The catalogue can come from the user's disk, so only a safe
// relative name is taken; a folder that holds anything stays.
void DeleteEmptyDocumentsFolder(KxContext* context, const char* name)
{
    if (!name || !*name || !KxIsSafeRelativeName(name))
        return;
    const std::string path = DocumentsPath(context, name);
    KxFile folder(context, path.c_str());
    if (folder.IsFolder())
        KxDeletePath(context, path.c_str());
}
}  // namespace

// ---------------------------------------------------------------------------
// Free helpers

void BrevlinRunAutoDeleteList(KxContext* context)
{
    if (!context)
        return;
    const std::string list = KxPlatformAppDataFolder() + "/" + kBrevlinAutoDeleteName;
    int32_t size = 0;
    unsigned char* bytes = KxReadDiskFile(context, list.c_str(), &size, kBrevlinMaxAutoDeleteBytes);
    if (bytes && size > 0 && size <= kBrevlinMaxAutoDeleteBytes)
    {
        const char* text = reinterpret_cast<const char*>(bytes);
        int32_t start = 0;
        for (int32_t i = 0; i <= size; ++i)
        {
            if (i < size && text[i] != '\n')
                continue;
            std::string line(text + start, static_cast<size_t>(i - start));
            start = i + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            // A folder goes only when empty: the platform removes nothing else.
            KxDeletePath(context, DocumentsPath(context, line.c_str()).c_str());
        }
    }
    KxFree(bytes);
    KxDeletePath(context, list.c_str());
}

bool BrevlinChooseDeviceFormat(const AomDeviceFormat* formats, int32_t count, int32_t* rate, int32_t* channels)
{
    *rate = 8000;
    *channels = 0;
    bool found = false;
    for (int32_t i = 0; formats && i < count; ++i)
        if (formats[i].sampleRate > *rate)
        {
            *rate = formats[i].sampleRate;
            *channels = formats[i].channels;
            found = true;
        }
    return found;
}

// ---------------------------------------------------------------------------
// Init

bool VosAppBrevlin::Init(VosContext* context)
{
    if (!context || !context->GetAppContext())
        return false;
    m_state.vos = context;
    KxContext* app = context->GetAppContext();

    MountContent();

    if (!app->GetTempoSync())
        m_ownTempoSync = new KxTempoSync(app);

    SetName("VosAppBrevlin");

    m_state.gridMode = 0;
    m_state.touchScreen = true;
    m_state.keyboard = true;
    m_state.hostMenu = true;
    m_state.sendMessage = false;
    m_state.tempo = KxTempo(60, 4, 4);
    context->PushDialog(this);
    m_state.app = this;
    // Keys go to the dialog on top of the stack over the mixer, only to it.
    if (!IsEngineOnly() && GetSurface())
        GetSurface()->SetKeyRouter(&VosAppBrevlin::RouteKeyToTopDialog, this);

    if (!Construct())
        return false;

    m_state.splashEnd = 0;
    m_state.popupCloseTime = 0;
    m_skinsFolder.Assign(kSkinsFolder);

    ReadAndDeleteTextFile("mm_forceskinprefix.tmp", m_forcedSkinPrefix);
    ReadAndDeleteTextFile("mm_forcefixedoptionsprefix.tmp", m_forcedFixedOptionsPrefix);

    m_midiOut = VosMomR::CreateAndOpen(context, nullptr);
    if (StartUp() != 0)
        return false;

    const KxPoint size = GetSurface() ? GetSurface()->GetSizeValue() : KxPoint{0, 0};
    Move(0, 0);
    SetSize(size.x, size.y);

    m_state.tickCounter = 1;
    m_state.ticksPerHalfSecond = 500 / m_state.tickInterval;
    m_state.startTime = KxGetTickCount();
    m_state.splashEnd = m_state.startTime + kSplashMs;
    m_splashShown = true;
    ShowSplashCoveredButtons(false);
    m_state.lastToggle = m_state.startTime;
    m_state.lastHalfSecond = m_state.startTime;
    m_settingsCaption.AssignInt(m_state.tempo.GetBpm());
    m_state.tickSuspended = false;

    PostTimedMessage(kTickEvent, m_state.tickInterval);

    context->PushApplication(this);
    m_initialised = true;
    Repaint();
    s_current = this;
    // Every pak included, then the random-mix choice refreshed (hidden paks
    // stay included; the others pass the new-mix filters or not).
    for (int32_t i = 0; i < m_paks.Count(); ++i)
        m_paks.At(i)->listedFlag = 1;
    BrevlinComputeListedFlags(m_paks, m_newRandomize.showgenpaks != 0, m_newRandomize.showlooppaks != 0);
    return true;
}

void VosAppBrevlin::MountContent()
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!app)
        return;
    BrevlinRunAutoDeleteList(app);
    mountSkinArchive(app);
    mountBuiltInArchives(app);
    KxMountMixerContentFolders(app, KxGetCommonAppDataFolder().GetText(), KxGetDocumentsFolder(app).GetText());
}

int32_t VosAppBrevlin::ReadAndDeleteTextFile(const char* name, KxString& buffer)
{
    buffer.Clear();
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    if (!app || !name)
        return -1;
    const std::string path = DocumentsPath(app, name);
    int32_t size = 0;
    unsigned char* bytes = KxReadDiskFile(app, path.c_str(), &size, kBrevlinMaxSmallTextBytes);
    // A regular file over the bound is deleted unread; anything else stays.
    KxStatRecord record;
    if (!bytes && (KxStat(path.c_str(), &record) != 0 || (record.mode & 0xF000) != KX_STAT_REGULAR))
        return -1;
    if (bytes && size > 0)
        buffer.Assign(reinterpret_cast<const char*>(bytes), size);
    KxFree(bytes);
    KxDeletePath(app, path.c_str());
    return 0;
}

const char* VosAppBrevlin::DefaultPakFolder() const
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    return AreContentPaksMounted(app) ? "quenvar/brevlin/paks/KX_RarAre1_DMaj"
                                               : "quenvar/brevlin/paks/ZZZ_Rests";
}

AomSession* VosAppBrevlin::CreateOutputSession()
{
    return m_state.vos ? m_state.vos->CreateAudioOutputSession() : nullptr;
}

// ---------------------------------------------------------------------------
// StartUp

int32_t VosAppBrevlin::StartUp()
{
    BrevlinMixerState& s = m_state;
    VosContext* vos = s.vos;
    KxContext* app = vos->GetAppContext();

    // 1. Defaults. Both generators seed themselves from their address (the
    // base library's seed hook makes tests repeatable).
    s.random.SetSeed(0);
    m_random.SetSeed(0);
    s.tickInterval = kTickIntervalMs;
    s.pressKind = -1;
    s.panMode = false;
    s.tickForcedRepaint = false;
    for (KxBase*& editor : s.editors)
        editor = nullptr;
    s.helpShown = false;

    // 2. Host information.
    VosAppLibHostinfoInit hostInit;
    hostInit.context = app;
    s.hostinfo = VosAppLibHostinfo::Create(app, &hostInit);
    if (!s.hostinfo)
        return -999;

    // 3. Catalogue: the context's, else the mixer's own.
    if (vos->GetStringResource())
    {
        s.strings = vos->GetStringResource();
    }
    else
    {
        StringResource* strings = new (std::nothrow) StringResource(kStringsPath, app);
        if (!strings || strings->GetStatus() != 0)
        {
            delete strings;
            return -998;
        }
        vos->SetStringResource(strings);
        s.strings = strings;
        s.ownsStrings = true;
    }

    // 4. Text buffers and the host soft-key labels.
    for (KxString* buffer : s.textBuffers)
        buffer->Clear();
    if (VosHostMenuClass* menu = vos->GetHostMenu())
        menu->SetLabels(GetMessageText(151), GetMessageText(152), GetMessageText(157), GetMessageText(148),
                        GetMessageText(153));

    // 5. Help and wavetable defaults.
    s.helpShown = false;
    m_helpPath.Assign("quenvar/brevlin/help/lbrevlin.txt");
    s.helpLastKind = -1;
    m_dlsPath.Clear();
    s.dlsModule = nullptr;
    s.dlsRed = 0;
    s.dlsPoly = 32;
    s.dlsChorus = 1;
    s.dlsReverb = 1;
    s.dlsBoost = 0;
    s.dlsSpmidi = 1;

    // 6. The host information snapshot beside the pak archives, and the codecs.
    s.zipMount = new (std::nothrow) ZipMount(s.hostinfo, "quenvar/brevlin/paks/zips");
    s.codecs = new (std::nothrow) Codecs();

    // 7. Audio defaults.
    s.outputRate = 22050;
    s.outputChannels = 2;
    s.bytesPerSample = 4;
    s.captureRate = 22050;
    s.captureChannels = 1;

    // 8. First options pass (the block settings reach the sound context
    // before the output exists).
    LoadOptionsFile(KxMakeDocumentsPath(app, kOptionsPath).GetText());

    // 9. The output server.
    s.output = CreateOutputSession();
    if (!s.output)
        return -999;

    // 10. The device format with the highest rate above 8000 Hz.
    int32_t formatCount = 0;
    AomDeviceFormat* formats = s.output->GetFormats(&formatCount);
    BrevlinChooseDeviceFormat(formats, formatCount, &s.deviceRate, &s.deviceChannels);
    KxFree(formats);

    // 11. The capture (not for the engine-only object); the output channels.
    if (!IsEngineOnly()) CreateCapture();
    s.outputChannels = s.deviceChannels > 0 ? s.deviceChannels : 2;

    // 12. Selection, clipboard and mix defaults.
    s.cellButtonMode = 0;
    s.gridMode = 0;
    s.tool = 0;
    s.levelMode = 0;
    m_clipboardPath.Clear();
    s.clipboardKind = 15;
    s.globalValue3 = 3;
    s.globalValue4 = 0;
    m_mixPath.Clear();
    m_pakName.Clear();
    m_defaultPakPath.Assign(DefaultPakFolder());
    s.pendingTempo = 0;
    s.pendingRoot = 0;

    // 13. The documents folder.
    PrepareContentRoot();

    // 14-16. Fixed options, master volume, second options pass.
    KxString fixed;
    fixed.Format("quenvar/brevlin/%s%s", m_forcedFixedOptionsPrefix.GetText(), "fixedoptions.xml");
    ReadFixedOptions(fixed.GetText());
    SetMasterVolume(127);
    ReadOptions();

    // 17. The skin.
    const int32_t skinResult = LoadSkin();
    if (skinResult != 0)
        return skinResult;

    // 18. The master equaliser, when the synthesizer offers one.
    VosFxInitRecord fxInit = {};
    fxInit.size = sizeof fxInit;
    fxInit.context = vos;
    const intptr_t eq = CreateFxUnitByClass("equaliser", &fxInit);
    if (eq != 0 && !(eq >= -1024 && eq <= -1))
        s.equaliser = reinterpret_cast<KxBase*>(eq);
    // The equaliser made now takes the stored text at once, not only when
    // its editor opens.
    ApplyEqualiserSetting();

    // 19. Cell images.
    LoadSkinCellImages();
    // 20. The wavetable file the options name (a failed load keeps none).
    if (m_dlsPath.IsNotEmpty())
        LoadDlsBank(m_dlsPath.GetText(), true);

    // 21. Folders.
    PrepareFolders();

    // 22-24. Frame size and the block format.
    s.bytesPerFrame = 4 * s.outputChannels;
    s.server = nullptr;
    int32_t frames = 1024;
    KxGetDefaultAudioSettings(nullptr, nullptr, nullptr, nullptr, &frames, nullptr);
    s.blockFormat.size = 24;
    s.blockFormat.rate = s.outputRate;
    s.blockFormat.channels = s.outputChannels;
    s.blockFormat.frames = frames;
    s.blockFormat.samples = frames * s.outputChannels;
    s.blockFormat.bytes = s.blockFormat.samples * 4;

    // 25-28. Start cell, paks and the default pak.
    s.selX = 0;
    s.selY = 0;
    s.playing = false;
    s.playElapsed = 0;
    InitPakList();
    ScanPaks(false);
    ReadKitFlags();
    const bool found = SelectPak(m_defaultPakPath.GetText(), 1, true);
    m_pakHomeLabel.Assign(GetMessageText(1162));
    if (found)
        m_pakHomeLabel.Append(m_currentPak.displayName);

    // 29. Per-track arrays and the audio cache.
    if (AllocateTrackArrays() != 0)
        return -998;
    m_cache = CreateAudioCache();

    // 30-31. New mix path, screen, mix list.
    ChooseNewMixPath();
    BuildScreenAtStartup();
    RebuildMixList();

    // 32. The test run of the audio path (not for the engine-only object).
    if (!IsEngineOnly())
    {
        StartPlayback(0, true);
        if (AudioCapture* capture = GetCapture()) capture->TestDuplex();
        StopPlayback(false);
    }

    // 33-34. The switches become help conditions of the skin.
    UpdateSoftKeys();
    if (s.skin)
    {
        if (s.hostMenu)
            s.skin->AppendHelpTags(";hostmenu");
        if (s.sendMessage)
            s.skin->AppendHelpTags(";sendmess");
    }
    InitDialogHostRecords();
    return 0;
}

int32_t VosAppBrevlin::LoadSkin()
{
    BrevlinMixerState& s = m_state;
    KxContext* app = s.vos->GetAppContext();
    // A forced skin that does not read falls back to the built-in skins, as
    // a missing one does: the mixer still starts.
    const std::string chosen = ChooseSkinPath();
    const std::string paths[] = {chosen, m_skinsFolder.GetText()};
    BrevlinSkin* skin = nullptr;
    int32_t result = -999;
    for (const std::string& path : paths)
    {
        if (skin && path == chosen)
            continue;
        skin = new (std::nothrow) BrevlinSkin(s.vos, app, GetSurface(), kSkinsFolder);
        if (!skin)
            return -998;
        result = skin->Load(path.c_str(), m_forcedSkinPrefix.GetText(), !IsEngineOnly());
        if (result == 0)
            break;
        skin->Release();
        skin = nullptr;
        if (path == m_skinsFolder.GetText())
            break;
    }
    if (!skin)
        return result;
    s.skin = skin;
    skin->Register();
    return 0;
}

int32_t VosAppBrevlin::AllocateTrackArrays()
{
    BrevlinMixerState& s = m_state;
    const int32_t tracks = s.skin ? s.skin->GetTrackCount() : 0;
    const int32_t columns = s.skin ? s.skin->GetColumnCount() : 0;
    s.trackCount = tracks;
    s.columnCount = columns;
    s.columnState = new (std::nothrow) int32_t[columns + 1];
    int32_t** plain[] = {&s.volume, &s.muteSoloStored};
    for (int32_t** array : plain)
        *array = new (std::nothrow) int32_t[tracks + 1]();
    BrevlinShared** shared[] = {&s.gain, &s.pan, &s.queuedCell, &s.playMode, &s.muteSolo, &s.lockedCell,
                                &s.trigger, &s.playingCell, &s.playingPhase, &s.fxBypass, &s.peakLevel};
    for (BrevlinShared** array : shared)
        *array = new (std::nothrow) BrevlinShared[tracks + 1]();
    s.fx = new (std::nothrow) KxBase*[tracks + 1]();
    s.fxTitle = new (std::nothrow) KxString[tracks + 1];
    if (!s.columnState || !s.fx || !s.fxTitle)
        return -998;
    for (int32_t** array : plain)
        if (!*array)
            return -998;
    for (BrevlinShared** array : shared)
        if (!*array)
            return -998;
    for (int32_t c = 0; c <= columns; ++c)
        s.columnState[c] = -1;
    const int32_t* gains = GetMidiGainTable();
    for (int32_t t = 0; t <= tracks; ++t)
    {
        s.volume[t] = 127;
        s.gain[t] = gains ? gains[127] : 0x1000000;
        s.pan[t] = 64;
        s.queuedCell[t] = -1;
        s.lockedCell[t] = -1;
    }
    s.launchedColumn = -1;
    s.lockedColumn = -1;
    return 0;
}

void VosAppBrevlin::PrepareContentRoot()
{
    KxContext* app = m_state.vos->GetAppContext();
    KxGetDocumentsFolder(app).CreateFolder();
}

void VosAppBrevlin::PrepareFolders()
{
    KxContext* app = m_state.vos->GetAppContext();
    CreateDocumentsFolder(app, "quenvar/brevlin/configuration");
    DeleteEmptyDocumentsFolder(app, GetMessageText(29));
    CreateDocumentsFolder(app, kUserContent);
    m_userContentPath.Assign(kUserContent);
    // Recordings cut short by a killed process leave their temporaries.
    const std::string documents = KxGetDocumentsFolder(app).GetPath().GetText();
    const char* recordings[] = {m_mixdown.folderpath, m_mic.folderpath, GetMessageText(8), GetMessageText(14),
                                "quenvar/brevlin/recordings"};
    for (const char* folder : recordings)
        if (folder && *folder && BrevlinIsPlainFolder(folder))
            RemoveStaleRecordingTemporaries(documents + "/" + folder);
    DeleteEmptyDocumentsFolder(app, GetMessageText(8));
    DeleteEmptyDocumentsFolder(app, GetMessageText(14));
    CreateDocumentsFolder(app, "quenvar/brevlin/fx");
    CreateDocumentsFolder(app, "quenvar/brevlin/tg");
}

void VosAppBrevlin::LoadSkinCellImages()
{
    if (IsEngineOnly() || !m_state.skin)
        return;
    m_state.skin->LoadCellImages();
}



void VosAppBrevlin::SetMasterVolume(int32_t volume)
{
    if (volume < 0)
        volume = 0;
    if (volume > 127)
        volume = 127;
    m_state.masterVolume = volume;
    const int32_t* gains = GetMidiGainTable();
    m_state.masterGain = gains ? gains[volume] : 0;
}


