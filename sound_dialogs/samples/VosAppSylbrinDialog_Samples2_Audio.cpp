// The samples panel in audio-sample mode: sample wavetables, their
// instruments (bank, patch, drum flag) and regions (sample, mapping,
// articulation).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/KxStream.h"
#include "sound/VosContext.h"
#include "sound/VosSndmap.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples2.h"
#include "sound_dialogs/samples/VosSamplesPatchNames.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/documents/SynthDocumentLimits.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

namespace samplesaudio
{
// The 16-byte buffer is enough for the longest 32-bit value: "-2147483648" takes 12 bytes with its
// terminator.
std::string Decimal(int32_t n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    return text;
}

// Copies a sample name into a region; false (region unchanged) when it does
// not fit the region's name field.
bool SetRegionFile(KxSampleRegionEntry* region, const char* name)
{
    if (!region || !name) return false;
    const size_t n = std::strlen(name);
    // The test is >= because the terminator needs a byte too: the longest name accepted is one
    // character shorter than the field. The copy below takes n + 1 bytes to bring the terminator
    // along.
    if (n >= sizeof region->info.sampleFileName) return false;
    std::memcpy(region->info.sampleFileName, name, n + 1);
    return true;
}

// Sums over the whole document, because AddInstrument compares the total with its limit: tables
// holding 3 and 5 instruments count as 8.
int32_t CountInstruments(KxSampleModel* samples)
{
    int32_t n = 0;
    for (int32_t t = 0; t < samples->GetSampleWavetableCount(); ++t)
        n += static_cast<int32_t>(samples->GetSampleWavetable(t)->instruments.size());
    return n;
}

// Regions are also limited per document, not per instrument: two instruments with 2 and 4 regions
// use up 6 of the places AddRegion checks.
int32_t CountRegions(KxSampleModel* samples)
{
    int32_t n = 0;
    for (int32_t t = 0; t < samples->GetSampleWavetableCount(); ++t)
        for (const auto& inst : samples->GetSampleWavetable(t)->instruments)
            n += static_cast<int32_t>(inst->regions.size());
    return n;
}

constexpr const char* kDrumHeading = "Changing to drum patch";
constexpr const char* kDrumMessage =
    "This will work only for voices on MIDI channel 10 (the Drum channel). The patch has been forced to zero, and "
    "the Mapping of min/max key has been set to a single value. If you find the wrong patch being selected, press "
    "the mapping dialog and adjust the key min/max values.";
}  // namespace samplesaudio

// Caches the gadget pointers that the other audio methods read, so it has to run before any of
// them. The lookup names must match those in the dialog's layout.
void VosAppSylbrinDialog_Samples2::FindAudioGadgets()
{
    m_audio.list = FindList("swt_list");
    m_audio.add = FindButton("swt_addbutton");
    m_audio.remove = FindButton("swt_deletebutton");
    m_audio.instrumentList = FindList("swt_instrumentlist");
    m_audio.addInstrument = FindButton("swt_addinstrumentbutton");
    m_audio.removeInstrument = FindButton("swt_deleteinstrumentbutton");
    m_audio.drum = FindCheckbox("swt_instrumentisdrumcheckbox");
    m_audio.bankMajor = FindSlider("swt_bankmajslider");
    m_audio.bankMinor = FindSlider("swt_bankminslider");
    m_audio.patch = FindSlider("swt_patchslider");
    m_audio.bankMajorLabel = FindText("swt_bankmajlabel");
    m_audio.bankMinorLabel = FindText("swt_bankminlabel");
    m_audio.bankLabel = FindText("swt_banklabel");
    m_audio.patchLabel = FindText("swt_patchlabel");
    m_audio.instrumentArticulation = FindButton("swt_instrumenteditarticulatorsbutton");
    m_audio.regionList = FindList("swt_regionlist");
    m_audio.addRegion = FindButton("swt_addregionbutton");
    m_audio.removeRegion = FindButton("swt_deleteregionbutton");
    m_audio.regionKey = FindButton("swt_regionkeybutton");
    m_audio.regionArticulation = FindButton("swt_regionarticulatorsbutton");
    m_audio.sampleList = FindList("swt_regionsamplelist");
    m_audio.addFile = FindButton("swt_addfilebutton");
    m_audio.refreshFile = FindButton("swt_refreshfilebutton");
    // These three lists number document entries and start empty until they are filled from the
    // model. The sample list, which holds file names, is not cleared here.
    VosGadget::Clear(m_audio.list);
    VosGadget::Clear(m_audio.instrumentList);
    VosGadget::Clear(m_audio.regionList);
    // With both bank knobs limited to 0..127, the highest bank they can express is 127 * 256 + 127
    // = 32639.
    for (KxGadget* knob : {m_audio.bankMajor, m_audio.bankMinor, m_audio.patch}) VosGadget::SetRange(knob, 0, 127);
}

