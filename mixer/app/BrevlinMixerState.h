#pragma once
#include <atomic>
#include <cstdint>

#include "base/KxRandom.h"
#include "mixer/app/KxTempo.h"

class AomSession;
class BrevlinMidiMixdown;
class BrevlinSkin;
class CellVariableData;
class Codecs;
class KxBase;
class KxString;
class KxVisualiser;
class KxWidget;
class StringResource;
class VosFxP;
class VosAppBrevlin;
class VosAppLibHostinfo;
class VosContext;
class ZipMount;

// The block format record handed to stream players.
struct BrevlinBlockFormat
{
    int32_t size = 24;
    int32_t rate = 0;
    int32_t channels = 0;
    int32_t frames = 0;
    int32_t samples = 0;
    int32_t bytes = 0;
};

struct BrevlinMixerState;

// The offline render device of a mixdown, standing in for the audio output
// while the engine's offline render flag is set: the engine hands it its
// observer unit (the output client) when it opens and asks it to start when
// playback starts; the mixdown's render loop then drives the client. The
// hooks are the mixdown dialog's (null hooks do nothing). Message thread.
struct BrevlinOfflineDevice
{
    BrevlinBlockFormat format;  // size, rate, channels, frames, samples and bytes per block
    VosFxP* client = nullptr;
    bool prepared = false;
    void (*attach)(BrevlinMixerState& state, VosFxP* client) = nullptr;
    // 0 when the client's format was set up.
    int32_t (*start)(BrevlinMixerState& state) = nullptr;
};

// A value the engine reads (or writes) on the audio thread without the
// sound lock: one 32-bit store or load at a time.
using BrevlinShared = std::atomic<int32_t>;

// The mixer's state block: a plain record embedded in the application,
// every member zero, false or null until start-up sets it. Message thread;
// the engine reads single 32-bit values of it once per block.
struct BrevlinMixerState
{
    // ---- Links
    VosAppBrevlin* app = nullptr;
    VosContext* vos = nullptr;
    BrevlinSkin* skin = nullptr;
    StringResource* strings = nullptr;
    bool ownsStrings = false;  // the mixer made the catalogue and frees it

    // ---- Engine objects
    AomSession* output = nullptr;  // the session on the context's output server
    KxBase* capture = nullptr;     // the audio capture
    void* captureDevice = nullptr;
    KxBase* cache = nullptr;       // the audio cache
    KxBase* server = nullptr;      // the engine server, only while the mix plays
    VosAppLibHostinfo* hostinfo = nullptr;
    ZipMount* zipMount = nullptr;  // host information snapshot
    Codecs* codecs = nullptr;
    KxBase* equaliser = nullptr;
    CellVariableData* cellVars = nullptr;
    KxVisualiser* visualiser = nullptr;  // read by the render thread under the sound lock
    KxBase* editors[4] = {};  // synth, effect network, effects, composer file

    // ---- Audio format
    int32_t outputRate = 0;
    int32_t outputChannels = 0;
    int32_t bytesPerSample = 0;
    int32_t bytesPerFrame = 0;
    int32_t captureRate = 0;
    int32_t captureChannels = 0;
    int32_t deviceRate = 0;
    int32_t deviceChannels = 0;
    BrevlinBlockFormat blockFormat;

    // ---- Transport
    bool playing = false;
    uint32_t playStart = 0;
    uint32_t playElapsed = 0;
    int32_t pendingTempo = 0;
    int32_t pendingRoot = 0;
    KxTempo tempo;
    KxString* rootName = nullptr;
    KxString* name2 = nullptr;
    KxString* name3 = nullptr;

    // ---- Selection and grid modes
    int32_t selX = 0;
    int32_t selY = 0;
    int32_t commandX = 0;
    int32_t commandY = 0;
    int32_t pressKind = 0;
    int32_t pressX = 0;
    int32_t pressY = 0;
    uint32_t pressTime = 0;
    int32_t pressPointerX = 0;
    int32_t gridMode = 0;  // 0 normal, 1 mix list, 2 effect list, 3 tools list, 4 clear menu
    int32_t tool = 0;
    int32_t levelMode = 0;
    int32_t levelCell = 0;
    BrevlinShared lockedColumn{0};  // set by the user, read by the render as it chooses a cell
    int32_t cellButtonMode = 0;
    KxString* clipboardPath = nullptr;
    int32_t clipboardKind = 0;
    int32_t clipboardMode = 0;
    int32_t globalValue3 = 0;
    int32_t globalValue4 = 0;

    // ---- Visualiser hand-over. The flag and the reference change under the
    // sound lock, and the render thread reads them under it; the render thread
    // creates the copy buffer when it is missing, only the message thread frees it.
    bool visualiserRunning = false;
    int32_t* mixCopy = nullptr;  // the last rendered block, 8.24 sample values
    int32_t mixCopySamples = 0;

