// The compact JSON form, the share text around it, and the loader that recognises
// every stored form of a composer document.
#include "base/KxBase64.h"
#include "base/KxJsonEscape.h"
#include "base/KxMemory.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxStr.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "base/KxZipFile.h"
#include "composer/document/GemvanePatternCount.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "composer/document/Gemvane_File.h"
#include "composer/storedforms/Gemvane_JsonParser.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Opening bytes of the compact JSON form.
const char kCompactJsonStart[] = "{\"n\":";

// Index of each written instance name within its object (first occurrence wins), so
// that name references cost one lookup each.
class InstanceIndex
{
public:
    explicit InstanceIndex(Gemvane_File* document)
    {
        for (int32_t type = 1; type <= kZnObjectTypeCount; ++type) {
            Gemvane_File_Object* object = document->GetObjectOfType(type);
            if (!object)
                continue;
            int32_t index = 0;
            TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
            while (Gemvane_File_ObjectInstance* instance = it.Next()) {
                if (GemvaneIsLiveRuleInstance(instance))
                    continue;
                m_names[type].emplace(instance->GetName(), index++);
            }
        }
    }
    // -1 when no written instance of the type has exactly this name.
    int32_t Find(int32_t type, const char* name) const
    {
        auto it = m_names[type].find(name);
        return it == m_names[type].end() ? -1 : it->second;
    }

private:
    std::unordered_map<std::string, int32_t> m_names[kZnObjectTypeCount + 1];
};

void AppendString(std::string& out, const char* text)
{
    out += '"';
    out += KxJsonEscapeStd(text);
    out += '"';
}

// Appends ",id,value" (without the leading comma for the first pair) unless the value
// is the default.
void AppendPair(std::string& out, bool& first, const ZnParameterRow* row, const char* text,
                const InstanceIndex& index)
{
    if (KxStrCmp(text, row->defaultText) == 0)
        return;
    if (!first)
        out += ',';
    first = false;
    out += std::to_string(row->id);
    out += ',';
    switch (row->kind) {
    case kZnKindText:
    case kZnKindValueList:
    case kZnKindEnvelope: {
        int32_t code = GemvaneChoiceCodeFromText(text);
        if (code != -1)
            out += std::to_string(code);
        else
            AppendString(out, text);
        return;
    }
    case kZnKindHarmonyRuleName:
    case kZnKindScaleRuleName:
    case kZnKindNextNoteRuleName:
    case kZnKindRhythmRuleName:
    case kZnKindVoiceName: {
        int32_t at = index.Find(ZnReferencedObjectType(row->kind), text);
        // A name no instance carries is kept as text: an index of -1 would read back
        // as the first instance's name.
        if (at >= 0)
            out += std::to_string(at);
        else
            AppendString(out, text);
        return;
    }
    case kZnKindInteger:
        out += std::to_string(KxAtoL(text));
        return;
    case kZnKindChoice:
    case kZnKindPatch:
        for (int32_t code = row->minimum; code <= row->maximum; ++code) {
            const char* choice = GemvaneChoiceText(code);
            if (choice && KxStrCmp(choice, text) == 0) {
                out += std::to_string(code - row->minimum);
                return;
            }
        }
        AppendString(out, text);
        return;
    default:
        AppendString(out, text);
        return;
    }
}

void AppendInstance(std::string& out, Gemvane_File_ObjectInstance* instance, const InstanceIndex& index)
{
    int32_t type = instance->GetType();
    out += "{\"";
    if (type == kZnObjectFile) {
        out += 'F';
    } else if (type == kZnObjectPiece) {
        out += 'p';
    } else {
        char letter = instance->GetObject()->GetTypeRow()->xmlName[0];
        out += static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
        if (KxStrCmp(instance->GetName(), "Default") != 0)
            out += KxJsonEscapeStd(instance->GetName());
    }
    out += "\":[";
    bool first = true;
    char buffer[kGemvaneValueBufferSize];
    TKxElementListIterator<Gemvane_File_Parameter> it(instance->GetParameters());
    while (Gemvane_File_Parameter* parameter = it.Next()) {
        Gemvane_File_ParameterInstance* value = parameter->GetFirstValue();
        if (!value)
            continue;
        AppendPair(out, first, parameter->GetRow(), GemvaneStoredValueText(value, buffer, sizeof buffer), index);
    }
    out += "]}";
}

bool WriteAll(KxStream* stream, const std::string& text)
{
    return stream->Write(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size());
}

