/*
 * Carries edits from table cells into a document while keeping one observer informed. A cell finds
 * its document through the parameter value it was bound to, not through the model, and uses the
 * model only for notices. The notice of a change goes out before the document is written, so an
 * observer reading the value at that moment still sees the old one. The model's document is
 * whatever its adaptor currently holds, so it can be null or differ between calls.
 */
#include "editor/document/GemvaneDocumentModel.h"

#include <cstring>

#include "composer/document/Gemvane_File.h"
#include "editor/document/IGemvaneDocumentModelObserver.h"
#include "editor/document/IGemvaneTableBase.h"
#include "editor/panel/Gemvane_FileAdaptor.h"

namespace
{
// The voice-type palette.
constexpr uint32_t kRhythmic = 0xFFF8721D;
constexpr uint32_t kFixedPattern = 0xFFED4EAD;
constexpr uint32_t kAmbient = 0xFF4EC0ED;
constexpr uint32_t kFollows = 0xFFA02BEA;
constexpr uint32_t kRepeatBar = 0xFFF7F942;
constexpr uint32_t kOther = 0xFF41EA2C;

int32_t ParameterId(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr && value->GetParameter() != nullptr ? value->GetParameter()->GetId() : 0;
}

Gemvane_File* DocumentOf(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr ? value->GetChangeListenerHolder() : nullptr;
}
}  // namespace

GemvaneDocumentModel::GemvaneDocumentModel(KxContext* context, IGemvaneDocumentModelObserver* observer)
    : m_context(context), m_observer(observer), m_adaptor(Gemvane_FileAdaptor::Create(context))
{
}

GemvaneDocumentModel::~GemvaneDocumentModel()
{
    delete m_adaptor;
}

Gemvane_File* GemvaneDocumentModel::GetDocument() const
{
    return m_adaptor != nullptr ? m_adaptor->GetDocument() : nullptr;
}

void GemvaneDocumentModel::SetAdaptor(Gemvane_FileAdaptor* adaptor)
{
    // Without this test, setting the adaptor already held would delete it and keep a dangling
    // pointer.
    if (adaptor == m_adaptor) return;
    delete m_adaptor;
    m_adaptor = adaptor;
}

Gemvane_FileAdaptor* GemvaneDocumentModel::ReleaseAdaptor()
{
    Gemvane_FileAdaptor* adaptor = m_adaptor;
    // Clearing the member keeps the destructor, or a later SetAdaptor, from deleting what the
    // caller now owns.
    m_adaptor = nullptr;
    return adaptor;
}

int32_t GemvaneDocumentModel::MarkChanged(Gemvane_File_ParameterInstance* value)
{
    const int32_t id = ParameterId(value);
    if (m_observer != nullptr) m_observer->OnDocumentChanged();
    // A null value gives id 0 and stops at the change notice, which is how callers mark a change
    // without naming a parameter. Voice Type, id 69, gives both notices and the answer 0, while
    // Mute, id 50, gives one notice and the answer 50.
    if (id == kFollowNamedVoice || id == kVoiceType || id == kRepeatSpecificVoice)
    {
        if (m_observer != nullptr) m_observer->OnStructureChanged();
        return 0;
    }
    return id;
}

void GemvaneDocumentModel::NotifyStructureChanged()
{
    if (m_observer != nullptr) m_observer->OnStructureChanged();
}

void GemvaneDocumentModel::SetVoicesMute(Gemvane_File_ObjectInstance* voice, const char* valueForVoice,
                                         const char* valueForOthers)
{
    Gemvane_File* document = GetDocument();
    TKxElementList<Gemvane_File_ObjectInstance>* voices = document != nullptr ? document->GetInstanceList(7) : nullptr;
    if (voices == nullptr) return;
    TKxElementListIterator<Gemvane_File_ObjectInstance> it(*voices);
    // Voices are matched by pointer, so a null `voice` matches none and every voice with a Mute
    // value gets valueForOthers.
    while (Gemvane_File_ObjectInstance* instance = it.Next())
        if (Gemvane_File_ParameterInstance* mute = instance->GetParameterInstanceById(kMute))
            document->SetParameterValueWithUndo(mute, instance == voice ? valueForVoice : valueForOthers, 0);
    // Told once after the loop, when the voices have been gone through, and not once for each
    // voice.
    if (m_observer != nullptr) m_observer->OnParameterChangedForAllVoices(kMute);
}

void KxComponentCell::InitWidget(IGemvaneTableBase* owner, KxWidget* widget)
{
    m_owner = owner;
    m_widget = widget;
    m_model = owner != nullptr ? owner->GetDocumentModel() : nullptr;
}

void KxComponentCell::Init(IGemvaneTableBase* owner, int32_t column, int32_t row, Gemvane_File_ParameterInstance* value)
{
    m_owner = owner;
    m_column = column;
    m_row = row;
    m_value = value;
    m_model = owner != nullptr ? owner->GetDocumentModel() : nullptr;
    m_flag = false;
    m_kind = value != nullptr && value->GetRow() != nullptr ? value->GetRow()->kind : 0;
}

