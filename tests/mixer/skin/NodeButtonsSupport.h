#pragma once
// A network view stand-in for the node button tests: the built-in skin (the
// mixer's) over a surface, a document with voices, a synth model, and a view
// widget that paints its node buttons as the network view does.
#include <memory>
#include <string>
#include <vector>

#include "composer/document/Gemvane_File.h"
#include "editor/network/CellDrawData.h"
#include "mixer/skin/BrevlinSkin.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

constexpr int32_t kVoiceObjectType = 7;

// What a view's document side answers.
class TestDocumentSide : public ICellDrawOwner
{
public:
    explicit TestDocumentSide(KxContext* context) : model(context) {}
    bool IsDocumentPlaying() override { return playing; }
    KxSampleSynthModel* GetSynthModel() override { return withModel ? &model : nullptr; }

    bool playing = false;
    bool withModel = true;
    KxSampleSynthModel model;
};

// Paints its own background, then every node button (the buttons do not
// paint in the tree).
class TestNetworkView : public KxWidget
{
public:
    using KxWidget::KxWidget;
    void Paint(KxGraphicsContext* ctx) override
    {
        ctx->FillRect(0, 0, 0xFFFFFF, GetWidth(), GetHeight());
        for (auto& cell : cells)
            if (cell->button) cell->button->Paint(ctx);
    }
    std::vector<std::unique_ptr<CellDrawData>> cells;
};

inline std::unique_ptr<CellDrawData> MakeVoiceNode(ICellDrawOwner* owner, Gemvane_File_ObjectInstance* instance,
                                                   const char* type, float x, float y, float w, float h)
{
    auto cell = std::make_unique<CellDrawData>();
    cell->kind = CellDrawData::kVoice;
    cell->owner = owner;
    cell->instance = instance;
    cell->type.Assign(type);
    cell->name.Assign(instance ? instance->GetName() : "");
    cell->x = x, cell->y = y, cell->width = w, cell->height = h;
    return cell;
}

inline std::unique_ptr<CellDrawData> MakeFixedNode(ICellDrawOwner* owner, const char* type, int32_t channel, float x,
                                                   float y, float w, float h)
{
    auto cell = std::make_unique<CellDrawData>();
    cell->kind = CellDrawData::kFixed;
    cell->owner = owner;
    cell->type.Assign(type);
    cell->name.Assign("MIDI");
    cell->channel = channel;
    cell->x = x, cell->y = y, cell->width = w, cell->height = h;
    return cell;
}

// A voice of the document with these parameter values (id, text).
inline Gemvane_File_ObjectInstance* AddVoice(Gemvane_File& document, const char* name,
                                             std::vector<std::pair<int32_t, const char*>> values)
{
    Gemvane_File_Object* voices = document.GetObjectOfType(kVoiceObjectType);
    if (!voices) return nullptr;
    Gemvane_File_ObjectInstance* voice = voices->AddInstance(name, false, true);
    if (!voice) return nullptr;
    for (const auto& [id, text] : values)
        if (Gemvane_File_ParameterInstance* value = voice->GetParameterInstanceById(id)) value->SetValue(text);
    return voice;
}
