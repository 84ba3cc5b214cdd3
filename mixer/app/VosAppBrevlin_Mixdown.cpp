// Live mixdowns (the playing mix captured after the soft clip into an audio
// encoder, or the cells' MIDI events into a Standard MIDI File), the
// recording preview, the announcement of a finished recording and deleting
// a recording file.
#include <cerrno>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxStr.h"
#include "base/KxSystem.h"
#include "composer/runtime/MidiFileWriter.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinRecording.h"
#include "mixer/app/BrevlinRecordingNames.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/engine/BrevlinMidiMixdown.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomLimits.h"
#include "sound/codecs/VosEncode.h"
#include "sound/streams/AudioFilePlayer.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"

namespace
{
// Starting value for the chunk size handed to CreateAudioEncoder by address, so the call can
// answer with another one. It is used again when the answer is zero or less.
constexpr int32_t kBrevlinMixdownChunkFrames = 1024;
// The sample data a recording file takes (tests lower it).
int32_t g_recordingByteLimit = kBrevlinMaxRecordingDataBytes;

// Hands the drained chunks to the audio encoder, until a write to the file fails.
class BrevlinEncoderSink : public IBrevlinRecordingEncoder
{
public:
    // Borrows both pointers and has no destructor: the encoder and the file are released by
    // VosAppBrevlin, which deletes this sink before it releases either of them.
    BrevlinEncoderSink(VosEncode* encoder, KxStream_WriteOnly_File* file) : m_encoder(encoder), m_file(file) {}
    void WriteChunk(const uint8_t* data, int32_t bytes) override
    {
        // After a failed write the chunks are dropped without an error from here;
        // HasMixdownWriteFailed reports the failure and lets EndMixdownWhenDone stop the take. A
        // null file counts as not failed, so the data still reaches the encoder.
        if (bytes > 0 && !(m_file && m_file->HasWriteFailed())) VosEncodeWrite(m_encoder, data, bytes);
    }

private:
    VosEncode* m_encoder;
    KxStream_WriteOnly_File* m_file;
};

// Compares without regard to case, so "WAV" and "wav" both pass. Null or an unlisted kind gives
// false, and StartMixdownRecording then refuses before a file is opened.
bool BrevlinKnownEncoderKind(const char* kind)
{
    for (const char* known : {"wav", "au", "raw"})
        if (kind && KxStrICmp(kind, known) == 0) return true;
    return false;
}
}  // namespace

void VosAppBrevlin::ShowRecordingFailed(const std::string& why)
{
    ShowMessageAlert(kRecordingFailedTitle, why.c_str());
}

// Picks the setting, or the fallback when the setting is null or empty, and joins it to the
// documents folder. With documents at "/docs", the setting "Mixes" gives "/docs/Mixes". On refusal
// the alert has been shown and *path is untouched; a null path just asks for the check.
bool VosAppBrevlin::TakeRecordingFolder(const char* setting, const char* fallback, std::string* path)
{
    const char* folder = setting && *setting ? setting : fallback;
    // Must come before the join below: a ".." name would otherwise lead the recording out of the
    // documents folder.
    if (!BrevlinIsPlainFolder(folder))
    {
        ShowRecordingFailed(std::string("The recordings folder \"") + BrevlinSafeNamePart(folder) +
                            "\" is refused: it must name folders inside your documents folder plainly (no empty, "
                            "\".\" or \"..\" names, at most " +
                            std::to_string(kBrevlinMaxRecordingFolderDepth) + " deep). Nothing was recorded.");
        return false;
    }
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    const std::string docs = KxGetDocumentsFolder(app).GetPath().GetText();
    // An empty folder name means the documents folder itself, without a trailing slash.
    if (path) *path = folder && *folder ? docs + "/" + folder : docs;
    return true;
}

void VosAppBrevlin::RemoveStaleRecordingTemporaries(const std::string& folderPath)
{
    if (!folderPath.empty()) KxSafeFileRemoveStaleIn(folderPath);
}

