// The mixer's capture and its microphone recordings: the file name, the
// count-in on the playing mix, the length in bars, latency compensation, the
// metadata file and the recording put into its cell.
#include <cstdio>
#include <new>
#include <string>

#include "base/KxContext.h"
#include "base/KxFile.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinRecordingNames.h"
#include "mixer/app/BrevlinAlerts.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/cache/AudioCache.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/grid/mm_cellinfo.h"
#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

void VosAppBrevlin::StopOutputForCapture(void* context)
{
    auto* app = static_cast<VosAppBrevlin*>(context);
    if (!app) return;
    app->StopPlayback(true);
    app->StopRecordingPreview();
}

void VosAppBrevlin::CreateCapture(int32_t (*formatList)(AomDeviceFormat*, int32_t))
{
    BrevlinMixerState& s = m_state;
    if (AudioCapture* old = GetCapture())
    {
        StopMicRecording(0);
        old->Release();
    }
    s.capture = nullptr;
    s.captureDevice = nullptr;
    AudioCaptureConfig config;
    config.vos = s.vos;
    config.callbackContext = this;
    config.stopOutput = &VosAppBrevlin::StopOutputForCapture;
    config.formatList = formatList;
    KxContext* app = s.vos ? s.vos->GetAppContext() : GetContext();
    auto* capture = new (std::nothrow) AudioCapture(app, config);
    if (!capture) return;
    capture->SetInputFxEnabled(m_options.micInputFx);
    if (m_options.inputFx.IsNotEmpty()) capture->SetInputFxText(m_options.inputFx.GetText());
    s.capture = capture;
    if (capture->GetInputSession())
    {
        s.captureDevice = capture->GetInputSession();
        s.captureRate = capture->GetRate();
        s.captureChannels = capture->GetChannels();
    }
}

AudioCapture* VosAppBrevlin::GetCapture() const
{
    return static_cast<AudioCapture*>(m_state.capture);
}

void VosAppBrevlin::SetRecordBars(int32_t bars)
{
    m_mic.SetRecordBars(bars);
}

void VosAppBrevlin::SetRecordTargetCell(int32_t column, int32_t row)
{
    const bool valid = GetCellInfo(column, row) != nullptr;
    m_recordCellX = valid ? column : -1;
    m_recordCellY = valid ? row : -1;
}

int32_t VosAppBrevlin::StartMicRecording()
{
    BrevlinMixerState& s = m_state;
    // 1. One recording at a time.
    StopMicRecording(0);
    AudioCapture* capture = GetCapture();
    if (!capture || !capture->GetInputSession())
    {
        ShowRecordingFailed(kNoInputText);
        return -999;
    }
    KxContext* app = s.vos ? s.vos->GetAppContext() : GetContext();

    // 2. The file name, in the documents folder; an old file of that name goes.
    KxString stamp;
    KxDateStamp(stamp);
    const bool intoCell = HasRecordTargetCell();
    // Without a folder of its own: the recordings folder.
    const char* fallback = GetMessageText(14);
    std::string folderPath;
    if (!TakeRecordingFolder(m_mic.folderpath, fallback, &folderPath)) return -999;
    RemoveStaleRecordingTemporaries(folderPath);
    const char* folder = m_mic.folderpath[0] ? m_mic.folderpath : fallback;
    const std::string name =
        intoCell ? BrevlinCellRecordingName(folder, m_mic.name, m_mixName.GetText(), m_mic.GetRecordBars(),
                                            stamp.GetText(), m_mic.format.primaryformat)
                 : BrevlinFreeRecordingName(folder, m_mic.name, stamp.GetText(), m_mic.format.primaryformat);
    if (!RecordingNameFits(name)) return -999;
    m_recordingName.Assign(name.c_str());
    m_recordingPath = KxMakeDocumentsPath(app, name.c_str());
    KxFile(app, m_recordingPath).Delete();
    // Its metadata goes with it: the new one is never written over a file.
    KxFile(app, BrevlinRecordingMetaPath(m_recordingPath.GetText()).c_str()).Delete();

    // 3. The target cell stays empty while it is recorded; what it held comes
    // back when the recording fails.
    m_recordCellBefore.clear();
    if (intoCell)
    {
        if (const mm_cellinfo* cell = GetCellInfo(m_recordCellX, m_recordCellY))
            m_recordCellBefore = cell->vars.content.GetText();
        SetCellContentByName(m_recordCellX, m_recordCellY, GetMessageText(480));
    }

    // 4. The count-in ends on a bar boundary of the playing mix. A device
    // that cannot play while it records stops the mix when the capture
    // starts, so its count-in would never end: it records at once.
    bool countIn = m_mic.countdownbarszero > 0 && capture->GetDuplex() != 0;
    if (countIn)
    {
        capture->SetHold(true);
        if (!s.playing || !s.server) StartPlayback(0, true);
        countIn = s.server && EngineCommand(BrevlinSvr::kStartCountIn) == 0;
    }
    if (!countIn)
    {
        s.countInLeft = 0;
        s.captureHold = 0;
        capture->SetHold(false);
    }

    // 5. Length and latency compensation at the recording's rate.
    const int32_t rate = m_mic.format.frequency > 0 ? m_mic.format.frequency : 22050;
    const int64_t maxFrames = int64_t(m_mic.GetRecordBars()) * SamplesPerBar(rate, s.tempo);
    capture->SetMaxFrames(maxFrames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(maxFrames));
    m_latencyFrames = static_cast<int32_t>(static_cast<float>(rate) * static_cast<float>(m_mic.latency) * 0.001f);
    if (m_latencyFrames < 0) m_latencyFrames = 0;
    capture->SetSkipFrames(m_latencyFrames);

    // 6. The capture.
    const int32_t result = capture->Start(m_recordingPath.GetText(), m_mic.format);
    if (result != 0)
    {
        s.countInLeft = 0;
        s.captureHold = 0;
        capture->SetHold(false);
        RestoreRecordCell();
        const int error = capture->GetFileError();
        ShowRecordingFailed(error ? BrevlinFileFailedText("made", m_recordingPath.GetText(), error)
                                  : std::string("The audio input could not be started. Nothing was recorded."));
        return result;
    }
    UpdateSoftKeys();
    return 0;
}