// Releases a stream at the end of a scope.
struct StreamHolder
{
    explicit StreamHolder(KxStream* s) : stream(s) {}
    ~StreamHolder()
    {
        if (stream)
            stream->Release();
    }
    StreamHolder(const StreamHolder&) = delete;
    StreamHolder& operator=(const StreamHolder&) = delete;
    KxStream* stream;
};

// Frees a KxMalloc buffer at the end of a scope.
struct BufferHolder
{
    explicit BufferHolder(void* p = nullptr) : bytes(p) {}
    ~BufferHolder() { KxFree(bytes); }
    BufferHolder(const BufferHolder&) = delete;
    BufferHolder& operator=(const BufferHolder&) = delete;
    void* bytes;
};

bool StartsWith(const char* bytes, int32_t length, const char* prefix, int32_t prefixLength)
{
    return length >= prefixLength && std::memcmp(bytes, prefix, static_cast<size_t>(prefixLength)) == 0;
}

bool Contains(const char* bytes, int32_t length, const char* text)
{
    return std::string_view(bytes, static_cast<size_t>(length)).find(text) != std::string_view::npos;
}

} // namespace

void GemvaneWriteCompactJson(Gemvane_File* document, KxStream* stream)
{
    InstanceIndex index(document);
    std::string out = "{\"n\":[";
    bool first = true;
    TKxElementListIterator<Gemvane_File_Object> objects(document->GetObjects());
    while (Gemvane_File_Object* object = objects.Next()) {
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next()) {
            if (GemvaneIsLiveRuleInstance(instance))
                continue;
            if (!first)
                out += ',';
            first = false;
            AppendInstance(out, instance, index);
            if (out.size() > 65536) {
                WriteAll(stream, out);
                out.clear();
            }
        }
    }
    out += "]}";
    WriteAll(stream, out);
}

char* Gemvane_File::WriteCompactJsonToBuffer(int32_t* length)
{
    if (length)
        *length = 0;
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    if (!memory)
        return nullptr;
    StreamHolder hold(memory);
    WriteText(memory, true);
    if (memory->GetStatus() < 0 && memory->GetSize() == 0)
        return nullptr;
    return memory->CopyContents(length);
}

bool Gemvane_File::WriteShareText(KxStream* stream)
{
    if (!stream)
        return false;
    int32_t jsonLength = 0;
    BufferHolder json(WriteCompactJsonToBuffer(&jsonLength));
    if (!json.bytes)
        return false;

    KxStream_ReadWrite_Memory* archive = KxCreateMemoryStream(0);
    if (!archive)
        return false;
    StreamHolder hold(archive);
    KxMemoryBufferBase<unsigned char> content;
    content.Refer(static_cast<unsigned char*>(json.bytes), jsonLength);
    const char* names[] = {kGemvaneShareTextMember};
    const KxMemoryBufferBase<unsigned char>* contents[] = {&content};
    if (!KxZipWriteArchive(archive, "gemvane.zip", 1, names, contents))
        return false;

    int32_t zipLength = 0;
    BufferHolder zip(archive->CopyContents(&zipLength));
    if (!zip.bytes)
        return false;
    KxString text;
    KxBase64Encode(static_cast<const uint8_t*>(zip.bytes), zipLength, &text, false, false);
    stream->Write(kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength);
    stream->Write(text.GetText(), text.GetLength());
    return true;
}

char* Gemvane_File::GetShareText(int32_t* length)
{
    if (length)
        *length = 0;
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    if (!memory)
        return nullptr;
    StreamHolder hold(memory);
    if (!WriteShareText(memory))
        return nullptr;
    return memory->CopyContents(length);
}

bool Gemvane_File::GetShareTextString(KxString* text)
{
    int32_t length = 0;
    BufferHolder share(GetShareText(&length));
    if (!share.bytes)
        return false;
    if (text)
        text->Assign(static_cast<const char*>(share.bytes), length);
    return true;
}

