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
    m_patternElements = patternElements;
    // The old copy is freed only after the new text is taken: callers may pass the
    // value's own text back in.
    char* old = m_ownedText;
    m_ownedText = nullptr;
    if (KxStrICmp(text, row->defaultText) == 0)
    {
        m_valueText = row->defaultText;
    }
    else
    {
        size_t n = strlen(text);
        m_ownedText = static_cast<char*>(KxMalloc(n + 1));
        if (m_ownedText)
        {
            memcpy(m_ownedText, text, n + 1);
            m_valueText = m_ownedText;
        }
        else
        {
            m_valueText = "";
        }
    }
    KxFree(old);
    if (m_elementCount > 0)
        ZnParseRuleWeights(m_valueText, m_elements, m_elementCount);
    if (m_envelope)
        ZnParseEnvelope(m_valueText, m_envelope);
    ZnRuntimeClass* runtime = m_parameter->GetInstance()->GetRuntimeObject();
    if (runtime)
        GemvaneRuntimeApplyValue(runtime, this);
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
    m_elements[index] = ZnTruncToInt32(value * kZnFixedOne);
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
    m_envelope[index] = ZnTruncToInt32(value * 65536.0);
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
