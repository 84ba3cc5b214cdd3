// Writes the built-in content packs under ROOT/quenvar/brevlin/paks/: each
// pack's "pak.xml", catalogue and licence text, composer documents (share
// texts built through the document model), synth documents (composer
// documents in the synth container), short MIDI files written by the
// composer's MIDI file writer, and audio loops: those MIDI parts rendered by
// the soft synthesizer on the General MIDI bank. The build runs it
// (resources/CMakeLists.txt); the packs' splash pictures are drawn by
// gemvane_skin_art and committed.
//
//   gemvane_content_paks ROOT GM_ROOT
//
// GM_ROOT holds "quenvar/brevlin/data/kx_gm.dls" (the generated bank). Loops
// are few, one bar long and mono at 22050 Hz: the packs are embedded in both
// deliverables and written on every clean build.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxMidiEventList.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/MidiFileWriter.h"
#include "platform/KxSafeFile.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/midi/VosMomMidifilePlayer.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "synth/VosSynthSetUp.h"
#include "tools/common/GemvaneDocumentBuilder.h"

namespace
{
using gemvanedoc::Instance;

constexpr int32_t kTicksPerBeat = 480;
constexpr int32_t kLoopRate = 22050;
constexpr int32_t kRenderBlock = 1024;

// ---------------------------------------------------------------------------
// What the packs hold

// One note of a part: start and length in ticks (480 a beat).
struct Note
{
    int32_t tick;
    int32_t length;
    int32_t pitch;
    int32_t velocity;
};

// A one-channel part of one or more bars in 4/4; channel 9 plays drums.
struct Part
{
    int32_t channel;
    int32_t program;  // 0-based General MIDI program
    int32_t bars;
    std::vector<Note> notes;
};

struct Loop
{
    const char* file;  // rendered to WAV
    Part part;
};

struct MidiItem
{
    const char* file;
    Part part;
};

// A small composer document: one voice over the pack's root and scale.
struct Doc
{
    const char* file;  // ".gemvane" or ".sylbrin" (the document in the synth container)
    const char* title;
    const char* patch;
    int32_t pitch;
    int32_t range;
    const char* rhythm;  // weights of the nine durations
    int32_t chordDepth;
    int32_t reverb;
};

struct Pack
{
    const char* folder;
    int32_t tempo;
    const char* root;
    const char* displayName;
    const char* about;
    std::vector<Doc> docs;
    std::vector<Loop> loops;
    std::vector<MidiItem> midis;
};

const char kHeldRhythm[] = "1 .5 .8 .1 .2 0 0 0 0";
const char kFlowRhythm[] = ".2 .3 .8 .4 1 .3 .6 0 .2";
const char kQuickRhythm[] = "0 0 .3 .2 .8 .3 1 .2 .4";
const char kSlowRhythm[] = "1 .6 .5 .1 .1 0 0 0 0";

// Drums of one bar: kick, snare or side stick, closed or pedal hat.
Part KitPart(int32_t snare, int32_t hat, int32_t hatStep)
{
    Part part{9, 0, 1, {}};
    for (int32_t beat : {0, 960})
        part.notes.push_back({beat, 120, 36, 110});
    for (int32_t beat : {480, 1440})
        part.notes.push_back({beat, 120, snare, 96});
    for (int32_t t = 0; t < 1920; t += hatStep)
        part.notes.push_back({t, 60, hat, t % 480 == 0 ? 80 : 56});
    return part;
}

std::vector<Pack> MakePacks()
{
    std::vector<Pack> packs;
    packs.push_back(
        {"KX_RarAre1_DMaj",
         96,
         "D",
         "RarAre 1 (D Major)",
         "Electric piano circles, bowed glass and a soft kit in D major",
         {{"c_EP 4ths chord circle-k.gemvane", "EP 4ths Chord Circle", "005-Electric Piano 1", 57, 12, kHeldRhythm, 3,
           50},
          {"c_EP 4ths circle melody-k.gemvane", "EP 4ths Circle Melody", "005-Electric Piano 1", 69, 12, kFlowRhythm,
           1, 40},
          {"u_Bowed glass-k.sylbrin", "Bowed Glass", "093-Pad 5 (bowed)", 62, 12, kSlowRhythm, 2, 90}},
         {{"d_96-Soft kit-s.wav", KitPart(38, 42, 240)},
          {"b_96-Round bass-o.wav", {0, 38, 1, {{0, 400, 38, 100}, {720, 200, 45, 90}, {960, 400, 38, 100},
                                                 {1440, 400, 42, 90}}}}},
         {{"Circle steps.mid", {0, 4, 2, {{0, 900, 62, 80}, {960, 900, 67, 76}, {1920, 900, 71, 80},
                                          {2880, 900, 64, 76}}}}}});
    packs.push_back({"KX_RarAre2_DMaj",
                     100,
                     "D",
                     "RarAre 2 (D Major)",
                     "Saw leads and a warm pad in D major",
                     {{"l_Saw plex-k.sylbrin", "Saw Plex", "082-Lead 2 (sawtooth)", 62, 12, kQuickRhythm, 1, 30}},
                     {{"u_100-Warm pad-k.wav", {0, 89, 1, {{0, 1800, 50, 70}, {0, 1800, 54, 64}, {0, 1800, 57, 64}}}}},
                     {}});
    packs.push_back({"KX_RarAre6",
                     90,
                     "G",
                     "RarAre 6",
                     "Celesta droplets in G",
                     {{"c_BC_droplets-ks.sylbrin", "BC Droplets", "009-Celesta", 72, 14, kQuickRhythm, 1, 70}},
                     {},
                     {{"Droplets.mid", {0, 8, 1, {{0, 200, 79, 80}, {480, 200, 74, 70}, {960, 200, 71, 76},
                                                  {1440, 200, 67, 70}}}}}});
    packs.push_back(
        {"KX_RarAre7",
         60,
         "D",
         "RarAre7",
         "Delayed droplets, a portamento synth and a soft melody",
         {{"l_Droplet_delay(halftime)-ks.sylbrin", "Droplet Delay (halftime)", "099-FX 3 (crystal)", 74, 12,
           kSlowRhythm, 1, 90},
          {"l_Droplet_delay-ks.sylbrin", "Droplet Delay", "099-FX 3 (crystal)", 74, 12, kFlowRhythm, 1, 90},
          {"l_Portasynth_delay(halftime)-ks.sylbrin", "Portasynth Delay (halftime)", "081-Lead 1 (square)", 62, 12,
           kSlowRhythm, 1, 60},
          {"l_Soft_melody-ks.sylbrin", "Soft Melody", "012-Vibraphone", 69, 12, kFlowRhythm, 1, 50}},
         {},
         {}});
    packs.push_back(
        {"KX_BellsMetalsArps",
         110,
         "C",
         "Bells, Metals and Arps",
         "Bells, glockenspiel and plucked arpeggios",
         {{"c_Saw_fizz_stabs-as.sylbrin", "Saw Fizz Stabs", "082-Lead 2 (sawtooth)", 60, 12, kQuickRhythm, 2, 30},
          {"l_EmPiano_lead-as.sylbrin", "EmPiano Lead", "005-Electric Piano 1", 67, 12, kFlowRhythm, 1, 40},
          {"l_Simple_bright_bell-as.sylbrin", "Simple Bright Bell", "010-Glockenspiel", 79, 12, kFlowRhythm, 1, 60},
          {"l_Simple_bright_bell2-as.sylbrin", "Simple Bright Bell 2", "010-Glockenspiel", 84, 10, kSlowRhythm, 1,
           60},
          {"l_Simple_clear_bell-as.sylbrin", "Simple Clear Bell", "113-Tinkle Bell", 76, 12, kFlowRhythm, 1, 70},
          {"l_Simple_clear_bell2-as.sylbrin", "Simple Clear Bell 2", "015-Tubular Bells", 72, 12, kSlowRhythm, 1,
           70}},
         {},
         {}});
    packs.push_back({"KX_VozAroriviz1_Synth",
                     85,
                     "E",
                     "VozAroriviz 1 Synth",
                     "Sine tones, a harp chord and a glockenspiel pattern",
                     {{"sine wave developer.sylbrin", "Sine Wave Developer", "089-Pad 1 (new age)", 64, 12,
                       kSlowRhythm, 1, 60},
                      {"ambient octave harp chord micro 1.sylbrin", "Ambient Octave Harp Chord", "047-Orchestral Harp",
                       52, 24, kHeldRhythm, 3, 80},
                      {"glockenspiel pattern developer.sylbrin", "Glockenspiel Pattern Developer", "010-Glockenspiel",
                       76, 12, kQuickRhythm, 1, 50}},
                     {},
                     {}});
    packs.push_back(
        {"KX_DedizIvori1",
         100,
         "D",
         "DedizIvori 1",
         "Glass keys and a brush beat, with an example mix",
         {},
         {{"l_100-Glass keys-k.wav", {0, 11, 1, {{0, 220, 74, 90}, {480, 220, 78, 80}, {960, 220, 81, 86},
                                                   {1440, 220, 78, 80}}}},
          {"d_100-Brush beat-s.wav", KitPart(37, 44, 480)}},
         {{"Ivory steps.mid", {0, 0, 1, {{0, 400, 62, 80}, {480, 400, 66, 76}, {960, 400, 69, 80},
                                         {1440, 400, 74, 76}}}}}});
    return packs;
}

// The example mix of "KX_DedizIvori1", in the compact mix form: the pack's
// loops, its MIDI file and a composer document of the default pack.
std::string ExampleMix()
{
    const std::string paks = "quenvar/brevlin/paks/";
    const std::string own = paks + "KX_DedizIvori1/";
    auto cell = [](int track, const std::string& path) {
        return "{\"t" + std::to_string(track) + "\":[{\"c0\":[0,\"" + path + "\"]}]}";
    };
    return "{\"m\":[{\"g\":[0,100,1,\"D\",2,\"" + own + "Example-DedizIvori1-B.brevlin\"]}," +
           cell(0, own + "d_100-Brush beat-s.wav") + "," + cell(1, own + "l_100-Glass keys-k.wav") + "," +
           cell(2, own + "Ivory steps.mid") + "," +
           cell(3, paks + "KX_RarAre1_DMaj/c_EP 4ths chord circle-k.gemvane") + "]}";
}

// ---------------------------------------------------------------------------
// Writers

bool MakeFolders(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i)
        if (i == path.size() || path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteText(const std::string& path, const std::string& text)
{
    if (KxSafeWriteFile(path, text.data(), text.size()) == KxSafeFile::kOk)
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

// A format-1 MIDI file of the part at the tempo; empty on failure.
std::vector<uint8_t> MidiBytes(const Part& part, int32_t tempo)
{
    std::vector<uint8_t> out;
    struct Event
    {
        int64_t time;
        uint8_t status, data1, data2;
    };
    std::vector<Event> events;
    const uint8_t channel = static_cast<uint8_t>(part.channel & 15);
    if (part.channel != 9)
        events.push_back({0, static_cast<uint8_t>(0xC0 | channel), static_cast<uint8_t>(part.program), 0});
    for (const Note& n : part.notes)
    {
        events.push_back({n.tick, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(n.pitch),
                          static_cast<uint8_t>(n.velocity)});
        events.push_back({n.tick + n.length, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(n.pitch), 0});
    }
    // The last event marks the part's whole length.
    const int64_t end = int64_t(part.bars) * 4 * kTicksPerBeat;
    events.push_back({end, static_cast<uint8_t>(0x80 | channel), 0, 0});
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        // At one time, note-offs go before note-ons.
        if (a.time != b.time)
            return a.time < b.time;
        return (a.status & 0xF0) == 0x80 && (b.status & 0xF0) != 0x80;
    });
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    if (!stream)
        return out;
    MidiFileWriter writer;
    writer.Begin(kTicksPerBeat, stream, 4, 4, tempo);
    for (const Event& e : events)
    {
        const bool program = (e.status & 0xF0) == 0xC0;
        kx_midi_event event(e.time, e.status, e.data1, e.data2, program ? 2 : 3);
        writer.AddEvent(&event, -1);
    }
    writer.Write();
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    stream->Release();
    if (bytes && size > 0)
        out.assign(bytes, bytes + size);
    KxFree(bytes);
    return out;
}

void PutLe(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Renders the MIDI file through the synthesizer for exactly `frames` frames
// and writes a mono 16-bit WAV of it.
bool RenderLoop(VosContext* sound, const std::vector<uint8_t>& midi, int64_t frames, const std::string& path)
{
    VosMomConfig config{};
    config.size = sizeof config;
    config.mode = 1;
    config.context = sound;
    config.format.size = sizeof config.format;
    config.format.sampleRate = kLoopRate;
    config.format.channels = 2;
    config.format.framesPerBlock = kRenderBlock;
    config.polyphony = 16;
    const VosMomMidifileFlags flags{sizeof(VosMomMidifileFlags), 0, 0, 0, sound};
    VosMomMidifilePlayer* player =
        VosMomMidifilePlayer::CreateAndOpen(&config, midi.data(), static_cast<int32_t>(midi.size()), &flags);
    if (!player)
    {
        const KxString& reason = sound->GetAppContext()->GetErrorText();
        std::fprintf(stderr, "%s: the synthesizer cannot open its part %s\n", path.c_str(), reason.GetText());
        return false;
    }
    VosMom* output = player->GetOutput();
    player->Play();
    std::vector<int32_t> block(static_cast<size_t>(kRenderBlock) * 2);
    std::vector<int64_t> mono;
    mono.reserve(static_cast<size_t>(frames));
    int64_t peak = 1;
    for (int64_t done = 0; done < frames; done += kRenderBlock)
    {
        output->Render(block.data(), nullptr);
        const int64_t take = std::min<int64_t>(kRenderBlock, frames - done);
        for (int64_t i = 0; i < take; ++i)
        {
            mono.push_back(int64_t(block[size_t(2 * i)]) + block[size_t(2 * i + 1)]);
            peak = std::max<int64_t>(peak, mono.back() < 0 ? -mono.back() : mono.back());
        }
    }
    // Scaled to a peak of about -3 dBFS: the synthesizer leaves headroom for
    // many voices, a loop has a few.
    std::string samples;
    samples.reserve(mono.size() * 2);
    for (int64_t v : mono)
        PutLe(samples, static_cast<uint32_t>(static_cast<int32_t>(v * 23197 / peak)), 2);
    player->Stop();
    player->Release();
    std::string wav = "RIFF";
    PutLe(wav, static_cast<uint32_t>(36 + samples.size()), 4);
    wav += "WAVEfmt ";
    PutLe(wav, 16, 4);
    PutLe(wav, 1, 2);
    PutLe(wav, 1, 2);
    PutLe(wav, kLoopRate, 4);
    PutLe(wav, kLoopRate * 2, 4);
    PutLe(wav, 2, 2);
    PutLe(wav, 16, 2);
    wav += "data";
    PutLe(wav, static_cast<uint32_t>(samples.size()), 4);
    return WriteText(path, wav + samples);
}

std::vector<Instance> DocInstances(const Doc& doc, const Pack& pack)
{
    using namespace gemvanedoc;
    return {
        {kScale, "Major", {{"Value", "1 0 .6 0 .9 .5 0 1 0 .6 0 .3"}}},
        {kHarmony, "Consonant", {{"Value", ".6 0 .05 .8 .9 .7 0 1 .4 .8 .05 0"}}},
        {kNextNote, "Stepwise", {{"Value", ".4 .5 1 .7 .5 .4 .05 .3 .05 .1 0 0"}}},
        {kRhythm, "Rhythm", {{"Value", doc.rhythm}}},
        {kPiece,
         "Piece",
         {{"Tempo", std::to_string(pack.tempo)},
          {"Meter", "4:4"},
          {"Piece Roots", pack.root},
          {"Piece Length", "600"},
          {"Scale Rules", "Major"},
          {"Harmony Rules", "Consonant"},
          {"Next Note Rules", "Stepwise"}}},
        {kVoice,
         "Voice",
         {{"Voice Type", "Rhythmic"},
          {"Patch", doc.patch},
          {"Pitch", std::to_string(doc.pitch)},
          {"Pitch Range", std::to_string(doc.range)},
          {"Rhythm Rules", "Rhythm"},
          {"Chord Depth", std::to_string(doc.chordDepth)},
          {"Velocity", "0-100%=80"},
          {"Reverb (91)", std::to_string(doc.reverb)}}},
    };
}

bool WriteDoc(KxContext* app, const Doc& doc, const Pack& pack, const std::string& folder)
{
    const std::string path = folder + "/" + doc.file;
    Gemvane_File file(nullptr);
    if (!gemvanedoc::Build(file, doc.title, DocInstances(doc, pack), doc.file))
        return false;
    const bool synth = std::strstr(doc.file, ".sylbrin") != nullptr;
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    if (!stream)
        return false;
    KxString error;
    bool made = false;
    if (synth)
    {
        made = VosMomVrdWrapDocument(app, stream, &file, &error);
    }
    else
    {
        KxString text;
        made = file.GetShareTextString(&text) && stream->Write(text.GetText(), text.GetLength()) == text.GetLength();
    }
    int32_t size = 0;
    char* bytes = made ? stream->CopyContents(&size) : nullptr;
    stream->Release();
    const bool ok = bytes && size > 0 && WriteText(path, std::string(bytes, static_cast<size_t>(size)));
    KxFree(bytes);
    if (!made)
        std::fprintf(stderr, "%s: cannot make the document %s\n", path.c_str(), error.GetText());
    return ok;
}

std::string PakXml(const Pack& pack)
{
    const std::string folder = std::string("quenvar/brevlin/paks/") + pack.folder;
    return "<pak messagespath=\"" + folder + "/messages\" tempo=\"" + std::to_string(pack.tempo) +
           "\" tstop=\"4\" tsbottom=\"4\" root=\"" + pack.root +
           "\" scale=\"Major\" hidden=\"0\" displayname=\"1\" dispscale=\"5\"> </pak>\n";
}

std::string Catalogue(const Pack& pack)
{
    return std::string("* The catalogue of ") + pack.folder +
           ": its name, what it holds, its scale and no info page.\n"
           "CATALOG_START \"en\"\n"
           "CATALOG_STRING 1, \"" +
           pack.displayName + "\"\nCATALOG_STRING 2, \"" + pack.about +
           "\"\nCATALOG_STRING 5, \"Major\"\nCATALOG_STRING 6, \"Unknown\"\nCATALOG_END \"Unknown\"\n";
}

std::string Licence(const Pack& pack)
{
    return std::string(pack.displayName) +
           "\n\nThe documents, MIDI files and loops of this pack were made for Gemvane by its authors: the loops "
           "are rendered by Gemvane's synthesizer from the pack's own MIDI parts. You may use them freely in "
           "your mixes and in music you publish, alone or changed.\n";
}

bool WritePack(KxContext* app, VosContext* sound, const Pack& pack, const std::string& root)
{
    const std::string folder = root + "/quenvar/brevlin/paks/" + pack.folder;
    if (!MakeFolders(folder))
    {
        std::fprintf(stderr, "cannot make %s\n", folder.c_str());
        return false;
    }
    if (!WriteText(folder + "/pak.xml", PakXml(pack)) || !WriteText(folder + "/messages.asm", Catalogue(pack)) ||
        !WriteText(folder + "/license.txt", Licence(pack)))
        return false;
    for (const Doc& doc : pack.docs)
        if (!WriteDoc(app, doc, pack, folder))
            return false;
    for (const MidiItem& item : pack.midis)
    {
        const std::vector<uint8_t> bytes = MidiBytes(item.part, pack.tempo);
        if (bytes.empty() || !WriteText(folder + "/" + item.file, std::string(bytes.begin(), bytes.end())))
            return false;
    }
    for (const Loop& loop : pack.loops)
    {
        const std::vector<uint8_t> bytes = MidiBytes(loop.part, pack.tempo);
        const int64_t frames = int64_t(loop.part.bars) * 4 * 60 * kLoopRate / pack.tempo;
        if (bytes.empty() || !RenderLoop(sound, bytes, frames, folder + "/" + loop.file))
            return false;
    }
    if (std::strcmp(pack.folder, "KX_DedizIvori1") == 0 &&
        !WriteText(folder + "/Example-DedizIvori1-B.brevlin", ExampleMix()))
        return false;
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: gemvane_content_paks ROOT GM_ROOT\n");
        return 2;
    }
    // The synthesizer finds the bank under the documents folder.
    char* bank = realpath(argv[2], nullptr);
    if (!bank)
    {
        std::fprintf(stderr, "no folder %s\n", argv[2]);
        return 1;
    }
    setenv("XDG_DOCUMENTS_DIR", bank, 1);
    std::free(bank);
    KxContext app("Gemvane", false);
    VosSynthSetUp();
    VosContext* sound = new VosContext();
    sound->Init(&app);
    bool ok = true;
    for (const Pack& pack : MakePacks())
        if (!WritePack(&app, sound, pack, argv[1]))
        {
            ok = false;
            break;
        }
    delete sound;
    return ok ? 0 : 1;
}
