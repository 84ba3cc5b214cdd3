#pragma once
// KxWidget_GemvaneNetworkView: the document panel's graph of one composer
// document. The left half shows the voices in columns by how they follow one
// another, joined by curves; the right half the sixteen MIDI channels with
// their synth and effects nodes and the three shared nodes (DLS, Samples,
// GlobFX). Dragging a voice onto a voice makes it follow (or repeat) it,
// a voice onto a MIDI node or a MIDI node onto a voice sets the voice's
// channel, each an undoable value set; a press on a synth, effects or shared
// node opens its sound editor (registered maker, IGemvaneEditor.h) in a
// constrainer widget over the right half.
//
// The layout is lazy: it is rebuilt (every node and button made anew) at the
// first paint after the view was marked dirty. Node buttons come from the
// factory registered with CellDrawData.h; a node without one is neither
// painted nor hit. Message thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/network/CellDrawData.h"
#include "editor/network/IGemvaneEditor.h"
#include "toolkit/core/KxWidget.h"

class Gemvane_FileAdaptor;
class Gemvane_File_ParameterInstance;
class IGemvaneParameterInstanceChangedListener;
class KxGemvaneFxmPanelConstrainerWidget;

class KxWidget_GemvaneNetworkView : public KxWidget, public IGemvaneEditorObserver, public ICellDrawOwner
{
public:
    // The sizes the layout works out, in view pixels.
    struct Metrics
    {
        float voiceWidth = 0.0f, voiceHeight = 0.0f;
        float fixedWidth = 0.0f, rowPitch = 0.0f, fixedHeight = 0.0f;
        float columnPitch = 0.0f, voicePitch = 0.0f;  // U and P
    };

    // Drag cleared, Sylbrin flag set, layout dirty, no editor.
    explicit KxWidget_GemvaneNetworkView(KxHostSurface* surface);
    // An editor still open is deleted first (it reports back and lets its
    // constrainer go), then every node with its button.
    ~KxWidget_GemvaneNetworkView() override;
    // Allocates and constructs; null when that fails.
    static KxWidget_GemvaneNetworkView* Create(KxHostSurface* surface);

    const char* GetName() const override { return KxWidget::GetName(); }
    // The base phase, then see-through.
    bool Construct() override;
    // The base operation, then the layout is dirty.
    void SetSize(int32_t width, int32_t height) override;
    // Rebuilds the layout when dirty, then draws the graph.
    void Paint(KxGraphicsContext* ctx) override;
    // Start a drag or open a node's editor; follow the drag; drop. Each true.
    bool OnMouseDown(KxMouseEvent* event) override;
    bool OnMouseMove(KxMouseEvent* event) override;
    bool OnMouseUp(KxMouseEvent* event) override;
    // Node labels keep their design size: the given font when there is one,
    // else a new font of exactly that size.
    KxFont* ScaleFont(KxFont* font, int32_t designSize) override;

    // The open editor goes: forgotten with its constrainer when it is the
    // open one; the layout is dirty in any case.
    void EditorClosed(IGemvaneEditor* editor, bool changedDocument) override;

    // ICellDrawOwner: the document adaptor's answers.
    bool IsDocumentPlaying() override;
    KxSampleSynthModel* GetSynthModel() override;

    // What the hosts set (borrowed); each repaints.
    void SetDocumentAdaptor(Gemvane_FileAdaptor* adaptor);
    void SetParameterListener(IGemvaneParameterInstanceChangedListener* listener) { m_listener = listener; }
    // Repaints when it changed. While clear, synth, effects and shared nodes
    // are neither drawn nor pressed.
    void SetSylbrin(bool on);
    // The graph is rebuilt at the next paint; repaints.
    void MarkLayoutDirty();

