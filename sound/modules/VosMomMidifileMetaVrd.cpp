#include "sound/modules/VosMomMidifileMetaVrd.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/document/Gemvane_File.h"
#include "sound/modules/VosMomMidifileMetaGemvane.h"
#include "sound/modules/VosMomSniff.h"

VosMomMidifileMetaVrd::~VosMomMidifileMetaVrd()
{
    if (m_composer)
        m_composer->Release();
    delete m_composerRecord;
}

VosMomMidifileMeta* VosMomMidifileMetaVrd::Create(KxContext* context)
{
    return new (std::nothrow) VosMomMidifileMetaVrd(context);
}

bool VosMomMidifileMetaVrd::Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record)
{
    if (!Init(output, record) || !record)
        return false;
    m_output = output;
    if (VosMomVrdRead(&m_members, data, size, m_context) != 0)
        return false;
    for (int32_t i = 0; i < m_members.Count(); ++i)
    {
        const VosMomVrdMember& member = m_members.At(i);
        if (member.type != VOSVRD_TYPE_MUSIC)
            continue;
        if (member.size >= 4 && std::memcmp(member.data, "MThd", 4) == 0)
        {
            // The MIDI file module plays the music member itself.
            record->replacementData = member.data;
            record->replacementSize = member.size;
            return true;
        }
        if (!IsGemvaneText(member.data, member.size, nullptr))
            return false;
        m_composerRecord = new (std::nothrow) VosMomMetaAnalyse();
        VosMomMidifileMeta* composer = VosMomMidifileMetaGemvane::Create(m_context);
        if (!m_composerRecord || !composer)
        {
            delete composer;
            return false;
        }
        m_composerRecord->soundContext = record->soundContext;
        m_composerRecord->openFlags = record->openFlags;
        if (!composer->Open(member.data, member.size, output, m_composerRecord))
        {
            composer->Release();
            return false;
        }
        m_composer = composer;
        m_node = composer->GetNode();
        m_document.Assign(reinterpret_cast<const char*>(member.data), member.size);
        record->outputObject = composer;
        record->handlerPlays = 1;
        return m_node != nullptr;
    }
    return false;
}

bool VosMomMidifileMetaVrd::GetVoiceNetworksText(KxString* text)
{
    if (text)
        text->Assign(m_networks.GetText());
    return true;
}

bool VosMomMidifileMetaVrd::GetEffectsText(KxString* text)
{
    if (text)
        text->Assign(m_effects.GetText());
    return true;
}

bool VosMomMidifileMetaVrd::GetDocumentText(KxString* text)
{
    if (text)
        text->Assign(m_document.GetText());
    return true;
}

bool VosMomMidifileMetaVrd::SetDocumentText(const char* text, int32_t value)
{
    if (!m_node || !text || !*text)
        return false;
    return VosComposerNodeLoad(m_node, text, static_cast<int32_t>(std::strlen(text)), value) != VOSMOM_UNSUPPORTED;
}

bool VosMomVrdWrapDocument(KxContext* context, KxStream* stream, Gemvane_File* document, KxString* error)
{
    if (!document || !stream)
        return false;
    static const char kIndex[] =
        "<?xml version=\"1.0\"?>\n<syl>\n  <midi file=\"file.gemvane\"/>\n</syl>";
    KxStream_ReadWrite_Memory* text = KxCreateMemoryStream(0);
    if (!text)
        return false;
    if (!document->WriteShareText(text))
    {
        text->Release();
        if (error)
            error->Assign("Error writing the document!");
        return false;
    }
    int32_t size = 0;
    char* share = text->CopyContents(&size);
    text->Release();
    if (!share)
        return false;
    VosMomVrdMembers members;
    members.Add("file.xml", reinterpret_cast<const uint8_t*>(kIndex), static_cast<int32_t>(sizeof kIndex));
    members.Add("file.gemvane", reinterpret_cast<const uint8_t*>(share), size);
    const bool ok = VosMomVrdWrite(stream, members, error, 0, context);
    KxFree(share);
    return ok;
}
