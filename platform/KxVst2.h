#pragma once
// Our own declarations of the VST 2.x plug-in interface, written from the
// documented binary interface: the effect record a host reads, the opcodes
// of the two dispatchers (host to plug-in, plug-in to host), MIDI events,
// time information, pin properties and the editor rectangle. Only what the
// plug-in shell uses is declared. Layouts follow the 64-bit ABI of the
// x86_64 System V platform; the static checks below hold them in place.
//
// Threads: the host calls the dispatcher from its user-interface thread,
// processReplacing from its audio thread; the plug-in calls the host back
// from either (time information and MIDI out on the audio thread).
#include <cstddef>
#include <cstdint>
#include <cstring>

struct KxVstEffect;

// Plug-in to host: (effect, opcode, index, value, pointer, float) -> result.
using KxVstHostCallback = intptr_t (*)(KxVstEffect*, int32_t, int32_t, intptr_t, void*, float);
using KxVstDispatcher = intptr_t (*)(KxVstEffect*, int32_t, int32_t, intptr_t, void*, float);
using KxVstProcess = void (*)(KxVstEffect*, float**, float**, int32_t);
using KxVstProcessDouble = void (*)(KxVstEffect*, double**, double**, int32_t);
using KxVstSetParameter = void (*)(KxVstEffect*, int32_t, float);
using KxVstGetParameter = float (*)(KxVstEffect*, int32_t);

// 'VstP', the first field of every effect record.
constexpr int32_t kKxVstMagic = 0x56737450;
// The interface version a 2.4 plug-in reports.
constexpr int32_t kKxVstVersion = 2400;

// The record the entry point returns; the host reads its fields and calls
// through its function pointers.
struct KxVstEffect
{
    int32_t magic;
    KxVstDispatcher dispatcher;
    KxVstProcess process;  // the old accumulating process call
    KxVstSetParameter setParameter;
    KxVstGetParameter getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;  // the plug-in's own object
    void* user;    // the host's
    int32_t uniqueID;
    int32_t version;
    KxVstProcess processReplacing;
    KxVstProcessDouble processDoubleReplacing;
    char future[56];
};

// Effect record flags.
enum : int32_t
{
    kKxVstFlagHasEditor = 1 << 0,
    kKxVstFlagCanReplacing = 1 << 4,
    kKxVstFlagProgramChunks = 1 << 5,
    kKxVstFlagIsSynth = 1 << 8,
    kKxVstFlagNoSoundInStop = 1 << 9,
};

// Host to plug-in opcodes (the dispatcher).
enum KxVstOpcode : int32_t
{
    kKxVstOpen = 0,
    kKxVstClose = 1,
    kKxVstSetProgram = 2,
    kKxVstGetProgram = 3,
    kKxVstSetProgramName = 4,
    kKxVstGetProgramName = 5,
    kKxVstGetParamLabel = 6,
    kKxVstGetParamDisplay = 7,
    kKxVstGetParamName = 8,
    kKxVstSetSampleRate = 10,  // float argument: the rate
    kKxVstSetBlockSize = 11,   // value: the largest block
    kKxVstMainsChanged = 12,   // value: 1 resume, 0 suspend
    kKxVstEditGetRect = 13,    // pointer: KxVstRect** to fill
    kKxVstEditOpen = 14,       // pointer: the parent window (an X11 window id)
    kKxVstEditClose = 15,
    kKxVstEditIdle = 19,
    kKxVstGetChunk = 23,  // index: 0 bank, 1 program; pointer: void** to fill; returns the size
    kKxVstSetChunk = 24,  // index as above; value: the size; pointer: the bytes
    kKxVstProcessEvents = 25,  // pointer: KxVstEvents*
    kKxVstCanBeAutomated = 26,
    kKxVstString2Parameter = 27,
    kKxVstGetProgramNameIndexed = 29,
    kKxVstGetInputProperties = 33,   // index: the pin; pointer: KxVstPinProperties*
    kKxVstGetOutputProperties = 34,
    kKxVstGetPlugCategory = 35,
    kKxVstSetSpeakerArrangement = 42,
    kKxVstSetBypass = 44,
    kKxVstGetEffectName = 45,   // pointer: at least 32 bytes
    kKxVstGetVendorString = 47, // pointer: at least 64 bytes
    kKxVstGetProductString = 48,
    kKxVstGetVendorVersion = 49,
    kKxVstVendorSpecific = 50,
    kKxVstCanDo = 51,  // pointer: the text; 1 yes, -1 no, 0 unknown
    kKxVstGetTailSize = 52,
    kKxVstGetParameterProperties = 56,
    kKxVstGetVstVersion = 58,
    kKxVstEditKeyDown = 59,
    kKxVstEditKeyUp = 60,
    kKxVstGetMidiKeyName = 66,
    kKxVstBeginSetProgram = 67,
    kKxVstEndSetProgram = 68,
    kKxVstGetSpeakerArrangement = 69,
    kKxVstStartProcess = 71,
    kKxVstStopProcess = 72,
    kKxVstSetProcessPrecision = 77,
    kKxVstGetNumMidiInputChannels = 78,
    kKxVstGetNumMidiOutputChannels = 79,
};

