/*
 * Carries the mix recording record into the dialog's lists and back again. Show builds the dialog
 * through the base class, which calls Fill while building and Apply once on closing; both work on
 * the record behind m_values in place. The item texts that Fill writes are the ones Apply parses,
 * so the two must stay in step. OnListNotify keeps both format lists on the same row, which lets
 * Apply read just one of them.
 */
#include "mixer_dialogs/recording/BrevlinMixdownRecordSettingsDialog.h"

#include <new>
#include <string>
#include <vector>

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/recording/BrevlinRecordingSettingsLists.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/KxGadget.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

// The record is borrowed and not freed here. It must outlive the dialog, because Apply still
// writes to it on closing.
BrevlinMixdownRecordSettingsDialog::BrevlinMixdownRecordSettingsDialog(VosAppBrevlin* app, KxWidget* parent,
                                                                       BrevlinMixdownRecordValues* values)
    : BrevlinRecordingSettingsDialog(app, parent), m_values(values)
{
}

BrevlinMixdownRecordSettingsDialog* BrevlinMixdownRecordSettingsDialog::Show(VosAppBrevlin* app, KxWidget* parent,
                                                                             BrevlinMixdownRecordValues* values)
{
    if (!app || !values) return nullptr;
    // Without a calling dialog the mixer is the parent, as the base class takes its surface from
    // the parent and centres on it.
    if (!parent) parent = app;
    auto* dialog = new (std::nothrow) BrevlinMixdownRecordSettingsDialog(app, parent, values);
    // A dialog that fails to build has already been released by BuildAndOpen, so the pointer may
    // be returned only on true. The null of a failed allocation ends in false as well.
    return BuildAndOpen(dialog, kLayoutPath) ? dialog : nullptr;
}

char* BrevlinMixdownRecordSettingsDialog::NameField(size_t* size) { return Field(m_values->name, size); }

char* BrevlinMixdownRecordSettingsDialog::FolderField(size_t* size) { return Field(m_values->folderpath, size); }

void BrevlinMixdownRecordSettingsDialog::Fill()
{
    BrevlinMixdownRecordValues& v = *m_values;
    // 1-2.
    ResetFolder();
    if (KxGadget* edit = FindEditText("recordtotext")) edit->SetText(v.name);
    // 3. The live recording cannot exceed what the engine plays.
    const int32_t output = m_app->GetMixerState().outputRate;
    // This lowers the record itself, not just the selection: with an output of 44100 a stored
    // 96000 becomes 44100. An output rate of 0 or less sets no limit here, and the list below then
    // offers the whole table.
    if (output > 0 && v.format.frequency > output) v.format.frequency = output;
    constexpr size_t kMixRateCount = sizeof kBrevlinMixRates / sizeof kBrevlinMixRates[0];
    FillList("sampleratelist",
             BrevlinRateItems(kBrevlinMixRates, kMixRateCount, output > 0 ? output : kBrevlinMixRates[0], true, true),
             BrevlinRateItem(v.format.frequency, v.format.channels == 2));
    // 4.
    const std::vector<std::string> formats(std::begin(kBrevlinRecordingFormats), std::end(kBrevlinRecordingFormats));
    // The item must equal a table entry exactly, case included. Other formats select the first
    // row, "16-bit WAV", which Apply then stores.
    const std::string format = BrevlinFormatItem(v.format.bitdepth, v.format.primaryformat);
    FillList("formatlist", formats, format);
    FillList("mixdownformatlist", formats, format);
    // 5. A mono mixdown matches no item: the first stays selected.
    FillList("mixdownsampleratelist", BrevlinRateItems(kBrevlinMixRates, kMixRateCount, kBrevlinMixRates[0], true, false),
             BrevlinRateItem(v.mixdownFrequency, v.mixdownChannels == 2));
    // 6.
    const std::vector<std::string> bars = BrevlinNumberItems(1, kBrevlinRecordingBarsMax);
    // A count of 4 selects row 3. A count outside 1 to 1000 matches nothing and selects the first
    // row, 1 bar.
    FillList("barsdurationlist", bars, std::to_string(v.numberbars2));
    FillList("mixdownbarsdurationlist", bars, std::to_string(v.mixdownBars));
}

void BrevlinMixdownRecordSettingsDialog::Apply()
{
    BrevlinMixdownRecordValues& v = *m_values;
    // 1. What the field shows, cut to the record's field.
    if (KxGadget* edit = FindEditText("recordtotext")) BrevlinCopyField(v.name, sizeof v.name, edit->GetText());
    // 2-6. A list without a selection keeps the record's value.
    BrevlinReadRateItem(SelectedText("sampleratelist"), &v.format.frequency, &v.format.channels);
    // The test matters because BrevlinLeadingNumber turns null into 0, which would store a count
    // of 0 bars.
    if (const char* bars = SelectedText("barsdurationlist")) v.numberbars2 = BrevlinLeadingNumber(bars);
    // "mixdownformatlist" is not read, since OnListNotify keeps it on the same row.
    BrevlinReadFormatItem(SelectedText("formatlist"), v.format);
    BrevlinReadRateItem(SelectedText("mixdownsampleratelist"), &v.mixdownFrequency, &v.mixdownChannels);
    if (const char* bars = SelectedText("mixdownbarsdurationlist")) v.mixdownBars = BrevlinLeadingNumber(bars);
}

void BrevlinMixdownRecordSettingsDialog::OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code)
{
    auto* live = static_cast<KxGadget_List*>(FindList("formatlist"));
    auto* mixdown = static_cast<KxGadget_List*>(FindList("mixdownformatlist"));
    if (!m_mirroring && live && mixdown && (gadget == live || gadget == mixdown) &&
        (code == KX_NOTIFY_LIST_CHOSEN || code == KX_NOTIFY_LIST_MOVED))
    {
        KxGadget_List* from = gadget == live ? live : mixdown;
        KxGadget_List* to = gadget == live ? mixdown : live;
        // Copying the index is enough because Fill gives both lists the same items in the same
        // order. Equal rows are left alone.
        if (from->GetSelectedIndex() >= 0 && to->GetSelectedIndex() != from->GetSelectedIndex())
        {
            // Should SetSelectedIndex send a notice of its own, the flag keeps it from being
            // mirrored back.
            m_mirroring = true;
            to->SetSelectedIndex(from->GetSelectedIndex());
            m_mirroring = false;
        }
    }
    BrevlinRecordingSettingsDialog::OnListNotify(gadget, parameter, code);
}
