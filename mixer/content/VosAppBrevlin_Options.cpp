// The options files of the application: the three reading passes over the
// kept "options.xml" text, the fixed options, the writer and ReadTextOrFile.
// The settings live in the application's members; each pass copies them into
// a BrevlinOptions record, reads the text over it and copies them back.
#include <cstring>
#include <string>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxResult.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "sound/hostinfo/VosAppLibHostinfo.h"
#include "sound/graph/VosFxP.h"

namespace brevlin_app_options
{
// A whole file of the virtual file system or the disk, refused (null) when
// missing, empty or longer than maxBytes. KxMalloc, NUL-terminated.
uint8_t* ReadBounded(KxContext* app, const char* path, int32_t maxBytes, int32_t* size)
{
    *size = 0;
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    if (!files || !path || !*path)
        return nullptr;
    KxStatRecord record;
    // The size from Stat turns an oversized file away before any of it is loaded. The read gets
    // the same limit and its length is tested again, as the file may have changed in between.
    if (files->Stat(path, &record) != 0 || (record.mode & KX_STAT_FOLDER) || record.size > maxBytes)
        return nullptr;
    int32_t n = 0;
    unsigned char* bytes = files->ReadFile(path, &n, true, maxBytes);
    if (!bytes || n <= 0 || n > maxBytes)
    {
        KxFree(bytes);
        return nullptr;
    }
    *size = n;
    return bytes;
}

// The master equaliser takes a parameter text, or the first unit's "p" text
// of an effect network text.
void ApplyEqualiserText(KxBase* equaliser, const KxString& text)
{
    // A missing equaliser or one of another type gives null here, and the text is then ignored.
    auto* unit = dynamic_cast<VosFxP*>(equaliser);
    if (!unit || text.IsEmpty())
        return;
    const char* t = text.GetText();
    // Text that does not open with an angle bracket is the parameter text itself.
    if (t[0] != '<')
    {
        unit->SetParametersText(t);
        return;
    }
    // The blank in the pattern keeps a longer name that ends in p, such as amp, from matching. The
    // four characters skipped below are the blank, the p, the equals sign and the opening quote.
    const char* p = std::strstr(t, " p=\"");
    if (!p)
        return;
    p += 4;
    const char* end = std::strchr(p, '"');
    if (!end)
        return;
    const std::string parameters(p, static_cast<size_t>(end - p));
    unit->SetParametersText(parameters.c_str());
}
}  // namespace brevlin_app_options

// ReadFixedOptions and ReadOptions hand these limits to their readers; the first pass reads
// without them.
BrevlinDeviceLimits VosAppBrevlin::GetDeviceLimits() const
{
    BrevlinDeviceLimits device;
    device.rate = m_state.deviceRate;
    device.channels = m_state.deviceChannels;
    return device;
}

// Copies the live settings over o. Callers start from m_options, so a field without a live member,
// such as baseFileName, or one whose capture or engine is absent keeps the value of the last pass.
void VosAppBrevlin::CollectOptions(BrevlinOptions& o) const
{
    const BrevlinMixerState& s = m_state;
    o.visual = m_visualDefaults;
    o.outputRate = s.outputRate;
    o.outputChannels = s.outputChannels;
    o.mixdown = m_mixdown;
    o.mic = m_mic;
    o.random = m_newRandomize;
    o.forceSkin = m_forcedSkinFolder;
    o.dlsFile = m_dlsPath;
    o.dlsRed = s.dlsRed;
    o.dlsPoly = s.dlsPoly;
    o.dlsChorus = s.dlsChorus;
    o.dlsReverb = s.dlsReverb;
    o.dlsBoost = s.dlsBoost;
    o.dlsSpmidi = s.dlsSpmidi;
    o.midiVolume = s.masterVolume;
    o.equaliser = m_equaliserSetting;
    if (const AudioCapture* capture = GetCapture())
    {
        o.micInputFx = capture->IsInputFxEnabled();
        o.inputFx.Assign(capture->GetInputFxText());
    }
    if (s.vos)
    {
        o.blockFrames = s.vos->GetAudioBlockFrames();
        o.blockCount = s.vos->GetBlockCount();
    }
}

// Counterpart of CollectOptions: keeps the record as the new m_options and hands the values back
// to the live members. A setting handled in only one of the two would be lost or go stale between
// passes.
void VosAppBrevlin::ApplyOptions(const BrevlinOptions& o)
{
    BrevlinMixerState& s = m_state;
    m_options = o;
    m_visualDefaults = o.visual;
    s.outputRate = o.outputRate;
    s.outputChannels = o.outputChannels;
    m_mixdown = o.mixdown;
    m_mic = o.mic;
    m_newRandomize.CopyFrom(o.random);
    m_forcedSkinFolder = o.forceSkin;
    m_dlsPath = o.dlsFile;
    s.dlsRed = o.dlsRed;
    s.dlsPoly = o.dlsPoly;
    s.dlsChorus = o.dlsChorus;
    s.dlsReverb = o.dlsReverb;
    s.dlsBoost = o.dlsBoost;
    s.dlsSpmidi = o.dlsSpmidi;
    SetMasterVolume(o.midiVolume);
    m_equaliserSetting = o.equaliser;
    if (AudioCapture* capture = GetCapture())
    {
        capture->SetInputFxEnabled(o.micInputFx);
        // An empty text leaves the capture's present effect in place instead of clearing it.
        if (o.inputFx.IsNotEmpty()) capture->SetInputFxText(o.inputFx.GetText());
    }
    if (s.vos)
    {
        s.vos->SetBlockFrames(o.blockFrames);
        s.vos->SetBlockCount(o.blockCount);
    }
}