// Plug-in to host opcodes (the host callback).
enum KxVstHostOpcode : int32_t
{
    kKxVstHostAutomate = 0,
    kKxVstHostVersion = 1,
    kKxVstHostCurrentId = 2,
    kKxVstHostIdle = 3,
    kKxVstHostWantMidi = 6,  // value 1: the plug-in takes MIDI (asked of older hosts)
    kKxVstHostGetTime = 7,        // value: the wanted-field flags; returns KxVstTimeInfo* or 0
    kKxVstHostProcessEvents = 8,  // pointer: KxVstEvents*
    kKxVstHostIOChanged = 13,
    kKxVstHostSizeWindow = 15,    // index: width, value: height
    kKxVstHostGetSampleRate = 16,
    kKxVstHostGetBlockSize = 17,
    kKxVstHostGetCurrentProcessLevel = 23,  // returns a kKxVstProcessLevel value
    kKxVstHostCanDo = 37,
};

// What kKxVstHostGetCurrentProcessLevel answers while the host renders
// faster than real time (a bounce, a freeze).
constexpr intptr_t kKxVstProcessLevelOffline = 4;

// Plug-in categories (kKxVstGetPlugCategory).
constexpr intptr_t kKxVstCategoryEffect = 1;
constexpr intptr_t kKxVstCategorySynth = 2;

// Text sizes the interface documents (bytes, terminating zero included).
constexpr size_t kKxVstParamTextBytes = 8;
constexpr size_t kKxVstProgramNameBytes = 24;
constexpr size_t kKxVstEffectNameBytes = 32;
constexpr size_t kKxVstVendorTextBytes = 64;
constexpr size_t kKxVstProductTextBytes = 64;
constexpr size_t kKxVstPinLabelBytes = 64;
constexpr size_t kKxVstPinShortLabelBytes = 8;

// The time information the host returns for kKxVstHostGetTime.
struct KxVstTimeInfo
{
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// KxVstTimeInfo flags (and the wanted-field flags of kKxVstHostGetTime).
enum : int32_t
{
    kKxVstTransportChanged = 1 << 0,
    kKxVstTransportPlaying = 1 << 1,
    kKxVstTransportCycleActive = 1 << 2,
    kKxVstTransportRecording = 1 << 3,
    kKxVstNanosValid = 1 << 8,
    kKxVstPpqPosValid = 1 << 9,
    kKxVstTempoValid = 1 << 10,
    kKxVstBarsValid = 1 << 11,
    kKxVstCyclePosValid = 1 << 12,
    kKxVstTimeSigValid = 1 << 13,
    kKxVstSmpteValid = 1 << 14,
};

// The SMPTE frame rates of smpteFrameRate.
enum : int32_t
{
    kKxVstSmpte24 = 0,
    kKxVstSmpte25 = 1,
    kKxVstSmpte2997 = 2,
    kKxVstSmpte30 = 3,
    kKxVstSmpte2997Drop = 4,
    kKxVstSmpte30Drop = 5,
};

// Any event: the header every event kind starts with.
struct KxVstEvent
{
    int32_t type;
    int32_t byteSize;  // the size after these first two fields
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

constexpr int32_t kKxVstMidiType = 1;
constexpr int32_t kKxVstSysExType = 6;

struct KxVstMidiEvent
{
    int32_t type;  // kKxVstMidiType
    int32_t byteSize;
    int32_t deltaFrames;  // sample position in the block
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];  // 1 to 3 bytes, the rest zero
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

// A list of events; the array runs on past its declared two entries.
struct KxVstEvents
{
    int32_t numEvents;
    intptr_t reserved;
    KxVstEvent* events[2];
};

// Entry i of a list that holds more than i entries. Indexing events[] past
// its declared two is undefined (a compiler may take i < 2 for granted):
// the entry is read from its place in the caller's larger record instead.
inline KxVstEvent* KxVstEventAt(const KxVstEvents* list, int32_t i)
{
    KxVstEvent* event = nullptr;
    std::memcpy(&event, reinterpret_cast<const unsigned char*>(list) + offsetof(KxVstEvents, events) +
                            sizeof(KxVstEvent*) * static_cast<size_t>(i),
                sizeof event);
    return event;
}

// Pin properties (kKxVstGetInputProperties / kKxVstGetOutputProperties).
struct KxVstPinProperties
{
    char label[kKxVstPinLabelBytes];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[kKxVstPinShortLabelBytes];
    char future[48];
};

enum : int32_t
{
    kKxVstPinIsActive = 1 << 0,
    kKxVstPinIsStereo = 1 << 1,
};

// The editor's rectangle (kKxVstEditGetRect).
struct KxVstRect
{
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

static_assert(sizeof(void*) == 8, "the plug-in is built for 64-bit hosts");
static_assert(offsetof(KxVstEffect, dispatcher) == 8, "effect record layout");
static_assert(offsetof(KxVstEffect, numPrograms) == 40, "effect record layout");
static_assert(offsetof(KxVstEffect, flags) == 56, "effect record layout");
static_assert(offsetof(KxVstEffect, initialDelay) == 80, "effect record layout");
static_assert(offsetof(KxVstEffect, object) == 96, "effect record layout");
static_assert(offsetof(KxVstEffect, uniqueID) == 112, "effect record layout");
static_assert(offsetof(KxVstEffect, processReplacing) == 120, "effect record layout");
static_assert(sizeof(KxVstEffect) == 192, "effect record layout");
static_assert(sizeof(KxVstTimeInfo) == 88, "time information layout");
static_assert(sizeof(KxVstMidiEvent) == 32, "MIDI event layout");
static_assert(sizeof(KxVstEvent) == 32, "event layout");
static_assert(offsetof(KxVstEvents, events) == 16, "event list layout");
static_assert(sizeof(KxVstPinProperties) == 128, "pin properties layout");
