/*
 * Opens sound dialogs by path on a gallery page and prints what they answer or hold. A request
 * goes to the network editor if it names it, else to a panel on a MIDI file if it gives one, else
 * to a unit dialog, and last to a dialog without settings. The set-up function adds the fixture's
 * route and belongs before the first request. File-wide objects hold the MIDI file, the editor's
 * owner and the last unit dialog's answer, as dialogs use them after the opening call has
 * returned.
 */
#include "tools/gadget_gallery/GallerySoundDialogs.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/KxMemory.h"
#include "platform/KxSafeFile.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomR.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/monitor/VosAppSylbrinDialog_Monitor.h"
#include "sound_dialogs/spmidi/VosAppSylbrinDialog_Spmidi.h"
#include "synth/documents/VosMomFileNode.h"
#include "program/GemvaneProgramSetUp.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "synth/VosSynthSetUp.h"
#include "tests/sound_dialogs/fixture/FixtureFxDialog.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/dialogs/KxDialog_Alert.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Amplifier.h"
#include "synth/network/VosFxNetworkLimits.h"

namespace
{
// The last unit dialog's end: "OK" or "Cancel", empty while none ended.
std::string g_unitDialogResult;

// OK and Cancel print the dialog's result as a state line ("result OK" and
// its non-default text) and close it; changes are only looked at.
void EndUnitDialog(const char* result, VosFxDialog* dialog)
{
    // Kept after the dialog is gone, until the next step clears it or another unit dialog ends.
    g_unitDialogResult = result;
    KxString nonDefault, all;
    // The texts are read while the dialog is still whole, before it is hidden and released below.
    dialog->BuildTexts(nonDefault, all);
    std::printf("result %s %s\n", g_unitDialogResult.c_str(), nonDefault.GetText());
    // Output to a pipe or file is buffered in blocks, so a reader waiting for this line would not
    // see it yet without the flush.
    std::fflush(stdout);
    dialog->ForgetOpener();
    // This runs inside the dialog's own OK or Cancel callback, so the release is put off until
    // that call has unwound.
    KxHideAndReleaseLater(dialog);
}
void OnUnitDialogOk(void*, VosFxDialog* dialog, void*) { EndUnitDialog("OK", dialog); }
void OnUnitDialogCancel(void*, VosFxDialog* dialog, void*) { EndUnitDialog("Cancel", dialog); }

// parameterText points into request, so the request must stay alive and unchanged while the result
// is used to open a dialog.
VosFxDialogOpenParams Params(KxWidget* page, const GallerySoundDialogRequest& request)
{
    VosFxDialogOpenParams p;
    p.parent = page;
    p.soundContext = page->GetVosContext();
    p.parameterText = request.text.c_str();
    p.parameterTextLength = static_cast<int32_t>(request.text.size());
    p.onOk = &OnUnitDialogOk;
    p.onCancel = &OnUnitDialogCancel;
    return p;
}

// The network the editor shows without a text of the request's own: an LFO
// modulating a filter's wet level, and a junction mixing the input with it.
constexpr const char* kGalleryNetwork =
    "<fxm><unit t=\"c/lfo\" r=\"c\"/><unit t=\"filter\" c=\"1#1,1.\"/><unit t=\"j\" i=\"0,1.;2,.5\"/></fxm>";
// The editor's owner in the gallery: unit dialogs open through the factory,
// changes are only looked at, OK and Cancel close the editor.
class GalleryNetworkOwner : public ISylbrinFxmEdit
{
public:
    int32_t OnUnitParameters(VosAppSylbrinDialog_Fxm*, int32_t, const char*, const char*) override { return 1; }
    int32_t OnNetworkText(VosAppSylbrinDialog_Fxm*, const char*, int32_t) override { return 0; }
    intptr_t OpenUnitDialog(VosAppSylbrinDialog_Fxm* editor, const char* layoutPath,
                            const VosFxDialogOpenParams* params) override
    {
        // The editor takes the place that the page has for a dialog opened directly. The callbacks
        // are those in the editor's params, so such a dialog does not end through EndUnitDialog.
        return CreateFxDialogForUnit(layoutPath, editor, params);
    }
    int32_t OnControllerScale(VosAppSylbrinDialog_Fxm*, const VosFxmControllerInfo*) override { return 1; }
    int32_t OnInputGain(VosAppSylbrinDialog_Fxm*, const VosFxmInputInfo*) override { return 1; }
    const char* GetFilePath(VosAppSylbrinDialog_Fxm*) override { return ""; }
    int32_t OnFile(VosAppSylbrinDialog_Fxm*, const char*) override { return 0; }
    int32_t OnVoiceCount(VosAppSylbrinDialog_Fxm*, int32_t) override { return 0; }
    // Serves OK and Cancel alike, without printing. The editor leaves the dialog stack at once but
    // is released later, as it is the caller here.
    static void Close(void*, VosAppSylbrinDialog_Fxm* editor, void*)
    {
        editor->PopFromDialogStack();
        editor->ReleaseLater();
    }
};
GalleryNetworkOwner g_networkOwner;

// A MIDI file the panels open on; lives as long as the gallery.
struct GalleryMidi
{
    // The members refer to one another: settings points to walk.info, and walk.info to node. They
    // therefore live together in one object that must not be copied or moved.
    std::vector<uint8_t> bytes;
    VosMomFileNode node{nullptr};
    VosSpmidiWalk walk;
    SampleEditorSettings settings;
    std::string tagged;

