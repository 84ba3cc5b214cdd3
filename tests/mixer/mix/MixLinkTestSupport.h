#pragma once
// Small builders for the mix link, archive and file tests: ZIP archives of
// named members, Base64 links, composer share texts with chosen piece values.
#include <string>
#include <utility>
#include <vector>

#include "base/KxBase64.h"
#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "base/KxZipFile.h"
#include "composer/document/GemvaneDocPiece.h"
#include "composer/document/Gemvane_File.h"
#include "sound/modules/VosMomVrd.h"

namespace mix_link_test
{
// A ZIP archive of (name, content) members.
inline std::string Zip(const std::vector<std::pair<std::string, std::string>>& members)
{
    KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
    std::vector<KxMemoryBufferBase<unsigned char>> buffers(members.size());
    std::vector<const char*> names;
    std::vector<const KxMemoryBufferBase<unsigned char>*> contents;
    for (size_t i = 0; i < members.size(); ++i)
    {
        buffers[i].Refer(reinterpret_cast<unsigned char*>(const_cast<char*>(members[i].second.data())),
                         static_cast<int32_t>(members[i].second.size()));
        names.push_back(members[i].first.c_str());
        contents.push_back(&buffers[i]);
    }
    std::string bytes;
    if (KxZipWriteArchive(out, "t.zip", static_cast<int32_t>(members.size()), names.data(), contents.data()))
    {
        int32_t n = 0;
        char* copy = out->CopyContents(&n);
        bytes.assign(copy ? copy : "", copy ? static_cast<size_t>(n) : 0);
        KxFree(copy);
    }
    out->Release();
    return bytes;
}

inline std::string Base64(const std::string& bytes)
{
    KxString text;
    KxBase64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), &text, false,
                   false);
    return text.GetText();
}

inline std::string Decode(const std::string& text)
{
    int32_t n = 0;
    uint8_t* bytes = KxBase64UrlDecode(text.data(), static_cast<int32_t>(text.size()), &n);
    std::string out(reinterpret_cast<const char*>(bytes), bytes ? static_cast<size_t>(n) : 0);
    KxFree(bytes);
    return out;
}

// The members of a ZIP archive, in order.
inline std::vector<std::pair<std::string, std::string>> Unzip(KxContext* context, const std::string& bytes)
{
    std::vector<std::pair<std::string, std::string>> members;
    KxZipFile zip(context);
    if (!zip.OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size())))
        return members;
    for (int32_t i = 0; i < zip.GetItemCount(); ++i)
    {
        int32_t n = 0;
        unsigned char* content = zip.ReadItem(*zip.GetItem(i), &n);
        members.emplace_back(zip.GetItem(i)->GetStoredName().GetText(),
                             std::string(reinterpret_cast<const char*>(content), content ? static_cast<size_t>(n) : 0));
        KxFree(content);
    }
    return members;
}

// The seed pak's ambient document with its first piece's tempo, tempo range
// and roots replaced, as a composer share text.
inline std::string ComposerShareText(KxContext* context, const char* tempo, const char* range, const char* roots)
{
    KxFileSystem* files = context->GetFileSystem();
    int32_t n = 0;
    unsigned char* bytes = files->ReadFile("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", &n);
    Gemvane_File document(context, reinterpret_cast<const char*>(bytes), n);
    KxFree(bytes);
    GemvaneDocSetPieceParam(&document, 10, tempo);
    GemvaneDocSetPieceParam(&document, 11, range);
    GemvaneDocSetPieceParam(&document, 19, roots);
    KxString share;
    document.GetShareTextString(&share);
    return share.GetText();
}
// A synth document of an index and one bar of rest (a MIDI file of the
// built-in rests pak) as a synth share text.
// A synth link whose music is the given MIDI file's bytes.
inline std::string SynthShareTextOf(KxContext* context, const std::string& midiFile);

inline std::string SynthShareText(KxContext* context)
{
    int32_t n = 0;
    unsigned char* midi = context->GetFileSystem()->ReadFile("quenvar/brevlin/paks/ZZZ_Rests/rest_1bar.mid", &n);
    const std::string bytes(reinterpret_cast<const char*>(midi), midi ? static_cast<size_t>(n) : 0);
    KxFree(midi);
    return SynthShareTextOf(context, bytes);
}

inline std::string SynthShareTextOf(KxContext* context, const std::string& midiFile)
{
    const uint8_t* midi = reinterpret_cast<const uint8_t*>(midiFile.data());
    const int32_t n = static_cast<int32_t>(midiFile.size());
    const std::string index = "<?xml version=\"1.0\"?>\n<syl>\n  <midi file=\"file.mid\"/>\n</syl>";
    VosMomVrdMembers members;
    members.Add("file.xml", reinterpret_cast<const uint8_t*>(index.data()), static_cast<int32_t>(index.size()));
    if (n > 0)
        members.Add("file.mid", midi, n);
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    std::string share;
    if (VosMomVrdWrite(stream, members, nullptr, 0, context))
    {
        int32_t length = 0;
        char* bytes = stream->CopyContents(&length);
        share.assign(bytes ? bytes : "", bytes ? static_cast<size_t>(length) : 0);
        KxFree(bytes);
    }
    stream->Release();
    return share;
}
}  // namespace mix_link_test
