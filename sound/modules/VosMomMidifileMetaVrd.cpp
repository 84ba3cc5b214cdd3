/*
 * Opens a multi-file container and sends its music member down one of two paths. MIDI data is
 * handed back through the record's replacement fields; a composer document goes to a nested
 * composer handler, whose node this class borrows. With a synth document model, the model reads
 * the container, and its voice network and effect texts are kept as copies that are refreshed
 * after each edit. Saving runs from the node's document to share text in memory, then through the
 * model into the stream. The node's document is written out under the sound lock.
 */
#include "sound/modules/VosMomMidifileMetaVrd.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxContext.h"
#include "base/KxStream.h"
#include "base/KxWriteStreamToFile.h"
#include "composer/document/Gemvane_File.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomMidifileMetaGemvane.h"
#include "sound/modules/VosMomSniff.h"
#include "sound/modules/VosMomSynthDocument.h"
#include "sound/nodes/FxPGemvane.h"

VosMomMidifileMetaVrd::~VosMomMidifileMetaVrd()
{
    // The composer handler owns the node, so m_node is not released here; its record is deleted
    // only after the handler that was opened with it.
    if (m_composer)
        m_composer->Release();
    delete m_composerRecord;
    // The composer handler goes first: its document came from the model's members.
    delete m_model;
}

VosMomMidifileMeta* VosMomMidifileMetaVrd::Create(KxContext* context)
{
    return new (std::nothrow) VosMomMidifileMetaVrd(context);
}

bool VosMomMidifileMetaVrd::Open(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record)
{
    // An object opens once: the model stays set even after a failed load, so a second Open is
    // refused.
    if (!Init(output, record) || !record || m_model || m_composer)
        return false;
    m_output = output;
    m_soundContext = record->soundContext;
    m_model = VosMomCreateSynthDocument(m_context);
    if (m_model)
    {
        m_model->SetOutput(output);
        VosMomSynthDocumentMusic music;
        KxString error;
        if (m_model->Load(data, size, &music, &error) != 0)
        {
            if (m_context && error.GetLength() > 0)
                m_context->SetErrorText(error.GetText());
            return false;
        }
        KeepModelTexts();
        if (music.midiData)
        {
            // The MIDI file module plays the music member itself.
            record->replacementData = music.midiData;
            record->replacementSize = music.midiSize;
            return true;
        }
        return music.composerData && OpenComposer(music.composerData, music.composerSize, output, record);
    }
    if (VosMomVrdRead(&m_members, data, size, m_context) != 0)
        return false;
    // The first music member decides the result; later members are not looked at.
    for (int32_t i = 0; i < m_members.Count(); ++i)
    {
        const VosMomVrdMember& member = m_members.At(i);
        if (member.type != VOSVRD_TYPE_MUSIC)
            continue;
        // The size test comes first so that memcmp stays inside a member shorter than the 4-byte
        // MIDI file tag.
        if (member.size >= 4 && std::memcmp(member.data, "MThd", 4) == 0)
        {
            record->replacementData = member.data;
            record->replacementSize = member.size;
            return true;
        }
        return IsGemvaneText(member.data, member.size, nullptr) && OpenComposer(member.data, member.size, output, record);
    }
    return false;
}

bool VosMomMidifileMetaVrd::OpenComposer(const uint8_t* data, int32_t size, VosMom* output, VosMomMetaAnalyse* record)
{
    // The nested handler gets its own record, so what its Open writes there does not reach the
    // caller's record, which is filled in only after success.
    m_composerRecord = new (std::nothrow) VosMomMetaAnalyse();
    VosMomMidifileMeta* composer = VosMomMidifileMetaGemvane::Create(m_context);
    if (!m_composerRecord || !composer)
    {
        delete composer;
        return false;
    }
    m_composerRecord->soundContext = record->soundContext;
    m_composerRecord->openFlags = record->openFlags;
    if (!composer->Open(data, size, output, m_composerRecord))
    {
        composer->Release();
        return false;
    }
    m_composer = composer;
    // Borrowed from the composer handler, so it is valid as long as m_composer is held.
    m_node = composer->GetNode();
    record->outputObject = composer;
    record->handlerPlays = 1;
    return m_node != nullptr;
}

void VosMomMidifileMetaVrd::KeepDocumentXml()
{
    // Cleared first, so a failure further down leaves an empty text and not an older one.
    m_document.Assign("");
    // The cast gives null for a null node and for a node of another class; both then count as
    // having no document.
    auto* node = dynamic_cast<FxPGemvane*>(m_node);
    Gemvane_File* document = node ? node->GetDocument() : nullptr;
    KxStream_ReadWrite_Memory* xml = document ? KxCreateMemoryStream(0) : nullptr;
    if (!xml)
        return;
    {
        // The audio thread composes from the document under the sound lock.
        VosSoundLockScoped lock(m_soundContext);
        document->WriteText(xml);
    }
    // The copy is taken from a stream that only this call uses, so it needs no sound lock.
    int32_t size = 0;
    char* text = xml->CopyContents(&size);
    xml->Release();
    if (text)
        m_document.Assign(text, size);
    KxFree(text);
}