// The selected row's position is used directly as the wavetable's index, so the list rows must
// stay in document order. The result is null without a model, and callers must test for it.
KxSampleWavetableEntry* VosAppSylbrinDialog_Samples2::SelectedSampleWavetable() const
{
    KxSampleModel* samples = Samples();
    return samples ? samples->GetSampleWavetable(VosGadget::GetSelected(m_audio.list)) : nullptr;
}

// Resolves the wavetable first, then the row within it, so it gives null when either level has no
// valid selection. The wavetable owns the entry, so the pointer must not be kept past a removal.
KxSampleInstrumentEntry* VosAppSylbrinDialog_Samples2::SelectedInstrument() const
{
    KxSampleWavetableEntry* table = SelectedSampleWavetable();
    const int32_t i = VosGadget::GetSelected(m_audio.instrumentList);
    if (!table || i < 0 || static_cast<size_t>(i) >= table->instruments.size()) return nullptr;
    return table->instruments[static_cast<size_t>(i)].get();
}

// The last step of the chain from wavetable to instrument to region. The row is checked against
// the current instrument's regions, so a stale or missing selection gives null instead of an
// out-of-range access.
KxSampleRegionEntry* VosAppSylbrinDialog_Samples2::SelectedRegion() const
{
    KxSampleInstrumentEntry* inst = SelectedInstrument();
    const int32_t i = VosGadget::GetSelected(m_audio.regionList);
    if (!inst || i < 0 || static_cast<size_t>(i) >= inst->regions.size()) return nullptr;
    return inst->regions[static_cast<size_t>(i)].get();
}

// Rebuilds everything below the wavetable selection: the instrument list, then through
// ShowInstrument the knobs, the region list and the highlighted sample.
void VosAppSylbrinDialog_Samples2::RefillInstruments()
{
    // Both lists are emptied before the wavetable is looked up, so no rows of a deleted wavetable
    // remain when none is left.
    VosGadget::Clear(m_audio.instrumentList);
    VosGadget::Clear(m_audio.regionList);
    KxSampleWavetableEntry* table = SelectedSampleWavetable();
    if (!table) return;
    ListNumbers(m_audio.instrumentList, static_cast<int32_t>(table->instruments.size()));
    if (!table->instruments.empty())
    {
        // The row must be selected before ShowInstrument runs, since that method finds its
        // instrument through the list.
        VosGadget::Select(m_audio.instrumentList, 0);
        ShowInstrument();
    }
}

