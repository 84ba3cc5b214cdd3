#include "composer/document/Gemvane_File.h"

#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "composer/document/GemvanePatternCount.h"
#include "composer/document/GemvaneRuntimeLink.h"
#include "composer/document/GemvaneValueEdit.h"

namespace {

// Rule values: 12 elements for the harmony, next-note and scale rules, 9 for rhythm.
int32_t ElementCountOf(int32_t parameterId)
{
    if (parameterId == 5 || parameterId == 6 || parameterId == 7)
        return 12;
    if (parameterId == 8)
        return 9;
    return 0;
}

} // namespace

GemvaneValueEdit::~GemvaneValueEdit()
{
    KxFree(replaced);
    if (!taken)
        KxFree(owned);
    GemvaneRuntimeReleasePrepared(prepared);
}

Gemvane_File_ParameterInstance::Gemvane_File_ParameterInstance(Gemvane_File_Parameter* parameter, const char* text)
    : m_valueText(""), m_parameter(parameter)
{
    const ZnParameterRow* row = GetRow();
    m_elementCount = ElementCountOf(row->id);
    if (row->kind == kZnKindEnvelope)
        m_envelope = new int32_t[kZnEnvelopePoints]();
    // Not yet in any list: nothing else can reach it, so no lock and no hand-over.
    m_constructing = true;
    SetValue(text);
    m_constructing = false;
}

Gemvane_File_ParameterInstance::~Gemvane_File_ParameterInstance()
{
    KxFree(m_ownedText);
    delete[] m_envelope;
}

const ZnParameterRow* Gemvane_File_ParameterInstance::GetRow() const
{
    return m_parameter->GetRow();
}

bool Gemvane_File_ParameterInstance::IsDefaultText() const
{
    const GemvaneValueEdit* pending = Pending();
    return pending ? pending->text == GetRow()->defaultText : m_ownedText == nullptr;
}

int64_t Gemvane_File_ParameterInstance::GetPatternElements() const
{
    const GemvaneValueEdit* pending = Pending();
    return pending ? pending->patternElements : m_patternElements;
}

GemvaneValueEdit* Gemvane_File_ParameterInstance::MakeEdit(const char* text, int64_t patternElements) const
{
    auto* edit = new GemvaneValueEdit();
    edit->value = const_cast<Gemvane_File_ParameterInstance*>(this);
    edit->patternElements = patternElements;
    edit->hasElements = m_elementCount > 0;
    edit->hasEnvelope = m_envelope != nullptr;
    const ZnParameterRow* row = GetRow();
    if (KxStrICmp(text, row->defaultText) != 0)
    {
        // Copied before the old copy is freed: callers may pass the value's own text back in.
        const size_t n = strlen(text);
        edit->owned = static_cast<char*>(KxMalloc(n + 1));
        if (edit->owned)
            memcpy(edit->owned, text, n + 1);
        edit->text = edit->owned ? edit->owned : "";
    }
    else
    {
        edit->text = row->defaultText;
    }
    if (edit->hasElements)
        ZnParseRuleWeights(edit->text, edit->elements, m_elementCount);
    if (edit->hasEnvelope)
        ZnParseEnvelope(edit->text, edit->envelope);
    return edit;
}

const GemvaneValueEdit* Gemvane_File_ParameterInstance::Pending() const
{
    const GemvaneValueEdit* pending = m_pending.load(std::memory_order_acquire);
    if (!pending)
        return nullptr;
    Gemvane_File* document = m_parameter->GetInstance()->GetDocument();
    if (document && document->IsRenderThread())
        return nullptr;
    // A newer set made in the render since: the take will let this one go.
    return pending->order < m_appliedOrder.load(std::memory_order_acquire) ? nullptr : pending;
}

bool Gemvane_File_ParameterInstance::TakeEdit(GemvaneValueEdit* edit)
{
    if (edit->order != 0 && edit->order < m_appliedOrder.load(std::memory_order_relaxed))
        return false;
    edit->replaced = m_ownedText;
    m_ownedText = edit->owned;
    m_valueText.store(edit->text, std::memory_order_release);
    m_patternElements = edit->patternElements;
    if (edit->hasElements && m_elementCount > 0)
        memcpy(m_elements, edit->elements, sizeof(int32_t) * static_cast<size_t>(m_elementCount));
    if (edit->hasEnvelope && m_envelope)
        memcpy(m_envelope, edit->envelope, sizeof edit->envelope);
    edit->taken = true;
    // After the text: a reader that sees the order sees the text.
    if (edit->order != 0)
        m_appliedOrder.store(edit->order, std::memory_order_release);
    // A playing rule or voice reads weights and points in place; a new text goes
    // through its row's setter.
    if (edit->runsSetter && !m_constructing)
    {
        if (ZnRuntimeClass* runtime = m_parameter->GetInstance()->GetRuntimeObject())
            GemvaneRuntimeApplyValue(runtime, this, edit->prepared);
    }
    return true;
}

