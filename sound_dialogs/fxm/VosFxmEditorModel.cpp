/*
 * Keeps an editable copy of an effect network as two lists: the registered kinds, each usually
 * with a live probe unit that answers for its name and control inputs, and the ordered units with
 * their connections. Text becomes a network object, ReadNetwork copies that object into units, and
 * the edit operations then work on the copy alone. Connections name their source by unit number,
 * so inserting or deleting a unit renumbers the sources in all the others. Adding an input or
 * controller looks up the unit's kind, so kinds must be registered first, with RegisterUnitKinds
 * covering those that only a loaded network brings.
 */
#include "sound_dialogs/fxm/VosFxmEditorModel.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "sound/VosFxServices.h"
#include "synth/network/VosFxNetworkLimits.h"

namespace {

constexpr const char* kEmptyNetwork = "<fxm></fxm>";
constexpr int32_t kOne = 0x1000000;  // 1.0 in 8.24

// The kinds the editor offers, in this order; "j" and "j/c" come after them.
const char* const kOfferedKinds[] = {
    "amplifier", "c/amplifier", "c/envelope", "c/lfo",    "c/random", "chorus",    "fastreverb",
    "filter",    "reverb",      "compressor", "delay",    "distortion", "equaliser", "mom",
    "gemvane",   "observer",    "overdrive",  "tg",       "tg/dsynth", "tg/osc",   "tg/particle",
};

// Never offered, whatever the network.
const char* const kHiddenKinds[] = {"gemvane", "mom", "observer", "c", "p", "timepitch", "tg/sine"};

// Names the kind list shows instead of the unit's own; the first match wins.
struct NameOverride
{
    const char* classId;
    const char* name;
};
const NameOverride kNameOverrides[] = {
    {"com/orla_group/reverb", "Reverb"},
    {"com/orla_group/chorus", "Chorus"},
    {"com/orla_group/filter", "Filter"},
    {"reverb", "Reverb"},
    {"chorus", "Chorus"},
    {"filter", "Filter"},
    {"com/orla_group/fastreverb", "Fast Reverb"},
    {"c/amplifier", "Ctrl-Amplifier"},
    {"c/envelope", "Ctrl-Envelope"},
    {"c/lfo", "Ctrl-LFO"},
    {"c/random", "Ctrl-Random"},
};

// Null equals nothing, not even another null.
bool FxmModelSame(const char* a, const char* b)
{
    return a && b && KxStrICmp(a, b) == 0;
}

// Compares only as many characters as the prefix has and ignores case, so "TG/osc" begins with
// "tg". The prefix itself must not be null.
bool BeginsWith(const char* text, const char* prefix)
{
    return text && KxStrNICmp(text, prefix, KxStrLen(prefix)) == 0;
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    return BeginsWith(text.c_str(), prefix);
}

// A count a network answered, held to what the model may take.
int32_t Bounded(intptr_t count, int32_t most)
{
    // The tests are made at full pointer width before narrowing, so a huge answer can't wrap into
    // a small or negative count. A negative answer counts as none.
    if (count <= 0)
        return 0;
    return count > most ? most : static_cast<int32_t>(count);
}

} // namespace

VosFxmEditorKind::~VosFxmEditorKind()
{
    // controlInputs points into the probe and is dead after this, so no table or entry pointer may
    // be kept longer than its kind.
    if (probe)
        probe->Release();
}

intptr_t CreateNetworkFromText(const char* text, int32_t length, VosContext* context)
{
    auto build = [context](const char* t, int32_t n) {
        VosFxInitRecord record{};
        // The record carries its own size; the other fields stay zero unless set below.
        record.size = sizeof record;
        record.unitText = t;
        record.unitTextLength = n;
        record.context = context;
        return CreateFxUnitByClass("quenvar/sylbrin/m/class", &record);
    };
    // The caller's length is ignored along with a null text. The length passed on leaves out the
    // terminating zero, which makes 11 for the empty network.
    if (!text)
    {
        text = kEmptyNetwork;
        length = static_cast<int32_t>(std::strlen(kEmptyNetwork));
    }
    intptr_t network = build(text, length);
    // An error code and a plain 0 both count as failure and lead to one more try with the empty
    // network.
    if (VosFxIsError(network) || network == 0)
        network = build(kEmptyNetwork, static_cast<int32_t>(std::strlen(kEmptyNetwork)));
    // Only a 0 from the second try is turned into a code; an error from it is passed on as it
    // came. Callers therefore need VosFxIsError before using the result as a pointer.
    if (network == 0)
        return -999;
    return network;
}