    // Rebuilds every node when the layout is dirty (run by Paint).
    void Layout();
    // Deletes every node (and button) of the five lists.
    void ClearCells();
    // Links followed from the voice while it follows or repeats; 0 for a
    // chain that reaches a cycle.
    int32_t GetFollowDepth(const CellDrawData* voice) const;
    // What a drop at the point would land on for the drag in progress, or null.
    CellDrawData* FindDropTarget(int32_t x, int32_t y) const;
    // Whether the dragged voice following the target would close a cycle.
    bool WouldCreateCycle(const CellDrawData* dragged, const CellDrawData* target) const;

    // The voice-type colour of a type text (exact comparison).
    static uint32_t VoiceColour(const char* type);
    // A "MIDI Channel" text as a channel 1..16; 0 for anything else.
    static int32_t ParseChannel(const char* text);

    const std::vector<std::unique_ptr<CellDrawData>>& GetVoices() const { return m_voices; }
    const std::vector<std::unique_ptr<CellDrawData>>& GetMidiNodes() const { return m_midi; }
    const std::vector<std::unique_ptr<CellDrawData>>& GetSynthNodes() const { return m_synth; }
    const std::vector<std::unique_ptr<CellDrawData>>& GetEffectsNodes() const { return m_effects; }
    const std::vector<std::unique_ptr<CellDrawData>>& GetSharedNodes() const { return m_shared; }
    const Metrics& GetMetrics() const { return m_metrics; }
    bool IsLayoutDirty() const { return m_layoutDirty; }
    bool GetSylbrin() const { return m_sylbrin; }
    bool IsDraggingVoice() const { return m_draggingVoice; }
    bool IsDraggingMidi() const { return m_draggingMidi; }
    CellDrawData* GetDraggedCell() const { return m_dragged; }
    IGemvaneEditor* GetOpenEditor() const { return m_editor; }
    // A save wrote the document while the editor was open, with what the
    // editor had not confirmed: when the editor then goes (a Cancel puts its
    // units back) the document is marked changed, as it no longer matches
    // the file.
    void NoteSavedWithEditorOpen();
    // Whether the open editor holds a change a save has not taken.
    bool HasUnsavedEditorChange() const { return m_editor != nullptr && m_editor->HasUnsavedChange(); }
    // The user chose to lose what the open editor holds: no longer asked about.
    void ForgetEditorChange()
    {
        if (m_editor != nullptr) m_editor->TakeAsSaved();
    }
    KxGemvaneFxmPanelConstrainerWidget* GetEditorHost() const { return m_editorHost; }
    Gemvane_FileAdaptor* GetDocumentAdaptor() const { return m_adaptor; }

private:
    void ClearDrag();
    // Makes the node of this kind, type and channel in the list and places it.
    CellDrawData* AddFixed(std::vector<std::unique_ptr<CellDrawData>>& list, const char* type, int32_t channel, float x,
                           float y);
    void PaintNodes(KxGraphicsContext* ctx, const std::vector<std::unique_ptr<CellDrawData>>& list,
                    const CellDrawData* target);
    void PaintSoundSide(KxGraphicsContext* ctx);
    // A press on a sound node: the constrainer, the listener told, the editor.
    void OpenEditor(CellDrawData* cell);
    // Hides the constrainer and lets the tree's reference go after the
    // running handler (its panel may be in its own callback).
    void DropEditorHost();
    // The value set with undo, the listener told; false when the voice has no such parameter.
    bool SetVoiceValue(CellDrawData* voice, int32_t id, const char* text);

    Gemvane_FileAdaptor* m_adaptor = nullptr;
    bool m_layoutDirty = true;
    std::vector<std::unique_ptr<CellDrawData>> m_voices, m_midi, m_synth, m_effects, m_shared;
    Metrics m_metrics;
    bool m_draggingVoice = false;
    bool m_draggingMidi = false;
    int32_t m_dragX = 0, m_dragY = 0;
    CellDrawData* m_dragged = nullptr;
    IGemvaneParameterInstanceChangedListener* m_listener = nullptr;
    bool m_sylbrin = true;
    IGemvaneEditor* m_editor = nullptr;
    bool m_savedWithEditorOpen = false;
    KxGemvaneFxmPanelConstrainerWidget* m_editorHost = nullptr;
};
