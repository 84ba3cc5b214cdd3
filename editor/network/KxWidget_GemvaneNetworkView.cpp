/*
 * Draws a document's voices as a graph wired to sixteen MIDI nodes and, while the Sylbrin flag is
 * set, to sound nodes, and lets the user rewire it by dragging. Layout rebuilds the records from
 * the document when m_layoutDirty is set; Paint and OnMouseDown run it before they read a node. A
 * press picks the dragged node, moves shift the free end, and the release writes parameters to the
 * document and asks for a rebuild. Pressing a sound node opens one editor over the right half,
 * which reports its end through EditorClosed.
 */
#include "editor/network/KxWidget_GemvaneNetworkView.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/KxElementList.h"
#include "base/KxStr.h"
#include "composer/document/Gemvane_File.h"
#include "editor/document/IGemvaneParameterInstanceChangedListener.h"
#include "editor/network/KxGemvaneFxmPanelConstrainerWidget.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace networkview
{
constexpr int32_t kVoiceObjectType = 7;
constexpr int32_t kVoiceTypeId = 69;
constexpr int32_t kFollowNamedVoiceId = 41;
constexpr int32_t kRepeatSpecificVoiceId = 138;
constexpr int32_t kMidiChannelId = 49;
constexpr int32_t kChannels = 16;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
// Curves bow down: the control point lies this far below the ends' midpoint.
constexpr float kCurveDrop = 40.0f;

struct TypeColour
{
    const char* type;
    uint32_t colour;
};
const TypeColour kTypeColours[] = {
    {"MIDI", 0x00FF00},         {"Rhythmic", 0xF8721D},      {"Ambient", 0x4EC0ED},
    {"Follows", 0xA02BEA},      {"Repeat Bar", 0xF7F942},    {"RepeatBar", 0xF7F942},
    {"Fixed Pattern", 0xED4EAD}, {"FixedPattern", 0xED4EAD},
};
constexpr uint32_t kOtherColour = 0x41EA2C;

bool Is(const KxString& text, const char* what) { return std::strcmp(text.GetText(), what) == 0; }

// Follows or repeats (exact type texts): the types that walk along links.
bool Walks(const CellDrawData* voice) { return Is(voice->type, "Follows") || Is(voice->type, "Repeat Bar"); }

// Null when the instance or the parameter is missing, so the caller picks the default. Paint reads
// channels through this each time, which shows a new channel without a rebuild.
const char* ValueOf(Gemvane_File_ObjectInstance* instance, int32_t id)
{
    Gemvane_File_ParameterInstance* value = instance ? instance->GetParameterInstanceById(id) : nullptr;
    return value ? value->GetValueText() : nullptr;
}

// Casting a float outside the int range is undefined, so NaN becomes 0 and both ends are held
// first; 2147483520 is the largest float below 2^31. In range the fraction is dropped: 12.9 gives
// 12 and -0.5 gives 0.
int32_t Pixels(float v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void Curve(KxGraphicsContext* ctx, float x1, float y1, float x2, float y2, uint32_t colour)
{
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f + kCurveDrop;
    ctx->DrawCurve(Pixels(x1), Pixels(y1), Pixels(cx), Pixels(cy), Pixels(x2), Pixels(y2), colour, 1);
}

void Line(KxGraphicsContext* ctx, float x1, float y1, float x2, float y2)
{
    ctx->DrawLine(Pixels(x1), Pixels(y1), kBlack, Pixels(x2), Pixels(y2), 1);
}

void Outline(KxGraphicsContext* ctx, const CellDrawData* cell, uint32_t colour)
{
    ctx->DrawRect(Pixels(cell->x), Pixels(cell->y), colour, Pixels(cell->width), Pixels(cell->height), 1);
}

float RightX(const CellDrawData* c) { return c->x + c->width; }
float MiddleY(const CellDrawData* c) { return c->y + c->height / 2.0f; }

// Hit tests pass over a node without a button (its skin key was missing).
bool Hits(const CellDrawData* cell, int32_t x, int32_t y) { return cell->button && cell->Contains(x, y); }

CellDrawData* FirstHit(const std::vector<std::unique_ptr<CellDrawData>>& list, int32_t x, int32_t y,
                       const CellDrawData* except = nullptr)
{
    for (const auto& cell : list)
        if (cell.get() != except && Hits(cell.get(), x, y)) return cell.get();
    return nullptr;
}
}  // namespace networkview

KxWidget_GemvaneNetworkView::KxWidget_GemvaneNetworkView(KxHostSurface* surface) : KxWidget(surface) {}

KxWidget_GemvaneNetworkView::~KxWidget_GemvaneNetworkView()
{
    // EditorClosed runs inside this delete. Finding m_editor null it leaves the host alone, but it
    // may still call m_listener, so a listener that is set must be alive here.
    if (IGemvaneEditor* editor = m_editor)
    {
        // Its destructor reports back; the view no longer counts it as open.
        m_editor = nullptr;
        delete editor;
    }
    m_editorHost = nullptr;
    // Done here, not left to the members: each record takes its button out of the tree through the
    // button's parent, which needs the view still whole.
    ClearCells();
}

KxWidget_GemvaneNetworkView* KxWidget_GemvaneNetworkView::Create(KxHostSurface* surface)
{
    auto* view = new (std::nothrow) KxWidget_GemvaneNetworkView(surface);
    if (!view) return nullptr;
    if (!view->Construct())
    {
        view->Release();
        return nullptr;
    }
    return view;
}

bool KxWidget_GemvaneNetworkView::Construct()
{
    if (!KxWidget::Construct()) return false;
    SetTransparent(true);
    return true;
}

void KxWidget_GemvaneNetworkView::SetSize(int32_t width, int32_t height)
{
    // The nodes keep their old places until the next Layout, so a run of size changes costs one
    // rebuild. A drag in progress is given up, as move and release test the flag.
    KxWidget::SetSize(width, height);
    m_layoutDirty = true;
}

KxFont* KxWidget_GemvaneNetworkView::ScaleFont(KxFont* font, int32_t designSize)
{
    if (font) return font;
    KxGuiAdaptor* adaptor = m_surface ? m_surface->GetGuiAdaptor() : nullptr;
    return adaptor ? adaptor->GetFont(designSize, false) : nullptr;
}

bool KxWidget_GemvaneNetworkView::IsDocumentPlaying() { return m_adaptor && m_adaptor->IsPlaying(); }

KxSampleSynthModel* KxWidget_GemvaneNetworkView::GetSynthModel()
{
    return m_adaptor ? m_adaptor->GetSynthModel() : nullptr;
}

void KxWidget_GemvaneNetworkView::SetDocumentAdaptor(Gemvane_FileAdaptor* adaptor)
{
    // Setting the same adaptor again repaints without a rebuild; when its document gains or loses
    // voices, MarkLayoutDirty is needed. Until Layout runs, the records still point at the
    // previous document's instances.
    if (adaptor != m_adaptor)
    {
        m_adaptor = adaptor;
        m_layoutDirty = true;
    }
    Repaint();
}

void KxWidget_GemvaneNetworkView::SetSylbrin(bool on)
{
    if (on == m_sylbrin) return;
    m_sylbrin = on;
    Repaint();
}

void KxWidget_GemvaneNetworkView::MarkLayoutDirty()
{
    m_layoutDirty = true;
    Repaint();
}

void KxWidget_GemvaneNetworkView::ClearDrag()
{
    m_draggingVoice = false;
    m_draggingMidi = false;
    m_dragX = m_dragY = 0;
    m_dragged = nullptr;
}

void KxWidget_GemvaneNetworkView::ClearCells()
{
    // m_dragged points into these lists, so it is cleared before the records go.
    m_dragged = nullptr;
    for (auto* list : {&m_voices, &m_midi, &m_synth, &m_effects, &m_shared}) list->clear();
}

uint32_t KxWidget_GemvaneNetworkView::VoiceColour(const char* type)
{
    for (const auto& entry : networkview::kTypeColours)
        if (type && std::strcmp(type, entry.type) == 0) return entry.colour;
    return networkview::kOtherColour;
}

// Takes plain digits worth 1 to 16 and gives 0 for the rest: "7" and "07" give 7, while "0", "17",
// "-1", " 3" and an empty text give 0. Leaving once the value passes 16 also keeps a long run of
// digits from overflowing.
int32_t KxWidget_GemvaneNetworkView::ParseChannel(const char* text)
{
    if (!text || !*text) return 0;
    int32_t value = 0;
    for (const char* p = text; *p; ++p)
    {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        if (value > networkview::kChannels) return 0;
    }
    return value >= 1 ? value : 0;
}

// Counts the links from a voice to the head of its chain, which becomes its column: with C
// following B and B following A, A gets 0, B 1 and C 2. A chain without a loop has fewer links
// than there are voices, so reaching count proves a cycle; a voice in one, or leading into one,
// gets 0.
int32_t KxWidget_GemvaneNetworkView::GetFollowDepth(const CellDrawData* voice) const
{
    const int32_t count = static_cast<int32_t>(m_voices.size());
    int32_t depth = 0;
    for (const CellDrawData* at = voice; at && networkview::Walks(at) && at->link; at = at->link)
        if (++depth >= count) return 0;  // a follow cycle
    return depth;
}

void KxWidget_GemvaneNetworkView::Layout()
{
    using namespace networkview;
    if (!m_layoutDirty) return;
    m_layoutDirty = false;
    Repaint();
    // The old records go before the document is looked at, so with no document or no voices the
    // graph ends up empty, without even the MIDI nodes.
    ClearCells();
    ClearDrag();
    m_metrics = Metrics();

    const float w = static_cast<float>(GetWidth()), h = static_cast<float>(GetHeight());
    Gemvane_File* document = m_adaptor ? m_adaptor->GetDocument() : nullptr;
    TKxElementList<Gemvane_File_ObjectInstance>* instances =
        document ? document->GetInstanceList(kVoiceObjectType) : nullptr;
    if (!instances || instances->Count() == 0) return;

    TKxElementListIterator<Gemvane_File_ObjectInstance> it(*instances);
    while (Gemvane_File_ObjectInstance* instance = it.Next())
    {
        auto cell = std::make_unique<CellDrawData>();
        cell->kind = CellDrawData::kVoice;
        cell->owner = this;
        cell->instance = instance;
        const char* type = ValueOf(instance, kVoiceTypeId);
        cell->type.Assign(type ? type : "Rhythmic");
        cell->name.Assign(instance->GetName());
        const char* target = nullptr;
        if (Is(cell->type, "Follows")) target = ValueOf(instance, kFollowNamedVoiceId);
        else if (Is(cell->type, "Repeat Bar")) target = ValueOf(instance, kRepeatSpecificVoiceId);
        cell->targetName.Assign(target ? target : "");
        cell->colour = VoiceColour(cell->type.GetText());
        m_voices.push_back(std::move(cell));
    }
    // Links need a second pass, since a voice may name one further down the list. They are plain
    // pointers to records held by unique_ptr, which stay put when the vector grows. The first
    // other voice with the name wins; a name that is not found leaves the link null.
    for (auto& voice : m_voices)
    {
        if (voice->targetName.IsEmpty() || Is(voice->targetName, "?")) continue;
        for (auto& other : m_voices)
            if (other != voice && std::strcmp(other->name.GetText(), voice->targetName.GetText()) == 0)
            {
                voice->link = other.get();
                break;
            }
    }
    int32_t deepest = 0;
    for (auto& voice : m_voices)
    {
        voice->depth = GetFollowDepth(voice.get());
        deepest = std::max(deepest, voice->depth);
    }

    const float voices = static_cast<float>(m_voices.size());
    Metrics& m = m_metrics;
    // Example for a 1200 by 800 view with 4 voices and deepest 1: columns are 600 / 4 = 150 wide
    // and voice rows 200 high, so a voice is 140 by 60; the 16 rows are 50 high and fixed nodes 50
    // by 40. The division by voices is sound because an empty list returned above.
    m.columnPitch = (w / 2.0f) / static_cast<float>(deepest + 3);
    m.voicePitch = h / voices;
    m.voiceHeight = std::max(std::min(0.8f * m.voicePitch, 60.0f), 10.0f);
    m.voiceWidth = std::min(std::min(1.5f * m.voicePitch, m.columnPitch - 10.0f), 200.0f);
    m.rowPitch = h / 16.0f;
    m.fixedHeight = 0.8f * m.rowPitch;
    m.fixedWidth = std::min(std::max(std::min(m.rowPitch, m.columnPitch - 10.0f), 50.0f), 200.0f);
    // A view too narrow or too low for its nodes still gives every node a
    // size of at least one pixel (never a negative one).
    m.voiceWidth = std::max(m.voiceWidth, 1.0f);
    m.fixedHeight = std::max(m.fixedHeight, 1.0f);
    // The right half is cut into three columns of width s, with synth, effects and shared nodes
    // centred in them. At 1200 wide, s is 200 and half 600, so 50 wide nodes start at 675, 875 and
    // 1075. MIDI nodes end 10 short of the middle and start at 540.
    const float s = (w / 2.0f) / 3.0f;
    const float half = static_cast<float>(GetWidth() / 2);

    for (size_t i = 0; i < m_voices.size(); ++i)
    {
        CellDrawData* voice = m_voices[i].get();
        const float x = m.columnPitch * static_cast<float>(voice->depth) + 5.0f;
        const float y = m.voicePitch * static_cast<float>(i) + (m.voicePitch - m.voiceHeight) / 2.0f;
        voice->Place(this, x, y, m.voiceWidth, m.voiceHeight);
    }
    for (int32_t c = 1; c <= kChannels; ++c)
    {
        const float y = m.rowPitch * static_cast<float>(c - 1) + (m.rowPitch - m.fixedHeight) / 2.0f;
        AddFixed(m_midi, "MIDI", c, half - (m.fixedWidth + 10.0f), y);
        AddFixed(m_synth, "Synth", c, half + s / 2.0f - m.fixedWidth / 2.0f, y);
        AddFixed(m_effects, "Effects", c, half + 1.5f * s - m.fixedWidth / 2.0f, y);
    }
    const struct
    {
        const char* type;
        int32_t row;
    } shared[] = {{"DLS", 0}, {"Samples", 1}, {"GlobFX", 8}};
    for (const auto& node : shared)
        AddFixed(m_shared, node.type, 0, half + 2.5f * s - m.fixedWidth / 2.0f,
                 m.rowPitch * static_cast<float>(node.row) + (m.rowPitch - m.fixedHeight) / 2.0f);
}

CellDrawData* KxWidget_GemvaneNetworkView::AddFixed(std::vector<std::unique_ptr<CellDrawData>>& list, const char* type,
                                                    int32_t channel, float x, float y)
{
    auto cell = std::make_unique<CellDrawData>();
    cell->kind = CellDrawData::kFixed;
    cell->owner = this;
    cell->type.Assign(type);
    cell->name.Assign("MIDI");
    cell->channel = channel;
    cell->colour = VoiceColour(type);
    CellDrawData* made = cell.get();
    list.push_back(std::move(cell));
    made->Place(this, x, y, m_metrics.fixedWidth, m_metrics.fixedHeight);
    return made;
}

// Walks from the target along its links; meeting the dragged voice means the new link would close
// a loop. If A follows B, dropping B on A meets A, then B, and is refused, while dropping A on B
// ends at B and is allowed. The met list also catches a loop that leaves the dragged voice out.
bool KxWidget_GemvaneNetworkView::WouldCreateCycle(const CellDrawData* dragged, const CellDrawData* target) const
{
    if (!dragged || !target) return false;
    if (dragged == target) return true;
    std::vector<const CellDrawData*> met = {dragged};
    const size_t bound = m_voices.size() + 1;
    for (const CellDrawData* at = target; at && met.size() <= bound; at = at->link)
    {
        if (std::find(met.begin(), met.end(), at) != met.end()) return true;
        met.push_back(at);
        if (!networkview::Walks(at) || !at->link) return false;
    }
    return false;
}

CellDrawData* KxWidget_GemvaneNetworkView::FindDropTarget(int32_t x, int32_t y) const
{
    if (!m_dragged) return nullptr;
    if (m_draggingVoice)
    {
        // A voice under the pointer hides a MIDI node behind it: when the link would make a loop
        // the answer is null and the MIDI list is not tried. Paint asks this method too, so the
        // green outline shows what a release there would hit.
        if (CellDrawData* voice = networkview::FirstHit(m_voices, x, y, m_dragged))
            return WouldCreateCycle(m_dragged, voice) ? nullptr : voice;
        return networkview::FirstHit(m_midi, x, y);
    }
    if (m_draggingMidi) return networkview::FirstHit(m_voices, x, y);
    return nullptr;
}

void KxWidget_GemvaneNetworkView::PaintNodes(KxGraphicsContext* ctx,
                                             const std::vector<std::unique_ptr<CellDrawData>>& list,
                                             const CellDrawData* target)
{
    for (const auto& cell : list)
    {
        if (!cell->button) continue;
        cell->button->Paint(ctx);
        if (cell.get() == m_dragged) networkview::Outline(ctx, cell.get(), networkview::kRed);
        else if (cell.get() == target) networkview::Outline(ctx, cell.get(), networkview::kGreen);
    }
}

void KxWidget_GemvaneNetworkView::PaintSoundSide(KxGraphicsContext* ctx)
{
    using namespace networkview;
    KxSampleSynthModel* model = GetSynthModel();
    for (size_t i = 0; i < m_synth.size(); ++i)
    {
        CellDrawData* synth = m_synth[i].get();
        const int32_t line = synth->channel - 1;
        // A polyphony of 0 or 4 does not light a synth node by itself; a voice network on the
        // channel does, whatever the number. Without a model the node is dimmed. SetEnabled acts
        // on a change alone, so asking at each paint does not keep causing repaints.
        const int32_t polyphony = model ? model->GetChannelPolyphony(line) : 0;
        synth->SetEnabled((polyphony != 0 && polyphony != 4) || (model && model->ChannelHasVoiceNetwork(line)));
        if (synth->button) synth->button->Paint(ctx);
        // Layout fills both lists in one loop, so index i is the same channel in each.
        if (i < m_midi.size())
            Line(ctx, RightX(m_midi[i].get()), MiddleY(m_midi[i].get()), synth->x, MiddleY(synth));
    }
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        CellDrawData* effects = m_effects[i].get();
        effects->SetEnabled(model && model->ChannelHasFx(effects->channel - 1));
        if (effects->button) effects->button->Paint(ctx);
        if (i < m_synth.size())
            Line(ctx, RightX(m_synth[i].get()), MiddleY(m_synth[i].get()), effects->x, MiddleY(effects));
    }
    CellDrawData* global = nullptr;
    for (const auto& node : m_shared)
    {
        bool active = false;
        if (Is(node->type, "DLS")) active = model && model->GetSampleModel().GetDlsWavetableCount() > 0;
        else if (Is(node->type, "Samples")) active = model && model->GetSampleModel().GetSampleWavetableCount() > 0;
        else if (Is(node->type, "GlobFX"))
        {
            active = model && model->HasGlobalFx();
            global = node.get();
        }
        node->SetEnabled(active);
        if (node->button) node->button->Paint(ctx);
    }
    if (!global) return;
    for (const auto& effects : m_effects)
        Curve(ctx, RightX(effects.get()), MiddleY(effects.get()), global->x, MiddleY(global), kBlack);
    Line(ctx, RightX(global), MiddleY(global), static_cast<float>(GetWidth()), MiddleY(global));
}

