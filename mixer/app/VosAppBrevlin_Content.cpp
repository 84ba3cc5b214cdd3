// Loading a cell's content: its cache entry, its stream player (with its
// composer) or disk audio stream, and what the engine plays; effect slots;
// the audio cache's hooks.
#include <algorithm>
#include <cstring>
#include <string>
#include <new>
#include <tuple>
#include <strings.h>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/cache/AudioCache.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibAudiostream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "synth/adapt/VosTimeStretch.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxHostSurface.h"

namespace
{
constexpr int32_t kContentUnity = 0x1000000;

// A composer or synth document given as its share text is its own content.
bool ContentIsShareText(const char* path)
{
    return std::strncmp(path, "http://", 7) == 0;
}

uint8_t* ContentReadHook(void* context, const char* path, int32_t* size, int32_t* result)
{
    auto* s = static_cast<BrevlinMixerState*>(context);
    *size = 0;
    *result = 0;
    // The mixer's reader: share texts of documents, and files bounded in size.
    if (s->app) return s->app->ReadMixFile(path, size, result, kBrevlinMaxCachedFileBytes);
    if (ContentIsShareText(path))
    {
        const size_t n = std::strlen(path);
        auto* bytes = static_cast<uint8_t*>(KxMalloc(n + 1));
        if (!bytes)
        {
            *result = -998;
            return nullptr;
        }
        std::memcpy(bytes, path, n + 1);
        *size = static_cast<int32_t>(n);
        return bytes;
    }
    KxContext* app = s->vos ? s->vos->GetAppContext() : nullptr;
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    int32_t n = 0;
    uint8_t* bytes = files ? files->ReadFile(path, &n, true, kBrevlinMaxCachedFileBytes) : nullptr;
    if (!bytes || n <= 0)
    {
        KxFree(bytes);
        *result = -999;
        return nullptr;
    }
    *size = n;
    return bytes;
}

int32_t ContentDecideHook(void* context, const char* path, int32_t column, int32_t row)
{
    auto* s = static_cast<BrevlinMixerState*>(context);
    return s->app ? s->app->IsSampleContent(column, row, path) : 0;
}

int32_t ContentLengthHook(void* context, const KxTempo* tempo, const char*, int32_t frames, int32_t pitchRatio)
{
    auto* s = static_cast<BrevlinMixerState*>(context);
    if (!s->app) return frames;
    const KxTempo meter = tempo ? *tempo : s->tempo;
    const int32_t ratio = pitchRatio == 0 ? kContentUnity : pitchRatio;
    const int32_t fitted = s->app->QuantiseLoopLength(frames, ratio, meter);
    if (fitted >= 1 || ratio == kContentUnity) return fitted;
    // Too short for a whole bar: the sound keeps its own length transposed. A
    // lower pitch that lengthens it (a sound too short to stretch is only
    // resampled) gets the room up to the end of the bars it plays in, so its
    // end is heard and the cell keeps its bars.
    const int32_t own = VosTimePitchLength(frames, s->outputRate, static_cast<float>(ratio) / kContentUnity);
    if (own <= frames) return frames;
    const int64_t bar = BrevlinBarLength(s->outputRate, s->tempo.GetBpm(), s->tempo.GetBeatsPerBar(),
                                         s->tempo.GetBeatUnit());
    const int64_t room = bar > 0 ? (int64_t(frames) + bar - 1) / bar * bar : frames;
    return static_cast<int32_t>(std::min<int64_t>(own, room));
}

// A disk audio stream that owns the stream of the file it reads.
class BrevlinDiskStream : public VosAppLibAudiostream
{
public:
    explicit BrevlinDiskStream(KxStream* stream) : m_stream(stream) {}
    ~BrevlinDiskStream() override
    {
        Stop();
        if (m_stream) m_stream->Release();
    }

private:
    KxStream* m_stream;
};
}  // namespace

