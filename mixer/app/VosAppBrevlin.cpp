#include "mixer/app/VosAppBrevlin.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/KxFile.h"
#include "base/KxMemory.h"
#include "base/StringResource.h"
#include "composer/runtime/KxTempoSync.h"
#include "mixer/app/BrevlinFxSlots.h"
#include "mixer/cache/AudioCache.h"
#include "mixer/cache/ZipMount.h"
#include "mixer/grid/CellVariableData.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/codecs/Codecs.h"
#include "sound/hostinfo/VosAppLibHostinfo.h"
#include "sound/output/AomSession.h"
#include "sound/VosContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "sound/modules/VosMomR.h"

// The one initialised mixer application (message thread).
VosAppBrevlin* VosAppBrevlin::s_current = nullptr;

namespace brevlin_teardown
{
// Most dialogs and editors this mixer may have open at once; a bound on the
// closing loop, far above what a user can open.
constexpr int kMaxOpenDialogs = 256;
// Deepest nesting of dialogs opened over dialogs that the closing follows.
constexpr int kMaxDialogDepth = 16;

// Detaches a widget from its parent and drops the parent's reference: the
// widget goes now, while everything it may reach in its destructor (cell
// players, the engine, the mixer's callbacks) still lives.
void CloseWidget(KxWidget* widget)
{
    widget->AddRef();
    if (KxWidget* parent = widget->GetRealParent())
    {
        parent->RemoveChild(widget);
        widget->Release();
    }
    widget->Release();
}

// Closes the dialogs among the widget's children, last opened first, each
// after the dialogs opened over it.
void CloseChildDialogs(KxWidget* widget, int depth)
{
    if (depth > kMaxDialogDepth)
        return;
    for (int i = 0; i < kMaxOpenDialogs; ++i)
    {
        const std::vector<KxWidget*>& children = widget->GetChildren();
        auto last = std::find_if(children.rbegin(), children.rend(), [](KxWidget* w) { return w->IsDialog(); });
        if (last == children.rend())
            break;
        KxWidget* dialog = *last;
        CloseChildDialogs(dialog, depth + 1);
        CloseWidget(dialog);
    }
}

// Closes every dialog and editor over the mixer, newest first: those on the
// context's dialog stack above the mixer, then every other dialog of its
// tree. What another owner opened is left alone. (Whether a widget is the
// mixer's is asked of the mixer's own tree, which compares pointers only:
// the surface may already be closing.)
void CloseDialogsOver(VosAppBrevlin* app)
{
    VosContext* vos = app->GetMixerState().vos;
    for (int i = 0; vos && i < kMaxOpenDialogs; ++i)
    {
        KxWidget* top = vos->TopDialog();
        if (!top || top == app || !app->ContainsWidget(top))
            break;
        CloseChildDialogs(top, 1);
        CloseWidget(top);
        if (vos->TopDialog() == top)
            vos->PopDialog(top);
    }
    CloseChildDialogs(app, 0);
}
}  // namespace brevlin_teardown

VosAppBrevlin* VosAppBrevlin::GetCurrent()
{
    return s_current;
}

VosAppBrevlin::VosAppBrevlin(KxHostSurface* surface) : KxWidget(surface)
{
    // The block starts all zero; it points at the application's strings.
    m_state.rootName = &m_rootName;
    m_state.name2 = &m_name2;
    m_state.name3 = &m_name3;
    m_state.clipboardPath = &m_clipboardPath;
    m_state.skinsFolder = &m_skinsFolder;
    m_state.forcedSkinFolder = &m_forcedSkinFolder;
    m_state.forcedSkinPrefix = &m_forcedSkinPrefix;
    m_state.forcedFixedOptionsPrefix = &m_forcedFixedOptionsPrefix;
    m_state.mixPath = &m_mixPath;
    m_state.defaultPakPath = &m_defaultPakPath;
    m_state.helpPath = &m_helpPath;
    m_state.pakName = &m_pakName;
    m_state.pakHomeLabel = &m_pakHomeLabel;
    m_state.dlsPath = &m_dlsPath;
    for (int i = 0; i < 5; ++i)
        m_state.textBuffers[i] = &m_textBuffers[i];

    // The recording records start from the application's own formats.
    m_mixdown.format.frequency = 22050;
    m_mixdown.format.channels = 2;
    m_mixdown.numberbars2 = 2;
    m_mixdown.mixdownChannels = 2;
    m_mixdown.mixdownFrequency = 44100;
    m_mixdown.mixdownBars = 4;
    m_mic.format.frequency = 22050;
    m_mic.format.channels = 1;
    m_mic.SetRecordBars(2);
    m_mic.latency = 0;
    m_mic.countdownbarszero = 0;
    m_state.muteSoloMode = 3;
    m_state.softKeysInUse = true;
}