void VosMomMidifileMetaVrd::KeepModelTexts()
{
    if (!m_model)
        return;
    // The getters answer from these copies, so this has to run after the model reads something
    // new.
    m_model->GetVoiceNetworksText(&m_networks);
    m_model->GetEffectsText(&m_effects);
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
    // Written when asked, so a reader sees the document as it is now.
    KeepDocumentXml();
    if (text)
        text->Assign(m_document.GetText());
    return true;
}

bool VosMomMidifileMetaVrd::SetVoiceNetworks(const char* text)
{
    if (!m_model || !text)
        return false;
    // The copies are refreshed even when the model refuses the text, so they match whatever the
    // model now holds.
    const bool ok = m_model->ReadVoiceNetworks(text);
    KeepModelTexts();
    return ok;
}

int32_t VosMomMidifileMetaVrd::ReadEffects(const char* text)
{
    if (!m_model || !text)
        return -999;
    const bool ok = m_model->ReadEffects(text);
    KeepModelTexts();
    return ok ? 0 : -999;
}

bool VosMomMidifileMetaVrd::SetDocumentText(const char* text, int32_t value)
{
    // An empty text is refused here, while the composer handler's own SetDocumentText passes it on
    // as a document of length 0.
    if (!m_node || !text || !*text)
        return false;
    if (VosComposerNodeLoad(m_node, text, static_cast<int32_t>(std::strlen(text)), value) == VOSMOM_UNSUPPORTED)
        return false;
    return true;
}

void* VosMomMidifileMetaVrd::GetSynthModel()
{
    return m_model ? m_model->GetModel() : nullptr;
}

bool VosMomMidifileMetaVrd::Save(KxStream* stream)
{
    auto* node = dynamic_cast<FxPGemvane*>(m_node);
    Gemvane_File* document = node ? node->GetDocument() : nullptr;
    // Checked before the stream is touched, so a save refused here writes nothing to it.
    if (!m_model || !stream || !document)
        return false;
    KxStream_ReadWrite_Memory* text = KxCreateMemoryStream(0);
    if (!text)
        return false;
    bool written = false;
    {
        // The audio thread composes from the document under the sound lock.
        VosSoundLockScoped lock(m_soundContext);
        written = document->WriteShareText(text);
    }
    int32_t size = 0;
    // A failed write and a failed copy both end as null, and the memory stream is released before
    // the one test that covers them.
    char* share = written ? text->CopyContents(&size) : nullptr;
    text->Release();
    if (!share)
        return false;
    KxString error;
    const bool ok = m_model->Save(reinterpret_cast<const uint8_t*>(share), size, stream, &error);
    KxFree(share);
    if (!ok && m_context && error.GetLength() > 0)
        m_context->SetErrorText(error.GetText());
    return ok;
}

bool VosMomMidifileMetaVrd::SaveToFile(const char* path, KxString* error)
{
    if (!path || !*path)
    {
        if (error)
            error->Assign("No file name given!");
        return false;
    }
    KxStream_ReadWrite_Memory* bytes = KxCreateMemoryStream(0);
    if (!bytes)
        return false;
    // Everything is written in memory first: a failure here leaves the file untouched.
    if (!Save(bytes))
    {
        bytes->Release();
        if (error)
            error->Assign("Error writing the synth file!");
        return false;
    }
    const int32_t result = KxWriteStreamToFile(m_context, bytes, path, 64 * 1024);
    bytes->Release();
    // Result -997 has its own sentence; other non-zero results share the general one, and success
    // leaves error as it was.
    if (result != 0 && error)
        error->Assign(result == -997 ? "Cannot save over something that is not a file!" : "Error saving the synth file!");
    return result == 0;
}

bool VosMomVrdWrapDocument(KxContext* context, KxStream* stream, Gemvane_File* document, KxString* error)
{
    if (!document || !stream)
        return false;
    // The file name in this index has to match the name of the second member added below, or the
    // index would point at a member that is not there.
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
    // The share buffer is freed only after the write, since the member list was given its address.
    const bool ok = VosMomVrdWrite(stream, members, error, 0, context);
    KxFree(share);
    return ok;
}

VosAppLibGenericStreamAom* VosMomMidifileMetaVrd::LoadGemvaneDocument(VosContext* context, const uint8_t* data,
                                                                     int32_t size)
{
    return VosLoadGemvaneDocument(context, data, size);
}