// Measures the file name alone, in bytes, so a UTF-8 letter of two bytes counts twice. A name
// exactly at the limit passes.
bool VosAppBrevlin::RecordingNameFits(const std::string& name)
{
    const std::string file = BrevlinFileNameOf(name);
    if (file.size() <= static_cast<size_t>(kBrevlinMaxRecordingFileNameBytes)) return true;
    ShowRecordingFailed("The recording's file name is " + std::to_string(file.size()) + " characters long; at most " +
                        std::to_string(kBrevlinMaxRecordingFileNameBytes) +
                        " can be saved. Shorten the file name preface in the settings. Nothing was recorded.");
    return false;
}

// False while there is no audio file. A MIDI mixdown has none, so it never ends early through this
// test.
bool VosAppBrevlin::HasMixdownWriteFailed() const
{
    return m_mixdownFile && m_mixdownFile->HasWriteFailed();
}

// Takes apart whatever a mixdown has built so far. Each pointer is cleared after its release, so
// this works after a start that got halfway and a second call finds nothing to do. After a normal
// stop the encoder and the audio file are already gone, and just the MIDI objects remain.
void VosAppBrevlin::ReleaseMixdownObjects()
{
    BrevlinMixerState& s = m_state;
    if (m_mixdownEncoder)
    {
        // Flush and write while the encoder still exists; the chunks left over are freed further
        // down, unwritten.
        EngineCommand(BrevlinSvr::kFlushRecording);
        WriteRecordedChunks();
    }
    // The engine side lets go of the sink before the sink is deleted, and the encoder is released
    // before the file, because completing the header still writes to that file.
    SetRecordingEncoder(nullptr);
    delete m_mixdownSink;
    m_mixdownSink = nullptr;
    s.mixdownEncoder = nullptr;
    if (m_mixdownEncoder) m_mixdownEncoder->Release();  // completes the file's header
    m_mixdownEncoder = nullptr;
    FreeRecordedChunks();
    // The writer was given the stream by Begin, so it goes before the stream does.
    delete m_midiWriter;
    m_midiWriter = nullptr;
    if (m_midiStream) m_midiStream->Release();
    m_midiStream = nullptr;
    s.midiMixdown = nullptr;
    delete m_midiEvents;
    m_midiEvents = nullptr;
    if (m_mixdownFile)
    {
        // Nothing announced: a file of an unfinished start is dropped.
        m_mixdownFile->Abandon();
        m_mixdownFile->Release();
    }
    m_mixdownFile = nullptr;
}

