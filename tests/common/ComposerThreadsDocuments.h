#pragma once
// For the tests of a playing composer node: a node made in a sound context;
// the example made long enough never to end while a test runs, and the same
// with a voice of 40,000 notes, 200 KB stored (slow to build and to load). The
// slowdown under the sanitizers scales the threads tests' rounds.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "sound/VosContext.h"
#include "sound/nodes/FxPGemvane.h"

namespace composer_threads
{
#if defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 8;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif
#else
constexpr int kSlowdown = 1;
#endif

inline std::string ReadExample()
{
    std::ifstream in(GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane",
                     std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Takes `text` of `size` bytes and frees it.
inline std::string Taken(char* text, int32_t size)
{
    std::string out(text ? text : "", text ? static_cast<size_t>(size) : 0);
    KxFree(text);
    return out;
}

// The example playing 600 s; with `notes`, its first voice plays a fixed
// pattern of that many, stored as compact JSON (the share text would pack it small).
inline std::string LongExample(KxContext* app, int notes = 0)
{
    std::string bytes = ReadExample();
    Gemvane_File doc(app, bytes.c_str(), static_cast<int32_t>(bytes.size()));
    KxElementListGetAt(*doc.GetInstanceList(kZnObjectPiece), 0)->GetParameterInstanceByName("Piece Length")
        ->SetValue("600");
    int32_t size = 0;
    if (notes == 0)
    {
        char* text = doc.GetShareText(&size);
        return Taken(text, size);
    }
    std::string pattern = "<100 B";
    for (int i = 0; i < notes; ++i)
        pattern += i % 2 ? " 60 3" : " 60 1";
    pattern += ">";
    Gemvane_File_ObjectInstance* voice = doc.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    voice->GetParameterInstanceByName("Patterns")->SetValue(pattern.c_str());
    char* text = doc.WriteCompactJsonToBuffer(&size);
    return Taken(text, size);
}

constexpr int kLargeNotes = 40000;

// A composer node in `sound` (initialised), or null when it does not start.
inline FxPGemvane* NewComposerNode(KxContext* app, VosContext* sound)
{
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.context = sound;
    auto* node = new FxPGemvane(app);
    if (node->Init(&record))
        return node;
    node->Release();
    return nullptr;
}
}  // namespace composer_threads