void Gemvane_File_ParameterInstance::ApplyNow(GemvaneValueEdit* edit, Gemvane_File* document)
{
    if (document)
    {
        document->LockForEdit();
        // Ordered under the lock: after any edit taken before it.
        edit->order = document->NextEditOrder();
    }
    TakeEdit(edit);
    if (document)
        document->Unlock();
    delete edit;
}

bool Gemvane_File_ParameterInstance::SetValue(const char* text, int32_t /*mode*/)
{
    if (!text)
        text = "";
    // A text over the limit (from a script or a paste) leaves the value as it was.
    if (strnlen(text, kGemvaneMaxValueTextBytes + 1) > kGemvaneMaxValueTextBytes)
        return false;
    const ZnParameterRow* row = GetRow();
    Gemvane_File_ObjectInstance* instance = m_parameter->GetInstance();
    Gemvane_File* document = instance->GetDocument();
    const bool reading = document && (document->IsLoading() || document->IsCompleting());
    // Patterns from a script or a paste stay within the document's pattern bound.
    int64_t patternElements = 0;
    if (row->kind == kZnKindPatterns)
    {
        patternElements = GemvanePatternElementCount(text);
        const int64_t current = GetPatternElements();
        if (reading) {
            if (!document->AddLoadPatternElements(patternElements - current))
                return false;
        } else if (patternElements > current && document &&
            GemvaneDocumentPatternElements(*document) - current + patternElements > kGemvaneMaxPatternElements)
            return false;
    }
    // Everything the new text makes is made before any lock: its copy, its parsed
    // arrays and, while the instance plays, what its runtime setter derives from it.
    GemvaneValueEdit* edit = MakeEdit(text, patternElements);
    if (document && !reading && !m_constructing && instance->GetRuntimeObject())
        edit->prepared = GemvaneRuntimePrepareValue(this, edit->text);
    // A document being read or completed is not playing yet, and a value being made
    // is in no list yet: no lock.
    HandOverOrApply(edit, reading || m_constructing ? nullptr : document);
    return true;
}

void Gemvane_File_ParameterInstance::HandOverOrApply(GemvaneValueEdit* edit, Gemvane_File* document)
{
    if (document && document->HandsEditsToRender())
    {
        const Gemvane_File::EditingThread editing(document);
        // A weight or point replacing a new text not yet taken runs its setter too
        // (taken meanwhile, the setter runs twice: it only points at the arrays).
        if (!edit->runsSetter)
        {
            const GemvaneValueEdit* waiting = m_pending.load(std::memory_order_acquire);
            edit->runsSetter = waiting && waiting->runsSetter;
        }
        if (edit->runsSetter && !edit->prepared && m_parameter->GetInstance()->GetRuntimeObject())
            edit->prepared = GemvaneRuntimePrepareValue(this, edit->text);
        // Read as set from now on. A record given back here was never taken (a take
        // empties the slot only while it still holds what it swapped in).
        edit->order = document->NextEditOrder();
        if (GemvaneValueEdit* replaced = m_pending.exchange(edit, std::memory_order_seq_cst))
            document->RetireReplaced(replaced);
        else
            document->HandOver(this);
        document->FreeTakenEdits();
        return;
    }
    ApplyNow(edit, document);
    // What the render took while it played, on the editing thread (a stop leaves it).
    if (document && !document->IsRenderThread())
        document->FreeTakenEdits();
}

const char* Gemvane_File_ParameterInstance::GetValueText(char* buffer, size_t size) const
{
    const GemvaneValueEdit* pending = Pending();
    const char* text = pending ? pending->text : GetAppliedText();
    if (!buffer || size == 0)
        return text;
    const int32_t kind = GetRow()->kind;
    if (kind == kZnKindValueList && m_elementCount > 0)
    {
        FormatValueList(pending ? pending->elements : m_elements, m_elementCount, buffer, size);
        return buffer;
    }
    if (kind == kZnKindEnvelope && m_envelope)
    {
        ZnFormatEnvelope(pending ? pending->envelope : m_envelope, buffer, size);
        return buffer;
    }
    return text;
}

double Gemvane_File_ParameterInstance::GetRuleElement(int32_t index) const
{
    if (index < 0 || index >= m_elementCount)
        return 0.0;
    const GemvaneValueEdit* pending = Pending();
    return (pending ? pending->elements : m_elements)[index] / static_cast<double>(kZnFixedOne);
}

