/*
 * Wraps one DlsCollection in a reference-counted module. Open either loads the collection from a
 * RIFF image or makes an empty one with default connections, which BuildCustom can then fill. The
 * lookups forward to the collection or the instrument and answer null or an error code while no
 * collection is held, so they can be called after a failed Open.
 */
#include "synth/dls/VosMomDls.h"

#include "synth/documents/DlsCustomBank.h"

#include <cstring>
#include <new>

#include "base/KxResult.h"
#include "synth/dls/RiffDlsReader.h"

VosMomDls::~VosMomDls()
{
    delete m_collection;
}

bool VosMomDls::Open(const void* data, int32_t length, const VosMomDlsOptions* options)
{
    // Checked before the old collection goes: a bad header or a length without data returns false
    // and keeps the present bank. Failures further down leave the module without one.
    if (data || length) {
        if (!data || length < 4 || std::memcmp(data, "RIFF", 4) != 0)
            return false;
    }
    delete m_collection;
    m_collection = nullptr;
    m_loadError = nullptr;
    m_context = options ? options->context : nullptr;
    if (!KxBase::Init())
        return false;
    if (data && length > 0) {
        m_collection = LoadDlsCollection(m_context, data, static_cast<uint32_t>(length), &m_loadError);
        if (!m_collection)
            return false;
        // The gain is applied once, right after loading; the custom path below ignores gainOffset.
        if (options && options->gainOffset != 0)
            m_collection->AdjustGain(options->gainOffset);
        return true;
    }
    try {
        m_collection = new DlsCollection(m_context);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (m_collection->SetDefaultConnections() != KX_OK) {
        delete m_collection;
        m_collection = nullptr;
        return false;
    }
    return true;
}

VosMomDls* VosMomDls::CreateAndOpen(const void* data, int32_t length, const VosMomDlsOptions* options)
{
    // On failure the load error is lost with the module. A caller that needs GetLoadError has to
    // construct the module and call Open itself.
    auto* module = new VosMomDls();
    if (!module->Open(data, length, options)) {
        delete module;
        return nullptr;
    }
    return module;
}

VosMomDls* CreateDlsModule(const void* data, int32_t length, const VosMomDlsOptions* options)
{
    return VosMomDls::CreateAndOpen(data, length, options);
}

const DlsInstrument* VosMomDls::FindInstrument(const DlsPatchId& patch, bool fallback) const
{
    return m_collection ? m_collection->FindInstrumentWithFallback(patch, fallback) : nullptr;
}

const DlsInstrument* FindDlsInstrument(const VosMomDls* bank, const DlsPatchId& patch, bool fallback)
{
    return bank ? bank->FindInstrument(patch, fallback) : nullptr;
}

int32_t VosMomDls::GetNoteData(const DlsInstrument* instrument, int32_t key, int32_t velocity, DlsNoteData* note,
                               uint32_t groups, DlsNoteArticulationInfo* articulation, DlsNoteSends* sends) const
{
    // The sends pointer is not checked, since it is optional and null by default.
    if (!m_collection || !instrument || !note || !articulation)
        return KX_ERR_GENERIC;
    return instrument->ResolveNote(key, velocity, note, groups, articulation, sends);
}

intptr_t VosMomDls::GetDescription(int32_t kind) const
{
    if (!m_collection)
        return KX_ERR_GENERIC;
    return m_collection->BuildInfo(kind);
}

int32_t VosMomDls::BuildCustom(const void* record)
{
    if (!m_collection || !record)
        return KX_ERR_GENERIC;
    return BuildCustomDlsCollection(m_collection, static_cast<const VosMomDlsCustom*>(record));
}
