#include "composer/storedforms/Gemvane_JsonParser.h"

#include "base/KxJsonParser.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneLimits.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDocumentDepth = 19;

int Trampoline(void* context, int32_t type, const KxJsonValue* value)
{
    return static_cast<Gemvane_JsonParser*>(context)->OnEvent(type, value);
}

// A byte inside a string that stands for itself (no quote, backslash or control byte).
inline bool IsPlainStringByte(unsigned char c)
{
    return c >= 0x20 && c != '"' && c != '\\';
}

// The index of the first byte at or after `at` that is not plain (or `length`):
// eight bytes at a time while all are plain, as a long value text is.
size_t PlainStringEnd(const char* bytes, size_t at, size_t length)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    auto hasZero = [](uint64_t v) { return ((v - kOnes) & ~v & kHigh) != 0; };
    while (at + 8 <= length) {
        uint64_t w;
        std::memcpy(&w, bytes + at, 8);
        // A quote, a backslash or a byte under 0x20 among the eight.
        if (hasZero(w ^ (kOnes * '"')) || hasZero(w ^ (kOnes * '\\')) || ((w - kOnes * 0x20) & ~w & kHigh) != 0)
            break;
        at += 8;
    }
    while (at < length && IsPlainStringByte(static_cast<unsigned char>(bytes[at])))
        ++at;
    return at;
}

// The grammar the reader parses with; the text check takes the same.
KxJsonConfig DocumentConfig()
{
    KxJsonConfig config;
    KxJsonInitConfig(&config);
    config.depth = kDocumentDepth;
    config.allowComments = 1;
    // A value no document may hold ends the read at once, however long its text.
    config.maxTextBytes = static_cast<int32_t>(kGemvaneMaxValueTextBytes);
    return config;
}

} // namespace

ObjectNameParameterLookUp::ObjectNameParameterLookUp(Gemvane_File* document, int32_t objectType,
                                                     Gemvane_File_Parameter* parameter, int32_t index)
    : m_document(document), m_objectType(objectType), m_parameter(parameter), m_index(index)
{
}

bool ObjectNameParameterLookUp::Apply()
{
    return Apply(nullptr);
}

bool ObjectNameParameterLookUp::Apply(const std::vector<Gemvane_File_ObjectInstance*>* instances)
{
    Gemvane_File_Object* object = m_document ? m_document->GetObjectOfType(m_objectType) : nullptr;
    if (!object || !m_parameter)
        return false;
    int32_t index = m_index == -1 ? 0 : m_index;
    Gemvane_File_ObjectInstance* instance = nullptr;
    if (instances)
        instance = index >= 0 && static_cast<size_t>(index) < instances->size() ? (*instances)[index] : nullptr;
    else
        instance = KxElementListGetAt(object->GetInstances(), index);
    Gemvane_File_ParameterInstance* value = m_parameter->GetFirstValue();
    if (!instance || !value)
        return false;
    value->SetValue(instance->GetName());
    return true;
}

Gemvane_JsonParser::Gemvane_JsonParser(Gemvane_File* document, const char* bytes, int32_t length)
    : Gemvane_JsonParser(document)
{
    if (!bytes) {
        m_ok = false;
        return;
    }
    Feed(bytes, length);
    Finish();
}

Gemvane_JsonParser::Gemvane_JsonParser(Gemvane_File* document)
    : m_document(document)
{
    m_references.SetOwnsElements(true);
    if (!document) {
        m_ok = false;
        return;
    }
    KxJsonConfig config = DocumentConfig();
    config.callback = &Trampoline;
    config.callbackContext = this;
    m_parser = KxJsonParserNew(&config);
    if (!m_parser)
        m_ok = false;
}

Gemvane_JsonParser::~Gemvane_JsonParser()
{
    if (m_parser)
        KxJsonParserDelete(m_parser);
}