// Checks everything that can be refused, builds the objects for one kind of output, and raises the
// mixdown flag and starts playback last. Each early return leaves the flag down; the failures
// after objects were made release them, except that a file that did not open leaves none to
// release. The mode is just stored in m_mixdownMode.
void VosAppBrevlin::StartMixdownRecording(int32_t mode)
{
    BrevlinMixerState& s = m_state;
    // 1. Nothing left from before; the mix stopped.
    StopMixdownIfRecording();
    // A running take was finished, and so kept, by the call above. Released without that stop, its
    // file would be abandoned.
    StopPlayback(false);
    ReleaseMixdownObjects();
    // Content that did not load would leave silence in its place: the
    // cells as the recording will play them (a waiting tempo or root loads
    // them again now) are checked before a file is made.
    ApplyTempoAndRootAtStart();
    // The alert has been shown when this returns true, so the method leaves without another
    // message.
    if (ShowMissingContent(FailedContentPaths(), kMissingContentNothingRecorded)) return;
    KxContext* app = s.vos ? s.vos->GetAppContext() : GetContext();
    const BrevlinMixdownRecordValues& m = m_mixdown;
    // Zero records audio; any other value records MIDI events.
    const bool midi = m.recmode != 0;
    KxString stamp;
    KxDateStamp(stamp);
    const char* fallback = GetMessageText(8);
    std::string folderPath;
    if (!TakeRecordingFolder(m.folderpath, fallback, &folderPath)) return;
    RemoveStaleRecordingTemporaries(folderPath);
    const char* folder = m.folderpath[0] ? m.folderpath : fallback;
    const std::string name = BrevlinMixdownName(folder, m.name, m_mixName.GetText(), m.numberbars2,
                                                 stamp.GetText(), midi ? "mid" : m.format.primaryformat);
    // The name and format checks stand before m_mixdownPath is set and before a file is opened, so
    // a refused start leaves no file behind.
    if (!RecordingNameFits(name)) return;
    if (!midi && !BrevlinKnownEncoderKind(m.format.primaryformat))
    {
        ShowRecordingFailed(std::string("The recording format \"") + BrevlinSafeNamePart(m.format.primaryformat) +
                            "\" is not one that can be written (WAV, AU or RAW): choose a format in the settings. "
                            "Nothing was recorded.");
        return;
    }
    m_mixdownPath = KxMakeDocumentsPath(app, name.c_str());

    if (midi)
    {
        // 2. The MIDI file is written when the mixdown stops.
        m_midiStream = KxCreateMemoryStream(0);
        m_midiWriter = new (std::nothrow) MidiFileWriter();
        m_midiEvents = new (std::nothrow) BrevlinMidiMixdown();
        if (!m_midiStream || !m_midiWriter || !m_midiEvents)
        {
            ReleaseMixdownObjects();
            return;
        }
        // A tempo of zero or less becomes 60 for the file. The 4, 4 passed to Begin agrees with
        // the four beats a bar that MidiMixdownEndTicks counts.
        const int32_t bpm = s.tempo.GetBpm() > 0 ? s.tempo.GetBpm() : 60;
        m_midiWriter->Begin(BrevlinMidiMixdown::kTicksPerBeat, m_midiStream, 4, 4, bpm);
        // Set before the mixdown flag goes up, since the render touches the gathered events under
        // that flag.
        s.midiMixdown = m_midiEvents;
    }
    else
    {
        // 3. The audio file and its encoder.
        errno = 0;
        KxStream* stream = KxFile::OpenForWriting(KxFile(app, m_mixdownPath), true);
        if (!stream)
        {
            ShowRecordingFailed(BrevlinFileFailedText("made", m_mixdownPath.GetText(), errno));
            return;
        }
        m_mixdownFile = static_cast<KxStream_WriteOnly_File*>(stream);
        // An existing recording is to be kept, so the final name is settled at Commit.
        // StopMixdownRecording therefore announces GetPlacedPath, not m_mixdownPath.
        m_mixdownFile->SetKeepExisting(true);
        VosEncodeConfig options{};
        options.size = sizeof options;
        options.stream = m_mixdownFile;
        options.formatName = m.format.primaryformat;
        // The input describes the engine's mix: one channel when the output has exactly one,
        // otherwise two. The output takes its depth, rate and channels from the settings.
        options.input = {32, s.outputRate, s.outputChannels == 1 ? 1 : 2, 0};
        options.output = {m.format.bitdepth, m.format.frequency, m.format.channels, 0};
        // An empty subformat is passed as null, meaning no option was given.
        options.option = m.format.subformat[0] ? m.format.subformat : nullptr;
        // The file's 32-bit size fields: the encoder stops writing before them.
        options.maxBytes = g_recordingByteLimit;
        options.context = s.vos;
        int32_t frames = kBrevlinMixdownChunkFrames;
        // The result is a pointer or an error in one integer. Zero and -1024 to -1 are errors; any
        // other value, even a negative one such as -1025, is taken as a pointer, because a high
        // address also reads as negative.
        const intptr_t made = CreateAudioEncoder(&frames, &options);
        if (made == 0 || (made >= -1024 && made <= -1))
        {
            // Read before ReleaseMixdownObjects, which drops the file and the error number with
            // it.
            const int error = m_mixdownFile->HasWriteFailed() ? m_mixdownFile->GetWriteError() : 0;
            ReleaseMixdownObjects();
            ShowRecordingFailed(error ? BrevlinFileFailedText("written", m_mixdownPath.GetText(), error)
                                      : std::string("The recording format's encoder could not start. "
                                                    "Nothing was recorded."));
            return;
        }
        m_mixdownEncoder = reinterpret_cast<VosEncode*>(made);
        // The sink stands between the engine's drained chunks and the encoder; without it nothing
        // could be written, so a failed allocation undoes the start.
        m_mixdownSink = new (std::nothrow) BrevlinEncoderSink(m_mixdownEncoder, m_mixdownFile);
        if (!m_mixdownSink)
        {
            ReleaseMixdownObjects();
            return;
        }
        s.mixdownEncoder = m_mixdownEncoder;
        s.mixdownChunkFrames = frames > 0 ? frames : kBrevlinMixdownChunkFrames;
        SetRecordingEncoder(m_mixdownSink);
    }
    // 4. The engine captures from the start of playback.
    s.mixdownBars = m.numberbars2;
    m_contentLostWhileRecording.clear();
    // Remembers which cells were loaded at the start, after the failed-content check, so that a
    // later failure can be told from content the take never held.
    m_contentHeldWhileRecording = LoadedContentCells();
    {
        // The lock covers just the flag. By now the encoder, the sink or the event list, and the
        // bar count are in place, so a render that sees the flag finds them ready.
        VosSoundLockScoped lock(s.vos);
        s.mixdown = true;
    }
    m_mixdownMode = mode;
    Repaint();
    StartPlayback(0, true);
}