// Loads the selected instrument into the gadgets and goes on to its first region. Without an
// instrument only the region list is emptied; the knobs keep their positions.
void VosAppSylbrinDialog_Samples2::ShowInstrument()
{
    VosGadget::Clear(m_audio.regionList);
    KxSampleInstrumentEntry* inst = SelectedInstrument();
    if (!inst) return;
    // The bank is split into a high part and a low byte: 1282 gives 1282 >> 8 = 5 for the major
    // knob and 1282 - 256 * 5 = 2 for the minor one.
    const int32_t major = inst->info.bank >> 8;
    VosGadget::SetPosition(m_audio.bankMajor, major);
    VosGadget::SetPosition(m_audio.bankMinor, inst->info.bank - 256 * major);
    VosGadget::SetPosition(m_audio.patch, inst->info.program);
    VosGadget::SetChecked(m_audio.drum, inst->info.drum == 1);
    // Called here to refresh the labels, but it also writes the gadgets back into the instrument.
    // All four must therefore be set first, or this instrument would take over values left by the
    // one shown before.
    StoreInstrument();
    ListNumbers(m_audio.regionList, static_cast<int32_t>(inst->regions.size()));
    if (!inst->regions.empty())
    {
        VosGadget::Select(m_audio.regionList, 0);
        SelectRegionSample();
    }
}

// Copies the knobs and the drum box into the selected instrument and redraws the labels. With no
// instrument selected, the labels still follow the knobs and the document stays as it is.
void VosAppSylbrinDialog_Samples2::StoreInstrument()
{
    const int32_t major = VosGadget::GetPosition(m_audio.bankMajor);
    const int32_t minor = VosGadget::GetPosition(m_audio.bankMinor);
    const int32_t patch = VosGadget::GetPosition(m_audio.patch);
    const bool drum = VosGadget::IsChecked(m_audio.drum);
    if (KxSampleInstrumentEntry* inst = SelectedInstrument())
    {
        // Reverses the split in ShowInstrument: major 5 and minor 2 give 5 * 256 + 2 = 1282.
        inst->info.bank = major * 256 + minor;
        inst->info.program = patch;
        inst->info.drum = drum ? 1 : 0;
    }
    VosGadget::SetText(m_audio.bankMajorLabel, samplesaudio::Decimal(major).c_str());
    VosGadget::SetText(m_audio.bankMinorLabel, samplesaudio::Decimal(minor).c_str());
    VosGadget::SetText(m_audio.bankLabel, samplesaudio::Decimal(major * 256 + minor).c_str());
    // The name is looked up with the drum flag as well as the number, so this label has to be
    // redone when either one changes.
    VosGadget::SetText(m_audio.patchLabel, NameOfPatch(patch, drum).c_str());
}

// Highlights the region's file in the sample list without touching the document. If the list does
// not offer that file, the previous highlight stays.
void VosAppSylbrinDialog_Samples2::SelectRegionSample()
{
    KxSampleRegionEntry* region = SelectedRegion();
    if (!region) return;
    const int32_t at = VosGadget::FindItem(m_audio.sampleList, region->info.sampleFileName);
    if (at >= 0) VosGadget::Select(m_audio.sampleList, at);
}

// Adds a wavetable at the end and continues through AddInstrument and AddRegion, so that it
// normally starts with one instrument and one region.
void VosAppSylbrinDialog_Samples2::AddSampleWavetable()
{
    KxSampleModel* samples = Samples();
    if (!samples) return;
    // A new region needs a sample to point to, so with an empty sample list the user is sent to
    // the file chooser and no wavetable is added in this call.
    if (VosGadget::GetCount(m_audio.sampleList) == 0)
    {
        ChooseFile();
        return;
    }
    if (samples->GetSampleWavetableCount() >= kSynthMaxWavetables) return;
    if (!samples->AddSampleWavetable(samples->GetSampleWavetableCount())) return;
    const int32_t n = samples->GetSampleWavetableCount();
    VosGadget::AddItem(m_audio.list, samplesaudio::Decimal(n).c_str());
    VosGadget::Select(m_audio.list, n - 1);
    // Clears the rows of the wavetable shown before; otherwise AddInstrument would append its row
    // to the old ones and list positions would no longer match the model's indices.
    RefillInstruments();
    AddInstrument();
}