bool Gemvane_JsonParser::Feed(const char* bytes, int32_t length)
{
    if (!m_ok || m_ended || !m_parser)
        return false;
    for (int32_t i = 0; i < length; ++i) {
        // The text ends at a NUL, as a C string does.
        if (bytes[i] == 0) {
            m_ended = true;
            return false;
        }
        if (!KxJsonParserChar(m_parser, static_cast<unsigned char>(bytes[i]))) {
            if (KxJsonParserGetError(m_parser) == KX_JSON_E_TEXT_TOO_LONG)
                m_document->RefuseOverLimit("a value text is longer than a document may hold (256 KB)");
            m_ok = false;
            return false;
        }
    }
    return true;
}

void Gemvane_JsonParser::Finish()
{
    if (!m_parser)
        return;
    if (m_ok && !KxJsonParserDone(m_parser))
        m_ok = false;
    KxJsonParserDelete(m_parser);
    m_parser = nullptr;
    if (m_ok)
        m_ok = ApplyReferences();
}

bool Gemvane_JsonParser::ApplyReferences()
{
    // Each instance list is walked once, not once per reference.
    std::vector<Gemvane_File_ObjectInstance*> byType[kZnObjectTypeCount + 1];
    bool indexed[kZnObjectTypeCount + 1] = {};
    TKxElementListIterator<ObjectNameParameterLookUp> it(m_references);
    while (ObjectNameParameterLookUp* reference = it.Next()) {
        int32_t type = reference->GetObjectType();
        if (type < 1 || type > kZnObjectTypeCount)
            return false;
        if (!indexed[type]) {
            indexed[type] = true;
            if (Gemvane_File_Object* object = m_document->GetObjectOfType(type)) {
                TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
                while (Gemvane_File_ObjectInstance* instance = instances.Next())
                    byType[type].push_back(instance);
            }
        }
        if (!reference->Apply(&byType[type]))
            return false;
    }
    return true;
}

int Gemvane_JsonParser::OnEvent(int32_t type, const KxJsonValue* value)
{
    // A document over a limit fails as a whole: reading the rest costs for nothing.
    if (m_document->IsLoadOverLimit())
        return 0;
    switch (type) {
    case KX_JSON_T_KEY:
        OnKey(value->text, value->length);
        return 1;
    case KX_JSON_T_INTEGER:
        return m_object ? OnInteger(value->integer) : 1;
    case KX_JSON_T_STRING:
        if (m_object)
            OnString(value->text);
        return 1;
    default:
        // Brackets, floats, booleans and null change nothing.
        return 1;
    }
}

void Gemvane_JsonParser::OnKey(const char* key, int32_t length)
{
    if (length == 1 && key[0] == 'n')
        return; // the document's array
    int32_t type = 0;
    switch (length > 0 ? key[0] : 0) {
    case 'F': type = kZnObjectFile; break;
    case 'f': type = kZnObjectFrequencyJumpRule; break;
    case 'h': type = kZnObjectHarmonyRule; break;
    case 'r': type = kZnObjectRhythmRule; break;
    case 's': type = kZnObjectScaleRule; break;
    case 'p': type = kZnObjectPiece; break;
    case 'v': type = kZnObjectVoice; break;
    default: break;
    }
    m_expectId = true;
    m_parameterId = 0;
    m_parameter = nullptr;
    m_object = type ? m_document->GetObjectOfType(type) : nullptr;
    if (!m_object) {
        m_objectType = 0;
        return;
    }
    m_objectType = type;
    std::string name;
    if (type == kZnObjectFile)
        name = "File";
    else if (type == kZnObjectPiece)
        name = "Piece";
    else if (length == 1)
        name = "Default";
    else
        name.assign(key + 1, static_cast<size_t>(length - 1));
    m_previous = m_instance;
    // After the last instance is the same as appending, without walking the list.
    Gemvane_File_ObjectInstance* position = m_previous;
    if (position && position == m_object->GetInstances().LastItem())
        position = nullptr;
    m_instance = m_object->AddInstance(name.c_str(), false, false, position);
    if (!m_instance)
        m_object = nullptr;
}