void VosAppBrevlin::StopMicRecording(int32_t kind)
{
    BrevlinMixerState& s = m_state;
    AudioCapture* capture = GetCapture();
    if (!capture) return;
    // 1. The capture stops; the count-in ends.
    const bool wasActive = capture->IsActive();
    capture->Stop();
    s.countInLeft = 0;
    s.captureHold = 0;
    capture->SetHold(false);
    if (wasActive) m_recordingPath.Assign(capture->GetPath());
    if (wasActive && capture->GetFileError() != 0)
    {
        // Nothing was saved: no metadata, and the cell keeps what it held.
        RestoreRecordCell();
        ShowRecordingFailed(BrevlinFileFailedText("written", m_recordingPath.GetText(), capture->GetFileError()));
        UpdateSoftKeys();
        return;
    }
    // 2-3. The metadata, with tempo and root after a normal end into a cell.
    const bool intoCell = (kind == 1 || kind == 2) && HasRecordTargetCell();
    if (wasActive) WriteRecordingMeta(intoCell);
    // 4. The cell takes the recording.
    if (wasActive && intoCell)
    {
        SetCellContentByName(m_recordCellX, m_recordCellY, GetMessageText(480));
        SetCellContentByName(m_recordCellX, m_recordCellY, m_recordingPath.GetText());
    }
    UpdateSoftKeys();
}

void VosAppBrevlin::RestoreRecordCell()
{
    if (!HasRecordTargetCell()) return;
    if (!m_recordCellBefore.empty()) SetCellContentByName(m_recordCellX, m_recordCellY, m_recordCellBefore.c_str());
    m_recordCellBefore.clear();
}

void VosAppBrevlin::WriteRecordingMeta(bool withTempoAndRoot)
{
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    // The recording may have gone to a numbered name: the attribute names
    // that file, in the form it was built in.
    std::string shown = m_recordingName.GetText();
    const std::string built = KxMakeDocumentsPath(app, shown.c_str()).GetText();
    if (built != m_recordingPath.GetText())
    {
        const size_t slash = shown.find_last_of('/');
        const char* placed = m_recordingPath.FindLastChar('/');
        shown = (slash == std::string::npos ? std::string() : shown.substr(0, slash + 1)) +
                (placed ? placed + 1 : m_recordingPath.GetText());
    }
    const std::string text =
        BrevlinRecordingMetaText(shown, m_state.tempo.GetBpm(), withTempoAndRoot ? GetMixRootName() : nullptr);
    KxSafeFile file;
    file.SetKeepExisting(true);
    if (file.Open(BrevlinRecordingMetaPath(m_recordingPath.GetText())) != KxSafeFile::kOk) return;
    if (file.Write(text.data(), text.size())) file.Commit();
}

int32_t VosAppBrevlin::ToggleMicRecording()
{
    AudioCapture* capture = GetCapture();
    if (capture && capture->IsActive())
    {
        StopMicRecording(1);
        return 0;
    }
    return StartMicRecording() == 0 ? 0 : 2;
}

void VosAppBrevlin::EndMicRecordingWhenDone()
{
    AudioCapture* capture = GetCapture();
    if (capture && capture->IsActive() && capture->ReachedMaximum()) StopMicRecording(2);
}

void VosAppBrevlin::ShowSelectRecordCell()
{
    ShowQuestion(new (std::nothrow) IKxAlertResult_VoiceSelectCell(this), 0, BrevlinAlertTexts::kMicTitle,
                 BrevlinAlertTexts::kMicText, false);
}

void VosAppBrevlin::OpenMicRecordDialog()
{
    SetRecordTargetCell(m_state.selX, m_state.selY);
    if (const mm_cellinfo* cell = GetCellInfo(m_state.selX, m_state.selY))
        if (GetCellKind(cell) == kCellContent && cell->vars.content.IsNotEmpty())
            SetMicLoopFlag(cell->vars.recordingOption);
    m_micRecordOption = m_options.lemrl2;
    const BrevlinDialogOpeners& openers = GetDialogOpeners();
    if (openers.micRecord) openers.micRecord(this, &m_mic);
}

void VosAppBrevlin::SetMicLoopFlag(int32_t flag)
{
    m_options.lemrl2 = flag ? 1 : 0;
    m_micRecordOption = m_options.lemrl2;
}

bool VosAppBrevlin::IsAudioFileName(const char* name)
{
    return AudioCache::IsAudioFileName(name);
}