// First pass. The text stays in m_state because ReadOptions and ReadKitFlags read it again, and
// ReadKitFlags frees it, so the calls must come in that order.
int32_t VosAppBrevlin::LoadOptionsFile(const char* path)
{
    // The old text goes first, so after a failed load ReadOptions finds none and answers -999.
    KxFree(m_state.optionsText);
    m_state.optionsText = nullptr;
    m_state.optionsLength = 0;
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : nullptr;
    int32_t size = 0;
    uint8_t* bytes = brevlin_app_options::ReadBounded(app, path, kBrevlinMaxOptionsBytes, &size);
    if (!bytes)
        return -999;
    m_state.optionsText = reinterpret_cast<char*>(bytes);
    m_state.optionsLength = size;
    BrevlinOptions o = m_options;
    CollectOptions(o);
    BrevlinReadOptionsFirstPass(m_state.optionsText, size, o);
    ApplyOptions(o);
    // ApplyOptions merely stores the equaliser text; this call passes it on to the unit.
    ApplyEqualiserSetting();
    return 0;
}

void VosAppBrevlin::ApplyEqualiserSetting()
{
    brevlin_app_options::ApplyEqualiserText(m_state.equaliser, m_equaliserSetting);
}

// Reads a separate file with its own size limit. Its text is freed once parsed, and the options
// text kept for the later passes is not touched.
int32_t VosAppBrevlin::ReadFixedOptions(const char* path)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : nullptr;
    int32_t size = 0;
    uint8_t* bytes = brevlin_app_options::ReadBounded(app, path, kBrevlinMaxFixedOptionsBytes, &size);
    if (!bytes)
        return -999;
    BrevlinOptions o = m_options;
    CollectOptions(o);
    BrevlinReadFixedOptionsText(reinterpret_cast<const char*>(bytes), size, GetDeviceLimits(), o);
    KxFree(bytes);
    ApplyOptions(o);
    // Messages are offered only when the host says it can send them.
    if (o.sendOn && m_state.hostinfo && m_state.hostinfo->GetInfo(VOS_HOSTINFO_DERIVED2, nullptr) != 0)
        m_state.sendMessage = true;
    return 0;
}

int32_t VosAppBrevlin::ReadOptions()
{
    if (!m_state.optionsText)
        return -999;
    BrevlinOptions o = m_options;
    CollectOptions(o);
    BrevlinReadOptionsText(m_state.optionsText, m_state.optionsLength, GetDeviceLimits(), o);
    ApplyOptions(o);
    return 0;
}

// Last pass. It works on m_paks, so the paks must have been scanned before. The kept text is given
// up here, which makes a second call do nothing and still answer 0.
int32_t VosAppBrevlin::ReadKitFlags()
{
    if (m_state.optionsText)
        BrevlinReadKitFlagsText(m_state.optionsText, m_state.optionsLength, m_paks);
    KxFree(m_state.optionsText);
    m_state.optionsText = nullptr;
    m_state.optionsLength = 0;
    return 0;
}

int32_t VosAppBrevlin::WriteOptions(const char* path)
{
    if (IsEngineOnly() || !path || !*path)
        return -999;
    // Collected afresh, so settings changed since the last pass are written with their present
    // values.
    BrevlinOptions o = m_options;
    CollectOptions(o);
    KxString text;
    BrevlinWriteOptionsText(o, m_paks, text);
    return KxSafeWriteFile(path, text.GetText(), static_cast<size_t>(text.GetLength())) == KxSafeFile::kOk ? 0
                                                                                                         : -999;
}

// Takes either effect text or the path of a file that holds it. The value need not be terminated,
// as length bounds it; a null or empty one clears target and counts as success.
int32_t VosAppBrevlin::ReadTextOrFile(KxString& target, const char* value, int32_t length)
{
    if (!value || length <= 0)
    {
        target.Clear();
        return 0;
    }
    const std::string text(value, static_cast<size_t>(length));
    // An angle bracket anywhere marks the value as text; without one it is a path.
    if (text.find('<') != std::string::npos)
    {
        target.Assign(text.c_str(), static_cast<int32_t>(text.size()));
        return 0;
    }
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    KxString content;
    // The file is read into a local string, so target keeps its old text on failure.
    if (!BrevlinReadFxmFile(app, text.c_str(), content))
        return -999;
    target = content;
    return 0;
}