void KxWidget_GemvaneNetworkView::Paint(KxGraphicsContext* ctx)
{
    using namespace networkview;
    if (!ctx) return;
    // The steps below read the records, so they must be current first. After that the order is
    // depth: links go under the voice buttons, channel curves over the voices but under the MIDI
    // buttons, and the drag curve over the nodes.
    Layout();
    const int32_t w = GetWidth(), h = GetHeight();
    ctx->FillRect(0, 0, kWhite, w, h);
    ctx->DrawRect(0, 0, kBlack, w, h, 1);

    for (const auto& voice : m_voices)
    {
        const CellDrawData* from = voice->link;
        if (from) Curve(ctx, from->x + from->width - 1.0f, MiddleY(from), voice->x, MiddleY(voice.get()), voice->colour);
    }
    const CellDrawData* target = m_dragged ? FindDropTarget(m_dragX, m_dragY) : nullptr;
    PaintNodes(ctx, m_voices, target);
    for (const auto& voice : m_voices)
    {
        const int32_t channel = ParseChannel(ValueOf(voice->instance, kMidiChannelId));
        if (channel < 1 || static_cast<size_t>(channel) > m_midi.size()) continue;
        const CellDrawData* midi = m_midi[static_cast<size_t>(channel - 1)].get();
        Curve(ctx, voice->x + voice->width - 1.0f, MiddleY(voice.get()), midi->x, MiddleY(midi), kBlack);
    }
    PaintNodes(ctx, m_midi, target);
    if (m_sylbrin) PaintSoundSide(ctx);
    if (m_dragged)
        Curve(ctx, m_dragged->x + m_dragged->width / 2.0f, MiddleY(m_dragged), static_cast<float>(m_dragX),
              static_cast<float>(m_dragY), kRed);
    if (m_editor) ctx->DrawLine(w / 2 - 1, 0, kBlack, w / 2 - 1, h, 1);
}

