// The network editor takes network texts from documents, files and the
// clipboard: any text builds a network (or the empty one), the editor's model
// reads it, a few edits chosen by the input change it, and what the editor
// writes must read back to the same text. Costs stay within the network
// bounds whatever the text claims.
// The same bytes then arrive as the editor's file or clipboard load does
// them: into a model that already holds units and kinds (the units go, the
// kinds stay), and as a typed save name and an open-list item.
// Input: one byte (bit 0: synth network; the rest seeds the edits), then the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/KxMemory.h"
#include "sound_dialogs/base/VosSoundDialogLimits.h"
#include "sound_dialogs/fxm/VosFxmEditorModel.h"
#include "sound_dialogs/fxm/VosFxmFiles.h"
#include "sound_dialogs/fxm/VosFxmTextWriter.h"
#include "synth/VosSynthSetUp.h"
#include "synth/network/VosFxNetworkLimits.h"

namespace {

bool g_networkEditorSetUp = [] {
    VosSynthSetUp();
    return true;
}();

void Load(VosFxmEditorModel& model, const char* text, int32_t length)
{
    const intptr_t made = CreateNetworkFromText(text, length, nullptr);
    if (VosFxIsError(made) || made == 0)
        std::abort();  // the empty network can always be built
    VosFxP* network = reinterpret_cast<VosFxP*>(made);
    model.ReadNetwork(network);
    network->Release();
    model.RegisterKinds();
    model.RegisterUnitKinds();
    if (model.GetUnitCount() > kVosFxMaxNetworkUnits || model.GetConnectionCount() > kVosFxMaxNetworkConnections)
        std::abort();
}

std::string Write(const VosFxmEditorModel& model)
{
    char* text = writeFxmText(model);
    if (!text)
        std::abort();
    std::string out(text);
    KxFree(text);
    return out;
}

// A few edits with lower-case registered kinds (what the editor inserts).
void Edit(VosFxmEditorModel& model, uint32_t seed)
{
    uint32_t state = seed * 2654435761u + 1;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return range ? (state >> 8) % range : 0;
    };
    const uint32_t edits = seed >> 4;
    for (uint32_t e = 0; e < edits; ++e)
    {
        const int32_t count = model.GetUnitCount();
        const int32_t unit = static_cast<int32_t>(next(static_cast<uint32_t>(count) + 1)) - 1;
        switch (next(5))
        {
            case 0:
            {
                const VosFxmEditorKind* kind = model.GetKind(static_cast<int32_t>(next(model.GetKindCount())));
                if (kind)
                    model.InsertUnit(unit, kind->classId.c_str());
                break;
            }
            case 1: model.DeleteUnit(unit); break;
            case 2: model.AddInput(unit, static_cast<int32_t>(next(4)) - 1); break;
            case 3: model.AddController(unit, static_cast<int32_t>(next(4)) - 1); break;
            default: model.SetUnitParameters(unit + 1, "1024=1\";<unit t=\"j\"/>;1=.5;", "1024=1;"); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool synth = data[0] & 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int32_t length = static_cast<int32_t>(size - 1 > INT32_MAX ? INT32_MAX : size - 1);

    VosFxmEditorModel model(!synth);
    Load(model, size > 1 ? text : nullptr, length);
    Edit(model, data[0] >> 1);
    const std::string first = Write(model);

    VosFxmEditorModel again(!synth);
    Load(again, first.c_str(), static_cast<int32_t>(first.size()));
    if (again.GetUnitCount() != model.GetUnitCount())
        std::abort();  // what the editor wrote did not read back
    if (Write(again) != first)
        std::abort();

    // A load over the edited model (file bytes are read up to the file cap).
    const int32_t fileLength = length > kVosFxmMaxFileBytes ? kVosFxmMaxFileBytes : length;
    const int32_t kinds = model.GetKindCount();
    model.ClearUnits();
    Load(model, size > 1 ? text : "", fileLength);
    if (model.GetKindCount() < kinds)
        std::abort();  // a load keeps the kind list
    VosFxmEditorModel fresh(!synth);
    Load(fresh, size > 1 ? text : "", fileLength);
    if (Write(fresh) != Write(model))
        std::abort();  // the units read do not depend on what was there before

    // The bytes as a typed name and as a list item.
    const std::string name(text, static_cast<size_t>(length));
    if (VosFxmCheckSaveName(name.c_str()) == kVosFxmNameOk)
    {
        const std::string path = VosFxmFilePath(!synth, name.c_str());
        // ".." as a component leaves the folder; "x..fxm" (a name ending in ".") does not.
        const std::string wrapped = "/" + path + "/";
        if (wrapped.find("/../") != std::string::npos || wrapped.find("/./") != std::string::npos ||
            path.find('\\') != std::string::npos ||
            path.compare(0, std::strlen(VosFxmNetworkFolder(!synth)) + 1,
                         std::string(VosFxmNetworkFolder(!synth)) + "/") != 0 ||
            path.find('/', std::strlen(VosFxmNetworkFolder(!synth)) + 1) != std::string::npos)
            std::abort();  // an accepted name stays one file inside its folder
    }
    if (VosFxmItemPath(name.c_str()).size() > name.size())
        std::abort();
    return 0;
}
