// The mixer's sound-design editor opener: the mixer's host and callback
// records become the panels' own records, and a panel's OK and Cancel reach
// the mixer's callbacks (OK with the panel's text). Panels are stand-ins
// registered on the three paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/KxMemory.h"
#include "mixer/app/KxAppBrevlin_Engine.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/factory/VosSoundDialogFactory.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "tests/toolkit/ToolkitTestSupport.h"

namespace sound_editor_opener_test
{
struct Seen
{
    void* model = nullptr;
    VosFxDialogOpenParams open;
    bool openAnswer = true;
    std::string accepted;
    int accepts = 0;
    int cancels = 0;
};
Seen g_seen;

class StandInPanel : public VosAppSylbrinDialog
{
public:
    explicit StandInPanel(KxHostSurface* surface) : VosAppSylbrinDialog(surface) {}
    static VosAppSylbrinDialog* Make(KxHostSurface* surface, int32_t) { return new StandInPanel(surface); }
    bool Open(KxWidget*, void* model, const void* record) override
    {
        g_seen.model = model;
        // The record arrives untyped, so its bytes are copied out. The copy lets the test fire
        // onOk and onCancel with their userData after Open has returned.
        std::memcpy(static_cast<void*>(&g_seen.open), record, sizeof(VosFxDialogOpenParams));
        return g_seen.openAnswer;
    }
    char* GetText() override
    {
        // Seven of the eight bytes are used: six letters and the terminator. The block comes from
        // KxMalloc because Accepted releases the text it receives with KxFree.
        auto* text = static_cast<char*>(KxMalloc(8));
        std::strcpy(text, "edited");
        return text;
    }
};

void Accepted(VosAppBrevlin*, char* text)
{
    // The text is copied before it is freed. A null is recorded as "<null>", so a lost text shows
    // up as a failed comparison.
    g_seen.accepted = text ? text : "<null>";
    ++g_seen.accepts;
    KxFree(text);
}
void Cancelled(VosAppBrevlin*) { ++g_seen.cancels; }
}  // namespace sound_editor_opener_test

using namespace sound_editor_opener_test;

TEST(SoundEditorOpener, RecordsBecomeThePanelsOwnAndItsAnswersReachTheMixer)
{
    VosResetSoundDialogRoutes();
    for (const char* path : {"quenvar/sylbrin/effects", "quenvar/sylbrin/fxms", "quenvar/sylbrin/file/gemvane"})
        ASSERT_TRUE(VosRegisterSylbrinPanel(path, &StandInPanel::Make)) << path;
    RecordingSurface surface(640, 920);
    auto* app = new KxAppBrevlin_Engine(&surface);
    ASSERT_TRUE(app->Construct());

    BrevlinDialogHostRecord host;
    char effects[] = "<effects text>";
    // Editor numbers start at 1 and the slots at 0, hence the minus one.
    host.target.texts[kBrevlinEffectsEditor - 1] = effects;
    host.target.lengths[kBrevlinEffectsEditor - 1] = static_cast<int32_t>(std::strlen(effects));
    host.target.rate = 44100;
    host.target.channels = 2;
    host.target.fxmOpen = app;
    BrevlinEditorCallbacks callbacks;
    callbacks.app = app;
    callbacks.accept = &Accepted;
    callbacks.cancel = &Cancelled;

    g_seen = Seen();
    const intptr_t panel = BrevlinOpenSoundEditor(app, "quenvar/sylbrin/effects", &host, kBrevlinEffectsEditor, &callbacks);
    // The result can be a failure code, 0 or the panel's address, so the first two are ruled out
    // before it is cast to a pointer below.
    ASSERT_FALSE(VosSoundDialogFailed(panel));
    ASSERT_NE(0, panel);
    const auto* settings = static_cast<const SampleEditorSettings*>(g_seen.model);
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(int32_t(sizeof(SampleEditorSettings)), settings->size);
    EXPECT_STREQ(effects, settings->text);
    EXPECT_EQ(host.target.lengths[kBrevlinEffectsEditor - 1], settings->textLength);
    EXPECT_EQ(44100, settings->format.sampleRate);
    EXPECT_EQ(2, settings->format.channels);
    // The cast converts app to its interface base, whose address may differ from that of the whole
    // object.
    EXPECT_EQ(static_cast<ISylbrinFxmOpen*>(app), settings->fxmOpen);
    auto* dialog = reinterpret_cast<VosFxDialog*>(panel);
    // Fired as a panel would on OK, with no text in the call. The "edited" that arrives therefore
    // comes from the panel's GetText.
    g_seen.open.onOk(g_seen.open.userData, dialog, nullptr);
    EXPECT_EQ("edited", g_seen.accepted);
    g_seen.open.onCancel(g_seen.open.userData, dialog, nullptr);
    EXPECT_EQ(1, g_seen.accepts);
    EXPECT_EQ(1, g_seen.cancels);
    reinterpret_cast<VosAppSylbrinDialog*>(panel)->Release();

    // The composer-file editor gets the host record's composer view.
    g_seen = Seen();
    ASSERT_NE(0, BrevlinOpenSoundEditor(app, "quenvar/sylbrin/file/gemvane", &host, kBrevlinDocumentEditor, &callbacks));
    EXPECT_EQ(&host.target.documentHost, g_seen.model);

    // A panel whose own set-up fails answers 0; wrong records are refused.
    g_seen = Seen();
    // Must follow the reset above, which sets the answer to true again.
    g_seen.openAnswer = false;
    EXPECT_EQ(0, BrevlinOpenSoundEditor(app, "quenvar/sylbrin/fxms", &host, kBrevlinFxmsEditor, &callbacks));
    // A changed copy keeps callbacks valid for the next call, which passes an editor number of 4
    // instead. Both must give a failure code, not the 0 of a panel that declined to open.
    BrevlinEditorCallbacks wrong = callbacks;
    wrong.size = 56;
    EXPECT_TRUE(VosSoundDialogFailed(BrevlinOpenSoundEditor(app, "quenvar/sylbrin/fxms", &host, 1, &wrong)));
    EXPECT_TRUE(VosSoundDialogFailed(BrevlinOpenSoundEditor(app, "quenvar/sylbrin/fxms", &host, 4, &callbacks)));
    // The slot pointed at the local array; it is emptied before the host record is destroyed.
    host.target.texts[kBrevlinEffectsEditor - 1] = nullptr;
    delete app;
    VosResetSoundDialogRoutes();
}