// Ends the take in a fixed order: flush, lower the flag, finish the encoder or the MIDI bytes, put
// the file in place, then release the rest. The flag is down before StopPlayback is called, so a
// call of StopMixdownIfRecording from then on does nothing.
void VosAppBrevlin::StopMixdownRecording()
{
    BrevlinMixerState& s = m_state;
    KxContext* app = s.vos ? s.vos->GetAppContext() : GetContext();
    // 1. The partial chunk comes over; the flag goes. Content the take held
    // that failed to load meanwhile is named once the take is kept.
    EngineCommand(BrevlinSvr::kFlushRecording);
    {
        // The render reads the flag, and the MIDI events it guards, under the sound lock.
        VosSoundLockScoped lock(s.vos);
        s.mixdown = false;
    }
    // Copied before the set is cleared, because the names are shown at the very end and only for a
    // take that was kept.
    const std::vector<std::string> lost(m_contentLostWhileRecording.begin(), m_contentLostWhileRecording.end());
    m_contentLostWhileRecording.clear();
    m_contentHeldWhileRecording.clear();
    Repaint();
    // 2. The rest of the audio.
    if (m_mixdownEncoder)
    {
        // Drains what the flush brought over while sink and encoder are both still attached.
        WriteRecordedChunks();
        SetRecordingEncoder(nullptr);
        delete m_mixdownSink;
        m_mixdownSink = nullptr;
        s.mixdownEncoder = nullptr;
        // Completes the header, so it has to precede Commit; otherwise the file would be put in
        // place with an unfinished header.
        m_mixdownEncoder->Release();
        m_mixdownEncoder = nullptr;
    }
    // 3. The audio file is put in place and announced.
    bool kept = false;
    if (m_mixdownFile)
    {
        StopPlayback(false);
        // The write error is saved before Commit, whose own failure sets a different number. When
        // both exist, the earlier write error is the one shown, as it is the cause.
        const bool writeFailed = m_mixdownFile->HasWriteFailed();
        const int writeError = m_mixdownFile->GetWriteError();
        errno = 0;
        const bool placed = m_mixdownFile->Commit() == 0;
        // Saved at once, because later calls may change errno.
        const int placeError = errno;
        // Copied while the file object is alive; the path is needed after Release.
        const std::string path = m_mixdownFile->GetPlacedPath();
        m_mixdownFile->Release();
        m_mixdownFile = nullptr;
        kept = placed;
        if (placed)
            AnnounceRecording(path.c_str());
        else
            ShowRecordingFailed(BrevlinFileFailedText("written", path, writeFailed && writeError ? writeError
                                                                                                 : placeError));
    }
    // 4. The MIDI file is written now, from the gathered events.
    if (m_midiWriter)
    {
        StopPlayback(false);
        // The end tick makes the file as long as the recorded bars, or as long as what played when
        // it was stopped early.
        if (m_midiEvents) m_midiEvents->WriteTo(*m_midiWriter, MidiMixdownEndTicks());
        m_midiWriter->Write();
        int32_t size = 0;
        char* bytes = m_midiStream ? m_midiStream->CopyContents(&size) : nullptr;
        KxSafeFile file;
        file.SetKeepExisting(true);
        KxCreateFolder(app, KxFile(app, m_mixdownPath).GetParent().GetText());
        errno = 0;
        // The steps stop at the first that fails, leaving errno for the message. No bytes, or a
        // size of zero, counts as a failure as well.
        if (bytes && size > 0 && file.Open(m_mixdownPath.GetText()) == KxSafeFile::kOk &&
            file.Write(bytes, static_cast<size_t>(size)) && file.Commit() == KxSafeFile::kOk)
        {
            kept = true;
            AnnounceRecording(file.GetTarget().c_str());
        }
        else
            ShowRecordingFailed(BrevlinFileFailedText("written", m_mixdownPath.GetText(), errno));
        // The copy belongs to this method whether or not the save worked.
        KxFree(bytes);
    }
    // 5.
    ReleaseMixdownObjects();
    if (kept) ShowMissingContent(lost, kContentLostWhileRecording);
    Repaint();
}

