/*
 * Plays a composer document by making a node by class, loading the text through registered hooks
 * and forwarding render, info and value calls to that node. The hooks are one file-wide record, so
 * VosRegisterComposerNode has to run before Open, which fails without a load hook. Without a node,
 * Render, GetInfo and SetValue answer 0. Voice network and effect texts take another route: they
 * go to the output module as text records.
 */
#include "sound/modules/VosMomMidifileMetaGemvane.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/VosResult.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMom.h"
#include "sound/modules/VosMomSniff.h"

namespace {

VosComposerNodeHooks g_nodeHooks{};

const char kComposerNodeClass[] = "vos/fx/p/gemvane/class";

// Line number of one "<fxms" block: the decimal after "l=" (quote allowed); -1 without.
int32_t BlockLine(const std::string& block)
{
    const size_t at = block.find("l=");
    if (at == std::string::npos)
        return -1;
    size_t i = at + 2;
    if (i < block.size() && (block[i] == '"' || block[i] == '\''))
        ++i;
    if (i >= block.size() || block[i] < '0' || block[i] > '9')
        return -1;
    int32_t value = 0;
    // Reading stops once the value reaches 1000, so a long run of digits cannot overflow: 12345
    // gives 1234, which SetVoiceNetworks drops as outside 0 to 15.
    for (; i < block.size() && block[i] >= '0' && block[i] <= '9' && value < 1000; ++i)
        value = value * 10 + (block[i] - '0');
    return value;
}

}  // namespace

void VosRegisterComposerNode(const VosComposerNodeHooks* hooks)
{
    g_nodeHooks = hooks ? *hooks : VosComposerNodeHooks{};
}

int32_t VosComposerNodeIsPlaying(VosFxP* node)
{
    return node && g_nodeHooks.isPlaying ? g_nodeHooks.isPlaying(node) : -1;
}

int32_t VosComposerNodeLoad(VosFxP* node, const char* data, int32_t size, int32_t value)
{
    if (!node || !g_nodeHooks.loadDocument)
        return VOSMOM_UNSUPPORTED;
    return g_nodeHooks.loadDocument(node, data, size, value);
}

VosMomMidifileMetaGemvane::~VosMomMidifileMetaGemvane()
{
    if (m_node)
        m_node->Release();
}

VosMomMidifileMeta* VosMomMidifileMetaGemvane::Create(KxContext*)
{
    return new (std::nothrow) VosMomMidifileMetaGemvane();
}

bool VosMomMidifileMetaGemvane::Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record)
{
    m_output = output;
    // The transpose is read only when the flags record states a size of at least 24 bytes, so a
    // shorter record is not read past its end.
    if (record && record->openFlags && record->openFlags->size > 23)
        VosMomSetValue(output, VOSMOM_KEY_TRANSPOSE, record->openFlags->transpose);
    if (!Init(output, record))
        return false;
    m_data = data;
    m_size = size;
    if (!g_nodeHooks.loadDocument)
        return false;
    VosFxInitRecord init{};
    init.size = sizeof init;
    init.context = record ? record->soundContext : nullptr;
    const intptr_t made = CreateFxUnitByClass(kComposerNodeClass, &init);
    // The factory answers a pointer or a failure code in the same integer; both 0 and a failure
    // must be ruled out before the cast.
    if (made == 0 || VosFailed(made))
        return false;
    m_node = reinterpret_cast<VosFxP*>(made);
    if (g_nodeHooks.loadDocument(m_node, reinterpret_cast<const char*>(data), size, 0) != 0)
    {
        // Clearing the pointer afterwards keeps the destructor from releasing the node a second
        // time.
        m_node->Release();
        m_node = nullptr;
        return false;
    }
    if (record)
        record->outputObject = this;
    return true;
}

int32_t VosMomMidifileMetaGemvane::SetFormat(const void* format)
{
    if (!format)
        return VOSMOM_BAD_INPUT;
    int32_t size = 0;
    // The format starts with its own byte size. It is held between 0 and the size of m_format, so
    // a larger record is cut and a shorter one leaves the remaining bytes of m_format as they
    // were.
    std::memcpy(&size, format, sizeof size);
    if (size < 0)
        size = 0;
    if (size > static_cast<int32_t>(sizeof m_format))
        size = sizeof m_format;
    std::memcpy(&m_format, format, static_cast<size_t>(size));
    return m_node ? m_node->SetFormat(&m_format) : 0;
}

int32_t VosMomMidifileMetaGemvane::Render(void* buffer, void* status)
{
    return m_node ? m_node->Process(static_cast<int32_t*>(buffer), status) : 0;
}

intptr_t VosMomMidifileMetaGemvane::GetInfo(int32_t key)
{
    if (!m_node)
        return 0;
    if (key == 16)
        return reinterpret_cast<intptr_t>(m_node);
    return m_node->GetInfo(key);
}

intptr_t VosMomMidifileMetaGemvane::SetValue(int32_t key, intptr_t value)
{
    return m_node ? m_node->SetParameter(key, value) : 0;
}

bool VosMomMidifileMetaGemvane::GetDocumentText(KxString* text)
{
    if (text)
        text->Assign(m_emptyText.GetText());
    return true;
}

bool VosMomMidifileMetaGemvane::SetVoiceNetworks(const char* text)
{
    std::string lines[16];
    bool have[16] = {};
    const std::string all = text ? text : "";
    size_t from = 0;
    for (;;)
    {
        const size_t start = all.find("<fxms", from);
        if (start == std::string::npos)
            break;
        const size_t close = all.find("</fxms>", start);
        if (close == std::string::npos)
            break;
        const size_t end = close + 7;
        const std::string block = all.substr(start, end - start);
        const int32_t line = BlockLine(block);
        if (line >= 0 && line < 16)
        {
            lines[line] = block;  // a later block for the line wins
            have[line] = true;
        }
        from = end;
    }
    for (int32_t line = 0; line < 16; ++line)
    {
        if (!have[line])
            lines[line] = "<fxms l=\"" + std::to_string(line) + "\" p=\"0\"> </fxms>";
        VosMomTextRecord record{};
        record.size = sizeof record;
        // The record only points at the local string, so the pointer is valid no longer than this
        // call of SetVoiceNetworks.
        record.text = lines[line].c_str();
        record.length = static_cast<int32_t>(lines[line].size());
        VosMomSetValue(m_output, VOSMOM_KEY_VOICE_NETWORK_TEXT, reinterpret_cast<intptr_t>(&record));
    }
    return true;
}

bool VosMomMidifileMetaGemvane::SetEffects(const char* text)
{
    VosMomTextRecord record{};
    record.size = sizeof record;
    // Null becomes an empty text, which keeps strlen valid and still sends a record with length 0.
    record.text = text ? text : "";
    record.length = static_cast<int32_t>(std::strlen(record.text));
    VosMomSetValue(m_output, VOSMOM_KEY_EFFECTS_TEXT, reinterpret_cast<intptr_t>(&record));
    return true;
}

bool VosMomMidifileMetaGemvane::SetDocumentText(const char* text, int32_t value)
{
    if (!m_node || !g_nodeHooks.loadDocument)
        return false;
    // Read before the load, so that a node that was playing can be started again after it. Without
    // the hook the node counts as stopped and is not restarted.
    const int32_t playing = g_nodeHooks.isPlaying ? g_nodeHooks.isPlaying(m_node) : 0;
    const char* body = text ? text : "";
    g_nodeHooks.loadDocument(m_node, body, static_cast<int32_t>(std::strlen(body)), value);
    if (playing == 1)
        m_node->SetParameter(VOSMOM_KEY_START, 1);
    return true;
}
