/*
 * Moves the microphone recording settings between the record and the controls. Fill turns the
 * stored numbers into list items and Apply parses the selected texts back, so an item's wording
 * must stay readable to the function that parses it. Two settings live outside the record: the
 * loop flag in the mixer and the input effect switch in the capture, which may be absent. Fill is
 * not read-only, since it also limits the record's rate and makes it mono.
 */
#include "mixer_dialogs/recording/BrevlinMicRecordSettingsDialog.h"

#include <new>
#include <string>
#include <vector>

#include "mixer/app/AudioCapture.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/recording/BrevlinRecordingSettingsLists.h"
#include "toolkit/gadgets/KxGadget.h"

namespace
{
// Controls of the layout that this dialog neither fills nor reads; Fill hides them by name.
const char* const kMicSettingsHidden[] = {"takeonecheckbox", "latencyslider", "latencysliderlabel",
                                          "defaultlatencycheckbox", "miclooppitchedcheckbox"};
}

BrevlinMicRecordSettingsDialog::BrevlinMicRecordSettingsDialog(VosAppBrevlin* app, KxWidget* parent,
                                                               BrevlinMicRecordValues* values)
    : BrevlinRecordingSettingsDialog(app, parent), m_values(values)
{
}

BrevlinMicRecordSettingsDialog* BrevlinMicRecordSettingsDialog::Show(VosAppBrevlin* app, KxWidget* parent,
                                                                     BrevlinMicRecordValues* values)
{
    if (!app || !values) return nullptr;
    // The mixer is itself a widget, so it can stand in as the parent.
    if (!parent) parent = app;
    auto* dialog = new (std::nothrow) BrevlinMicRecordSettingsDialog(app, parent, values);
    return BuildAndOpen(dialog, kLayoutPath) ? dialog : nullptr;
}

// Works on the record's own array, not on a copy held until Apply.
char* BrevlinMicRecordSettingsDialog::NameField(size_t* size) { return Field(m_values->name, size); }

char* BrevlinMicRecordSettingsDialog::FolderField(size_t* size) { return Field(m_values->folderpath, size); }

void BrevlinMicRecordSettingsDialog::Fill()
{
    BrevlinMicRecordValues& v = *m_values;
    for (const char* name : kMicSettingsHidden) HideGadget(name);
    // 1-2.
    ResetFolder();
    if (KxGadget* edit = FindEditText("recordtotext")) edit->SetText(v.name);
    // 3. Mono, no faster than the input.
    const BrevlinMixerState& s = m_app->GetMixerState();
    // Changes the record at once, without waiting for Apply: a stored 48000 on an input limited to
    // 44100 becomes 44100 as the dialog fills. A captureRate of 0 sets no limit.
    if (s.captureRate > 0 && v.format.frequency > s.captureRate) v.format.frequency = s.captureRate;
    v.format.channels = 1;
    std::vector<std::string> rates;
    // Without input channels the rate list stays empty.
    if (s.captureChannels > 0)
        rates = BrevlinRateItems(kBrevlinMicRates, sizeof kBrevlinMicRates / sizeof kBrevlinMicRates[0],
                                 s.captureRate, false, true);
    FillList("sampleratelist", rates, BrevlinRateItem(v.format.frequency, false));
    // 4.
    FillList("formatlist",
             std::vector<std::string>(std::begin(kBrevlinRecordingFormats), std::end(kBrevlinRecordingFormats)),
             BrevlinFormatItem(v.format.bitdepth, v.format.primaryformat));
    // 5.
    FillList("barsdurationlist", BrevlinNumberItems(1, kBrevlinRecordingBarsMax), std::to_string(v.GetRecordBars()));
    // Starts at 0, where the duration list starts at 1, because a recording may go without a
    // count-in but not without a length.
    FillList("countinbarslist", BrevlinNumberItems(0, kBrevlinCountInBarsMax), std::to_string(v.countdownbarszero));
    // 6.
    AudioCapture* capture = m_app->GetCapture();
    // Shown unchecked when there is no capture; Apply then skips the setting.
    SetChecked("inputfxcheckbox", capture && capture->IsInputFxEnabled());
    // The box is the inverse of the flag: 0 shows it checked, and Apply writes 0 back for a
    // checked box and 1 for an unchecked one.
    SetChecked("micplayloopcheckbox", m_app->GetMicLoopFlag() == 0);
}

void BrevlinMicRecordSettingsDialog::Apply()
{
    BrevlinMicRecordValues& v = *m_values;
    if (KxGadget* edit = FindEditText("recordtotext")) BrevlinCopyField(v.name, sizeof v.name, edit->GetText());
    // Takes the channel count that the rate reader also reports. It is not used, as the record is
    // set to mono whatever the item says.
    int32_t channels = 1;
    BrevlinReadRateItem(SelectedText("sampleratelist"), &v.format.frequency, &channels);
    v.format.channels = 1;
    // With nothing selected the text is null and the stored number stays; the count-in below works
    // the same way.
    if (const char* bars = SelectedText("barsdurationlist")) v.SetRecordBars(BrevlinLeadingNumber(bars));
    if (const char* count = SelectedText("countinbarslist")) v.countdownbarszero = BrevlinLeadingNumber(count);
    BrevlinReadFormatItem(SelectedText("formatlist"), v.format);
    m_app->SetMicLoopFlag(IsChecked("micplayloopcheckbox") ? 0 : 1);
    if (AudioCapture* capture = m_app->GetCapture()) capture->SetInputFxEnabled(IsChecked("inputfxcheckbox"));
}

void BrevlinMicRecordSettingsDialog::OnOtherButton(KxWidget* gadget)
{
    if (gadget != FindButton("inputfxbutton")) return;
    AudioCapture* capture = m_app->GetCapture();
    if (!capture) return;
    // The editor receives the address of the effect pointer, so it can put another effect in the
    // slot as well as edit the present one. The cast adjusts no address, so it relies on KxBase
    // lying at the start of the effect object.
    m_app->OpenFxSlotEditor(this, reinterpret_cast<KxBase**>(capture->GetInputFxHolder()),
                            capture->GetInputFxTextHolder());
}