GemvaneValueEdit* Gemvane_File_ParameterInstance::MakeArrayEdit() const
{
    // The text (a copy), its count and both arrays as they read now; the caller
    // changes one element.
    const GemvaneValueEdit* pending = Pending();
    GemvaneValueEdit* edit = MakeEdit(pending ? pending->text : GetAppliedText(),
                                      pending ? pending->patternElements : m_patternElements);
    edit->runsSetter = false;
    edit->hasElements = m_elementCount > 0;
    edit->hasEnvelope = m_envelope != nullptr;
    if (edit->hasElements)
        memcpy(edit->elements, pending ? pending->elements : m_elements,
               sizeof(int32_t) * static_cast<size_t>(m_elementCount));
    if (edit->hasEnvelope)
        memcpy(edit->envelope, pending ? pending->envelope : m_envelope, sizeof edit->envelope);
    return edit;
}

void Gemvane_File_ParameterInstance::SetRuleWeight(int32_t index, double value)
{
    if (index < 0 || index >= m_elementCount)
        return;
    const int32_t weight = ZnTruncToInt32(value * kZnFixedOne);
    Gemvane_File* document = m_parameter->GetInstance()->GetDocument();
    if (document && document->HandsEditsToRender())
    {
        // The weights as a whole, for the render to swap in.
        const Gemvane_File::EditingThread editing(document);
        GemvaneValueEdit* edit = MakeArrayEdit();
        edit->elements[index] = weight;
        HandOverOrApply(edit, document);
        return;
    }
    // A playing rule reads the weights where they are.
    if (document)
    {
        document->LockForEdit();
        m_appliedOrder.store(document->NextEditOrder(), std::memory_order_release);
    }
    m_elements[index] = weight;
    if (document)
        document->Unlock();
}

double Gemvane_File_ParameterInstance::GetEnvelopePoint(int32_t index) const
{
    if (!m_envelope || index < 0 || index >= kZnEnvelopePoints)
        return 0.0;
    const GemvaneValueEdit* pending = Pending();
    return (pending ? pending->envelope : m_envelope)[index] / 65536.0;
}

void Gemvane_File_ParameterInstance::SetEnvelopePoint(int32_t index, double value)
{
    if (!m_envelope || index < 0 || index >= kZnEnvelopePoints)
        return;
    const int32_t point = ZnTruncToInt32(value * 65536.0);
    Gemvane_File* document = m_parameter->GetInstance()->GetDocument();
    if (document && document->HandsEditsToRender())
    {
        // The points as a whole, for the render to swap in.
        const Gemvane_File::EditingThread editing(document);
        GemvaneValueEdit* edit = MakeArrayEdit();
        edit->envelope[index] = point;
        HandOverOrApply(edit, document);
        return;
    }
    // A playing voice reads the points where they are.
    if (document)
    {
        document->LockForEdit();
        m_appliedOrder.store(document->NextEditOrder(), std::memory_order_release);
    }
    m_envelope[index] = point;
    if (document)
        document->Unlock();
}

const char* Gemvane_File_ParameterInstance::GetDisplayName() const
{
    const ZnParameterRow* row = GetRow();
    return row->shortLabel ? row->shortLabel : row->name;
}

Gemvane_File* Gemvane_File_ParameterInstance::GetChangeListenerHolder() const
{
    return m_parameter->GetInstance()->GetObject()->GetDocument();
}

Gemvane_File_Parameter::Gemvane_File_Parameter(Gemvane_File_ObjectInstance* instance, const ZnParameterRow* row)
    : m_row(row), m_instance(instance)
{
}

Gemvane_File_Parameter::~Gemvane_File_Parameter() = default;

Gemvane_File_ParameterInstance* Gemvane_File_Parameter::GetFirstValue() const
{
    return KxElementListGetAt(m_values, 0);
}

Gemvane_File_ParameterInstance* Gemvane_File_Parameter::AddValue(const char* text)
{
    Gemvane_File* document = m_instance->GetDocument();
    if (document->IsLoadOverLimit())
        return nullptr;
    if (m_values.Count() >= kGemvaneMaxValuesPerParameter)
    {
        document->RefuseOverLimit("a parameter has more values than a document may hold (64)");
        return nullptr;
    }
    if (text && strnlen(text, kGemvaneMaxValueTextBytes + 1) > kGemvaneMaxValueTextBytes)
    {
        document->RefuseOverLimit("a value text is longer than a document may hold (256 KB)");
        return nullptr;
    }
    auto* value = new Gemvane_File_ParameterInstance(this, text);
    if (m_values.Insert(value) != 0)
    {
        // A load or completion counted its patterns as it was made.
        if (document->IsLoading() || document->IsCompleting())
            document->AddLoadPatternElements(-value->GetPatternElements());
        delete value;
        return nullptr;
    }
    return value;
}
