// Feeds arbitrary bytes to the JSON event parser with the document readers'
// configuration (their depth and their bound on a string's length) and, from the
// first byte's low bit, the defaults.
#include "base/KxJsonParser.h"
#include "composer/document/GemvaneLimits.h"

#include <cstddef>
#include <cstdint>

namespace {
int Sink(void* ctx, int32_t type, const KxJsonValue* v)
{
    auto* count = static_cast<size_t*>(ctx);
    ++*count;
    if ((type == KX_JSON_T_STRING || type == KX_JSON_T_KEY) && v->text && v->length > 0) {
        // Touch the first and last byte so the sanitizers check the range.
        *count += static_cast<unsigned char>(v->text[0]) + static_cast<unsigned char>(v->text[v->length - 1]);
    }
    return 1;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t count = 0;
    KxJsonConfig cfg;
    KxJsonInitConfig(&cfg);
    cfg.callback = &Sink;
    cfg.callbackContext = &count;
    if (size > 0 && (data[0] & 1)) {
        cfg.depth = -1;
        cfg.handleFloatsManually = 1;
    } else {
        cfg.depth = 19;
        cfg.allowComments = 1;
        cfg.maxTextBytes = static_cast<int32_t>(kGemvaneMaxValueTextBytes);
    }
    KxJsonParser* jp = KxJsonParserNew(&cfg);
    if (!jp)
        return 0;
    bool ok = true;
    for (size_t i = 0; i < size && ok; ++i)
        ok = KxJsonParserChar(jp, data[i]) != 0;
    if (ok)
        KxJsonParserDone(jp);
    KxJsonParserDelete(jp);
    return 0;
}
