// File-kind sniffing and the share-text tests over any bytes (a document or a
// container opens the sound system's own handler, which the record owns).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "sound/modules/VosMomMidifileMeta.h"
#include "sound/modules/VosMomSniff.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t n = static_cast<int32_t>(bytes.size());
    const uint8_t* p = n ? bytes.data() : nullptr;
    VosMomMetaAnalyse record;
    VosMomAnalyseFile(&record, n, p, nullptr, nullptr);
    if (record.handler)
        record.handler->Release();
    int32_t flag = 0;
    IsGemvaneText(p, n, &flag);
    IsSylbrinShareText(p, n, &flag);
    IsModFile(n, p);
    IsRtttlText(n, p);
    IsIMelodyText(n, p);
    // The document sniff, fed in pieces the input chooses, answers as the loader's tests do for the
    // whole input (a ZIP, whose members only a load reads, it lets through).
    auto starts = [&](const char* text, int32_t length) { return n >= length && std::memcmp(p, text, length) == 0; };
    const bool zip = starts("PK\x03\x04", 4);
    const bool loads = IsGemvaneText(p, n, nullptr) || starts("VRD2", 4) || starts("SYL2", 4) ||
                       starts(kSylbrinShareTextPrefix, kSylbrinShareTextPrefixLength);
    VosMomDocumentSniff sniff;
    const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
    for (size_t at = 0; at < size; at += piece)
        sniff.Feed(p + at, std::min(piece, size - at));
    const VosMomDocumentSniff::Verdict verdict = sniff.End();
    if (verdict != (loads || zip ? VosMomDocumentSniff::kMay : VosMomDocumentSniff::kNot))
        __builtin_trap();
    return 0;
}
