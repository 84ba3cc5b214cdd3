// A content item's tempo, metre, root and scale from its pak and its
// metadata files, and the playback (tempo fit, transposition) that follows.
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxStream.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/content/BrevlinPak.h"
#include "mixer/content/BrevlinTagScan.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "sound/VosContext.h"

namespace brevlin_content_meta
{
// Ratios here are fixed point with 24 fraction bits, so 0x1000000 (16777216) is 1.0, a sound
// played at its own pitch.
constexpr int32_t kUnityRatio = 0x1000000;

// The file's text, or empty when it is missing, empty or over the bound.
std::string ReadSmallFile(KxContext* context, const char* path)
{
    // A null context, a missing file system and a file that does not open all end the same way, as
    // empty text.
    KxFileSystem* files = context ? context->GetFileSystem() : nullptr;
    KxStream* stream = files ? files->OpenStream(path, kBrevlinMaxMetaFileBytes) : nullptr;
    if (!stream) return std::string();
    std::string text;
    const int32_t size = stream->GetSize();
    // The size is checked before anything is read. A file outside the bounds skips the read but
    // still reaches the release below.
    if (size > 0 && size <= kBrevlinMaxMetaFileBytes)
    {
        int32_t read = 0;
        unsigned char* bytes = stream->ReadAll(&read);
        if (bytes && read > 0) text.assign(reinterpret_cast<const char*>(bytes), size_t(read));
        // The array from ReadAll belongs to this function. The text has its own copy by now, and
        // deleting a null pointer does nothing.
        delete[] bytes;
    }
    stream->Release();
    return text;
}
}  // namespace brevlin_content_meta

// Each output may be null and is reset before the file is read, so a missing file leaves 0 BPM in
// 4/4 and empty names. The result is 0 either way: callers tell what the file gave from the
// outputs, with 0 BPM meaning no tempo.
int32_t VosAppBrevlin::ReadMetaFile(KxTempo* tempo, const char* path, KxString* root, KxString* scale)
{
    using namespace brevlin_content_meta;
    if (root) root->Clear();
    if (scale) scale->Clear();
    if (tempo) *tempo = KxTempo(0, 4, 4);
    KxContext* app = m_state.vos ? m_state.vos->GetAppContext() : GetContext();
    const std::string text = ReadSmallFile(app, path);
    if (text.empty()) return 0;
    const char* t = text.c_str();
    const int32_t n = static_cast<int32_t>(text.size());
    int32_t value = 0;
    if (tempo)
    {
        // 0 is no tempo; others are clamped as a mix's are, so no bar length
        // computed from them is 0 or overflows.
        if (BrevlinGetIntAttribute(t, n, "brevlin_meta", "tempo", &value) && value != 0)
            tempo->SetBpm(value < kBrevlinMinMixTempo ? kBrevlinMinMixTempo
                          : value > kBrevlinMaxMixTempo ? kBrevlinMaxMixTempo : value);
        // Unlike the tempo, a metre value out of range is dropped rather than clamped: 0 or 65
        // beats leaves the 4 set above.
        if (BrevlinGetIntAttribute(t, n, "brevlin_meta", "tstop", &value) && value >= 1 && value <= 64)
            tempo->SetBeatsPerBar(value);
        if (BrevlinGetIntAttribute(t, n, "brevlin_meta", "tsbottom", &value) &&
            (value == 2 || value == 4 || value == 8 || value == 16))
            tempo->SetBeatUnit(value);
    }
    KxString name;
    // A root of "Drum", in any letter case, counts as no root, so it causes no transposition.
    if (root && BrevlinGetTextAttribute(t, n, "brevlin_meta", "root", kBrevlinMaxNameBytes, &name) &&
        strcasecmp(name.GetText(), "Drum") != 0)
        *root = name;
    if (scale && BrevlinGetTextAttribute(t, n, "brevlin_meta", "scale", kBrevlinMaxNameBytes, &name)) *scale = name;
    return 0;
}

// Merges up to three metadata files, starting from the mix tempo. The three outputs must not be
// null. True means that a file gave a tempo; a root or scale may have been found even when the
// result is false.
bool VosAppBrevlin::FindContentMeta(KxTempo* tempo, const char* path, KxString* root, KxString* scale,
                                    int32_t column, int32_t row)
{
    *tempo = m_state.tempo;
    root->Clear();
    scale->Clear();
    bool found = false;
    const std::string content = path ? path : "";
    const size_t slash = content.rfind('/');
    const size_t dot = content.rfind('.');
    std::string candidates[3];
    if (slash != std::string::npos) candidates[0] = content.substr(0, slash) + "/brevlin.xml";
    // The dot must lie in the file name: in "a.b/loop" it belongs to the folder, and cutting there
    // would name a file elsewhere.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        candidates[1] = content.substr(0, dot) + "_brevlin.xml";
    candidates[2] = content + ".brevlin.xml";
    // Order matters, as later files override earlier ones, from the folder's to the item's own.
    // For "p/loop.wav" these are "p/brevlin.xml", "p/loop_brevlin.xml" and
    // "p/loop.wav.brevlin.xml".
    for (const std::string& candidate : candidates)
    {
        if (candidate.empty() || candidate.size() > size_t(kBrevlinMaxPathField)) continue;
        KxTempo fileTempo;
        KxString fileRoot, fileScale;
        ReadMetaFile(&fileTempo, candidate.c_str(), &fileRoot, &fileScale);
        // Tempo and metre are taken together, so a metre in a file without a tempo has no effect.
        if (fileTempo.GetBpm() != 0)
        {
            *tempo = fileTempo;
            found = true;
        }
        if (fileRoot.IsNotEmpty()) *root = fileRoot;
        if (fileScale.IsNotEmpty()) *scale = fileScale;
    }
    // A recording has no tempo or root of its own to follow.
    const mm_cellinfo* cell = GetCellInfo(column, row);
    if (!cell || cell->vars.recordingOption == 1)
    {
        // With 0 BPM, GetContentPlayback keeps the tempo it already had.
        tempo->SetBpm(0);
        root->Clear();
        found = false;
    }
    return found;
}