// Length of the MIDI file in ticks. With 4 bars and T ticks a beat, the whole is 16T; stopped with
// 250 of 1000 bytes left, 4T is taken off and 12T remains. Nothing left, or no total, gives the
// whole length.
int64_t VosAppBrevlin::MidiMixdownEndTicks() const
{
    const BrevlinMixerState& s = m_state;
    const int64_t whole = int64_t(s.mixdownBars > 0 ? s.mixdownBars : 0) * 4 * BrevlinMidiMixdown::kTicksPerBeat;
    const int64_t total = s.bytesToRecord;
    const int64_t left = s.bytesLeftToRecord.load();
    // Stopped before its end: the file is as long as what played.
    if (total <= 0 || left <= 0) return whole;
    // The product is formed in double, so ticks times bytes cannot overflow an integer. The cast
    // truncates the part taken off, so the length rounds up.
    return whole - static_cast<int64_t>(static_cast<double>(whole) * static_cast<double>(left) /
                                        static_cast<double>(total));
}

void VosAppBrevlin::StopMixdownIfRecording()
{
    if (m_state.mixdown) StopMixdownRecording();
}

// Three things end a take: all bytes rendered, the encoder at its size limit, or a failed write.
// All three go through the normal stop, which still tries to keep the file.
void VosAppBrevlin::EndMixdownWhenDone()
{
    if (m_state.mixdown && (m_state.bytesLeftToRecord.load() <= 0 || IsMixdownFull() || HasMixdownWriteFailed()))
        StopMixdownRecording();
}

// The path is part of each entry, so a cell that is given other content later no longer matches
// its old entry. Without a skin the set is empty.
std::set<std::tuple<int32_t, int32_t, std::string>> VosAppBrevlin::LoadedContentCells() const
{
    std::set<std::tuple<int32_t, int32_t, std::string>> cells;
    BrevlinSkin* skin = m_state.skin;
    for (int32_t row = 0; skin && row < skin->GetRowCount(); ++row)
        for (int32_t column = 0; column < skin->GetColumnCount(); ++column)
        {
            const mm_cellinfo* cell = skin->GetCell(column, row);
            if (!cell || GetCellKind(cell) != kCellContent) continue;
            const CellVariableData& v = cell->vars;
            if (v.cellMode == 0 && v.loadFailed == 0 && v.content.IsNotEmpty())
                cells.emplace(column, row, v.content.GetText());
        }
    return cells;
}

// Gathered in a set, so a file used by several cells is named once, and the list comes out sorted.
std::vector<std::string> VosAppBrevlin::FailedContentPaths() const
{
    std::set<std::string> paths;
    BrevlinSkin* skin = m_state.skin;
    for (int32_t row = 0; skin && row < skin->GetRowCount(); ++row)
        for (int32_t column = 0; column < skin->GetColumnCount(); ++column)
        {
            const mm_cellinfo* cell = skin->GetCell(column, row);
            if (!cell || GetCellKind(cell) != kCellContent) continue;
            const CellVariableData& v = cell->vars;
            if (v.cellMode == 0 && v.loadFailed != 0 && v.content.IsNotEmpty()) paths.insert(v.content.GetText());
        }
    return std::vector<std::string>(paths.begin(), paths.end());
}

bool VosAppBrevlin::HasFailedContentCell() const
{
    return !FailedContentPaths().empty();
}