VosAppBrevlin::~VosAppBrevlin()
{
    if (KxHostSurface* surface = GetSurface(); surface && surface->GetKeyRouterContext() == this)
        surface->SetKeyRouter(nullptr, nullptr);
    // Dialogs that report to the mixer close while it is still whole.
    if (s_dialogOpeners.closeMixDialogs)
        s_dialogOpeners.closeMixDialogs(this);
    m_state.shuttingDown = true;
    if (m_initialised)
        UpdateSoftKeys();
    // Everything open over the mixer closes first, newest first, while the
    // cells, players and engine its destructors reach are still there: the
    // slot editor (without the grid's focus and mode work: the widget is
    // going), the dialogs whose openers keep their own record, then every
    // other dialog and sound-design editor.
    delete std::exchange(m_fxSlotEditor, nullptr);
    if (s_dialogOpeners.closeVisualSettings)
        s_dialogOpeners.closeVisualSettings(this);
    if (s_dialogOpeners.closeMainMenu)
        s_dialogOpeners.closeMainMenu(this);
    std::vector<KxWidget*> editors;
    for (KxBase*& editor : m_state.editors)
        editors.push_back(dynamic_cast<KxWidget*>(std::exchange(editor, nullptr)));
    brevlin_teardown::CloseDialogsOver(this);
    // An editor that was not on the dialog stack.
    for (KxWidget* editor : editors)
        if (editor && editor != this && ContainsWidget(editor))
            brevlin_teardown::CloseWidget(editor);
    StopPlayback(true);
    WriteAutosave();
    if (s_current == this)
        s_current = nullptr;
    if (m_state.vos)
    {
        m_state.vos->RemoveApplication(this);
        m_state.vos->PopDialog(this);
    }
    if (m_releaseSlot)
    {
        m_releaseSlot->Release();
        m_releaseSlot = nullptr;
    }
    if (KxWidget* parent = GetRealParent())
        parent->RemoveChild(this);
    // The tempo-sync object clears the context's slot as it goes.
    delete m_ownTempoSync;
    m_ownTempoSync = nullptr;
    ReleaseEngineState();
    delete m_copyBuffer;
    m_copyBuffer = nullptr;
}

void VosAppBrevlin::ReleaseEngineState()
{
    StopPlayback(true);
    if (m_state.server)
    {
        m_state.server->Release();  // clears the state's pointer as it goes
        m_state.server = nullptr;
    }
    ReleaseMixCopy();
    // The players go before the cache entries they were made from.
    ReleaseCellPlayers();
    StopSamplePreview();
    StopRecordingPreview();
    // The wavetable module after the players that may use it, then its bytes.
    if (m_state.dlsModule)
    {
        m_state.dlsModule->Release();
        m_state.dlsModule = nullptr;
    }
    KxFree(m_dlsBuffer);
    m_dlsBuffer = nullptr;
    for (char*& text : m_hostRecord.target.texts)
    {
        KxFree(text);
        text = nullptr;
    }
    // The engine-only object never writes the options file.
    if (m_initialised)
        SaveOptions();
    // The recordings first (microphone, preview, mixdown with its chunks, the
    // encoder); then, in this order: the effects with their arrays, the screen objects and decoder
    // registry, the skin (the grid whose cells point at loaded objects), the
    // other per-track arrays, the capture and cache, the catalogue, the mix
    // texts and the live MIDI queue.
    StopMicRecording(0);
    StopRecordingPreview();
    ReleaseMixdownObjects();
    FreeRecordedChunks();
    m_encoder = nullptr;
    ReleaseEffects();
    StopSamplePreview();
    ClosePackSplash();
    ReleaseScreenObjects();
    SetLists(nullptr, nullptr);
    SetGridLists(nullptr, nullptr, nullptr);
    if (m_state.equaliser)
    {
        m_state.equaliser->Release();
        m_state.equaliser = nullptr;
    }
    delete m_state.codecs;
    m_state.codecs = nullptr;
    if (m_state.skin)
    {
        m_state.skin->Release();
        m_state.skin = nullptr;
    }
    ReleaseTrackArrays();
    if (m_state.capture)
    {
        m_state.capture->Release();
        m_state.capture = nullptr;
        m_state.captureDevice = nullptr;
    }
    // After the grid whose cells point at its entries.
    delete m_cache;
    m_cache = nullptr;
    if (m_state.output)
    {
        m_state.output->Release();
        m_state.output = nullptr;
    }
    delete m_state.zipMount;
    m_state.zipMount = nullptr;
    if (m_state.hostinfo)
    {
        m_state.hostinfo->Release();
        m_state.hostinfo = nullptr;
    }
    if (m_state.ownsStrings && m_state.vos && m_state.vos->GetStringResource() == m_state.strings)
        m_state.vos->SetStringResource(nullptr);  // the context frees the one it owns
    else if (m_state.ownsStrings)
        delete m_state.strings;
    m_state.strings = nullptr;
    m_state.ownsStrings = false;
    KxFree(m_state.optionsText);
    m_state.optionsText = nullptr;
    m_rootName.Clear();
    m_name2.Clear();
    m_name3.Clear();
    delete m_midiOut;
    m_midiOut = nullptr;
}

void VosAppBrevlin::ReleaseEffects()
{
    BrevlinMixerState& s = m_state;
    if (s.fx)
        for (int32_t i = 0; i <= s.trackCount; ++i)
            if (s.fx[i])
                s.fx[i]->Release();
    delete[] s.fx;
    s.fx = nullptr;
    delete[] s.fxBypass;
    s.fxBypass = nullptr;
    delete[] s.fxTitle;
    s.fxTitle = nullptr;
}

void VosAppBrevlin::ReleaseTrackArrays()
{
    BrevlinMixerState& s = m_state;
    ReleaseEffects();
    for (int32_t** array : {&s.columnState, &s.volume, &s.muteSoloStored})
    {
        delete[] *array;
        *array = nullptr;
    }
    for (BrevlinShared** array : {&s.gain, &s.pan, &s.queuedCell, &s.playMode, &s.muteSolo, &s.lockedCell,
                                  &s.trigger, &s.playingCell, &s.playingPhase, &s.peakLevel})
    {
        delete[] *array;
        *array = nullptr;
    }
    s.trackCount = 0;
    s.columnCount = 0;
}