AudioCache* VosAppBrevlin::CreateAudioCache()
{
    AudioCacheConfig config;
    config.read = &ContentReadHook;
    config.decide = &ContentDecideHook;
    config.length = &ContentLengthHook;
    config.format[0] = 16;
    config.format[1] = m_state.outputRate;
    config.format[2] = m_state.outputChannels;
    config.context = &m_state;
    config.vos = m_state.vos;
    return new (std::nothrow) AudioCache(config);
}

bool VosAppBrevlin::FindCell(const mm_cellinfo* cell, int32_t* column, int32_t* row) const
{
    BrevlinSkin* skin = m_state.skin;
    if (!skin || !cell) return false;
    for (int32_t r = 0; r < skin->GetRowCount(); ++r)
        for (int32_t c = 0; c < skin->GetColumnCount(); ++c)
            if (skin->GetCell(c, r) == cell)
            {
                *column = c;
                *row = r;
                return true;
            }
    return false;
}

void VosAppBrevlin::ReloadCell(mm_cellinfo* cell)
{
    int32_t column = 0, row = 0;
    if (FindCell(cell, &column, &row)) LoadCellContent(column, row);
}

void VosAppBrevlin::ReleaseCellObjects(CellVariableData& v)
{
    v.sampleChunks = nullptr;
    v.sampleChunkCount = 0;
    v.sampleBytes = 0;
    if (v.player) v.player->Release();
    v.player = nullptr;
    v.composer = nullptr;
    if (v.audioStream) v.audioStream->Release();
    v.audioStream = nullptr;
}

void VosAppBrevlin::LoadCellContent(int32_t column, int32_t row)
{
    mm_cellinfo* cell = GetCellInfo(column, row);
    if (!cell) return;
    BrevlinMixerState& s = m_state;
    CellVariableData& v = cell->vars;
    // 1.
    v.pak = nullptr;
    v.composer = nullptr;
    v.loadFailed = 0;
    AudioCacheEntry* old = v.cacheEntry;
    const bool content = GetCellKind(cell) == kCellContent;
    if (content) v.contentFlags = 0;
    // 2. The content's own tempo, and what fits it to the mix's tempo and root.
    KxTempo meter(0, 4, 4);
    int32_t rate = kContentUnity, transposition = 0, tempo = 0;
    if (content) GetContentPlayback(cell, &rate, &transposition, &tempo, &meter, column, row);
    // 3. Only paths inside the content folders, and share texts, are opened.
    const char* path = v.content.GetText();
    KxContext* app = s.vos ? s.vos->GetAppContext() : GetContext();
    AudioCacheEntry* entry = nullptr;
    int32_t result = 0;
    const bool shareText = ContentIsShareText(path);
    if (*path && m_cache && (shareText || BrevlinIsAllowedContentPath(app, path)))
    {
        const bool skinCell = FindCell(cell, &column, &row);
        entry = m_cache->Load(path, rate, &meter, skinCell ? column : 0, skinCell ? row : 0, &result);
    }
    // 4. The picture beside the content, tried once per entry.
    if (entry && !entry->pictureTried && !shareText && !IsEngineOnly())
    {
        entry->pictureTried = true;
        const char* dot = std::strrchr(path, '.');
        const char* slash = std::strrchr(path, '/');
        if (dot && (!slash || dot > slash))
            LoadImage((std::string(path, static_cast<size_t>(dot - path)) + ".png").c_str(), entry->picture);
    }
    // 5. A file that is there but reads or decodes to nothing: its path is
    // the message. A missing file only marks the cell (a mix's loader names
    // the missing content once, not once per cell).
    if (!entry && result < 0) ContentLoadFailed(v, shareText);
    // 6. The engine lets go of the cell's objects first.
    s.commandX = column;
    s.commandY = row;
    if (s.server)
        EngineCommand(BrevlinSvr::kUnloadCell);
    else
        ReleaseCellObjects(v);
    // 7-8.
    v.cacheEntry = entry;
    v.loadIndex = -1;
    // Content that reads but does not open as music (a composer document that
    // does not load, a link cut short) would be a silent cell: told as a file
    // that does not decode.
    if (entry && entry->kind == AudioCacheEntry::kImage)
    {
        CreateCellPlayer(cell, rate, transposition, tempo);
        if (!v.player) ContentLoadFailed(v, shareText);
    }
    // A streamed file is read only now: one that is gone or does not decode
    // fails the cell as a decoded one does.
    if (entry && entry->kind == AudioCacheEntry::kDisk && !CreateCellAudioStream(cell))
        ContentLoadFailed(v, false);
    if (entry && entry->kind == AudioCacheEntry::kDecoded)
    {
        v.sampleChunks = entry->chunks;
        v.sampleChunkCount = entry->chunkCount;
        v.sampleBytes = entry->size;
        v.sampleChannels = entry->channels;
    }
    // 9.
    s.commandX = column;
    s.commandY = row;
    EngineCommand(BrevlinSvr::kLoadCell);
    // 10. Released only now that no player is bound to it.
    if (old && m_cache) m_cache->Release(old, m_randomising ? 0 : 1);
    // 11.
    if (content && *path && std::strrchr(path, '.'))
        v.contentFlags = ClassifyContentFile(s.codecs, path, std::strrchr(path, '.'), nullptr, nullptr);
    // 12.
    if (v.cellMode != 1 && v.cellMode != 2 && *path && !entry) v.loadFailed = 1;
    // A take keeps what played: content it held that fails to load again
    // (gone since) is named when it ends; a pick that never loaded is not.
    if (s.mixdown && content && v.cellMode == 0 && *path)
    {
        const auto held = std::make_tuple(column, row, std::string(path));
        if (!v.loadFailed)
            m_contentHeldWhileRecording.insert(held);
        else if (m_contentHeldWhileRecording.count(held))
            m_contentLostWhileRecording.insert(path);
    }
}

