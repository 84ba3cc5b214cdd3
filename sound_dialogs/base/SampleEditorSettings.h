#pragma once
// SampleEditorSettings: the settings block the editor adapters and the
// mixer's synth cells hand the sound-design panels as their `model`. Its
// opener zeroes it, sets `size` and fills what the panel reads; panels pass
// it on unchanged to the sub-panels they open. Plain data.
#include <cstdint>

#include "sound/graph/VosFxP.h"

class ISylbrinFxmOpen;
class VosAppLibMidistream;
class VosContext;
struct VosSpmidiFileInfo;

// Bytes of savedPath, its NUL included.
constexpr int32_t kSampleEditorSavedPathBytes = 512;

struct SampleEditorSettings
{
    int32_t size = sizeof(SampleEditorSettings);
    // The host's sound-system context.
    VosContext* soundContext = nullptr;
    // The folder tried when a sample or DLS file cannot be reloaded from its
    // own path; null or empty for none.
    const char* dataFolder = nullptr;
    // The effects or voice-networks text a panel opens with, or null.
    const char* text = nullptr;
    int32_t textLength = 0;
    // The playing document's stream node the live changes go to, or null.
    VosAppLibMidistream* streamNode = nullptr;
    // {its size, sample rate, channels}, every other field zero.
    VosFxFormat format{};
    // How the network editor places its files; null for none.
    ISylbrinFxmOpen* fxmOpen = nullptr;
    // Written by a panel: the network its editor opens on.
    const char* networkText = nullptr;
    int32_t networkTextLength = 0;
    // The network file last read or written (NUL-terminated).
    char savedPath[kSampleEditorSavedPathBytes] = {};
    // The MIDI file the SP-MIDI panel tags (its bytes stay the opener's), or null.
    const VosSpmidiFileInfo* midiFile = nullptr;
    // The file's existing MIP message: its bytes after F0 and the length byte
    // (7F 7F 0B 01, line and MIP pairs, F7), or null; its lines lead the order.
    const uint8_t* mipMessage = nullptr;
    int32_t mipMessageLength = 0;
    // Written by the SP-MIDI panel: the polyphony chosen, 0 for the system limit.
    int32_t chosenPolyphony = 0;
};