VosFxmEditorModel::VosFxmEditorModel(bool effectNetwork, VosContext* context)
    : m_effectNetwork(effectNetwork), m_context(context)
{
}

VosFxmEditorModel::~VosFxmEditorModel() = default;

// ---- kinds

bool VosFxmEditorModel::IsHidden(const char* classId) const
{
    // The effect network's test covers "tg" and everything below "tg/", while the list further
    // down matches whole ids: its "c" hides "c" but not "c/lfo".
    if (m_effectNetwork && (FxmModelSame(classId, "tg") || BeginsWith(classId, "tg/")))
        return true;
    for (const char* hidden : kHiddenKinds)
        if (FxmModelSame(classId, hidden))
            return true;
    return false;
}

// Set the network type and the context first: the type decides what is hidden, and the context
// goes into each probe. Kinds registered already stay when the type changes later. A second call
// adds no duplicates.
void VosFxmEditorModel::RegisterKinds()
{
    for (const char* id : kOfferedKinds)
        OfferKind(id);
    // AddKind makes no duplicate test of its own, so it is made here.
    for (const char* id : {"j", "j/c"})
        if (!FindKind(id))
            AddKind(id);
}

void VosFxmEditorModel::OfferKind(const char* classId)
{
    if (!classId || IsHidden(classId) || FindKind(classId))
        return;
    AddKind(classId);
}