int Gemvane_JsonParser::OnInteger(int32_t value)
{
    if (m_expectId) {
        m_expectId = false;
        m_row = ZnFindParameterRow(value);
        if (!m_row) {
            m_parameterId = 0; // its value is passed over
            m_parameter = nullptr;
            return 1;
        }
        m_parameter = m_instance->FindParameterById(value);
        if (!m_parameter) {
            // An id of another object type: the text is not a document of ours.
            return 0;
        }
        m_parameterId = value;
        m_kind = m_row->kind;
        return 1;
    }
    m_expectId = true;
    if (m_parameterId == 0)
        return 1;
    const char* text = nullptr;
    char number[16];
    switch (m_kind) {
    case kZnKindText:
    case kZnKindValueList:
    case kZnKindEnvelope:
        text = GemvaneChoiceText(value);
        break;
    case kZnKindChoice:
    case kZnKindPatch: {
        int64_t code = static_cast<int64_t>(m_row->minimum) + value;
        text = code >= INT32_MIN && code <= INT32_MAX ? GemvaneChoiceText(static_cast<int32_t>(code)) : "";
        break;
    }
    default:
        std::snprintf(number, sizeof number, "%d", value);
        text = number;
        if (int32_t referenced = ZnReferencedObjectType(m_kind)) {
            auto* reference = new ObjectNameParameterLookUp(m_document, referenced, m_parameter, value);
            if (m_references.Insert(reference) != 0) {
                delete reference;
                return 0;
            }
        }
        break;
    }
    if (text)
        m_parameter->AddValue(text);
    return 1;
}

void Gemvane_JsonParser::OnString(const char* text)
{
    if (m_expectId)
        return; // a string where an id belongs is passed over
    m_expectId = true;
    if (m_parameterId != 0)
        m_parameter->AddValue(text);
}

Gemvane_JsonTextCheck::Gemvane_JsonTextCheck()
{
    KxJsonConfig config = DocumentConfig();
    // No values are wanted: a number's text is not converted (it cannot fail).
    config.handleFloatsManually = 1;
    m_parser = KxJsonParserNew(&config);
}

Gemvane_JsonTextCheck::~Gemvane_JsonTextCheck()
{
    KxJsonParserDelete(m_parser);
}

bool Gemvane_JsonTextCheck::Feed(const char* bytes, size_t length)
{
    // Without a parser (no memory) nothing is refused: a load tells.
    if (!m_parser || m_ended || m_broken)
        return false;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // As the reader's Feed: the text ends at a NUL.
        if (c == 0) {
            m_ended = true;
            return false;
        }
        if (m_lex == Lex::kString) {
            // A string's plain bytes (each one byte of its text, never refused)
            // are counted, not parsed: the parser sees the rest of it, in order.
            if (IsPlainStringByte(c)) {
                const size_t end = PlainStringEnd(bytes, i + 1, length);
                m_textBytes += end - i;
                if (m_textBytes > kGemvaneMaxValueTextBytes) {
                    m_broken = true;
                    return false;
                }
                i = end - 1;
                continue;
            }
            if (c == '"')
                m_lex = Lex::kOutside;
            else if (c == '\\')
                m_lex = Lex::kEscape;
        } else if (m_lex == Lex::kEscape) {
            // Each escape makes at least one byte of the text.
            ++m_textBytes;
            m_lex = c == 'u' ? Lex::kHex4 : Lex::kString;
        } else if (m_lex >= Lex::kHex4 && m_lex <= Lex::kHex1) {
            m_lex = m_lex == Lex::kHex1 ? Lex::kString : static_cast<Lex>(static_cast<uint8_t>(m_lex) + 1);
        } else if (m_lex == Lex::kComment) {
            if (c == '*')
                m_lex = Lex::kCommentStar;
        } else if (m_lex == Lex::kCommentStar) {
            m_lex = c == '/' ? Lex::kOutside : (c == '*' ? Lex::kCommentStar : Lex::kComment);
        } else if (m_lex == Lex::kSlash) {
            m_lex = c == '*' ? Lex::kComment : Lex::kOutside;
        } else if (c == '"') {
            m_lex = Lex::kString;
            m_textBytes = 0;
        } else if (c == '/') {
            m_lex = Lex::kSlash;
        }
        if (!KxJsonParserChar(m_parser, c)) {
            m_broken = true;
            return false;
        }
    }
    return true;
}

bool Gemvane_JsonTextCheck::Finish()
{
    if (!m_parser)
        return true;
    return !m_broken && KxJsonParserDone(m_parser) != 0;
}
