/*
 * Gives cells of the editor's network view their mixer buttons. A cell's kind and type text decide
 * its class, which picks both the button type and the way its face is found: first from the effect
 * text held by the cell's synth model, then from the skin's "gemvanecells" table. The editor
 * reaches this through the registered factory, which needs the view's context to carry a
 * BrevlinSkin. A cell with no class or no face gets no button.
 */
#include "mixer/skin/BrevlinNodeButtons.h"

#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "base/KxContext.h"
#include "editor/network/CellDrawData.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/skin/KxGadget_Button_Cells.h"
#include "synth/documents/KxSampleSynthModel.h"

namespace
{
constexpr uint32_t kFaceColour = 0xFFFFFF;
constexpr const char* kEmptyNetwork = "<fxm></fxm>";
// The tone generator alone: the face of a patch that names no unit.
constexpr const char* kToneGeneratorNetwork = "<fxm><unit t=\"tg\"></unit></fxm>";

struct VoiceKey
{
    const char* type;
    const char* key;
};
// Matched without regard to case, unlike kFixedKeys; both spellings of the fixed pattern lead to
// one key.
const VoiceKey kVoiceKeys[] = {
    {"Rhythmic", "gemvane_voice_rhythmic"},   {"Follows", "gemvane_voice_follows"},
    {"Repeat Bar", "gemvane_voice_repeatbar"}, {"Fixed Pattern", "gemvane_voice_fixedpattern"},
    {"FixedPattern", "gemvane_voice_fixedpattern"}, {"Ambient", "gemvane_voice_ambient"},
    // A listening voice shows the repeat-bar face.
    {"Listening", "gemvane_voice_repeatbar"},
};

enum class NodeClass
{
    kNone,
    kVoice,
    kMidi,
    kSynth,
    kEffects,
    kDls,
    kSamples,
    kGlobFx
};

struct FixedKey
{
    const char* type;
    const char* key;
    NodeClass kind;
};
const FixedKey kFixedKeys[] = {
    {"MIDI", "gemvane_midi", NodeClass::kMidi},
    {"Synth", "gemvane_synth", NodeClass::kSynth},
    {"Effects", "gemvane_trackfx", NodeClass::kEffects},
    {"DLS", "gemvane_sample_dls", NodeClass::kDls},
    {"Samples", "gemvane_sample_audio", NodeClass::kSamples},
    {"GlobFX", "gemvane_globalfx", NodeClass::kGlobFx},
};

NodeClass ClassOf(const CellDrawData& cell)
{
    // The kind is tested before the type text, so a voice whose type reads "MIDI" is still a
    // voice.
    if (cell.kind == CellDrawData::kVoice) return NodeClass::kVoice;
    for (const FixedKey& k : kFixedKeys)
        if (std::strcmp(cell.type.GetText(), k.type) == 0) return k.kind;
    return NodeClass::kNone;
}

bool ChannelLine(const CellDrawData& cell, int32_t* line)
{
    if (cell.channel < 1 || cell.channel > 16) return false;
    *line = cell.channel - 1;
    return true;
}

// The FX face of an effect text; empty when the table has none.
std::string FxFace(const BrevlinSkin& skin, const char* text, bool* namesNoUnit = nullptr)
{
    std::string face;
    bool empty = false;
    skin.GetFxCellSkinString(text, face, &empty);
    if (namesNoUnit) *namesNoUnit = empty;
    return face;
}

std::string EffectFace(const BrevlinSkin& skin, const CellDrawData& cell, NodeClass kind)
{
    KxSampleSynthModel* model = cell.owner ? cell.owner->GetSynthModel() : nullptr;
    if (!model) return std::string();
    int32_t line = 0;
    // A synth cell without a usable channel falls through to the empty result, and so takes its
    // face from the skin table.
    if (kind == NodeClass::kSynth && ChannelLine(cell, &line))
    {
        const char* patch = model->GetLineVoiceNetwork(line);
        // A line with no patch, or with the bare empty network, is looked up as the tone
        // generator.
        if (!patch || std::strcmp(patch, kEmptyNetwork) == 0) patch = kToneGeneratorNetwork;
        bool noUnit = false;
        std::string face = FxFace(skin, patch, &noUnit);
        // A patch can have other text and still name no unit; the flag from the first lookup
        // catches that and a second lookup replaces the face.
        if (noUnit) face = FxFace(skin, kToneGeneratorNetwork);
        return face;
    }
    if (kind == NodeClass::kEffects && ChannelLine(cell, &line) && model->ChannelHasFx(line))
        return FxFace(skin, model->GetChannelFx(line));
    if (kind == NodeClass::kGlobFx && model->HasGlobalFx()) return FxFace(skin, model->GetGlobalFx());
    return std::string();
}

// A coordinate the button can take; a rectangle with a value that is not a
// finite float makes a zero-size button at 0, 0.
int32_t ToPixels(float v)
{
    // 2147483520 is the largest float below 2^31. From 2^31 up the cast would be undefined, so
    // large values are held at the integer limit. Values in range lose their fraction: 10.9
    // becomes 10.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

template <class Button>
KxGadget_Button* MakeButton(KxHostSurface* surface, CellDrawData* cell, const KxGadgetParams_Button& params)
{
    Button* button = new (std::nothrow) Button(surface, cell);
    if (!button) return nullptr;
    // A button that fails to initialise is released here, so the caller sees either a usable
    // button or null.
    if (!button->Init(params))
    {
        button->Release();
        return nullptr;
    }
    return button;
}

KxGadget_Button* Factory(KxWidget* view, CellDrawData* cell)
{
    KxContext* context = view ? view->GetContext() : nullptr;
    // The cast gives null when the context has another kind of skin, and then no button is made.
    const BrevlinSkin* skin = context ? dynamic_cast<const BrevlinSkin*>(context->GetSkin()) : nullptr;
    return skin ? BrevlinCreateNodeButton(view, cell, *skin) : nullptr;
}
}  // namespace

const char* BrevlinNodeSkinKey(const CellDrawData& cell)
{
    if (cell.kind == CellDrawData::kVoice)
    {
        for (const VoiceKey& k : kVoiceKeys)
            if (strcasecmp(cell.type.GetText(), k.type) == 0) return k.key;
        return "gemvane_voice";
    }
    for (const FixedKey& k : kFixedKeys)
        if (std::strcmp(cell.type.GetText(), k.type) == 0) return k.key;
    return nullptr;
}

bool BrevlinNodeButtonFace(const BrevlinSkin& skin, const CellDrawData& cell, std::string& face)
{
    face.clear();
    const NodeClass kind = ClassOf(cell);
    if (kind == NodeClass::kNone) return false;
    face = EffectFace(skin, cell, kind);
    // A face found from the effect text wins over the table's general one for the class.
    if (!face.empty()) return true;
    const auto& table = skin.GetTable("gemvanecells");
    // The key is not null here: ClassOf searched the same fixed table, and a cell it could not
    // place has already returned.
    auto it = table.find(BrevlinNodeSkinKey(cell));
    if (it == table.end()) return false;
    face = it->second;
    return true;
}

KxGadget_Button* BrevlinCreateNodeButton(KxWidget* view, CellDrawData* cell, const BrevlinSkin& skin)
{
    if (!view || !cell) return nullptr;
    std::string face;
    if (!BrevlinNodeButtonFace(skin, *cell, face)) return nullptr;
    KxGadgetParams_Button params;
    params.parent = view;
    // This points into face, which must stay alive and unchanged until the button has been
    // initialised below.
    params.text = face.c_str();
    params.colourFlags = KX_GADGET_C1;
    params.textColour = kFaceColour;
    // Tested before converting, since a NaN fails both comparisons in ToPixels and would reach the
    // cast.
    if (std::isfinite(cell->x) && std::isfinite(cell->y) && std::isfinite(cell->width) && std::isfinite(cell->height))
    {
        params.x = ToPixels(cell->x);
        params.y = ToPixels(cell->y);
        params.width = ToPixels(cell->width);
        params.height = ToPixels(cell->height);
    }
    KxHostSurface* surface = view->GetSurface();
    KxGadget_Button* button = nullptr;
    switch (ClassOf(*cell))
    {
    case NodeClass::kVoice: button = MakeButton<KxGadget_Button_Voice>(surface, cell, params); break;
    case NodeClass::kMidi: button = MakeButton<KxGadget_Button_MIDI>(surface, cell, params); break;
    case NodeClass::kSynth: button = MakeButton<KxGadget_Button_Synth>(surface, cell, params); break;
    case NodeClass::kEffects: button = MakeButton<KxGadget_Button_Effects>(surface, cell, params); break;
    case NodeClass::kDls: button = MakeButton<KxGadget_Button_DLS>(surface, cell, params); break;
    case NodeClass::kSamples: button = MakeButton<KxGadget_Button_Samples>(surface, cell, params); break;
    case NodeClass::kGlobFx: button = MakeButton<KxGadget_Button_GlobFx>(surface, cell, params); break;
    case NodeClass::kNone: break;
    }
    if (!button) return nullptr;
    button->SetAcceptsFocus(false);
    button->SetWantsMouse(false);
    button->SetDrawsItself(false);
    button->SetLabelText("");
    // The cell is changed only once the button exists; the earlier null returns leave its enabled
    // flag and button alone.
    cell->enabled = 1;
    cell->SetButton(button);
    return button;
}

// Factory asks the view's context for its skin on each call, so no skin has to exist yet when this
// runs.
void BrevlinRegisterNodeButtons() { SetCellButtonFactory(&Factory); }