// Junctions are described by hand and get no probe; for other kinds a probe unit is created and
// asked. A kind whose probe can't be made is still registered, as an audio kind without control
// inputs and with its id as name.
VosFxmEditorKind* VosFxmEditorModel::AddKind(const char* classId)
{
    if (!classId)
        return nullptr;
    try
    {
        auto kind = std::make_unique<VosFxmEditorKind>();
        kind->classId = classId;
        if (FxmModelSame(classId, "j"))
        {
            kind->acceptsInputs = 1;
            kind->displayName = "Junction";
        }
        else if (FxmModelSame(classId, "j/c"))
        {
            kind->controlRate = 1;
            kind->acceptsInputs = 1;
            kind->displayName = "Ctrl-Junction";
        }
        else
        {
            VosFxInitRecord record{};
            record.size = sizeof record;
            record.context = m_context;
            const intptr_t made = CreateFxUnitByClass(classId, &record);
            if (!VosFxIsError(made) && made != 0)
            {
                // The kind owns the probe from here on, so if a later string copy runs out of
                // memory, the kind's destructor releases it.
                kind->probe = reinterpret_cast<VosFxP*>(made);
                kind->controlRate = kind->probe->GetInfo(kVosFxInfoIsControl) != 0 ? 1 : 0;
                // The name is copied into the kind, whereas the control-input table below is only
                // pointed at.
                if (const char* name = reinterpret_cast<const char*>(kind->probe->GetInfo(kVosFxInfoDisplayName)))
                    kind->displayName = name;
                kind->controlInputs =
                    reinterpret_cast<const VosFxControlInputTable*>(kind->probe->GetInfo(kVosFxInfoControlInputs));
            }
        }
        if (kind->displayName.empty())
            kind->displayName = classId;
        // Runs last so that a listed name replaces the one the probe gave.
        for (const NameOverride& o : kNameOverrides)
            if (FxmModelSame(classId, o.classId))
            {
                kind->displayName = o.name;
                break;
            }
        m_kinds.push_back(std::move(kind));
        // The pointer stays good while the list grows, because the vector moves only the owning
        // pointers and not the kinds.
        return m_kinds.back().get();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

VosFxmEditorKind* VosFxmEditorModel::FindKind(const char* classId) const
{
    if (!classId)
        return nullptr;
    for (const auto& kind : m_kinds)
        if (FxmModelSame(kind->classId.c_str(), classId))
            return kind.get();
    return nullptr;
}

VosFxmEditorKind* VosFxmEditorModel::GetKind(int32_t index) const
{
    if (index < 0 || index >= GetKindCount())
        return nullptr;
    return m_kinds[static_cast<size_t>(index)].get();
}

std::string VosFxmEditorModel::KindDisplayName(const char* classId) const
{
    if (const VosFxmEditorKind* kind = FindKind(classId))
        if (!kind->displayName.empty())
            return kind->displayName;
    return classId ? classId : "";
}

std::string VosFxmEditorModel::ShortUnitName(const VosFxmEditorUnit& unit) const
{
    if (!unit.hasKind)
        return "?";
    std::string name = KindDisplayName(unit.kind.c_str());
    // The unit's own rate picks the prefix, not that of its kind. A control unit of kind "c/lfo"
    // goes from "Ctrl-LFO" to "LFO".
    const char* prefix = unit.controlRate ? "Ctrl-" : "Tone: ";
    if (BeginsWith(name, prefix))
        name.erase(0, std::strlen(prefix));
    return name;
}

// Sorts by group first and by name last, returning negative, zero or positive. An ascending
// example is "tg/osc", "reverb", "j", "c/lfo", "j/c".
int VosFxmEditorModel::CompareKinds(const char* a, const char* b) const
{
    // A null sorts before any id, and two nulls are equal.
    if (!a || !b)
        return a ? 1 : (b ? -1 : 0);
    // With equal ids out of the way, at most one side can be "j/c" or "j" below, so the order of
    // those tests doesn't favour a side.
    if (FxmModelSame(a, b))
        return 0;
    const bool aTone = BeginsWith(a, "tg");
    const bool bTone = BeginsWith(b, "tg");
    if (aTone != bTone)
        return aTone ? -1 : 1;
    // Two tone generators skip the group tests and go straight to their names.
    if (!aTone)
    {
        if (FxmModelSame(a, "j/c"))
            return 1;
        if (FxmModelSame(b, "j/c"))
            return -1;
        const bool aControl = BeginsWith(a, "c/");
        const bool bControl = BeginsWith(b, "c/");
        if (aControl != bControl)
            return aControl ? 1 : -1;
        if (!aControl)
        {
            if (FxmModelSame(a, "j"))
                return 1;
            if (FxmModelSame(b, "j"))
                return -1;
        }
    }
    // Different ids can still compare as 0: "reverb" and "com/orla_group/reverb" are both shown as
    // "Reverb". A zero is thus no proof of the same kind.
    return KxStrICmp(KindDisplayName(a).c_str(), KindDisplayName(b).c_str());
}

bool VosFxmEditorModel::RegisterUnitKinds()
{
    bool added = false;
    // AddKind stands before added in the "or" so that it runs for every missing kind; the other
    // way round, the first success would stop the rest from being registered. Hidden kinds that a
    // network uses are registered here too.
    for (const auto& unit : m_units)
        if (unit->hasKind && !FindKind(unit->kind.c_str()))
            added = AddKind(unit->kind.c_str()) != nullptr || added;
    return added;
}

int32_t VosFxmEditorModel::ControlInputCount(const VosFxmEditorKind* kind)
{
    const VosFxControlInputTable* table = kind ? kind->controlInputs : nullptr;
    // A stride smaller than the entry type would make a read run into the next entry or past the
    // table, so such a table counts as empty. A larger stride is accepted.
    if (!table || !table->entries || table->count <= 0 ||
        table->entrySize < static_cast<int32_t>(sizeof(VosFxControlInput)))
        return 0;
    return table->count;
}

const VosFxControlInput* VosFxmEditorModel::ControlInputAt(const VosFxmEditorKind* kind, int32_t k)
{
    if (k < 0 || k >= ControlInputCount(kind))
        return nullptr;
    const VosFxControlInputTable* table = kind->controlInputs;
    // Steps in bytes by the table's own stride, not by the size of the type: with a stride of 24,
    // entry 2 starts 48 bytes after the first.
    const char* first = reinterpret_cast<const char*>(table->entries);
    return reinterpret_cast<const VosFxControlInput*>(first + static_cast<size_t>(k) *
                                                                  static_cast<size_t>(table->entrySize));
}

int32_t VosFxmEditorModel::FirstControlId(const VosFxmEditorKind* kind)
{
    const int32_t count = ControlInputCount(kind);
    for (int32_t k = 0; k < count; ++k)
        if (const VosFxControlInput* entry = ControlInputAt(kind, k))
            if (entry->parameterId != 0)
                return entry->parameterId;
    return 0;
}

// ---- units

VosFxmEditorUnit* VosFxmEditorModel::GetUnit(int32_t position) const
{
    // The returned unit stays at its address through inserts and deletes of other units, but is
    // gone after its own delete, ClearUnits or ReadNetwork.
    if (position < 0 || position >= GetUnitCount())
        return nullptr;
    return m_units[static_cast<size_t>(position)].get();
}

int32_t VosFxmEditorModel::GetConnectionCount() const
{
    size_t total = 0;
    for (const auto& unit : m_units)
        total += unit->inputs.size() + unit->controllers.size();
    return static_cast<int32_t>(total);
}

void VosFxmEditorModel::ClearUnits()
{
    m_units.clear();
}

void VosFxmEditorModel::ReadNetwork(VosFxP* network)
{
    ClearUnits();
    if (!network)
        return;
    // The count includes node 0, hence the extra one in the bound and the loop's start at 1: an
    // answer of 5 gives units 1 to 4.
    const int32_t nodes = Bounded(network->GetInfo(kVosFxInfoRecordCount), kVosFxMaxNetworkUnits + 1);
    // Running total over all units, inputs and controllers together, since the bound holds for the
    // whole network.
    int32_t connections = 0;
    for (int32_t node = 1; node < nodes; ++node)
    {
        VosFxmUnitInfo info{};
        info.size = sizeof info;
        info.record = node;
        const intptr_t answer = network->Query(kVosFxMQueryDescription, &info);
        // The copies are the model's to free, whatever else the answer says.
        struct Copies
        {
            char* kind;
            char* parameters;
            ~Copies()
            {
                KxFree(kind);
                KxFree(parameters);
            }
        } copies{info.kind, info.parameters};
        // Every node read so far has become exactly one unit, so unit numbers equal node numbers.
        // Skipping a node would make later sources point at the wrong unit.
        if (answer != 0)
            break;  // the numbers of later units would no longer hold
        try
        {
            auto unit = std::make_unique<VosFxmEditorUnit>();
            if (info.kind)
            {
                unit->hasKind = true;
                unit->kind = info.kind;
            }
            // The network keeps "no text" as an empty one.
            if (info.parameters && info.parameters[0])
            {
                unit->hasParameters = true;
                unit->parameters = info.parameters;
            }
            unit->controlRate = info.control ? 1 : 0;
            unit->importNode = node;
            // Asks for no more than what is left of the total: with 10 left and 12 reported, 10
            // are queried.
            const int32_t inputs = Bounded(info.audioInputs, kVosFxMaxNetworkConnections - connections);
            for (int32_t j = 0; j < inputs; ++j)
            {
                VosFxMAudioInputQuery q{};
                q.size = sizeof q;
                q.record = node;
                q.connection = j;
                if (network->Query(kVosFxMQueryAudioInput, &q) != 0)
                    continue;
                // The unit isn't in the list yet, so its number is the current count plus one.
                // Index j is the network's own, and it keeps gaps where a query failed.
                unit->inputs.push_back({static_cast<int32_t>(sizeof(VosFxmInputInfo)), node, j, q.source, q.gain,
                                        GetUnitCount() + 1});
            }
            // Adds what was really stored, so failed queries don't use up the allowance.
            connections += static_cast<int32_t>(unit->inputs.size());
            const int32_t controllers = Bounded(info.controlInputs, kVosFxMaxNetworkConnections - connections);
            for (int32_t k = 0; k < controllers; ++k)
            {
                VosFxMControlInputQuery q{};
                q.size = sizeof q;
                q.record = node;
                q.connection = k;
                if (network->Query(kVosFxMQueryControlInput, &q) != 0)
                    continue;
                unit->controllers.push_back({static_cast<int32_t>(sizeof(VosFxmControllerInfo)), node, k, q.source,
                                             q.parameterId, q.scale, GetUnitCount() + 1});
            }
            connections += static_cast<int32_t>(unit->controllers.size());
            // The unit joins the list only when complete, so running out of memory midway leaves
            // just whole units, and those already read are kept.
            m_units.push_back(std::move(unit));
        }
        catch (const std::bad_alloc&)
        {
            break;
        }
    }
}

int32_t VosFxmEditorModel::InsertUnit(int32_t p, const char* classId)
{
    // With three units and p = 1, the new one becomes number 3: source 3 turns into 4, while 1 and
    // 2 stay.
    if (p < -1 || p > GetUnitCount() - 1 || !classId || !classId[0])
        return kVosFxmEditNothing;
    if (GetUnitCount() >= kVosFxMaxNetworkUnits)
        return kVosFxmEditRefused;
    try
    {
        auto unit = std::make_unique<VosFxmEditorUnit>();
        unit->hasKind = true;
        unit->kind = classId;
        // Only a lower-case "c/" marks a control unit here.
        unit->controlRate = FxmModelSame(classId, "j/c") || std::strncmp(classId, "c/", 2) == 0 ? 1 : 0;
        // Makes room before any source is changed. The insert below then needs no memory, so a
        // failure can't leave sources shifted without the new unit.
        m_units.reserve(m_units.size() + 1);
        for (const auto& other : m_units)
        {
            for (VosFxmInputInfo& input : other->inputs)
                if (input.source > p + 1)
                    ++input.source;
            for (VosFxmControllerInfo& controller : other->controllers)
                if (controller.source > p + 1)
                    ++controller.source;
        }
        // The new unit has no connections yet, so nothing in it needs shifting.
        m_units.insert(m_units.begin() + (p + 1), std::move(unit));
        return kVosFxmEditDone;
    }
    catch (const std::bad_alloc&)
    {
        return kVosFxmEditNoMemory;
    }
}

int32_t VosFxmEditorModel::DeleteUnit(int32_t p)
{
    if (p < 0 || p >= GetUnitCount())
        return kVosFxmEditNothing;
    // Deleting position 1 removes connections from source 2 and turns source 3 into 2.
    const int32_t number = p + 1;
    for (const auto& other : m_units)
    {
        auto& inputs = other->inputs;
        // Removal must come before the shift: a source 3 lowered to 2 first would be taken for one
        // from the deleted unit and lost.
        inputs.erase(std::remove_if(inputs.begin(), inputs.end(),
                                    [number](const VosFxmInputInfo& i) { return i.source == number; }),
                     inputs.end());
        for (VosFxmInputInfo& input : inputs)
            if (input.source > number)
                --input.source;
        auto& controllers = other->controllers;
        controllers.erase(std::remove_if(controllers.begin(), controllers.end(),
                                         [number](const VosFxmControllerInfo& c) { return c.source == number; }),
                          controllers.end());
        for (VosFxmControllerInfo& controller : controllers)
            if (controller.source > number)
                --controller.source;
    }
    m_units.erase(m_units.begin() + p);
    return kVosFxmEditDone;
}

int32_t VosFxmEditorModel::FirstControlSourceBefore(int32_t position) const
{
    // Gives the lowest such unit, not the nearest, and returns its number rather than its
    // position. 0 can mean "none" because that number belongs to the network's input.
    for (int32_t k = 0; k < position && k < GetUnitCount(); ++k)
        if (m_units[static_cast<size_t>(k)]->controlRate)
            return k + 1;
    return 0;
}

int32_t VosFxmEditorModel::AddInput(int32_t unitPosition, int32_t position)
{
    VosFxmEditorUnit* unit = GetUnit(unitPosition);
    // A unit whose kind isn't registered counts as taking no inputs, so the call changes nothing.
    const VosFxmEditorKind* kind = unit && unit->hasKind ? FindKind(unit->kind.c_str()) : nullptr;
    if (!kind || !kind->acceptsInputs)
        return kVosFxmEditNothing;
    int32_t source = 0;
    if (kind->controlRate)
    {
        source = FirstControlSourceBefore(unitPosition);
        if (source == 0)
            return kVosFxmEditNothing;
    }
    // Checked after the rules above, so an impossible input answers "nothing" even when the
    // network is full.
    if (GetConnectionCount() >= kVosFxMaxNetworkConnections)
        return kVosFxmEditRefused;
    const int32_t count = static_cast<int32_t>(unit->inputs.size());
    // Position -1 inserts at the front, and one past the end appends: with two inputs, position 7
    // gives index 2.
    const int32_t at = std::clamp(position + 1, 0, count);
    try
    {
        VosFxmInputInfo input{};
        input.source = source;
        input.gain = kOne;
        unit->inputs.insert(unit->inputs.begin() + at, input);
        return kVosFxmEditDone;
    }
    catch (const std::bad_alloc&)
    {
        return kVosFxmEditNoMemory;
    }
}

int32_t VosFxmEditorModel::AddController(int32_t unitPosition, int32_t position)
{
    VosFxmEditorUnit* unit = GetUnit(unitPosition);
    const VosFxmEditorKind* kind = unit && unit->hasKind ? FindKind(unit->kind.c_str()) : nullptr;
    // The reverse of AddInput: junctions take inputs and never controllers.
    if (!kind || kind->acceptsInputs)
        return kVosFxmEditNothing;
    const int32_t parameterId = FirstControlId(kind);
    const int32_t source = FirstControlSourceBefore(unitPosition);
    // Both are needed: a parameter to control and an earlier control unit to drive it. A kind
    // whose probe failed has no table and ends here.
    if (parameterId == 0 || source == 0)
        return kVosFxmEditNothing;
    if (GetConnectionCount() >= kVosFxMaxNetworkConnections)
        return kVosFxmEditRefused;
    const int32_t count = static_cast<int32_t>(unit->controllers.size());
    const int32_t at = std::clamp(position + 1, 0, count);
    try
    {
        VosFxmControllerInfo controller{};
        controller.source = source;
        controller.parameterId = parameterId;
        controller.scale = kOne;
        unit->controllers.insert(unit->controllers.begin() + at, controller);
        return kVosFxmEditDone;
    }
    catch (const std::bad_alloc&)
    {
        return kVosFxmEditNoMemory;
    }
}

int32_t VosFxmEditorModel::DeleteInput(int32_t unitPosition, int32_t index)
{
    VosFxmEditorUnit* unit = GetUnit(unitPosition);
    if (!unit || index < 0 || index >= static_cast<int32_t>(unit->inputs.size()))
        return kVosFxmEditNothing;
    // The index fields of the inputs after it keep the values they were read with; they aren't
    // renumbered.
    unit->inputs.erase(unit->inputs.begin() + index);
    return kVosFxmEditDone;
}

int32_t VosFxmEditorModel::DeleteController(int32_t unitPosition, int32_t index)
{
    VosFxmEditorUnit* unit = GetUnit(unitPosition);
    if (!unit || index < 0 || index >= static_cast<int32_t>(unit->controllers.size()))
        return kVosFxmEditNothing;
    unit->controllers.erase(unit->controllers.begin() + index);
    return kVosFxmEditDone;
}

int32_t VosFxmEditorModel::SetUnitParameters(int32_t unitNumber, const char* nonDefault, const char* all)
{
    // Number 0 becomes position -1, which GetUnit answers with null, so the network's input can't
    // be given parameters.
    VosFxmEditorUnit* unit = GetUnit(unitNumber - 1);
    if (!unit)
        return kVosFxmEditNothing;
    try
    {
        // Null and empty differ here: null means the unit has no parameter text, while "" is kept
        // as a text that is present but empty.
        if (nonDefault)
            unit->parameters = nonDefault;
        else
            unit->parameters.clear();
        // Set after the copy, so if memory runs out the old flag still goes with the old text.
        unit->hasParameters = nonDefault != nullptr;
    }
    catch (const std::bad_alloc&)
    {
        return kVosFxmEditNoMemory;
    }
    // Told only after the model has changed, so an override that reads the unit sees the new text.
    // The full text isn't stored; it is just passed through here.
    OnUnitParameters(unitNumber, nonDefault, all);
    return kVosFxmEditDone;
}

// Empty, so the model works without an editor window around it.
void VosFxmEditorModel::OnUnitParameters(int32_t, const char*, const char*) {}