// Removes the selected wavetable, renumbers the list and shows a neighbour. The lookup's null
// result serves as the check that the row is valid.
void VosAppSylbrinDialog_Samples2::DeleteSampleWavetable()
{
    KxSampleModel* samples = Samples();
    const int32_t i = VosGadget::GetSelected(m_audio.list);
    if (!samples || !samples->GetSampleWavetable(i)) return;
    samples->RemoveSampleWavetable(i);
    const int32_t n = samples->GetSampleWavetableCount();
    ListNumbers(m_audio.list, n);
    // Keeps the same position, or the new last row if the last one was removed: deleting index 2
    // of 3 leaves n = 2 and selects min(2, 1) = 1.
    if (n > 0) VosGadget::Select(m_audio.list, std::min(i, n - 1));
    RefillInstruments();
}

// Appends an instrument to the selected wavetable and gives it a first region. Nothing happens
// when the document's total has reached the limit, even if this wavetable has few instruments.
void VosAppSylbrinDialog_Samples2::AddInstrument()
{
    KxSampleModel* samples = Samples();
    KxSampleWavetableEntry* table = SelectedSampleWavetable();
    if (!samples || !table || samplesaudio::CountInstruments(samples) >= kSynthMaxInstruments) return;
    if (!samples->AddInstrument(table, static_cast<int32_t>(table->instruments.size()), nullptr)) return;
    const int32_t n = static_cast<int32_t>(table->instruments.size());
    VosGadget::AddItem(m_audio.instrumentList, samplesaudio::Decimal(n).c_str());
    // The new row must be selected before the next two calls, because ShowInstrument and AddRegion
    // both act on the selected instrument.
    VosGadget::Select(m_audio.instrumentList, n - 1);
    ShowInstrument();
    AddRegion();
}

void VosAppSylbrinDialog_Samples2::DeleteInstrument()
{
    KxSampleModel* samples = Samples();
    KxSampleWavetableEntry* table = SelectedSampleWavetable();
    const int32_t i = VosGadget::GetSelected(m_audio.instrumentList);
    if (!samples || !table || i < 0 || static_cast<size_t>(i) >= table->instruments.size()) return;
    samples->RemoveInstrument(table, i);
    const int32_t n = static_cast<int32_t>(table->instruments.size());
    ListNumbers(m_audio.instrumentList, n);
    if (n > 0) VosGadget::Select(m_audio.instrumentList, std::min(i, n - 1));
    // Also needed when no instrument is left, since it empties the region list before it looks for
    // one.
    ShowInstrument();
}

// Appends a region to the selected instrument and assigns it the sample highlighted in the list.
// The document-wide region count is checked before the model is changed.
void VosAppSylbrinDialog_Samples2::AddRegion()
{
    KxSampleModel* samples = Samples();
    KxSampleInstrumentEntry* inst = SelectedInstrument();
    if (!samples || !inst || samplesaudio::CountRegions(samples) >= kSynthMaxRegions) return;
    KxSampleRegionEntry* region = samples->AddRegion(inst, static_cast<int32_t>(inst->regions.size()), nullptr);
    if (!region) return;
    const int32_t n = static_cast<int32_t>(inst->regions.size());
    VosGadget::AddItem(m_audio.regionList, samplesaudio::Decimal(n).c_str());
    // The name is stored before SelectRegionSample runs, which looks the region's own name up in
    // the list. Without a highlighted sample the region keeps the name the model gave it.
    if (const char* sample = VosGadget::GetSelectedText(m_audio.sampleList))
        samplesaudio::SetRegionFile(region, sample);
    VosGadget::Select(m_audio.regionList, n - 1);
    SelectRegionSample();
}

void VosAppSylbrinDialog_Samples2::DeleteRegion()
{
    KxSampleModel* samples = Samples();
    KxSampleInstrumentEntry* inst = SelectedInstrument();
    const int32_t i = VosGadget::GetSelected(m_audio.regionList);
    if (!samples || !inst || i < 0 || static_cast<size_t>(i) >= inst->regions.size()) return;
    samples->RemoveRegion(inst, i);
    const int32_t n = static_cast<int32_t>(inst->regions.size());
    ListNumbers(m_audio.regionList, n);
    if (n > 0) VosGadget::Select(m_audio.regionList, std::min(i, n - 1));
    // Moves the sample highlight to the region that took the deleted one's place; with no region
    // left it does nothing.
    SelectRegionSample();
}

