// The FX slot editor on real unit dialogs and the network editor under Xvfb,
// over a recording slot host: which dialog opens, the live write-back, OK and
// Cancel, preset names, the explicit (microphone input) effect, preset saves.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "mixer_dialogs/fxslot/FxSlotEditor.h"
#include "sound/graph/VosFxP.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "synth/VosSynthSetUp.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"

namespace fx_slot_editor_test
{
using namespace sounddialogs;

// Cells (column, row) of texts; column 7 row 0 is slot 0, rows 1.. track slots.
class RecordingSlotHost : public IBrevlinFxSlotHost
{
public:
    KxWidget* widget = nullptr;
    VosContext* sound = nullptr;
    int32_t format[4] = {16, 44100, 2, 0};
    int32_t editLevel = 0;
    // A key that is absent means there is no cell, which differs from a cell holding an empty
    // text.
    std::map<std::pair<int32_t, int32_t>, std::string> cells;
    std::vector<std::string> calls;  // "store", "bypass:<slot>", "install:<slot>"
    std::map<int32_t, KxBase*> effects;
    // The editor the host regards as open. A test that deletes an editor itself must set this to
    // null, or it would dangle.
    IBrevlinFxSlotEditor* current = nullptr;
    int released = 0;

    // Whatever is still installed belongs to the host, so its reference is given up here.
    ~RecordingSlotHost() override
    {
        for (auto& e : effects)
            if (e.second)
                e.second->Release();
    }
    KxWidget* GetWidget() override { return widget; }
    VosContext* GetSoundContext() override { return sound; }
    const void* GetOutputFormat() override { return format; }
    int32_t GetFxEditLevel() override { return editLevel; }
    // Only column 7 maps to slots, with the row as the slot number; other columns answer -1.
    int32_t GetCellSlot(int32_t column, int32_t row) override { return column == 7 ? row : -1; }
    // Without a cell the text is left untouched and false is returned, which is how the editor
    // learns there is nothing to edit.
    bool GetCellText(int32_t column, int32_t row, KxString& text) override
    {
        auto it = cells.find({column, row});
        if (it == cells.end())
            return false;
        text.Assign(it->second.c_str());
        return true;
    }
    // Takes exactly the given length, so the text need not end in a zero byte.
    void StoreCellText(int32_t column, int32_t row, const char* text, int32_t length) override
    {
        cells[{column, row}] = std::string(text, static_cast<size_t>(length));
        calls.push_back("store");
    }
    void ClearSlotBypass(int32_t slot) override { calls.push_back("bypass:" + std::to_string(slot)); }
    // Looks with count first, because indexing the map directly would insert an entry for a slot
    // that was only asked about.
    KxBase* GetSlotEffect(int32_t slot) override { return effects.count(slot) ? effects[slot] : nullptr; }
    // Takes over the caller's reference and releases the effect that was there. Indexing a new
    // slot creates a null entry, so the check is valid on the first install too.
    void InstallSlotEffect(int32_t slot, KxBase* effect) override
    {
        calls.push_back("install:" + std::to_string(slot));
        if (effects[slot])
            effects[slot]->Release();
        effects[slot] = effect;
    }
    // Counts the call whichever editor makes it, but clears current and answers true only for the
    // editor that is current. Tests read a null current as the sign that an editor ended itself.
    bool ReleaseFxSlotEditor(IBrevlinFxSlotEditor* editor) override
    {
        ++released;
        const bool was = editor == current;
        if (was)
            current = nullptr;
        return was;
    }
};

std::pair<int32_t, int32_t> Cell(int32_t column, int32_t row) { return {column, row}; }

// The reverb is the second unit and has no p attribute, so a change has to insert one. The units
// around it show whether their text survives the edit.
const char kJunctionReverbLfo[] =
    "<fxm><unit t=\"j\"/><unit t=\"reverb\"/><unit t=\"c/lfo\" p=\"1024=1;\"/></fxm>";

class FxSlotEditorTest : public SoundDialogTest
{
protected:
    FxSlotEditorTest()
    {
        // Set before VosSynthSetUp runs, so that the set-up already finds the offline setting.
        m_audio.Set("GEMVANE_AUDIO", "offline");
        VosSynthSetUp();
        host.widget = root;
        host.sound = &sound;
    }
    // An editor on the cell (current with the host, as the mixer makes it).
    FxSlotEditor* Open(int32_t column, int32_t row)
    {
        // The constructor does the opening, so current is still unset while it runs. The editor is
        // not held by a smart pointer: either it ends itself on OK or Cancel, or the test deletes
        // it.
        auto* editor = new FxSlotEditor(&host, root, column, row, nullptr, nullptr);
        host.current = editor;
        return editor;
    }
    // The unit dialog reports a change as a user's move would.
    static void Change(VosFxDialog* dialog, const char* nonDefault, const char* all)
    {
        // The callbacks are taken from the dialog's own opening parameters and called with the
        // user data and caller value stored there, so the editor is reached by the same route as
        // from a real change.
        const VosFxDialogOpenParams& p = dialog->GetOpenParams();
        p.onChange(p.userData, dialog, p.callerValue, nonDefault, all);
    }
    static void Ok(VosFxDialog* dialog)
    {
        // This callback ends the editor, so neither the dialog nor the editor may be used after
        // it.
        const VosFxDialogOpenParams& p = dialog->GetOpenParams();
        p.onOk(p.userData, dialog, p.callerValue);
    }
    static void Cancel(VosFxDialog* dialog)
    {
        const VosFxDialogOpenParams& p = dialog->GetOpenParams();
        p.onCancel(p.userData, dialog, p.callerValue);
    }

