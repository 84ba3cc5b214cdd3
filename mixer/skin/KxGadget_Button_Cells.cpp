/*
 * Builds the labels for the node buttons and paints them over the button faces. Each Paint hands
 * its text to the shared PaintNode, which moves the origin, draws the face and cuts the text to
 * size through FitLabel. Voice, MIDI and Synth labels depend on the node's CellDrawData; the other
 * labels are fixed words. Painting a voice button also writes: its channel is worked out anew each
 * time, from the stored parameter or the playing voice, and kept in the cell.
 */
#include "mixer/skin/KxGadget_Button_Cells.h"

#include <cstdio>
#include <string>

#include "base/KxStr.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/MidiChannelPool.h"
#include "composer/runtime/Voice.h"
#include "editor/network/CellDrawData.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGraphicsContext.h"

namespace
{
constexpr int32_t kMidiChannelId = 49;
constexpr int32_t kChordDepthId = 192;
constexpr int32_t kChordDepthRangeId = 200;
constexpr uint32_t kLabelAlignment = KxWidget::kAlignCentre | KxWidget::kAlignMiddle;  // 5
constexpr uint32_t kLabelColour = 0;
constexpr int32_t kRuntimeVoiceKind = 2;

// Null covers both a missing instance and a missing parameter, so callers test the text before
// converting it.
const char* ValueText(Gemvane_File_ObjectInstance* instance, int32_t id)
{
    Gemvane_File_ParameterInstance* value = instance ? instance->GetParameterInstanceById(id) : nullptr;
    return value ? value->GetValueText() : nullptr;
}

// Kept clear between a label and the button's left and right borders.
constexpr int32_t kLabelMargin = 4;

// The label as it fits the button's width less its margins: whole, or cut on
// a character boundary with "..." (a long voice name must not reach its box's border).
std::string FitLabel(KxFont* font, const char* text, int32_t width)
{
    std::string out = text ? text : "";
    // A button 100 wide leaves 92 for the text. Without a font nothing can be measured, and the
    // text comes back whole.
    const int32_t room = width - 2 * kLabelMargin;
    if (!font || out.empty() || font->TextWidth(out.c_str()) <= room) return out;
    while (!out.empty())
    {
        // Drops the last byte, then continuation bytes and a lead byte left behind, so no partial
        // UTF-8 character remains: for a final E2 82 AC all three go. If nothing fits, the text
        // runs empty and "..." is returned alone, even when that is wider than the room.
        out.pop_back();
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0xC0) out.pop_back();
        if (font->TextWidth((out + "...").c_str()) <= room) break;
    }
    return out + "...";
}

// The face at the button's place, then the labels: one line over the whole
// button, or two lines in its halves.
void PaintNode(KxGadget_Button* button, KxGraphicsContext* ctx, const char* upper, const char* lower)
{
    if (!ctx) return;
    const KxPoint saved = ctx->GetOrigin();
    // Lets the drawing below start at 0, 0. The saved origin must go back at the end, or whatever
    // is painted next would be shifted.
    ctx->SetOrigin(AddPoints(saved, button->GetPosition()));
    // The qualified call skips virtual dispatch; a plain Paint would reach the derived override,
    // which calls PaintNode again without end.
    button->KxGadget_Button::Paint(ctx);
    KxFont* font = button->GetLabelFont();
    const int32_t w = button->GetWidth(), h = button->GetHeight();
    const std::string top = FitLabel(font, upper, w);
    if (!lower)
    {
        KxWidget::DrawTextInRect(ctx, font, 0, 0, w, h, top.c_str(), KxFont::CharCount(top.c_str()), kLabelAlignment,
                                 kLabelColour);
    }
    else
    {
        const std::string bottom = FitLabel(font, lower, w);
        KxWidget::DrawTextInRect(ctx, font, 0, 0, w, h / 2, top.c_str(), KxFont::CharCount(top.c_str()),
                                 kLabelAlignment, kLabelColour);
        KxWidget::DrawTextInRect(ctx, font, 0, h / 2, w, h / 2, bottom.c_str(), KxFont::CharCount(bottom.c_str()),
                                 kLabelAlignment, kLabelColour);
    }
    ctx->SetOrigin(saved);
}
}  // namespace