void VosAppBrevlin::ContentLoadFailed(CellVariableData& v, bool shareText)
{
    v.loadFailed = 1;
    const char* path = v.content.GetText();
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    KxStatRecord record;
    if (m_quietContentLoads == 0 && (shareText || m_pickedContentLoads > 0 || (files && files->Stat(path, &record) == 0)))
        ShowListAlert("Problem loading file", path);
}

// The document's own texts are kept in the cell; the mix's texts replace
// them (an exported document travels in the third one).
void VosAppBrevlin::ApplyCellSoundTexts(CellVariableData& v, VosMomMidifileMeta* handler)
{
    if (!handler) return;
    handler->GetVoiceNetworksText(&v.composerText[0]);
    handler->GetEffectsText(&v.composerText[1]);
    handler->GetDocumentText(&v.composerText[2]);
    if (v.optionalOn[0] && v.optionalText[0].IsNotEmpty()) handler->SetVoiceNetworks(v.optionalText[0].GetText());
    if (v.optionalOn[1] && v.optionalText[1].IsNotEmpty()) handler->SetEffects(v.optionalText[1].GetText());
    if (v.optionalOn[2] && v.optionalText[2].IsNotEmpty())
        handler->SetDocumentText(v.optionalText[2].GetText(), 0);
}

