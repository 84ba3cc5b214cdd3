/*
 * Loads the built-in General MIDI bank in two steps. VosReadGmBank fetches the image and its small
 * description text, which VosParseGmBankDescription scans for two numbers. VosCreateGmBankModule
 * then opens the image as a bank module with the gain from that description. Image and settings
 * travel through the caller between the steps, and no state is kept here.
 */
#include "synth/dls/VosGmBank.h"

#include <cstring>

#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "base/KxXml.h"
#include "synth/dls/VosMomDls.h"
#include "synth/documents/SynthDocumentLimits.h"

namespace {

int32_t Attribute(const char* tag, int32_t length, const char* pattern)
{
    int32_t valueLength = 0;
    const char* value =
        KxXmlFindTagAttribute(tag, length, pattern, static_cast<int32_t>(std::strlen(pattern)), &valueLength);
    // 15 digits plus the terminator fill the 16-byte buffer; a longer value counts as absent and
    // gives 0.
    if (!value || valueLength <= 0 || valueLength > 15)
        return 0;
    char number[16];
    std::memcpy(number, value, static_cast<size_t>(valueLength));
    number[valueLength] = 0;
    return KxAtoL(number);
}

}  // namespace

VosGmBankSettings VosParseGmBankDescription(const char* text, int32_t length)
{
    VosGmBankSettings settings{0, 0};
    if (!text || length <= 0)
        return settings;
    // The character after the name must end it, so "<database" is passed over. The first match
    // ends the scan.
    for (int32_t i = 0; i + 5 <= length; ++i) {
        if (text[i] == '<' && std::strncmp(text + i + 1, "data", 4) == 0 &&
            (i + 5 == length || text[i + 5] == ' ' || text[i + 5] == '>' || text[i + 5] == '/' ||
             text[i + 5] == '\t' || text[i + 5] == '\n' || text[i + 5] == '\r')) {
            settings.reducedBank = Attribute(text + i, length - i, " r=\"");
            settings.gainDb = Attribute(text + i, length - i, " g=\"");
            break;
        }
    }
    return settings;
}

unsigned char* VosReadGmBank(KxFileSystem* files, int32_t* length, VosGmBankSettings* settings)
{
    // Both outputs are zeroed before the first return, so a failed read leaves no stale values
    // behind.
    if (settings)
        *settings = VosGmBankSettings{0, 0};
    if (length)
        *length = 0;
    if (!files)
        return nullptr;
    int32_t size = 0;
    unsigned char* image = files->ReadFile(kVosGmBankPath, &size, true, kSynthMaxFileBytes);
    if (!image)
        return nullptr;
    int32_t textSize = 0;
    unsigned char* text = files->ReadFile(kVosGmBankDescriptionPath, &textSize);
    // A missing description is no failure: the bank is returned with zero settings.
    if (text && settings)
        *settings = VosParseGmBankDescription(reinterpret_cast<const char*>(text), textSize);
    KxFree(text);
    if (length)
        *length = size;
    return image;
}

VosMomDls* VosCreateGmBankModule(const unsigned char* image, int32_t length, const VosGmBankSettings& settings)
{
    // gainDb alone reaches the module; reducedBank is not passed on.
    const VosMomDlsOptions options{16,
                                   settings.gainDb, nullptr};
    return CreateDlsModule(image, length, &options);
}