// SetRegionFile rejects a null region or a null name, so this needs no checks of its own when
// nothing is selected.
void VosAppSylbrinDialog_Samples2::ChooseRegionSample()
{
    samplesaudio::SetRegionFile(SelectedRegion(), VosGadget::GetSelectedText(m_audio.sampleList));
}

// Switches the selected instrument between melodic and drum use and adjusts the selected region's
// key range to suit. It needs both an instrument and a region.
void VosAppSylbrinDialog_Samples2::ToggleDrum()
{
    KxSampleInstrumentEntry* inst = SelectedInstrument();
    KxSampleRegionEntry* region = SelectedRegion();
    if (!inst || !region) return;
    if (VosGadget::IsChecked(m_audio.drum))
    {
        // The patch number becomes the single key the region answers to: with the patch knob at
        // 38, keyLow and keyHigh become 38 and the program becomes 0.
        const int32_t key = VosGadget::GetPosition(m_audio.patch);
        region->info.keyLow = key;
        region->info.keyHigh = key;
        inst->info.program = 0;
        // The knob must go to zero as well, because StoreInstrument below reads the program from
        // it and would otherwise bring the old patch number back.
        VosGadget::SetPosition(m_audio.patch, 0);
        KxDialog_Alert::ShowMessage(this, samplesaudio::kDrumHeading, samplesaudio::kDrumMessage);
    }
    else
    {
        // A melodic region gets the full key range again. The patch knob is left as it is, so a
        // patch that was forced to zero stays zero.
        region->info.keyLow = 0;
        region->info.keyHigh = 127;
    }
    StoreInstrument();
}

// Points the selected region, and the others that share its sample, at a new file. If the document
// has no wavetable, one is added first so that there can be a region to receive the path.
void VosAppSylbrinDialog_Samples2::ImportSample(const char* path)
{
    KxSampleModel* samples = Samples();
    if (!samples) return;
    if (samples->GetSampleWavetableCount() == 0) AddSampleWavetable();
    KxSampleRegionEntry* selected = SelectedRegion();
    if (!selected) return;
    // Checked before any name is changed, so a path that is too long cannot leave some regions on
    // the new file and others on the old one.
    if (std::strlen(path) >= sizeof selected->info.sampleFileName)
    {
        KxSynthAlert(this, "Name too long", "The sample file's name is too long to be kept in the document.");
        return;
    }
    // Every region on the selected one's sample follows it to the new path.
    const std::string old = selected->info.sampleFileName;
    for (int32_t t = 0; t < samples->GetSampleWavetableCount(); ++t)
        for (const auto& inst : samples->GetSampleWavetable(t)->instruments)
            for (const auto& region : inst->regions)
                if (region.get() != selected && old == region->info.sampleFileName)
                    samplesaudio::SetRegionFile(region.get(), path);
    samplesaudio::SetRegionFile(selected, path);
    // Rebuilds the lists from the model, which moves the selection back to the first instrument
    // and its first region.
    RefillInstruments();
}

// Hands the child dialog a pointer to the articulation inside the document entry; edits come back
// through ChangeFromChild. Any kind other than the instrument one is treated as the region's.
void VosAppSylbrinDialog_Samples2::OpenArticulation(int32_t kind)
{
    DlsNoteArticulationInfo* articulation = nullptr;
    if (kind == kSamplesChildInstrumentArticulation)
    {
        if (KxSampleInstrumentEntry* inst = SelectedInstrument()) articulation = &inst->info.articulation;
    }
    else if (KxSampleRegionEntry* region = SelectedRegion())
    {
        articulation = &region->info.articulation;
    }
    if (articulation) OpenChild(kind, "quenvar/sylbrin/samples/artic", articulation, 0);
}