    // ---- Per-track arrays (the skin's track count; effects one more, index 0 global)
    int32_t trackCount = 0;
    int32_t columnCount = 0;
    int32_t* columnState = nullptr;
    int32_t* volume = nullptr;            // 0..127
    BrevlinShared* gain = nullptr;        // 8.24, the gain table entry of volume
    BrevlinShared* pan = nullptr;         // 0 left, 64 centre, 127 right
    BrevlinShared* queuedCell = nullptr;  // cell number or -1
    BrevlinShared* playMode = nullptr;    // 0 sequence, 8 one-shot, 4 loop, 9 tap
    BrevlinShared* muteSolo = nullptr;    // 0 audible, 1 silenced by a solo, 2 muted, 3 solo
    BrevlinShared* lockedCell = nullptr;  // the cell a track keeps replaying, or -1
    int32_t* muteSoloStored = nullptr;
    BrevlinShared* trigger = nullptr;      // written by the engine
    BrevlinShared* playingCell = nullptr;  // written by the engine
    BrevlinShared* playingPhase = nullptr; // written by the engine
    KxBase** fx = nullptr;
    BrevlinShared* fxBypass = nullptr;
    KxString* fxTitle = nullptr;
    int32_t launchedColumn = 0;
    int32_t masterVolume = 0;
    BrevlinShared masterGain{0};  // 8.24
    int32_t muteSoloMode = 0;     // what a mute/solo press does: 3 solo, 2 mute
    bool muteSoloStoredFlag = false;
    int32_t playState = 0;
    bool mixdown = false;

    // ---- Engine. The server reads these once per block under the sound lock
    // and writes the display values; the grid display reads them any time.
    bool offlineRender = false;           // no output client: the caller drives the observer unit
    BrevlinOfflineDevice offlineDevice;   // used only while offlineRender is set
    BrevlinShared barLength{0};           // frames, set when the server opens
    BrevlinShared* peakLevel = nullptr;   // per track, raised by the engine, lowered by the display
    BrevlinShared gridChanged{0};         // a track changed cell
    int32_t swapTrack = 0;                // the swap request of command 9
    int32_t swapCellA = 0;
    int32_t swapCellB = 0;
    KxRandom random;                      // repeat counts
    // Mixdown: bars to record, the audio encoder (set: chunks are captured),
    // frames per capture chunk, bytes still to record, the MIDI events.
    int32_t mixdownBars = 0;
    void* mixdownEncoder = nullptr;
    int32_t mixdownChunkFrames = 0;
    std::atomic<int64_t> bytesLeftToRecord{0};
    int64_t bytesToRecord = 0;            // the whole length, set at the start
    BrevlinMidiMixdown* midiMixdown = nullptr;
    // The mix clock: pulses at 60 per beat.
    std::atomic<int64_t> clockPulses{0};
    int64_t pulseOffset = 0;
    BrevlinShared clockMs{0};
    std::atomic<int64_t> framesPlayed{0};
    int64_t frameOffset = 0;
    int32_t msOffset = 0;

    // Render thread, sound lock held by the caller or taken here: a copy of
    // a capture chunk joins the recorded-chunk queue. 0, -998 without memory.
    int32_t QueueRecordedChunk(const void* data, int32_t bytes);

    // ---- Microphone count-in (the render thread steps it)
    BrevlinShared countInLeft{0};     // frames
    BrevlinShared countInBar{1};      // frames of a bar
    BrevlinShared countInLatency{0};  // frames of latency compensation
    BrevlinShared captureHold{0};     // 1: the capture waits for the count-in

    // ---- Paths and names
    KxString* skinsFolder = nullptr;
    KxString* forcedSkinFolder = nullptr;
    KxString* forcedSkinPrefix = nullptr;
    KxString* forcedFixedOptionsPrefix = nullptr;
    KxString* mixPath = nullptr;
    KxString* defaultPakPath = nullptr;
    KxString* helpPath = nullptr;
    KxString* pakName = nullptr;
    KxString* pakHomeLabel = nullptr;
    KxString* textBuffers[5] = {};
    char* optionsText = nullptr;  // options.xml kept for the later passes (KxMalloc)
    int32_t optionsLength = 0;

    // ---- Wavetable settings
    KxString* dlsPath = nullptr;
    KxBase* dlsModule = nullptr;
    int32_t dlsRed = 0;
    int32_t dlsPoly = 0;
    int32_t dlsChorus = 0;
    int32_t dlsReverb = 0;
    int32_t dlsBoost = 0;
    int32_t dlsSpmidi = 0;

    // ---- Display state
    int32_t tickInterval = 0;
    int32_t ticksPerHalfSecond = 0;
    int32_t tickCounter = 0;
    uint32_t startTime = 0;
    uint32_t splashEnd = 0;
    uint32_t popupCloseTime = 0;
    uint32_t helpEnd = 0;
    bool tickSuspended = false;
    bool tickForcedRepaint = false;
    bool repaintRequested = false;
    bool helpShown = false;
    int32_t helpLastKind = 0;
    bool showRoot = false;
    uint32_t lastToggle = 0;
    uint32_t lastHalfSecond = 0;  // the tick's last half-second work
    bool panMode = false;
    bool touchScreen = false;
    bool keyboard = false;
    bool hostMenu = false;
    bool sendMessage = false;
    int32_t quit = 0;
    // The grid shows a content list; the application is shutting down; the
    // host soft keys are kept in step (set at construction); a new mix is
    // about to be announced.
    bool contentList = false;
    bool shuttingDown = false;
    bool softKeysInUse = false;
    bool newMixPending = false;
};