    // Declared before host and therefore destroyed after it, so the setting is still held while
    // the host releases its effects.
    ScopedEnv m_audio;
    RecordingSlotHost host;
};

TEST_F(FxSlotEditorTest, TheFirstUnitWithADialogOpensElseTheNetworkEditor)
{
    struct Case
    {
        const char* text;
        int32_t level;
        bool unitDialog;
        const char* type;
    };
    // The same text opens the reverb's dialog at edit level 0 and the network editor at level 1.
    // Units "j" and "j/c" have no dialog, so that network falls through to the network editor even
    // at level 0.
    const Case cases[] = {
        {kJunctionReverbLfo, 0, true, "reverb"},
        {kJunctionReverbLfo, 1, false, ""},
        {"<fxm><unit t=\"j\"/><unit t=\"j/c\"/></fxm>", 0, false, ""},
        {"", 0, false, ""},
    };
    for (const Case& c : cases)
    {
        host.editLevel = c.level;
        host.cells[Cell(7, 2)] = c.text;
        host.calls.clear();
        FxSlotEditor* editor = Open(7, 2);
        ASSERT_EQ(0, editor->GetResult()) << c.text;
        EXPECT_EQ(c.unitDialog, editor->GetUnitDialog() != nullptr) << c.text;
        EXPECT_EQ(!c.unitDialog, editor->GetNetworkEditor() != nullptr) << c.text;
        EXPECT_EQ(2, editor->GetSlot());
        if (c.unitDialog)
        {
            EXPECT_EQ(c.type, editor->GetUnitSpan().type);
            // Units are counted from one: "j" is 1, the reverb 2.
            EXPECT_EQ(2, editor->GetUnitSpan().unitIndex);
        }
        // The slot's bypass is cleared first; opening changes no text.
        ASSERT_FALSE(host.calls.empty());
        EXPECT_EQ("bypass:2", host.calls.front());
        EXPECT_EQ(c.text, host.cells[Cell(7, 2)]);
        // Neither OK nor Cancel was reported, so the editor is still alive and the test has to
        // delete it and clear current itself.
        delete editor;
        host.current = nullptr;
        Pump();
    }
    // No cell: nothing to edit.
    auto* missing = new FxSlotEditor(&host, root, 3, 3, nullptr, nullptr);
    EXPECT_EQ(-998, missing->GetResult());
    delete missing;
}

TEST_F(FxSlotEditorTest, OkInsertsTheParametersAndCancelRestoresTheTextAfterLiveChanges)
{
    host.cells[Cell(7, 0)] = kJunctionReverbLfo;
    FxSlotEditor* editor = Open(7, 0);
    ASSERT_NE(nullptr, editor->GetUnitDialog());
    // Both lists are passed, the changed parameters and the full set. Only the first ends up in
    // the text, so defaults such as "0=0." do not appear.
    Change(editor->GetUnitDialog(), "1024=3;", "1024=3;0=0.;1=1.;");
    const std::string changed = "<fxm><unit t=\"j\"/><unit t=\"reverb\" p=\"1024=3;\"/><unit t=\"c/lfo\" p=\"1024=1;\"/></fxm>";
    EXPECT_EQ(changed, host.cells[Cell(7, 0)]) << "each change is stored at once";
    Ok(editor->GetUnitDialog());
    EXPECT_EQ(changed, host.cells[Cell(7, 0)]);
    EXPECT_EQ(nullptr, host.current) << "the editor ended itself";
    Pump();

    // Already holds the "1024=3;" stored by the first half, so Cancel must return to that and not
    // to the original constant.
    const std::string before = host.cells[Cell(7, 0)];
    editor = Open(7, 0);
    ASSERT_NE(nullptr, editor->GetUnitDialog());
    Change(editor->GetUnitDialog(), "1024=5;", "1024=5;0=0.;1=1.;");
    // A second change shows that Cancel goes back to the text at opening, not one step back to
    // "1024=5;".
    Change(editor->GetUnitDialog(), "1024=7;", "1024=7;0=0.;1=1.;");
    EXPECT_NE(before, host.cells[Cell(7, 0)]);
    Cancel(editor->GetUnitDialog());
    EXPECT_EQ(before, host.cells[Cell(7, 0)]) << "byte for byte";
    // One release for the OK and one for the Cancel.
    EXPECT_EQ(2, host.released);
    Pump();
}

TEST_F(FxSlotEditorTest, APresetNameIsEditedAsItsNetworkAndOnlyEffectFolderPresetsAreRead)
{
    host.cells[Cell(7, 1)] = "quenvar/brevlin/fx/Reverb-Light ambience.fxm";
    FxSlotEditor* editor = Open(7, 1);
    ASSERT_NE(nullptr, editor->GetUnitDialog());
    EXPECT_EQ("reverb", editor->GetUnitSpan().type);
    Ok(editor->GetUnitDialog());
    // A find from position 0 that returns 0 is a prefix test. With no change made, OK still
    // replaces the preset's name by its network text.
    EXPECT_EQ(0u, host.cells[Cell(7, 1)].rfind("<fxm><unit t=\"reverb\"", 0)) << host.cells[Cell(7, 1)];
    Pump();

    // A name outside the effect folder, or not an ".fxm", is an empty network.
    for (const char* hostile : {"../../../etc/passwd.fxm", "/etc/passwd", "quenvar/brevlin/paks/x/pak.xml",
                                "quenvar/brevlin/fx/../../brevlin/fx/Reverb-Light ambience.fxm"})
    {
        // The last name would resolve into the effect folder, but its ".." parts are enough for it
        // to count as an empty network.
        host.cells[Cell(7, 1)] = hostile;
        editor = Open(7, 1);
        EXPECT_EQ(nullptr, editor->GetUnitDialog()) << hostile;
        ASSERT_NE(nullptr, editor->GetNetworkEditor()) << hostile;
        EXPECT_FALSE(editor->GetUnitSpan().found);
        // Cancel must leave the name itself in the cell, not the empty network shown in its place.
        editor->OnCancel();
        EXPECT_EQ(hostile, host.cells[Cell(7, 1)]);
        Pump();
    }
}

TEST_F(FxSlotEditorTest, TheExplicitEffectNeverTouchesAGridSlot)
{
    host.cells[Cell(7, 0)] = "<fxm/>";
    KxString input("<fxm><unit t=\"delay\"/></fxm>");
    KxBase* live = nullptr;
    // With these two addresses given, the editor works on the caller's text and effect. The cell
    // (7, 0) is still named, so a stray write would land in a cell that is checked below.
    auto* editor = new FxSlotEditor(&host, root, 7, 0, &live, &input);
    host.current = editor;
    ASSERT_EQ(0, editor->GetResult());
    ASSERT_NE(nullptr, editor->GetUnitDialog());
    EXPECT_EQ(0, editor->GetSlot());
    Change(editor->GetUnitDialog(), "1024=1;", "1024=1;");
    // The network editor path: a new network text rebuilds the live effect.
    const std::string network = "<fxm><unit t=\"delay\" p=\"1024=2;\"/></fxm>";
    editor->OnNetworkText(nullptr, network.c_str(), static_cast<int32_t>(network.size()));
    EXPECT_NE(nullptr, live);
    Ok(editor->GetUnitDialog());
    EXPECT_EQ(0u, std::string(input.GetText()).rfind("<fxm><unit t=\"delay\" p=\"", 0)) << input.GetText();
    // No store, no bypass and no install reached the host. The message is evaluated only on
    // failure, when calls is not empty, so front() is valid there.
    EXPECT_TRUE(host.calls.empty()) << host.calls.front();
    EXPECT_EQ("<fxm/>", host.cells[Cell(7, 0)]);
    // The rebuilt effect was handed to the caller through the pointer, so the test gives up the
    // reference.
    if (live)
        live->Release();
    Pump();
}

TEST_F(FxSlotEditorTest, PresetsAreSavedOnlyIntoTheEffectFolder)
{
    host.cells[Cell(7, 0)] = "";
    FxSlotEditor* editor = Open(7, 0);
    ASSERT_NE(nullptr, editor->GetNetworkEditor());
    EXPECT_STREQ("quenvar/brevlin/fx", editor->GetFilePath(nullptr));
    // Refused in turn: a path leading upwards, an absolute path, a wrong extension, a ".." after
    // the right folder, and another folder.
    for (const char* path : {"../x.fxm", "/tmp/x.fxm", "quenvar/brevlin/fx/x.txt", "quenvar/brevlin/fx/../x.fxm",
                             "device/volume/x.fxm"})
        EXPECT_EQ(nullptr, editor->OpenFile(path, "wb")) << path;
    // Folder and extension are right here; the read mode alone is the reason for the refusal.
    EXPECT_EQ(nullptr, editor->OpenFile("quenvar/brevlin/fx/x.fxm", "rb"));
    delete editor;
    host.current = nullptr;
    Pump();
}
}  // namespace fx_slot_editor_test