void VosAppBrevlin::CreateCellPlayer(mm_cellinfo* cell, int32_t, int32_t transposition, int32_t tempo)
{
    BrevlinMixerState& s = m_state;
    CellVariableData& v = cell->vars;
    AudioCacheEntry* entry = v.cacheEntry;
    auto* node = static_cast<VosAppLibMidistream*>(v.player);
    if (!node)
    {
        if (!entry || !entry->image || entry->size <= 0) return;
        // A composer document plays from the synth container made of it,
        // which the entry keeps from then on.
        if (IsGemvaneText(entry->image, entry->size, nullptr))
        {
            Gemvane_File document(s.vos->GetAppContext(), reinterpret_cast<const char*>(entry->image), entry->size);
            KxStream_ReadWrite_Memory* wrapped = document.GetLoadResult() == 0 ? KxCreateMemoryStream(0) : nullptr;
            KxString error;
            int32_t length = 0;
            char* bytes = wrapped && VosMomVrdWrapDocument(s.vos->GetAppContext(), wrapped, &document, &error)
                              ? wrapped->CopyContents(&length)
                              : nullptr;
            if (wrapped) wrapped->Release();
            if (!bytes || length <= 0)
            {
                KxFree(bytes);
                return;
            }
            KxFree(entry->image);
            entry->image = reinterpret_cast<uint8_t*>(bytes);
            entry->size = length;
        }
        // A composer follows the mix's root and tempo itself (its cell set-up):
        // only a MIDI file is transposed and played at the mix tempo.
        const bool midiFile = entry->size >= 4 && std::memcmp(entry->image, "MThd", 4) == 0;
        node = OpenCellStreamNode(entry->image, entry->size, midiFile ? tempo : 0, midiFile ? transposition : 0);
        if (!node) return;
        v.player = node;
        v.playerTempo = midiFile ? tempo : 0;
        v.playerTransposition = midiFile ? transposition : 0;
        VosFxP* composer = node->GetComposerNode();
        if (composer && std::strcmp(composer->GetName(), "FxPGemvane") == 0)
        {
            v.composer = static_cast<FxPGemvane*>(composer);
            ApplyCellSoundTexts(v, node->GetFileHandler());
            SetupCellComposer(&v);
        }
    }
    else
    {
        node->Stop();
    }
    node->Play(0, 0, 0);
}

void VosAppBrevlin::ApplyCellStartValues(int32_t column, int32_t row)
{
    mm_cellinfo* cell = GetCellInfo(column, row);
    // A playing mix (a skin changed while it plays) goes on undisturbed.
    if (!cell || GetCellKind(cell) != kCellContent || m_state.playing) return;
    CellVariableData& v = cell->vars;
    const int32_t start = v.startPosition > 0 ? v.startPosition : 0;
    if (auto* disk = static_cast<VosAppLibAudiostream*>(v.audioStream))
    {
        disk->Stop();
        disk->Seek(start);
        disk->Play(0);
    }
    auto* node = static_cast<VosAppLibMidistream*>(v.player);
    if (!node) return;
    KxTempo meter(0, 4, 4);
    int32_t rate = kContentUnity, transposition = 0, tempo = 0;
    GetContentPlayback(cell, &rate, &transposition, &tempo, &meter, column, row);
    const AudioCacheEntry* entry = v.cacheEntry;
    const bool midiFile = entry && entry->image && entry->size >= 4 && std::memcmp(entry->image, "MThd", 4) == 0;
    if (midiFile && (tempo != v.playerTempo || transposition != v.playerTransposition))
    {
        // The node takes its tuning when it opens, so it is opened again;
        // the engine's player lets go of the old node first.
        if (m_state.server)
        {
            m_state.commandX = column;
            m_state.commandY = row;
            EngineCommand(BrevlinSvr::kUnloadCell);
        }
        else
        {
            node->Release();
            v.player = nullptr;
            v.composer = nullptr;
        }
        CreateCellPlayer(cell, rate, transposition, tempo);
        node = static_cast<VosAppLibMidistream*>(v.player);
        if (!node) return;
    }
    node->Stop();
    node->Seek(start);
    node->Play(0, 0, 0);
}