bool KxWidget_GemvaneNetworkView::OnMouseDown(KxMouseEvent* event)
{
    if (!event) return true;
    // A graph marked dirty may hold voices the document no longer has.
    Layout();
    ClearDrag();
    const int32_t x = event->localX, y = event->localY;
    // Neither loop stops at a hit, so the last node under the pointer wins, which is the one
    // painted on top, and a MIDI node wins over a voice. That is why m_draggingVoice is cleared
    // again below.
    for (const auto& voice : m_voices)
        if (networkview::Hits(voice.get(), x, y))
        {
            m_dragged = voice.get();
            m_draggingVoice = true;
        }
    for (const auto& midi : m_midi)
        if (networkview::Hits(midi.get(), x, y))
        {
            m_dragged = midi.get();
            m_draggingVoice = false;
            m_draggingMidi = true;
        }
    if (m_dragged)
    {
        m_dragX = x;
        m_dragY = y;
        Repaint();
        return true;
    }
    // Sound nodes are not drawn while the Sylbrin flag is clear: nothing to press.
    if (!m_sylbrin) return true;
    CellDrawData* node = networkview::FirstHit(m_synth, x, y);
    if (!node) node = networkview::FirstHit(m_effects, x, y);
    if (!node) node = networkview::FirstHit(m_shared, x, y);
    if (node) OpenEditor(node);
    return true;
}