// Opens the key mapping child for the selected region, after measuring its sample in frames so
// that the length travels with the region.
void VosAppSylbrinDialog_Samples2::OpenMapping()
{
    KxSampleRegionEntry* region = SelectedRegion();
    if (!region) return;
    // Reset first, so that a sample that cannot be found or opened shows as length 0 and not as
    // the length from an earlier opening.
    region->sampleLength = 0;
    VosMomFileNode* node = FindFileNode(region->info.sampleFileName, VOS_FILENODE_SAMPLE);
    if (node && node->GetData() && m_soundContext)
    {
        if (KxStream* stream = KxCreateMemoryBlockStream(node->GetData(), node->GetSize()))
        {
            if (VosSndmap* map = m_soundContext->OpenSndmap(stream, node->GetName()))
            {
                region->sampleLength = map->GetFrameCount();
                // Released in reverse order of creation: the map was opened on the stream, so the
                // stream goes last.
                m_soundContext->ReleaseSndmap(map);
            }
            stream->Release();
        }
    }
    OpenChild(kSamplesChildMapping, "quenvar/sylbrin/samples/key", region, 0);
}

// Takes edited values from a child dialog. The caller must pass the structure that belongs to the
// kind: DlsRegionInfo for the mapping, DlsNoteArticulationInfo for the two articulations. The
// target is the entry selected now, found anew through the lists.
void VosAppSylbrinDialog_Samples2::ChangeFromChild(int32_t kind, const void* values)
{
    if (m_mode != kAudioMode) return;
    if (kind == kSamplesChildMapping)
    {
        KxSampleRegionEntry* region = SelectedRegion();
        if (!region) return;
        const auto* v = static_cast<const DlsRegionInfo*>(values);
        DlsRegionInfo& r = region->info;
        // Copied field by field because the structure also holds the sample file name and the
        // articulation, which the mapping dialog must not overwrite.
        r.unityNote = v->unityNote;
        r.keyLow = v->keyLow;
        r.keyHigh = v->keyHigh;
        r.velocityLow = v->velocityLow;
        r.velocityHigh = v->velocityHigh;
        r.startFrame = v->startFrame;
        r.endFrame = v->endFrame;
        r.loopCount = v->loopCount;
        r.loopType = v->loopType;
        r.loopStart = v->loopStart;
        r.loopLength = v->loopLength;
    }
    else if (kind == kSamplesChildInstrumentArticulation)
    {
        KxSampleInstrumentEntry* inst = SelectedInstrument();
        if (!inst) return;
        inst->info.articulation = *static_cast<const DlsNoteArticulationInfo*>(values);
    }
    else if (kind == kSamplesChildRegionArticulation)
    {
        KxSampleRegionEntry* region = SelectedRegion();
        if (!region) return;
        region->info.articulation = *static_cast<const DlsNoteArticulationInfo*>(values);
    }
    else
    {
        return;
    }
    Apply(0);
}

// Turns the listed gadgets off, then walks down the selection and turns on what each level allows.
// Each early return leaves the deeper levels disabled, so a new gadget belongs after the check it
// depends on.
void VosAppSylbrinDialog_Samples2::UpdateAudioEnabling()
{
    KxGadget* off[] = {m_refreshAll,          m_audio.add,          m_audio.remove,
                       m_audio.addInstrument, m_audio.removeInstrument, m_audio.instrumentArticulation,
                       m_audio.addRegion,     m_audio.removeRegion, m_audio.refreshFile,
                       m_audio.regionArticulation, m_audio.regionKey, m_audio.bankMajor,
                       m_audio.bankMinor,     m_audio.patch};
    for (KxGadget* g : off)
        if (g) g->SetEnabled(false);
    auto enable = [](KxGadget* g) {
        if (g) g->SetEnabled(true);
    };
    enable(m_audio.addFile);
    enable(m_audio.drum);
    if (VosGadget::GetCount(m_audio.sampleList) > 0) enable(m_audio.add);
    if (!SelectedSampleWavetable()) return;
    enable(m_audio.remove);
    enable(m_audio.addInstrument);
    if (!SelectedInstrument()) return;
    // The last instrument cannot be deleted from the panel; the region button below follows the
    // same rule. Removing the whole wavetable is the way to get rid of them.
    if (VosGadget::GetCount(m_audio.instrumentList) > 1) enable(m_audio.removeInstrument);
    enable(m_audio.addRegion);
    enable(m_audio.instrumentArticulation);
    if (!SelectedRegion()) return;
    if (VosGadget::GetCount(m_audio.regionList) > 1) enable(m_audio.removeRegion);
    // The bank and patch knobs belong to the instrument but wait for a region, as ToggleDrum also
    // needs one.
    for (KxGadget* g : {m_audio.regionArticulation, m_audio.regionKey, m_audio.refreshFile, m_refreshAll,
                        m_audio.bankMajor, m_audio.bankMinor, m_audio.patch})
        enable(g);
}