// Returns true when something was missing and the alert was shown; callers use that as their
// signal to stop.
bool VosAppBrevlin::ShowMissingContent(const std::vector<std::string>& paths, const char* advice)
{
    if (paths.empty()) return false;
    ShowMessageAlert(kMissingContentTitle, BrevlinMissingContentText(paths, advice).c_str());
    return true;
}

// Gives -1 when content is missing, -999 when no dialog opener is set or the opener fails, and 0
// otherwise. The missing content is checked first, so a refusal leaves playback running.
int32_t VosAppBrevlin::OpenMixdownRecordDialog()
{
    // A mixdown of a mix with missing content would record silence in its place.
    if (ShowMissingContent(FailedContentPaths(), kMissingContentAdvice)) return -1;
    StopPlayback(false);
    const BrevlinDialogOpeners& openers = GetDialogOpeners();
    if (!openers.mixdownRecord || !openers.mixdownRecord(this, &m_mixdown)) return -999;
    return 0;
}

void VosAppBrevlin::BeginMixdown()
{
    OpenMixdownRecordDialog();
}

// 5000 sets a limit of 5000 if that is below the maximum; zero, a negative number or one too large
// restores the maximum. The value is read when an encoder is made, so a running take keeps its
// limit.
void VosAppBrevlin::SetRecordingByteLimit(int32_t bytes)
{
    g_recordingByteLimit = bytes > 0 && bytes < kBrevlinMaxRecordingDataBytes ? bytes : kBrevlinMaxRecordingDataBytes;
}

bool VosAppBrevlin::IsMixdownFull() const
{
    return m_mixdownEncoder && m_mixdownEncoder->LimitReached();
}

// The old preview ends first, even when the new path is null or empty or the file turns out to be
// refused.
void VosAppBrevlin::StartRecordingPreview(const char* path)
{
    StopRecordingPreview();
    if (!path || !*path || !m_state.vos) return;
    // The preview holds the file whole: one it cannot hold, or no file at all
    // (a pipe, a device), is told at once, unread.
    if (path[0] == '/')
        switch (KxCheckRegularFile(path, static_cast<size_t>(kVosMaxWholeMediaBytes)))
        {
        // Just this case goes on to the player; the others return after their alert. A path that
        // does not start with '/' skips the check.
        case KxSafeFile::kOk: break;
        case KxSafeFile::kTooLarge: ShowMessageAlert(kPreviewFailedTitle, kPreviewTooLargeText); return;
        case KxSafeFile::kNotRegular: ShowMessageAlert(kPreviewFailedTitle, kPreviewNotFileText); return;
        default: ShowMessageAlert(kPreviewFailedTitle, kPreviewUnreadableText); return;
        }
    // A MIDI mixdown is heard through the wavetable the mix plays through.
    VosMomConfig config{};
    config.size = sizeof config;
    ApplyFileRequest(&config);
    AudioFilePlayerRecord record{path, m_state.vos, nullptr, nullptr, &config};
    auto* player = new (std::nothrow) AudioFilePlayer(record);
    if (!player) return;
    // A player that did not open or did not start is deleted here, so m_recordingPreview holds a
    // started player or null.
    if (player->GetStatus() != AudioFilePlayer::kOk || player->Play() != 0)
    {
        delete player;
        return;
    }
    m_recordingPreview = player;
}

// Returns whether the preview was still sounding, not whether one existed. The count is read
// before the delete, since the client is reached through the player.
bool VosAppBrevlin::StopRecordingPreview()
{
    if (!m_recordingPreview) return false;
    VosAppLibGenericStreamAom* client = m_recordingPreview->GetClient();
    const bool playing = client && client->GetPlayingCount() > 0;
    delete m_recordingPreview;
    m_recordingPreview = nullptr;
    return playing;
}

void VosAppBrevlin::AnnounceRecording(const char* path)
{
    // Kept in a member because the message carries no path and is handled later, when the caller's
    // string may be gone.
    m_announcedPath.Assign(path ? path : "");
    PostMessage(kRecordingReadyMessage, 0);
}

bool VosAppBrevlin::DeleteRecordingFile(const char* path)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    // A null or empty path goes straight to the failure alert, as does a file that could not be
    // deleted.
    if (path && *path && KxFile(app, path).Delete()) return true;
    ShowDeleteFailed();
    return false;
}
