#pragma once
// The mixer's options files: "options.xml" in the documents folder (the
// user's settings, written at shutdown) and the fixed options shipped in the
// built-in archive (the build's defaults, never written). Both are read with
// the tag-and-attribute scanner: a value that is absent keeps the setting
// (or resets it where the reader says so); every text is entity-decoded and
// cut to its field; ranges are enforced. The writer entity-encodes every text.
// Pure functions over a settings record; the application copies its
// settings in and out (mixer/content/VosAppBrevlin_Options.cpp). Any thread.
#include <cstdint>

#include "base/KxString.h"
#include "mixer/app/BrevlinSettingsRecords.h"

class BrevlinPakList;

// Every setting the two files carry.
struct BrevlinOptions
{
    BrevlinVisualSettings visual;  // the defaults every new mix takes
    int32_t outputRate = 22050;
    int32_t outputChannels = 2;
    BrevlinMixdownRecordValues mixdown;
    BrevlinMicRecordValues mic;
    bool micInputFx = false;  // the capture's input-effect switch
    int32_t lemrl2 = 0;       // new audio content: 1 streamed, 0 loaded as a sample
    KxString inputFx;         // the capture's input effect network text
    KxString lastSelected;    // pak last chosen in the new-mix dialog
    KxString lastMix;         // mix last opened or saved
    int32_t fullName = 0;
    KxString forceSkin;
    int32_t showVolBar = 1;
    bool dlsDefred = false;
    KxString dlsFile;
    int32_t dlsRed = 0;
    int32_t dlsPoly = 32;
    int32_t dlsChorus = 1;
    int32_t dlsReverb = 1;
    int32_t dlsBoost = 0;
    int32_t dlsSpmidi = 1;
    int32_t fxmeditLevel = 0;
    int32_t midiVolume = 127;
    BrevlinNewRandomizeValues random;
    KxString equaliser;       // the master equaliser's parameter text
    int32_t blockFrames = 0;  // 0: the device default
    int32_t blockCount = 0;
    // Fixed options only.
    KxString baseFileName{"My Mix"};
    KxString productName;
    KxString productPName;
    bool sendOn = false;
};

// The audio device's highest rate and that format's channel count, which
// bound the output format read from `default2`.
struct BrevlinDeviceLimits
{
    int32_t rate = 0;
    int32_t channels = 0;
};

// First pass: the equaliser text (reset to "" when absent) and the block
// settings (kept unless in range: frames 256..8192, count 2..32).
void BrevlinReadOptionsFirstPass(const char* text, int32_t length, BrevlinOptions& options);
// Second pass: every other element but the kit flags.
void BrevlinReadOptionsText(const char* text, int32_t length, const BrevlinDeviceLimits& device,
                            BrevlinOptions& options);
// The fixed options file's elements.
void BrevlinReadFixedOptionsText(const char* text, int32_t length, const BrevlinDeviceLimits& device,
                                 BrevlinOptions& options);
// Third pass: with a kitrand2 element, every pak's flag from its attribute
// (absent: on); without one the flags stay. True when the element was there.
bool BrevlinReadKitFlagsText(const char* text, int32_t length, BrevlinPakList& paks);
// The kit attribute name of a pak: "k" and the URL-safe Base64 of the folder
// name without "=" padding (CR LF after every 76 characters of it).
KxString BrevlinKitAttributeName(const char* folderName);
// The whole "options.xml" text.
void BrevlinWriteOptionsText(const BrevlinOptions& options, const BrevlinPakList& paks, KxString& out);