bool KxWidget_GemvaneNetworkView::OnMouseMove(KxMouseEvent* event)
{
    // With the flag set, the dragged record may stand for a voice the document has dropped, so the
    // move is ignored.
    if (event && m_dragged && !m_layoutDirty)
    {
        m_dragX = event->localX;
        m_dragY = event->localY;
        Repaint();
    }
    return true;
}

// Writes through the document's undo call, then tells the listener. False means nothing was
// written: no instance, no such parameter, or no document behind it. True does not say that the
// text differed from the old one.
bool KxWidget_GemvaneNetworkView::SetVoiceValue(CellDrawData* voice, int32_t id, const char* text)
{
    Gemvane_File_ParameterInstance* value = voice->instance ? voice->instance->GetParameterInstanceById(id) : nullptr;
    Gemvane_File* document = value ? value->GetChangeListenerHolder() : nullptr;
    if (!document) return false;
    document->SetParameterValueWithUndo(value, text, 0);
    if (m_listener) m_listener->OnParameterInstanceChanged(value);
    return true;
}

bool KxWidget_GemvaneNetworkView::OnMouseUp(KxMouseEvent* event)
{
    // A rebuild since the press cancelled the drag (its nodes are gone).
    if (!event || !m_dragged || m_layoutDirty)
    {
        ClearDrag();
        Repaint();
        return true;
    }
    CellDrawData* dragged = m_dragged;
    // Looked up at the release point, since the pointer may have moved after the last move event.
    CellDrawData* target = FindDropTarget(event->localX, event->localY);
    bool changed = false;
    if (target && m_draggingVoice && target->kind == CellDrawData::kVoice)
    {
        // A repeating voice keeps its type and gets a new voice to repeat; another type becomes
        // "Follows". Dropping a "Rhythmic" voice on one named "Drums" thus makes two writes: the
        // type, then the followed name.
        if (networkview::Is(dragged->type, "Repeat Bar") || networkview::Is(dragged->type, "RepeatBar"))
            changed = SetVoiceValue(dragged, networkview::kRepeatSpecificVoiceId, target->name.GetText());
        else
        {
            if (KxStrICmp(dragged->type.GetText(), "Follows") != 0)
                changed = SetVoiceValue(dragged, networkview::kVoiceTypeId, "Follows");
            // The call stands left of ||, so it runs even when the type write succeeded; the other
            // way round it would be skipped.
            changed = SetVoiceValue(dragged, networkview::kFollowNamedVoiceId, target->name.GetText()) || changed;
        }
    }
    else if (target && (m_draggingVoice || m_draggingMidi))
    {
        CellDrawData* voice = m_draggingVoice ? dragged : target;
        const CellDrawData* midi = m_draggingVoice ? target : dragged;
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(midi->channel));
        changed = SetVoiceValue(voice, networkview::kMidiChannelId, text);
    }
    ClearDrag();
    // The new links and columns appear at the next Layout, which reads the values back from the
    // document.
    if (changed) m_layoutDirty = true;
    Repaint();
    return true;
}

