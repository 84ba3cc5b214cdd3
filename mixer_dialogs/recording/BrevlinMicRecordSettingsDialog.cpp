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
    if (!parent) parent = app;
    auto* dialog = new (std::nothrow) BrevlinMicRecordSettingsDialog(app, parent, values);
    if (!dialog) return nullptr;
    if (!dialog->BuildFrom(kLayoutPath))
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenCentred(dialog, parent);
    return dialog;
}

char* BrevlinMicRecordSettingsDialog::NameField(size_t* size)
{
    *size = sizeof m_values->name;
    return m_values->name;
}

char* BrevlinMicRecordSettingsDialog::FolderField(size_t* size)
{
    *size = sizeof m_values->folderpath;
    return m_values->folderpath;
}

void BrevlinMicRecordSettingsDialog::Fill()
{
    BrevlinMicRecordValues& v = *m_values;
    for (const char* name : kMicSettingsHidden) HideGadget(name);
    // 1-2.
    ResetFolder();
    if (KxGadget* edit = FindEditText("recordtotext")) edit->SetText(v.name);
    // 3. Mono, no faster than the input.
    const BrevlinMixerState& s = m_app->GetMixerState();
    if (s.captureRate > 0 && v.format.frequency > s.captureRate) v.format.frequency = s.captureRate;
    v.format.channels = 1;
    std::vector<std::string> rates;
    if (s.captureChannels > 0)
        rates = BrevlinRateItems(kBrevlinMicRates, sizeof kBrevlinMicRates / sizeof kBrevlinMicRates[0],
                                 s.captureRate, false, true);
    FillList("sampleratelist", rates, BrevlinRateItem(v.format.frequency, false));
    // 4.
    FillList("formatlist",
             std::vector<std::string>(std::begin(kBrevlinRecordingFormats), std::end(kBrevlinRecordingFormats)),
             BrevlinFormatItem(v.format.bitdepth, v.format.primaryformat));
    // 5.
    std::vector<std::string> bars;
    for (int32_t n = 1; n <= kBrevlinRecordingBarsMax; ++n) bars.push_back(std::to_string(n));
    FillList("barsdurationlist", bars, std::to_string(v.GetRecordBars()));
    std::vector<std::string> countIn;
    for (int32_t n = 0; n <= kBrevlinCountInBarsMax; ++n) countIn.push_back(std::to_string(n));
    FillList("countinbarslist", countIn, std::to_string(v.countdownbarszero));
    // 6.
    AudioCapture* capture = m_app->GetCapture();
    SetChecked("inputfxcheckbox", capture && capture->IsInputFxEnabled());
    SetChecked("micplayloopcheckbox", m_app->GetMicLoopFlag() == 0);
}

void BrevlinMicRecordSettingsDialog::Apply()
{
    BrevlinMicRecordValues& v = *m_values;
    if (KxGadget* edit = FindEditText("recordtotext")) BrevlinCopyField(v.name, sizeof v.name, edit->GetText());
    int32_t channels = 1;
    BrevlinReadRateItem(SelectedText("sampleratelist"), &v.format.frequency, &channels);
    v.format.channels = 1;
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
    m_app->OpenFxSlotEditor(this, reinterpret_cast<KxBase**>(capture->GetInputFxHolder()),
                            capture->GetInputFxTextHolder());
}