bool VosAppBrevlin::CreateCellAudioStream(mm_cellinfo* cell)
{
    BrevlinMixerState& s = m_state;
    CellVariableData& v = cell->vars;
    if (!v.cacheEntry) return false;
    KxContext* app = s.vos ? s.vos->GetAppContext() : nullptr;
    KxFileSystem* files = app ? app->GetFileSystem() : nullptr;
    KxStream* stream = files ? files->OpenStream(v.cacheEntry->path, kBrevlinMaxCachedFileBytes) : nullptr;
    if (!stream) return false;
    const int32_t frames = s.blockFormat.frames > 0 ? s.blockFormat.frames : 1024;
    const int32_t channels = s.outputChannels == 1 ? 1 : 2;
    const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), s.outputRate, channels, frames,
                             frames * channels, frames * channels * 4};
    VosAudiostreamOpen record{};
    record.size = sizeof record;
    record.outputBitsHint = 16;
    record.outputRate = s.outputRate;
    record.outputChannels = channels;
    record.format = &format;
    record.stream = stream;
    record.context = s.vos;
    // The node reads the stream while it plays: the stream goes with it.
    auto* node = new (std::nothrow) BrevlinDiskStream(stream);
    if (!node)
    {
        stream->Release();
        return false;
    }
    if (!node->Open(&record))
    {
        node->Release();
        return false;
    }
    node->Seek(v.startPosition > 0 ? v.startPosition : 0);
    node->Play(0);
    if (v.audioStream) v.audioStream->Release();
    v.audioStream = node;
    return true;
}

void VosAppBrevlin::ReleaseCellPlayers()
{
    CloseFxSlotEditor();
    BrevlinSkin* skin = m_state.skin;
    if (!skin) return;
    for (int32_t r = 0; r < skin->GetRowCount(); ++r)
        for (int32_t c = 0; c < skin->GetColumnCount(); ++c)
            if (mm_cellinfo* cell = skin->GetCell(c, r))
            {
                m_state.commandX = c;
                m_state.commandY = r;
                if (m_state.server && GetCellKind(cell) == kCellContent) EngineCommand(BrevlinSvr::kUnloadCell);
                ReleaseCellObjects(cell->vars);
            }
}

VosAppLibMidistream* VosAppBrevlin::OpenCellStreamNode(const uint8_t* data, int32_t size, int32_t tempo,
                                                      int32_t transposition)
{
    BrevlinMixerState& s = m_state;
    const int32_t frames = s.blockFormat.frames > 0 ? s.blockFormat.frames : 1024;
    const int32_t channels = s.outputChannels == 1 ? 1 : 2;
    const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), s.outputRate, channels, frames,
                             frames * channels, frames * channels * 4};
    VosMomConfig config{};
    config.size = sizeof config;
    config.context = s.vos;
    config.format.size = sizeof config.format;
    config.format.sampleRate = s.outputRate;
    config.format.channels = channels;
    ApplyFileRequest(&config);
    const VosMidistreamOptions options{8, 0};
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, s.vos, {}};
    const VosMomMidifileFlags flags{static_cast<int32_t>(sizeof(VosMomMidifileFlags)), tempo, transposition, 0,
                                    s.vos};
    return VosAppLibMidistream::CreateAndOpen(&options, &init, &format, data, size, &config, &flags);
}

uint32_t VosAppBrevlin::GetContentColour(const char* name, const char* extension) const
{
    const bool generated = (ClassifyContentFile(m_state.codecs, name ? name : "", extension, nullptr, nullptr)
                            & kContentGenerated) != 0;
    const BrevlinSkin* skin = m_state.skin;
    return skin ? static_cast<uint32_t>(skin->GetSkinValue("colours", generated ? "gemvanecelltextc" : "filecelltextc"))
                : 0;
}

int32_t VosAppBrevlin::LoadImage(const char* path, BrevlinImageRecord& record)
{
    if (IsEngineOnly())
        return 0;
    if (record.image)
        record.image->Release();
    record = BrevlinImageRecord();
    KxGuiAdaptor* adaptor = GetSurface() ? GetSurface()->GetGuiAdaptor() : nullptr;
    record.image = adaptor && path && *path ? adaptor->LoadImageFile(path) : nullptr;
    if (!record.image)
        return -999;
    record.width = record.image->GetWidth();
    record.height = record.image->GetHeight();
    return 0;
}

void VosAppBrevlin::LoadSkinImage(int32_t index)
{
    BrevlinSkin* skin = m_state.skin;
    if (IsEngineOnly() || !skin || skin->GetImage(index))
        return;
    if (!skin->LoadSlotImage(index))
        skin->LoadSlotImage(index);
}