void KxWidget_GemvaneNetworkView::OpenEditor(CellDrawData* cell)
{
    // One editor at a time: its panel covers the nodes it could be opened from.
    if (m_editor) return;
    if (!HasGemvaneEditorMaker())
    {
        std::fprintf(stderr, "network view: no sound editor is registered for the \"%s\" node\n",
                     cell->type.GetText());
        return;
    }
    auto* host = new (std::nothrow) KxGemvaneFxmPanelConstrainerWidget(m_surface, this);
    if (!host) return;
    if (!host->Construct())
    {
        host->Release();
        return;
    }
    AddChild(host, 0);
    // Set before the maker runs, as DropEditorHost finds the host through this member when no
    // panel opens. A failed maker may already have called EditorClosed, but m_editor was still
    // null then, so the host is dropped below.
    m_editorHost = host;
    IGemvaneEditor* editor = CreateGemvaneEditor(this, host, m_adaptor, cell->type.GetText(), cell->channel);
    if (!editor)
    {
        std::fprintf(stderr, "network view: the sound editor of the \"%s\" node did not open\n", cell->type.GetText());
        DropEditorHost();
        return;
    }
    m_editor = editor;
    Repaint();
}

void KxWidget_GemvaneNetworkView::NoteSavedWithEditorOpen()
{
    // Assigned afresh at each save, so one made with no editor open clears the flag.
    m_savedWithEditorOpen = m_editor != nullptr;
    if (m_editor) m_editor->TakeAsSaved();
}