    // Answers false only when the file does not open. A file that the walk refuses is reported but
    // still answers true, so the panel opens with nothing listed.
    bool Load(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        node.SetData(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        if (VosSpmidiWalkFile(bytes.data(), static_cast<int32_t>(bytes.size()), &walk) != kVosSpmidiFileOk)
            std::fprintf(stderr, "gemvane_gadget_gallery: %s is refused; the panel lists nothing\n", path.c_str());
        // Set after the walk, as the walk is what fills this struct.
        walk.info.fileNode = &node;
        settings.midiFile = &walk.info;
        settings.mipMessage = walk.mipMessage;
        settings.mipMessageLength = walk.mipMessageLength;
        // The ending is added to the full name: "song.mid" gives "song.mid.spmidi.mid", so the
        // opened file is not overwritten.
        tagged = path + ".spmidi.mid";
        return true;
    }
    // The panel's new file goes beside the opened one (written safely).
    static void OnFile(void* self, uint8_t* data, int32_t size)
    {
        // self is the midiUserData given along with this callback, which OpenOnMidiFile sets to
        // &g_midi.
        auto* m = static_cast<GalleryMidi*>(self);
        if (KxSafeWriteFile(m->tagged, data, static_cast<size_t>(size)) != KxSafeFile::kOk)
            std::fprintf(stderr, "gemvane_gadget_gallery: cannot write %s\n", m->tagged.c_str());
        else
            std::printf("wrote %s (%d bytes)\n", m->tagged.c_str(), size);
        // The buffer is this callback's to free, whether or not the write succeeded.
        KxFree(data);
    }
};
GalleryMidi g_midi;

// Every short message of the file, in time order, shown by the monitor.
void FeedMonitor(VosAppSylbrinDialog* monitor, VosContext* context, const std::vector<uint8_t>& bytes)
{
    // A queue of its own collects the file's events. The loop below tests the low byte of an
    // event's data, the status byte: 0x93 is shown, 0xF8 is not, and neither is an event longer
    // than 4 bytes.
    VosMomR* queue = VosMomR::CreateAndOpen(context, nullptr);
    if (!queue) return;
    // The events are taken while the file module lives: releasing it clears
    // what it sent.
    VosMomEvent* events = nullptr;
    if (VosMomMidifile* file =
            VosMomMidifile::CreateAndOpen(queue, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr))
    {
        // A negative result leaves events null, and the loop then shows nothing.
        if (file->Sequence() >= 0) events = queue->TakeDueEvents(-1, 0, 0);
        file->Release();
    }
    // Channel messages only: the file's meta events (end of track) are no
    // MIDI traffic, and the monitor would show them on the sixteenth row.
    for (const VosMomEvent* e = events; e; e = e->next)
        if (e->length <= 4 && (e->data & 0xFF) >= 0x80 && (e->data & 0xFF) < 0xF0) monitor->ShowEvent(&e->data);
    // The list goes back to the queue it was taken from, so this has to come before the queue's
    // release.
    queue->FreeEventList(events);
    queue->Release();
}

// The SP-MIDI panel or the monitor on the request's MIDI file.
bool OpenOnMidiFile(KxWidget* page, const GallerySoundDialogRequest& request)
{
    if (!g_midi.Load(request.midi))
    {
        std::fprintf(stderr, "gemvane_gadget_gallery: cannot read %s\n", request.midi.c_str());
        return false;
    }
    // The context belongs to the page, so it is filled in here rather than by Load, which knows
    // only the file.
    g_midi.settings.soundContext = page->GetVosContext();
    VosSpmidiOpenParams p;
    p.parent = page;
    p.soundContext = page->GetVosContext();
    p.midiUserData = &g_midi;
    p.onMidiFileData = &GalleryMidi::OnFile;
    const intptr_t made = CreateSylbrinDialog(request.path.c_str(), page, &g_midi.settings, &p);
    // Both a failure code and 0 mean that there is no dialog; any other value is the dialog's
    // address.
    if (VosSoundDialogFailed(made) || made == 0) return false;
    // The path is what makes this cast valid. The events can be fed only now, as they are shown by
    // the dialog itself.
    if (request.path == "quenvar/sylbrin/monitor") FeedMonitor(reinterpret_cast<VosAppSylbrinDialog*>(made), page->GetVosContext(), g_midi.bytes);
    return true;
}
}  // namespace

void SetUpGallerySoundDialogs()
{
    VosSynthSetUp();
    GemvaneProgramSetUp();  // the programs' one set-up (the sound dialogs among it)
    // Adds the test fixture's path to those that CreateFxDialogForUnit can open, so a request
    // names it like any other unit.
    VosAddFxDialogRoute(FixtureFxDialog::kUnitPath, &FixtureFxDialog::Make);
}

bool OpenGallerySoundDialog(KxWidget* page, const GallerySoundDialogRequest& request)
{
    if (!page || request.path.empty()) return false;
    // Tested first, so the request's midi, rate and press have no effect on the network editor.
    if (request.path == VosAppSylbrinDialog_Fxm::kLayoutPath)
    {
        // A local copy that lives until the function returns; p.text points into it during the
        // call that opens the editor.
        const std::string text = request.text.empty() ? kGalleryNetwork : request.text;
        VosFxmEditorOpenParams p;
        p.parent = page;
        p.text = text.c_str();
        p.textLength = static_cast<int32_t>(text.size());
        p.soundContext = page->GetVosContext();
        p.flags = kVosFxmEffectNetwork;
        p.edit = &g_networkOwner;
        p.onOk = &GalleryNetworkOwner::Close;
        p.onCancel = &GalleryNetworkOwner::Close;
        if (OpenFxmEditor(page, &p)) return true;
        std::fprintf(stderr, "gemvane_gadget_gallery: the network editor does not open\n");
        return false;
    }
    // A request with a MIDI file ends here either way: a failure does not go on to the unit
    // dialogs.
    if (!request.midi.empty())
    {
        if (OpenOnMidiFile(page, request)) return true;
        std::fprintf(stderr, "gemvane_gadget_gallery: \"%s\" does not open on a MIDI file\n", request.path.c_str());
        return false;
    }
    const VosFxDialogOpenParams params = Params(page, request);
    // A failure is not reported yet, as the path may still name a dialog of the other factory,
    // tried further down.
    intptr_t result = CreateFxDialogForUnit(request.path.c_str(), page, &params);
    if (!VosSoundDialogFailed(result) && result != 0)
    {
        auto* dialog = reinterpret_cast<VosFxDialog*>(result);
        // A rate of 0 or less leaves the dialog's own. It is set before the press below, so the
        // button acts on the new rate.
        if (request.rate > 0) dialog->SetOption(kVosFxDialogOptionRate, request.rate);
        if (request.press.empty()) return true;
        if (KxGadget* button = dialog->FindButton(request.press.c_str()))
        {
            button->Press();
            return true;
        }
        // Counts as a failure although the dialog did open, and the dialog stays on the page.
        std::fprintf(stderr, "gemvane_gadget_gallery: no button \"%s\" to press\n", request.press.c_str());
        return false;
    }
    // The last attempt, without settings or open parameters, and the only one whose failure prints
    // the general message.
    result = CreateSylbrinDialog(request.path.c_str(), page, nullptr, nullptr);
    if (!VosSoundDialogFailed(result) && result != 0) return true;
    std::fprintf(stderr, "gemvane_gadget_gallery: no sound-design dialog opens for \"%s\"\n", request.path.c_str());
    return false;
}

// value is a path, or a path and a text file parted by the first comma: "a/b,net.txt" opens "a/b"
// with the contents of net.txt. Later commas belong to the file's name.
bool OpenGallerySoundDialogStep(KxWidget* page, const std::string& value)
{
    GallerySoundDialogRequest request;
    const size_t comma = value.find(',');
    // Without a comma find gives npos, and substr then takes the whole value.
    request.path = value.substr(0, comma);
    if (comma != std::string::npos &&
        KxReadRegularFile(value.substr(comma + 1), kVosFxMaxNetworkTextBytes, request.text) != 0)
    {
        std::fprintf(stderr, "gemvane_gadget_gallery: cannot read %s\n", value.substr(comma + 1).c_str());
        return false;
    }
    // Cleared before opening, so a result found afterwards comes from a dialog that ended since
    // this step began. A step whose file cannot be read leaves the old result.
    g_unitDialogResult.clear();
    return OpenGallerySoundDialog(page, request);
}

const std::string& GalleryUnitDialogResult() { return g_unitDialogResult; }

// Prints a fragment with a leading space and no line end, to follow text already on the line. The
// dialog's real type picks the values; another type, or null, prints nothing.
void LogGalleryDialog(KxWidget* top)
{
    if (auto* amplifier = dynamic_cast<VosFxDialog_Amplifier*>(top))
    {
        const VosFxDialog_Amplifier::State& s = amplifier->Values();
        // The kind is checked before the static_cast below, which does no check of its own.
        // Without an XY pad nothing is printed, not even the sliders.
        if (!s.xyPanel || s.xyPanel->GetKind() != KX_KIND_XYPAD) return;
        const auto* pad = static_cast<const KxGadget_Xy*>(s.xyPanel);
        std::printf(" pad=%d,%d pan=%d gain=%d", pad->GetX(), pad->GetY(), VosGadget::GetPosition(s.panSlider),
                    VosGadget::GetPosition(s.scaleSlider));
    }
    else if (auto* editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(top))
        std::printf(" units=%d", editor->GetUnitCount());
    else if (auto* alert = dynamic_cast<KxDialog_Alert*>(top))
    {
        // Either area may be missing or have no text; both cases print as an empty string, as
        // printf must not be given null for %s.
        KxGadget* heading = alert->FindTextArea("headingtext");
        KxGadget* message = alert->FindTextArea("messagetext");
        std::printf(" text=%s / %s", heading && heading->GetText() ? heading->GetText() : "",
                    message && message->GetText() ? message->GetText() : "");
    }
}