void KxComponentCell::MarkChanged()
{
    if (m_model != nullptr) m_model->MarkChanged(nullptr);
}

bool KxComponentCell::Set(const char* text, int32_t mode)
{
    Gemvane_File* document = DocumentOf(m_value);
    return document != nullptr && document->SetParameterValueWithUndo(m_value, text != nullptr ? text : "", mode);
}

bool KxComponentCell::SetValueAndMarkChanged(const char* text)
{
    if (m_value == nullptr) return false;
    MarkChanged();
    return Set(text, 1);
}

bool KxComponentCell::SetValueWithoutUndo(const char* text)
{
    if (m_value == nullptr) return false;
    return Set(text, 2);
}

bool KxComponentCell::SetValue(const char* text)
{
    if (m_value == nullptr) return false;
    const char* wanted = text != nullptr ? text : "";
    const KxString old(m_value->GetValueText());
    const bool same = std::strcmp(old.GetText(), wanted) == 0;
    // Choosing the spelled-out voice type over the stored short form changes nothing.
    const bool respelled = (std::strcmp(wanted, "Fixed Pattern") == 0 && std::strcmp(old.GetText(), "FixedPattern") == 0) ||
                           (std::strcmp(wanted, "Repeat Bar") == 0 && std::strcmp(old.GetText(), "RepeatBar") == 0);
    // Going from "Rhythmic" to "Ambient" gives a notice, going from "FixedPattern" to "Fixed
    // Pattern" gives none, yet the text is passed on to the document below in both cases.
    if (!same && !respelled && m_model != nullptr) m_model->MarkChanged(m_value);
    const bool result = Set(wanted, 0);
    const int32_t id = ParameterId(m_value);
    // This notice follows the write, so a view that rebuilds itself on it reads the new value. It
    // is sent whether or not the text differed or the write succeeded, and for id 41 it comes on
    // top of the one MarkChanged sends before a real change.
    if (m_model != nullptr &&
        (id == GemvaneDocumentModel::kFollowNamedVoice || id == GemvaneDocumentModel::kPatch ||
         id == GemvaneDocumentModel::kMidiChannel || id == GemvaneDocumentModel::kChordDepth ||
         id == GemvaneDocumentModel::kChordDepthRange))
        m_model->NotifyStructureChanged();
    return result;
}

void KxComponentCell::GetText(KxString& out)
{
    out.Assign(m_value != nullptr ? m_value->GetValueText() : "");
}

// Unlike GetText, which gives an empty string, this answers null for a cell without a value, so
// callers have to test it.
const char* KxComponentCell::GetTextPointer()
{
    return m_value != nullptr ? m_value->GetValueText() : nullptr;
}

void KxComponentCell::SetEnvelopePoint(int32_t index, double value)
{
    Gemvane_File* document = DocumentOf(m_value);
    // Leaving here keeps the document from being marked as changed when no point can be set.
    if (document == nullptr) return;
    MarkChanged();
    document->SetEnvelopePointWithUndo(m_value, index, value);
}

bool ObjectNameCell::Rename(const char* name)
{
    if (m_instance == nullptr || name == nullptr) return false;
    // Returning here for an unchanged name also spares the undo history, which a rename clears.
    if (std::strcmp(name, m_instance->GetName()) == 0) return true;
    if (m_model != nullptr)
    {
        m_model->MarkChanged(nullptr);
        m_model->NotifyStructureChanged();
    }
    Gemvane_File* document = m_instance->GetDocument();
    return document != nullptr && document->RenameObjectInstance(m_instance, name);
}

void ObjectNameCell::GetName(KxString& out)
{
    out.Assign(m_instance != nullptr ? m_instance->GetName() : "");
}

// Codes outside 1 to 5, 0 included, take the rhythmic colour: 4 gives kRepeatBar, 9 gives
// kRhythmic.
uint32_t GetVoiceTypeCodeColour(int32_t code)
{
    switch (code)
    {
    case 1: return kFixedPattern;
    case 2: return kAmbient;
    case 3: return kFollows;
    case 4: return kRepeatBar;
    case 5: return kOther;
    default: return kRhythmic;
    }
}

// Matches the spelled-out text exactly, case included; text that matches none of the five gives
// kOther, unlike an unknown code, which gives kRhythmic.
uint32_t GetVoiceTypeColour(Gemvane_File_ObjectInstance* voice)
{
    Gemvane_File_ParameterInstance* type =
        voice != nullptr ? voice->GetParameterInstanceById(GemvaneDocumentModel::kVoiceType) : nullptr;
    const char* text = type != nullptr ? type->GetValueText() : "";
    if (std::strcmp(text, "Rhythmic") == 0) return kRhythmic;
    if (std::strcmp(text, "Ambient") == 0) return kAmbient;
    if (std::strcmp(text, "Follows") == 0) return kFollows;
    if (std::strcmp(text, "Repeat Bar") == 0) return kRepeatBar;
    if (std::strcmp(text, "Fixed Pattern") == 0) return kFixedPattern;
    return kOther;
}