void KxWidget_GemvaneNetworkView::DropEditorHost()
{
    // The member is cleared first, so a second call does nothing. The host may already have gone,
    // so the surface is asked before it is touched. ReleaseLater puts off its end, because
    // EditorClosed gets here from the editor's destructor.
    KxGemvaneFxmPanelConstrainerWidget* host = m_editorHost;
    m_editorHost = nullptr;
    if (!host || !m_surface || !m_surface->IsWidgetAlive(host)) return;
    host->Hide();
    host->ReleaseLater();
}

void KxWidget_GemvaneNetworkView::EditorClosed(IGemvaneEditor* editor, bool changedDocument)
{
    // A report from an editor that is not the current one, such as a failed opening, leaves
    // m_editor and the host as they are.
    if (editor && editor == m_editor)
    {
        m_editor = nullptr;
        DropEditorHost();
    }
    // Opening and closing an editor is no edit: only a real change marks the
    // document, or a save that took what the editor had not confirmed yet.
    const bool unlikeTheFile = changedDocument || m_savedWithEditorOpen;
    // If a save took an unconfirmed edit and Cancel then undid it, changedDocument is false though
    // the file holds the edit; the flag still marks the document changed. Clearing it here keeps
    // it from counting for the next editor.
    m_savedWithEditorOpen = false;
    if (unlikeTheFile && m_listener) m_listener->OnParameterInstanceChanged(nullptr);
    MarkLayoutDirty();
}