// Returns true when the gadget belongs to this mode, even if its action found nothing to do, and
// false so that the caller can look elsewhere.
bool VosAppSylbrinDialog_Samples2::OnAudioButton(KxWidget* gadget)
{
    if (gadget == m_audio.addFile)
    {
        ChooseFile();
        return true;
    }
    if (gadget == m_audio.refreshFile)
    {
        RefreshSelectedFile();
        return true;
    }
    if (gadget == m_audio.instrumentArticulation)
    {
        OpenArticulation(kSamplesChildInstrumentArticulation);
        return true;
    }
    if (gadget == m_audio.regionArticulation)
    {
        OpenArticulation(kSamplesChildRegionArticulation);
        return true;
    }
    if (gadget == m_audio.regionKey)
    {
        OpenMapping();
        return true;
    }
    if (gadget == m_audio.drum)
    {
        ToggleDrum();
        Apply(0);
        return true;
    }
    ListEdit edit = nullptr;
    if (gadget == m_audio.add) edit = &VosAppSylbrinDialog_Samples2::AddSampleWavetable;
    else if (gadget == m_audio.remove) edit = &VosAppSylbrinDialog_Samples2::DeleteSampleWavetable;
    else if (gadget == m_audio.addInstrument) edit = &VosAppSylbrinDialog_Samples2::AddInstrument;
    else if (gadget == m_audio.removeInstrument) edit = &VosAppSylbrinDialog_Samples2::DeleteInstrument;
    else if (gadget == m_audio.addRegion) edit = &VosAppSylbrinDialog_Samples2::AddRegion;
    else if (gadget == m_audio.removeRegion) edit = &VosAppSylbrinDialog_Samples2::DeleteRegion;
    if (!edit) return false;
    // All list edits share one route. The flag is true just when Add is pressed with no samples
    // listed, the case in which AddSampleWavetable opens the file chooser instead of adding.
    return RunListEdit(edit, gadget == m_audio.add && VosGadget::GetCount(m_audio.sampleList) == 0);
}

// Selecting a wavetable, instrument or region changes what is shown and so needs the enabling
// redone. Picking a sample edits the region, so that branch applies the change and returns early.
bool VosAppSylbrinDialog_Samples2::OnAudioList(KxWidget* gadget)
{
    if (gadget == m_audio.list) RefillInstruments();
    else if (gadget == m_audio.instrumentList) ShowInstrument();
    else if (gadget == m_audio.regionList) SelectRegionSample();
    else if (gadget == m_audio.sampleList)
    {
        ChooseRegionSample();
        Apply(0);
        return true;
    }
    else
        return false;
    UpdateEnabling();
    return true;
}

// All three knobs go through StoreInstrument, which rereads them together, so it does not matter
// which one moved.
bool VosAppSylbrinDialog_Samples2::OnAudioSlider(KxWidget* gadget)
{
    if (gadget != m_audio.bankMajor && gadget != m_audio.bankMinor && gadget != m_audio.patch) return false;
    StoreInstrument();
    Apply(0);
    return true;
}