int32_t BrevlinVoiceNodeChannel(const CellDrawData& cell)
{
    Gemvane_File_ObjectInstance* instance = cell.instance;
    const char* text = ValueText(instance, kMidiChannelId);
    int32_t channel = text ? KxAtoL(text) : 0;
    // Numbers outside 0 to 16 count as no channel: 17 becomes 0.
    if (channel < 0 || channel > 16) channel = 0;
    Gemvane_File* document = instance ? instance->GetDocument() : nullptr;
    if (!document) return channel;
    const bool playing = cell.owner ? cell.owner->IsDocumentPlaying() : document->IsPlaying();
    if (!playing) return channel;
    // The audio thread composes with the runtime voice: read it under the lock.
    document->Lock();
    ZnRuntimeClass* runtime = instance->GetRuntimeObject();
    // The kind check must come before the cast. Without a runtime voice the stored channel stays,
    // while a voice that has no pool channel gives 0. Pool channels count from 0, so 9 is shown as
    // 10.
    if (runtime && runtime->GetRuntimeKind() == kRuntimeVoiceKind)
    {
        const int32_t used = static_cast<Voice*>(runtime)->GetChannel();
        channel = MidiChannelPool::IsChannel(used) ? used + 1 : 0;
    }
    // Each path after Lock comes through here; an early return added above would leave the
    // document locked.
    document->Unlock();
    return channel;
}

bool BrevlinIsChordVoice(Gemvane_File_ObjectInstance* instance)
{
    const char* depth = ValueText(instance, kChordDepthId);
    const char* range = ValueText(instance, kChordDepthRangeId);
    // Either value is enough, and a missing one counts as not met: depth 1 with range 0 is no
    // chord, depth 1 with range 0.5 is.
    return (depth && KxAtoF(depth) > 1.0) || (range && KxAtoF(range) > 0.0);
}

// ---- Voice

KxGadget_Button_Voice::~KxGadget_Button_Voice() = default;

std::string KxGadget_Button_Voice::MakeChannelLine()
{
    if (!m_cell) return "MIDI:?";
    // Stored in the cell, so making the line changes the node.
    m_cell->channel = BrevlinVoiceNodeChannel(*m_cell);
    char line[32];
    if (m_cell->channel == 0) std::snprintf(line, sizeof line, "MIDI:?");
    else std::snprintf(line, sizeof line, "MIDI:%d", static_cast<int>(m_cell->channel));
    std::string text = line;
    if (BrevlinIsChordVoice(m_cell->instance)) text += " Chord";
    return text;
}

void KxGadget_Button_Voice::Paint(KxGraphicsContext* ctx)
{
    const std::string lower = MakeChannelLine();
    PaintNode(this, ctx, m_cell ? m_cell->name.GetText() : "", lower.c_str());
}

// ---- MIDI

KxGadget_Button_MIDI::~KxGadget_Button_MIDI() = default;

std::string KxGadget_Button_MIDI::MakeLabel() const
{
    char text[32];
    std::snprintf(text, sizeof text, "MIDI %d", m_cell ? static_cast<int>(m_cell->channel) : 0);
    return text;
}

void KxGadget_Button_MIDI::Paint(KxGraphicsContext* ctx) { PaintNode(this, ctx, MakeLabel().c_str(), nullptr); }

// ---- Synth

KxGadget_Button_Synth::~KxGadget_Button_Synth() = default;

std::string KxGadget_Button_Synth::MakeLabel() const
{
    // The range check comes before the subtraction below: channels 1 to 16 reach the model as 0 to
    // 15.
    if (!m_cell || !m_cell->enabled || m_cell->channel < 1 || m_cell->channel > 16) return "Synth";
    KxSampleSynthModel* model = m_cell->owner ? m_cell->owner->GetSynthModel() : nullptr;
    const int32_t polyphony = model ? model->GetChannelPolyphony(m_cell->channel - 1) : 0;
    if (polyphony == 0) return "Synth";
    char text[32];
    std::snprintf(text, sizeof text, "Poly %d", static_cast<int>(polyphony));
    return text;
}

void KxGadget_Button_Synth::Paint(KxGraphicsContext* ctx) { PaintNode(this, ctx, MakeLabel().c_str(), nullptr); }

// ---- The fixed labels

KxGadget_Button_Effects::~KxGadget_Button_Effects() = default;
// The text is fixed and m_cell isn't read, so a null cell makes no difference here.
void KxGadget_Button_Effects::Paint(KxGraphicsContext* ctx) { PaintNode(this, ctx, "Effect", nullptr); }

KxGadget_Button_DLS::~KxGadget_Button_DLS() = default;
void KxGadget_Button_DLS::Paint(KxGraphicsContext* ctx) { PaintNode(this, ctx, "DLS", nullptr); }

KxGadget_Button_Samples::~KxGadget_Button_Samples() = default;
void KxGadget_Button_Samples::Paint(KxGraphicsContext* ctx) { PaintNode(this, ctx, "Samples", nullptr); }

KxGadget_Button_GlobFx::~KxGadget_Button_GlobFx() = default;
void KxGadget_Button_GlobFx::Paint(KxGraphicsContext* ctx) { PaintNode(this, ctx, "Glob FX", nullptr); }
