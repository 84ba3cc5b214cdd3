#pragma once
// The effect-network editor's own model of one network: the unit kinds the
// user may add, and the ordered units with their parameter texts, inputs and
// controllers. It is filled from a network object the engine built from a
// network text (CreateNetworkFromText, ReadNetwork), changed by the edit
// operations below and written back by writeFxmText (VosFxmTextWriter.h).
// It never touches a running network.
//
// Nodes are numbered: 0 is the network's input, units are 1, 2, ... in list
// order; inputs and controllers name their source by that number. The model
// holds no more than the engine reads (synth/network/VosFxNetworkLimits.h):
// an edit beyond those bounds is refused.
//
// VosAppSylbrinDialog_Fxm, the editor window, derives from this class.
// User-interface thread only. Allocates: not for the audio thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "synth/network/VosFxM.h"

class VosContext;
class VosFxP;

// One input of a junction, kept as the whole record it was read with. Its
// layout is that of the network's input-gain edit (SetParameter 131).
struct VosFxmInputInfo
{
    int32_t size;          // sizeof(VosFxmInputInfo) when read; 0 for one made in the editor
    int32_t importNode;    // the unit's node number in the network it was read from
    int32_t index;         // 0-based in the unit's inputs, as read
    int32_t source;        // node number
    int32_t gain;          // 8.24
    int32_t unitNumber;    // the unit's current number (filled when reported)
};

// One controller of a unit; the layout of the network's scale edit (132).
struct VosFxmControllerInfo
{
    int32_t size;
    int32_t importNode;
    int32_t index;
    int32_t source;
    int32_t parameterId;
    int32_t scale;         // 8.24
    int32_t unitNumber;
};

static_assert(sizeof(VosFxmInputInfo) == sizeof(VosFxMInputGainEdit), "input record is the gain edit");
static_assert(sizeof(VosFxmControllerInfo) == sizeof(VosFxMControlScaleEdit), "controller record is the scale edit");

// What query 130 answers about one node.
using VosFxmUnitInfo = VosFxMUnitDescription;

// One registered kind. Owns its probe unit (released with the kind).
struct VosFxmEditorKind
{
    std::string classId;
    std::string displayName;  // never empty once registered
    int32_t controlRate = 0;
    int32_t acceptsInputs = 0;  // the two junctions
    VosFxP* probe = nullptr;
    const VosFxControlInputTable* controlInputs = nullptr;  // into the probe

    VosFxmEditorKind() = default;
    VosFxmEditorKind(const VosFxmEditorKind&) = delete;
    VosFxmEditorKind& operator=(const VosFxmEditorKind&) = delete;
    ~VosFxmEditorKind();
};

// One unit of the model.
struct VosFxmEditorUnit
{
    bool hasKind = false;
    std::string kind;
    bool hasParameters = false;
    std::string parameters;  // the non-default parameter text
    int32_t controlRate = 0;
    int32_t importNode = 0;  // 0 for a unit added in the editor
    std::vector<VosFxmInputInfo> inputs;
    std::vector<VosFxmControllerInfo> controllers;
};

// Results of the edit operations.
enum VosFxmEditResult : int32_t
{
    kVosFxmEditDone = 0,
    kVosFxmEditNothing = 1,     // the rules leave the model as it was (no source, position out of range ...)
    kVosFxmEditRefused = -999,  // the model would exceed the network bounds
    kVosFxmEditNoMemory = -998,
};

// Builds a network object from a network text through the unit factory
// ("quenvar/sylbrin/m/class"); a null text stands for "<fxm></fxm>", and a
// text the engine cannot read (damaged, or beyond the reader's size cap) is
// replaced by it. The network (release it after reading), or an error code
// when even the empty network cannot be built.
intptr_t CreateNetworkFromText(const char* text, int32_t length, VosContext* context);

class VosFxmEditorModel
{
public:
    // effectNetwork: an effect network ("FX (stereo/mono)") offers no tone
    // generators; otherwise a synth network. context goes to probe units.
    explicit VosFxmEditorModel(bool effectNetwork = true, VosContext* context = nullptr);
    virtual ~VosFxmEditorModel();
    VosFxmEditorModel(const VosFxmEditorModel&) = delete;
    VosFxmEditorModel& operator=(const VosFxmEditorModel&) = delete;

