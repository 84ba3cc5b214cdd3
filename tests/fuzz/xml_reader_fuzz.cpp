// Feeds arbitrary text to the tolerant XML reader of composer documents and to the
// clipboard classifier and paste operations.
#include "composer/storedforms/GemvaneStoredForms.h"
#include "composer/document/Gemvane_File.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    Gemvane_File doc(nullptr);
    int32_t result = doc.LoadXml(text.c_str(), static_cast<int32_t>(text.size()));
    if (result != 0 && result != -1)
        std::abort();
    int32_t type = 0, id = 0;
    char name[16];
    GemvaneClipboardKind(text.c_str(), &type, &id, name, sizeof name);
    doc.PasteObjectInstance(text.c_str(), nullptr);
    Gemvane_File_ObjectInstance* voice = doc.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    if (voice)
        doc.PasteParameterText(voice->GetParameterInstanceById(43), text.c_str());
    return 0;
}