// The outputs get neutral values first, so every early return leaves a usable result. contentTempo
// is the content's own tempo, while tempoOut is the mix's BPM, or 0 when the content does not
// follow it.
void VosAppBrevlin::GetContentPlayback(const mm_cellinfo* cell, int32_t* ratio, int32_t* semitones, int32_t* tempoOut,
                                       KxTempo* contentTempo, int32_t column, int32_t row)
{
    using namespace brevlin_content_meta;
    BrevlinMixerState& s = m_state;
    // 1.
    *contentTempo = s.tempo;
    *tempoOut = 0;
    *ratio = kUnityRatio;
    *semitones = 0;
    // 2.
    const std::string path = cell ? cell->vars.content.GetText() : "";
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    // A kept path the mixer will not open is not looked beside either.
    if (!BrevlinIsAllowedContentPath(m_state.vos ? m_state.vos->GetAppContext() : GetContext(), path.c_str())) return;
    const std::string folder = path.substr(0, slash);
    const size_t parent = folder.rfind('/');
    // For "packs/Funk/loop.wav" the name looked up is "Funk".
    const std::string folderName = parent == std::string::npos ? folder : folder.substr(parent + 1);
    // 3.
    KxTempo tempo = s.tempo;
    KxString root, scale, metaRoot, metaScale;
    KxTempo meta;
    bool rootSwitch = false, tempoSwitch = false;
    if (const BrevlinPak* pak = FindPakByFolderName(folderName.c_str()))
    {
        root = pak->root;
        scale = pak->scale;
        rootSwitch = pak->followRoot != 0;
        tempoSwitch = pak->followTempo != 0;
        // A pak that does not follow the tempo leaves the mix tempo here, and tempoOut stays 0.
        if (tempoSwitch) tempo = pak->tempo;
        if (rootSwitch || tempoSwitch)
        {
            // Only a tempo a metadata file gives replaces the pak's: the
            // search starts from the mix tempo, which would hide it.
            const bool metaTempo = FindContentMeta(&meta, path.c_str(), &metaRoot, &metaScale, column, row);
            if (tempoSwitch && metaTempo && meta.GetBpm() != 0) tempo = meta;
            if (rootSwitch && metaRoot.IsNotEmpty()) root = metaRoot;
            if (rootSwitch && metaScale.IsNotEmpty()) scale = metaScale;
        }
    }
    else
    {
        // Without a pak the content follows the tempo regardless, and counts as being at the mix
        // tempo if no file gives one. It follows the root only if a file names one.
        tempoSwitch = true;
        FindContentMeta(&meta, path.c_str(), &metaRoot, &metaScale, column, row);
        if (meta.GetBpm() != 0) tempo = meta;
        if (metaRoot.IsNotEmpty())
        {
            rootSwitch = true;
            root = metaRoot;
        }
    }
    // 4.
    *contentTempo = tempo;
    if (tempoSwitch) *tempoOut = s.tempo.GetBpm();
    // 5.
    const char* file = path.c_str() + slash + 1;
    const char* mixRoot = s.rootName ? s.rootName->GetText() : "";
    // Names starting with "d_" keep their pitch whatever their root. The tempo outputs are already
    // set when this returns.
    if (!rootSwitch || strncasecmp(file, "d_", 2) == 0 || strcasecmp(root.GetText(), mixRoot) == 0) return;
    // The remainder keeps its sign, so it lies between -11 and 11. The two folds below pick the
    // shorter way round the octave: -9 becomes 3 and 11 becomes -1, while 6 and -6 stay.
    int32_t shift = (NoteNameToMidiNote(mixRoot) - NoteNameToMidiNote(root.GetText())) % 12;
    if (shift > 6) shift -= 12;
    if (shift < -6) shift += 12;
    *semitones = shift;
    // A shift of 3 gives 2^(3/12), about 1.189 times unity. Shifts end within 6 either way, so the
    // ratio stays between about 0.707 and 1.414 and fits 32 bits. Roots whole octaves apart keep
    // the unity set at the start.
    if (shift != 0)
        *ratio = static_cast<int32_t>(std::pow(2.0f, static_cast<float>(shift) / 12.0f) * 16777216.0f);
}