    void SetNetworkType(bool effectNetwork) { m_effectNetwork = effectNetwork; }
    bool IsEffectNetwork() const { return m_effectNetwork; }
    void SetContext(VosContext* context) { m_context = context; }
    VosContext* GetContext() const { return m_context; }

    // ---- kinds
    // Offers the editor's kinds in their order, then adds "j" and "j/c".
    void RegisterKinds();
    // Registers a kind unless it is hidden or already registered.
    void OfferKind(const char* classId);
    // Registers a kind without the hidden-kind test: the new kind, or null
    // when memory ran out (or classId is null).
    VosFxmEditorKind* AddKind(const char* classId);
    // The registered kind equal to classId (case ignored), or null.
    VosFxmEditorKind* FindKind(const char* classId) const;
    // The kind's display name, else classId itself ("" for null).
    std::string KindDisplayName(const char* classId) const;
    // The display name of the unit's kind without a leading "Ctrl-" (control
    // rate) or "Tone: " (other units); "?" without a kind.
    std::string ShortUnitName(const VosFxmEditorUnit& unit) const;
    // Sort order of the kind list: tone generators, other audio kinds,
    // "j", control kinds, "j/c"; by display name within each group.
    int CompareKinds(const char* a, const char* b) const;
    // Registers (AddKind) every unit kind not registered yet; true when one was added.
    bool RegisterUnitKinds();
    int32_t GetKindCount() const { return static_cast<int32_t>(m_kinds.size()); }
    VosFxmEditorKind* GetKind(int32_t index) const;
    // The first non-zero parameter id of a kind's control-input table, or 0.
    static int32_t FirstControlId(const VosFxmEditorKind* kind);
    // Entry k of a kind's control-input table walked by its count and stride,
    // or null (out of range, no table, a stride smaller than an entry).
    static const VosFxControlInput* ControlInputAt(const VosFxmEditorKind* kind, int32_t k);
    static int32_t ControlInputCount(const VosFxmEditorKind* kind);

    // ---- units
    int32_t GetUnitCount() const { return static_cast<int32_t>(m_units.size()); }
    // The unit at a 0-based position (its number is position + 1), or null.
    VosFxmEditorUnit* GetUnit(int32_t position) const;
    // Inputs and controllers of every unit together.
    int32_t GetConnectionCount() const;
    // Forgets every unit (the kinds stay).
    void ClearUnits();

    // Empties the units and appends the network's units (node 0 never is one).
    // Answers are trusted only within their counts and the network bounds.
    void ReadNetwork(VosFxP* network);

    // Inserts a unit of the kind after position p (-1: first); every source
    // above p + 1 moves up. Nothing for p outside -1 .. count - 1 or no kind.
    int32_t InsertUnit(int32_t p, const char* classId);
    // Deletes the unit at position p: connections from it go, sources above
    // it move down.
    int32_t DeleteUnit(int32_t p);
    // A junction's input after input position (-1 first): source 0 for an
    // audio junction, the first earlier control-rate unit for a control one.
    int32_t AddInput(int32_t unitPosition, int32_t position);
    // A controller after controller position: the kind's first controllable
    // id from the first earlier control-rate unit, scale 1.0.
    int32_t AddController(int32_t unitPosition, int32_t position);
    int32_t DeleteInput(int32_t unitPosition, int32_t index);
    int32_t DeleteController(int32_t unitPosition, int32_t index);
    // The unit numbered unitNumber keeps a copy of nonDefault as its
    // parameter text, then OnUnitParameters hears of it. Nothing for a
    // number of no unit.
    int32_t SetUnitParameters(int32_t unitNumber, const char* nonDefault, const char* all);

protected:
    // A unit's parameters were set; the editor tells its edit interface.
    virtual void OnUnitParameters(int32_t unitNumber, const char* nonDefault, const char* all);

private:
    bool IsHidden(const char* classId) const;
    // The number of the first control-rate unit before the unit at position, or 0.
    int32_t FirstControlSourceBefore(int32_t position) const;

    bool m_effectNetwork;
    VosContext* m_context;
    std::vector<std::unique_ptr<VosFxmEditorKind>> m_kinds;
    std::vector<std::unique_ptr<VosFxmEditorUnit>> m_units;
};
