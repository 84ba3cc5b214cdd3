#include "composer/document/Gemvane_File.h"

#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStr.h"
#include "composer/document/GemvanePatternCount.h"
#include "composer/document/GemvaneRuntimeLink.h"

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

Gemvane_File_ParameterInstance::Gemvane_File_ParameterInstance(Gemvane_File_Parameter* parameter, const char* text)
    : m_valueText(""), m_parameter(parameter)
{
    const ZnParameterRow* row = GetRow();
    m_elementCount = ElementCountOf(row->id);
    if (row->kind == kZnKindEnvelope)
        m_envelope = new int32_t[kZnEnvelopePoints]();
    SetValue(text);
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

bool Gemvane_File_ParameterInstance::SetValue(const char* text, int32_t /*mode*/)
{
    if (!text)
        text = "";
    // A text over the limit (from a script or a paste) leaves the value as it was.
    if (strnlen(text, kGemvaneMaxValueTextBytes + 1) > kGemvaneMaxValueTextBytes)
        return false;
    const ZnParameterRow* row = GetRow();
    // Patterns from a script or a paste stay within the document's pattern bound.
    int64_t patternElements = 0;
    if (row->kind == kZnKindPatterns)
    {
        patternElements = GemvanePatternElementCount(text);
        Gemvane_File* document = m_parameter->GetInstance()->GetDocument();
        if (document && (document->IsLoading() || document->IsCompleting())) {
            if (!document->AddLoadPatternElements(patternElements - m_patternElements))
                return false;
        } else if (patternElements > m_patternElements && document &&
            GemvaneDocumentPatternElements(*document) - m_patternElements + patternElements >
                kGemvaneMaxPatternElements)
            return false;
    }
    // Everything the new text makes is made before the lock: its copy, its parsed
    // arrays and, while the instance plays, what its runtime setter derives from it.
    // Under the lock (which a playing document's render takes) only swaps.
    char* owned = nullptr;
    const char* newText = row->defaultText;
    if (KxStrICmp(text, row->defaultText) != 0)
    {
        // Copied before the old copy is freed: callers may pass the value's own text back in.
        const size_t n = strlen(text);
        owned = static_cast<char*>(KxMalloc(n + 1));
        if (owned)
            memcpy(owned, text, n + 1);
        newText = owned ? owned : "";
    }
    int32_t elements[kZnMaxRuleElements] = {};
    if (m_elementCount > 0)
        ZnParseRuleWeights(newText, elements, m_elementCount);
    int32_t envelope[kZnEnvelopePoints];
    if (m_envelope)
        ZnParseEnvelope(newText, envelope);
    Gemvane_File_ObjectInstance* instance = m_parameter->GetInstance();
    // A document being read or completed is not playing yet: no lock.
    Gemvane_File* document = instance->GetDocument();
    if (document && (document->IsLoading() || document->IsCompleting()))
        document = nullptr;
    ZnPreparedValue* prepared = nullptr;
    if (document)
    {
        if (instance->GetRuntimeObject())
            prepared = GemvaneRuntimePrepareValue(this, newText);
        document->LockForEdit();
    }
    char* old = m_ownedText;
    m_ownedText = owned;
    m_valueText = newText;
    m_patternElements = patternElements;
    if (m_elementCount > 0)
        memcpy(m_elements, elements, sizeof(int32_t) * static_cast<size_t>(m_elementCount));
    if (m_envelope)
        memcpy(m_envelope, envelope, sizeof envelope);
    // Started playing since the look before the lock: the setter reads the text itself.
    if (ZnRuntimeClass* runtime = instance->GetRuntimeObject())
        GemvaneRuntimeApplyValue(runtime, this, prepared);
    if (document)
        document->Unlock();
    KxFree(old);
    GemvaneRuntimeReleasePrepared(prepared);
    return true;
}

const char* Gemvane_File_ParameterInstance::GetValueText(char* buffer, size_t size) const
{
    if (!buffer || size == 0)
        return m_valueText;
    const int32_t kind = GetRow()->kind;
    if (kind == kZnKindValueList && m_elementCount > 0)
    {
        FormatValueList(m_elements, m_elementCount, buffer, size);
        return buffer;
    }
    if (kind == kZnKindEnvelope && m_envelope)
    {
        ZnFormatEnvelope(m_envelope, buffer, size);
        return buffer;
    }
    return m_valueText;
}

double Gemvane_File_ParameterInstance::GetRuleElement(int32_t index) const
{
    if (index < 0 || index >= m_elementCount)
        return 0.0;
    return m_elements[index] / static_cast<double>(kZnFixedOne);
}

void Gemvane_File_ParameterInstance::SetRuleWeight(int32_t index, double value)
{
    if (index < 0 || index >= m_elementCount)
        return;
    // A playing rule reads the weights where they are.
    const int32_t weight = ZnTruncToInt32(value * kZnFixedOne);
    Gemvane_File* document = m_parameter->GetInstance()->GetDocument();
    if (document)
        document->LockForEdit();
    m_elements[index] = weight;
    if (document)
        document->Unlock();
}

double Gemvane_File_ParameterInstance::GetEnvelopePoint(int32_t index) const
{
    if (!m_envelope || index < 0 || index >= kZnEnvelopePoints)
        return 0.0;
    return m_envelope[index] / 65536.0;
}

void Gemvane_File_ParameterInstance::SetEnvelopePoint(int32_t index, double value)
{
    if (!m_envelope || index < 0 || index >= kZnEnvelopePoints)
        return;
    // A playing voice reads the points where they are.
    const int32_t point = ZnTruncToInt32(value * 65536.0);
    Gemvane_File* document = m_parameter->GetInstance()->GetDocument();
    if (document)
        document->LockForEdit();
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