int32_t Gemvane_File::Load(const char* bytes, int32_t length)
{
    m_overLimit = false;
    m_loading = true;
    m_loadMessage.Assign("");
    // Content already here counts too.
    m_loadPatternElements = GemvaneDocumentPatternElements(*this);
    if (length > kGemvaneMaxStoredDocumentBytes) {
        RefuseOverLimit("the document is larger than 64 MB");
        length = 0;
    }
    const int32_t result = [&]() -> int32_t {
    if (!bytes || length < 4 || bytes[0] == 0)
        return 0;

    // Share text: the prefix, then Base64 of a ZIP or of a document text.
    BufferHolder decoded;
    if (StartsWith(bytes, length, kGemvaneShareTextPrefix, kGemvaneShareTextPrefixLength)) {
        int32_t size = 0;
        decoded.bytes = KxBase64UrlDecode(bytes + kGemvaneShareTextPrefixLength,
                                          length - kGemvaneShareTextPrefixLength, &size);
        const char* text = static_cast<const char*>(decoded.bytes);
        if (!text || size < 4 || text[0] == 0)
            return -1;
        bytes = text;
        length = size;
    }

    // ZIP: the first member whose name holds ".gemvane".
    struct { std::vector<char> text; } extracted;
    if (StartsWith(bytes, length, "PK", 2)) {
        KxStream* source = KxCreateMemoryBlockStream(bytes, length);
        if (!source)
            return -1;
        StreamHolder holdSource(source);
        KxZipFile* zip = KxZipFile::Create(GetContext(), source);
        if (!zip)
            return -1;
        const KxZipItem* member = nullptr;
        for (int32_t i = 0; i < zip->GetItemCount() && !member; ++i) {
            const KxZipItem* item = zip->GetItem(i);
            if (item && KxStrStr(item->GetStoredName().GetText(), ".gemvane"))
                member = item;
        }
        if (member && member->GetSize() > kGemvaneMaxStoredDocumentBytes) {
            RefuseOverLimit("the document is larger than 64 MB");
            member = nullptr;
        }
        if (!member || member->GetSize() < 0) {
            zip->Release();
            return -1;
        }
        // The compact form is parsed as it is inflated: a document that goes over a
        // limit stops the inflating too, so it costs what its content up to the limit
        // costs, not what its whole text would.
        std::vector<char> whole;
        std::unique_ptr<Gemvane_JsonParser> json;
        bool stopped = false;
        const bool read = zip->ReadItemInPieces(*member, [&](const unsigned char* piece, int32_t size) {
            const char* text = reinterpret_cast<const char*>(piece);
            // A text ended by a NUL is still read to its end, for the CRC check.
            if (json) {
                stopped = !json->Feed(text, size) && !json->EndedAtNul();
                return !stopped;
            }
            whole.insert(whole.end(), text, text + size);
            if (whole.size() < 5)
                return true;
            if (!StartsWith(whole.data(), static_cast<int32_t>(whole.size()), kCompactJsonStart, 5))
                return true;
            json = std::make_unique<Gemvane_JsonParser>(this);
            stopped = !json->Feed(whole.data(), static_cast<int32_t>(whole.size())) && !json->EndedAtNul();
            std::vector<char>().swap(whole);
            return !stopped;
        });
        zip->Release();
        if (json) {
            // A read that failed after content was parsed leaves nothing of it.
            if (!read && !stopped) {
                ClearLoadedContent();
                return -1;
            }
            json->Finish();
            return json->IsOk() ? 0 : -1;
        }
        if (!read)
            return -1;
        whole.push_back(0);
        extracted.text.swap(whole);
        bytes = extracted.text.data();
        length = static_cast<int32_t>(extracted.text.size() - 1);
    }

    if (StartsWith(bytes, length, kCompactJsonStart, 5)) {
        Gemvane_JsonParser reader(this, bytes, length);
        return reader.IsOk() ? 0 : -1;
    }
    if (Contains(bytes, length, "<?xml"))
        return LoadXml(bytes, length);
    if (std::memchr(bytes, '\t', static_cast<size_t>(length)))
        return LoadTabText(bytes, length);
    return -1;
    }();
    // What the voices' patterns will build when the document plays was counted before
    // anything was built, value by value as each was set: m_loadPatternElements is the
    // whole document's count, with no walk of it.
    m_loading = false;
    TKxElementListIterator<Gemvane_File_Object> objects(m_objects);
    while (Gemvane_File_Object* object = objects.Next())
        object->ForgetLoadNames();
    if (!m_overLimit)
        return result;
    // Nothing of a document over a limit stays.
    ClearLoadedContent();
    m_overLimit = false;
    m_loadPatternElements = 0;
    return -1;
}

void Gemvane_File::ClearLoadedContent()
{
    m_undo.Clear();
    TKxElementListIterator<Gemvane_File_Object> it(m_objects);
    while (Gemvane_File_Object* object = it.Next())
        object->GetInstances().Clear();
}
