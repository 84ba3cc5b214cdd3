// The network view's adapters in a real window: a stand-in view with its
// panel host, a document adaptor whose synth model sends to a recording
// synthesizer, the node table, what every edit writes and sends, the file
// streams, closing with OK and Cancel, and a panel that fails to open.
#include <fstream>
#include <sstream>

#include "base/KxStream.h"
#include "editor/network/IGemvaneEditor.h"
#include "editor/network/KxGemvaneFxmPanelConstrainerWidget.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "composer/document/Gemvane_File.h"
#include "sound/modules/VosMomVrd.h"
#include "sound/streams/VosGemvaneDocumentPlayer.h"
#include "sound_dialogs/adapters/KxGemvaneEditors.h"
#include "sound_dialogs/fxm/VosAppSylbrinDialog_Fxm.h"
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples2.h"
#include "synth/VosSynthSetUp.h"
#include "synth/documents/KxSampleSynthModel.h"
#include "synth/documents/VosSoftSynthSink.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

namespace gemvane_editors_test
{
// The two networks differ only in how many amplifier units they hold, so swapping one for the
// other is always a real change of text.
const std::string kAmp = "<fxm><unit t=\"amplifier\"/></fxm>";
const std::string kTwo = "<fxm><unit t=\"amplifier\"/><unit t=\"amplifier\"/></fxm>";

// A keyed line message as the model sent it.
struct Sent
{
    // The number the message was sent under. The tests tell kinds of message apart by it, for
    // example 17 for a voice network and 16 for an effect network.
    int32_t key;
    // Counted from 0, so node "Synth" 3 shows up here as 2; the global effects arrive as -1.
    int32_t line;
    // Copies of the record's strings, so a test can compare them after the call that sent them has
    // returned.
    std::string text, parameters;
    int32_t unit;
    // Compared by address only, to see that the caller's own structure was passed on; it is not
    // read through.
    const void* connection;
};

// Stands where the synthesizer would be and keeps each SetValue in order of arrival. Bank
// registrations are accepted but not recorded, so the last entry is always a keyed value message.
struct RecordingSink : VosSoftSynthSink
{
    std::vector<Sent> sent;
    int32_t SetValue(int32_t key, const VosSynthValueRecord* r) override
    {
        // The text is cut by its stated length rather than by a terminator, while the parameters
        // are read as a C string. Null for either becomes an empty string, because std::string
        // cannot be built from null.
        sent.push_back({key, r->line, r->text ? std::string(r->text, size_t(r->textLength)) : "",
                        r->parameters ? r->parameters : "", r->unit, r->connection});
        return 0;
    }
    int32_t RegisterBank(const KxBankAssignment*) override { return 0; }
};

// Hands out a model the test built itself instead of one from a loaded document. The pointer is
// borrowed, so the model has to outlive this object.
class TestDocument : public Gemvane_FileAdaptor
{
public:
    TestDocument(KxContext* context, KxSampleSynthModel* model) : Gemvane_FileAdaptor(context), m_model(model) {}
    KxSampleSynthModel* GetSynthModel() override { return m_model; }
    // Public so that a test can set it to null and see what the adapters do without a model.
    KxSampleSynthModel* m_model;
};

class TestView : public KxWidget, public IGemvaneEditorObserver
{
public:
    explicit TestView(KxHostSurface* surface) : KxWidget(surface) {}
    // Both vectors grow together, so index i of each describes the same closing. Clearing current
    // matters: the fixture's destructor deletes whatever is still there, and an editor that has
    // closed must not be deleted a second time.
    void EditorClosed(IGemvaneEditor* editor, bool changedDocument) override
    {
        closed.push_back(editor);
        changed.push_back(changedDocument);
        if (current == editor) current = nullptr;
    }
    std::vector<IGemvaneEditor*> closed;
    std::vector<bool> changed;
    IGemvaneEditor* current = nullptr;
};

// An editor maker that refuses every request, used to drive the path where an adapter exists but
// its panel cannot be made.
VosAppSylbrinDialog* NoEditor(KxWidget*, const VosFxmEditorOpenParams*) { return nullptr; }

class GemvaneEditorsTest : public sounddialogs::SoundDialogTest
{
protected:
    // The checks here are EXPECT, not ASSERT, since a fatal assertion returns from the function
    // and cannot be used in a constructor.
    GemvaneEditorsTest()
    {
        VosSynthSetUp();
        sound.SetSampleRate(44100);  // as a started device sets it
        // The adapters' relative file names are resolved below this folder: "fx/old.fxm" is
        // docs/fx/old.fxm in the test's temporary directory.
        m_env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "docs").c_str());
        m_tmp.Write("docs/fx/old.fxm", "an old file that is longer than what replaces it");
        model = std::make_unique<KxSampleSynthModel>(context.get());
        model->SetModule(&sink);
        const std::string doc = "<?xml version=\"1.0\"?>\n<syl>\n<effects a=\"1\">" + kAmp + "<fxline line=\"4\">" +
                                kTwo + "</fxline></effects>\n<fxms l=\"2\" p=\"6\">" + kAmp + "</fxms>\n</syl>";
        EXPECT_EQ(0, model->ReadDocument(doc.c_str(), int32_t(doc.size())));
        document = std::make_unique<TestDocument>(context.get(), model.get());
        // Without a root widget there is no window to build in; view and host then stay null,
        // which is why the destructor tests view first.
        if (!root) return;
        view = new TestView(surface);
        view->Construct();
        view->SetSize(640, 920);
        root->AddChild(view, 0);
        // The host is told which view it covers and is also made its child; it takes its place
        // from the view's size, so the size is set beforehand.
        host = new KxGemvaneFxmPanelConstrainerWidget(surface, view);
        host->Construct();
        view->AddChild(host, 0);
        // Drops whatever loading and building sent, so each test sees only the messages of its own
        // edits.
        sink.sent.clear();
    }
    // An open editor is deleted in the body, while model, document and sink still exist, because
    // members are destroyed only after it. The pump then lets late releases run before the rest
    // goes.
    ~GemvaneEditorsTest() override
    {
        if (view && view->current) delete view->current;  // still open at the end of a test
        Pump(40);
    }
    // Panels are released after their close, not during it. Sleeping first gives that work time to
    // come due before the events are processed.
    void Pump(int ms = 30)
    {
        juce::Thread::sleep(ms);
        surface->ProcessEvents();
    }
    // Remembers the new editor as the view's current one, so a test that ends early leaves nothing
    // open. A test that deletes the editor itself must set current to null afterwards.
    IGemvaneEditor* Make(const char* name, int32_t line)
    {
        view->current = KxMakeGemvaneEditor(view, host, document.get(), name, line);
        return view->current;
    }
    // Needs at least one recorded message; back() on an empty vector is undefined.
    const Sent& Last() const { return sink.sent.back(); }

    // The order of these members matters. They are destroyed from the bottom up, so the document
    // goes before the model it points to, and the model before the sink it sends to.
    RecordingSink sink;
    std::unique_ptr<KxSampleSynthModel> model;
    std::unique_ptr<TestDocument> document;
    TestView* view = nullptr;
    KxGemvaneFxmPanelConstrainerWidget* host = nullptr;
};

// The view is 640 wide, so the host starts at 320 and is 320 wide over the full height of 920.
TEST_F(GemvaneEditorsTest, TheHostIsASeeThroughRightHalfOfTheView)
{
    EXPECT_EQ(320, host->GetPosition().x);
    EXPECT_EQ(0, host->GetPosition().y);
    EXPECT_EQ(320, host->GetWidth());
    EXPECT_EQ(920, host->GetHeight());
    EXPECT_EQ(view, host->GetView());
    // The arguments are the view's size, not the host's. An odd width is halved downwards: 1001
    // gives 500 for both position and width, leaving the last pixel column uncovered.
    host->Resize(1001, 500);
    EXPECT_EQ(500, host->GetPosition().x);
    EXPECT_EQ(500, host->GetWidth());
    EXPECT_EQ(500, host->GetHeight());
}

// Walks one node after another through make, inspect, close with OK and late release. All cases
// share one view and document, so a case that left a change behind would show up in later ones.
TEST_F(GemvaneEditorsTest, EachNodeOpensItsPanelOnItsText)
{
    struct Case
    {
        const char* name;
        int32_t line;
        // Compared as a name only for the sample panels; for the network nodes the cast to the
        // editor's class does that job.
        const char* panel;      // null: no adapter
        // One less than the node's number, or -1 for the global effects.
        int32_t editedLine;     // network adapters
        std::string text;
        int32_t voices;         // the editor's voice count
        uint32_t flags;
        bool dls;
    };
    // The last three rows are nodes that get no adapter: an unsupported name, a voice line beyond
    // the range, and effects node 0, which would mean line -1.
    const Case cases[] = {
        {"GlobFX", 0, "VosAppSylbrinDialog_Fxm", -1, kAmp, 0, kVosFxmEffectNetwork, false},
        {"Effects", 5, "VosAppSylbrinDialog_Fxm", 4, kTwo, 0, kVosFxmEffectNetwork, false},
        {"Effects", 1, "VosAppSylbrinDialog_Fxm", 0, "", 0, kVosFxmEffectNetwork, false},
        {"Synth", 3, "VosAppSylbrinDialog_Fxm", 2, kAmp, 6, 0, false},
        {"Synth", 9, "VosAppSylbrinDialog_Fxm", 8, "", 4, 0, false},  // count 0 opens with 4
        {"DLS", 0, "VosAppSylbrinDialog_Samples2", 0, "", 0, 0, true},
        {"Samples", 0, "VosAppSylbrinDialog_Samples2", 0, "", 0, 0, false},
        {"MIDI", 1, nullptr, 0, "", 0, 0, false},
        {"Synth", 17, nullptr, 0, "", 0, 0, false},
        {"Effects", 0, nullptr, 0, "", 0, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.line));
        // Emptied for each case, so that index 0 below is this case's closing.
        view->closed.clear();
        view->changed.clear();
        IGemvaneEditor* made = Make(c.name, c.line);
        if (!c.panel)
        {
            EXPECT_EQ(nullptr, made);
            continue;
        }
        ASSERT_NE(nullptr, made);
        if (auto* network = dynamic_cast<KxGemvaneNetworkEditor*>(made))
        {
            auto* editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(network->GetPanel());
            ASSERT_NE(nullptr, editor);
            EXPECT_EQ(host, editor->GetParent());
            EXPECT_EQ(c.editedLine, network->GetLine());
            EXPECT_EQ(c.text, network->GetSavedText());
            // Only a stored network is compared with the editor's current text. On an empty voice
            // line the editor brings its own first tone generator, so the two texts may differ
            // there.
            if (!c.text.empty())
            {
                EXPECT_EQ(c.text, network->GetText());
            }
            EXPECT_EQ(c.voices, editor->GetOpenParams().voiceCount);
            EXPECT_EQ(c.flags, editor->GetOpenParams().flags);
            // The adapter passes itself as the receiver of the editor's callbacks. The cast picks
            // that base, so both sides of the comparison have the same pointer type.
            EXPECT_EQ(static_cast<ISylbrinFxmOpen*>(network), network->GetSettings().fxmOpen);
            EXPECT_EQ(44100, network->GetSettings().format.sampleRate);
            EXPECT_EQ(2, network->GetSettings().format.channels);
            if (auto* synth = dynamic_cast<KxSynthEditor*>(made))
            {
                EXPECT_EQ(c.voices, synth->GetVoices());
            }
            if (auto* fx = dynamic_cast<KxEffectEditor*>(made))
            {
                EXPECT_EQ(c.editedLine < 0, fx->IsGlobal());
            }
            // From here on network, editor and made point to objects that may be gone; below, made
            // is compared as an address and not used otherwise.
            Key(editor, KX_KEY_SOFTKEY_OK);  // OK closes: the adapter goes
        }
        else
        {
            auto* samples = dynamic_cast<KxSampleEditor*>(made);
            ASSERT_NE(nullptr, samples);
            EXPECT_EQ(c.dls, samples->IsDlsMode());
            ASSERT_NE(nullptr, samples->GetPanel());
            EXPECT_STREQ(c.panel, samples->GetPanel()->GetName());
            // While the sample panel is open the model holds the host as its owner widget. That
            // pointer has to be cleared on closing, or it would outlive the adapter's use of the
            // host.
            EXPECT_EQ(host, model->GetOwnerWidget());
            static_cast<VosAppSylbrinDialog_Samples2*>(samples->GetPanel())->OkAction();
            EXPECT_EQ(nullptr, model->GetOwnerWidget()) << "the model forgets the host with the adapter";
        }
        ASSERT_EQ(1u, view->closed.size());
        EXPECT_EQ(made, view->closed[0]);
        // Opened and closed with OK without an edit the document is unchanged:
        // an empty voice line keeps no network (the editor's first tone
        // generator was its own, not the user's).
        EXPECT_FALSE(view->changed[0]);
        if (std::string(c.name) == "Synth")
        {
            // Null and an empty string both count as no network here.
            const char* kept = model->GetChannelVoiceNetwork(c.editedLine);
            EXPECT_EQ(c.text, kept ? kept : "");
        }
        EXPECT_EQ(nullptr, view->current);
        Pump(40);
        EXPECT_TRUE(host->GetChildren().empty()) << "the panel was released later";
    }
}

// Calls the adapter's callbacks directly, as the editor would, and checks key and line of each
// message. Line effects and global effects share their keys and differ only in the line; voices
// have a set of their own.
TEST_F(GemvaneEditorsTest, EditsAreStoredInTheModelAndSentWithTheirKeys)
{
    VosFxmInputInfo gain{};
    VosFxmControllerInfo scale{};
    struct Case
    {
        const char* name;
        int32_t line;
        int32_t unitKey, scaleKey, gainKey, sentLine;
    };
    const Case cases[] = {
        {"Synth", 3, 17, 30, 31, 2},
        {"Effects", 5, 16, 28, 29, 4},
        {"GlobFX", 0, 16, 28, 29, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* adapter = dynamic_cast<KxGemvaneNetworkEditor*>(Make(c.name, c.line));
        ASSERT_NE(nullptr, adapter);
        // The callback gets both the one changed value and the full list; the full list is what
        // must be sent.
        EXPECT_EQ(1, adapter->OnUnitParameters(nullptr, 1, "1024=2.;", "0=0.;1=1.;1024=2.;"));
        EXPECT_EQ(c.unitKey, Last().key);
        EXPECT_EQ(c.sentLine, Last().line);
        EXPECT_EQ("0=0.;1=1.;1024=2.;", Last().parameters);
        EXPECT_EQ(1, Last().unit);
        EXPECT_EQ(1, adapter->OnControllerScale(nullptr, &scale));
        EXPECT_EQ(c.scaleKey, Last().key);
        EXPECT_EQ(&scale, Last().connection);
        EXPECT_EQ(1, adapter->OnInputGain(nullptr, &gain));
        EXPECT_EQ(c.gainKey, Last().key);
        EXPECT_EQ(c.sentLine, Last().line);
        EXPECT_STREQ("", adapter->GetFilePath(nullptr));
        EXPECT_EQ(0, adapter->OnNetworkText(nullptr, kTwo.c_str(), int32_t(kTwo.size())));
        // Deleted without OK or Cancel. The texts checked after the loop therefore have to be in
        // the model from the edit itself, not from a closing step.
        delete adapter;
        view->current = nullptr;
        Pump(40);
    }
    // The texts: each network written where it belongs and sent whole.
    EXPECT_EQ(kTwo, std::string(model->GetChannelVoiceNetwork(2)));
    // Replacing the network's text leaves the voice count at the 6 the document came with.
    EXPECT_EQ(6, model->GetChannelPolyphony(2));
    EXPECT_EQ(kTwo, std::string(model->GetChannelFx(4)));
    EXPECT_EQ(kTwo, std::string(model->GetGlobalFx()));
    EXPECT_EQ("<effects>" + kTwo + "</effects>", Last().text);
}

// Tells apart two questions: whether there is an edit not yet saved, and whether the document
// differs on closing from what the editor opened on.
TEST_F(GemvaneEditorsTest, OnlyAnEditThatChangesTheSoundsReportsAChangedDocument)
{
    struct Case
    {
        const char* name;
        int32_t line;
        std::string text;  // the network the edit leaves
        bool changed;
    };
    // The order counts. The second row is unchanged only because the first one left kTwo on that
    // line; the third replaces the kTwo the document came with.
    const Case cases[] = {
        {"Synth", 3, kTwo, true},     // another voice network
        {"Synth", 3, kTwo, false},    // the same one again: no change
        {"Effects", 5, kAmp, true},   // another line effect
        {"GlobFX", 0, kAmp, false},   // the text it already held
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.changed ? " changed" : " same"));
        view->closed.clear();
        view->changed.clear();
        auto* adapter = dynamic_cast<KxGemvaneNetworkEditor*>(Make(c.name, c.line));
        ASSERT_NE(nullptr, adapter);
        auto* editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(adapter->GetPanel());
        ASSERT_NE(nullptr, editor);
        EXPECT_FALSE(adapter->HasUnsavedChange()) << "opened, not edited";
        adapter->OnNetworkText(editor, c.text.c_str(), int32_t(c.text.size()));
        // Before OK the change is the editor's alone: a close would lose it, unless saved.
        EXPECT_EQ(c.changed, adapter->HasUnsavedChange());
        // Saving clears only the unsaved state. In the first row the view is still told of a
        // change on OK, because the text differs from the one at opening.
        adapter->TakeAsSaved();
        EXPECT_FALSE(adapter->HasUnsavedChange());
        Key(editor, KX_KEY_SOFTKEY_OK);
        ASSERT_EQ(1u, view->changed.size());
        EXPECT_EQ(c.changed, view->changed[0]);
        Pump(40);
    }
    // Cancel puts back what the editor opened on: no change, an empty voice line included.
    for (int32_t line : {3, 9})
    {
        view->changed.clear();
        auto* adapter = dynamic_cast<KxGemvaneNetworkEditor*>(Make("Synth", line));
        ASSERT_NE(nullptr, adapter);
        auto* editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(adapter->GetPanel());
        ASSERT_NE(nullptr, editor);
        adapter->OnNetworkText(editor, kTwo.c_str(), int32_t(kTwo.size()));
        editor->CancelAction();
        ASSERT_EQ(1u, view->changed.size());
        EXPECT_FALSE(view->changed[0]) << "line " << line;
        Pump(40);
    }
}

// The count is sent as part of the voice element, together with the network. Changing it to 9
// sends kAmp again with p="9", and emptying the network forces the count to 0.
TEST_F(GemvaneEditorsTest, AnEmptyVoiceNetworkWritesCountZeroAndVoiceCountsAreWritten)
{
    auto* synth = dynamic_cast<KxSynthEditor*>(Make("Synth", 3));
    ASSERT_NE(nullptr, synth);
    EXPECT_EQ(0, synth->OnVoiceCount(nullptr, 9));
    EXPECT_EQ(9, model->GetChannelPolyphony(2));
    EXPECT_EQ("<fxms l=\"2\" p=\"9\">" + kAmp + "</fxms>", Last().text);
    EXPECT_EQ(0, synth->OnNetworkText(nullptr, "", 0));
    EXPECT_EQ(0, synth->GetVoices());
    EXPECT_EQ(0, model->GetChannelPolyphony(2));
    EXPECT_EQ("<fxms l=\"2\" p=\"0\"></fxms>", Last().text);
    EXPECT_EQ(17, Last().key);
    // Cancel closes as OK does.
    Key(synth->GetPanel(), KX_KEY_SOFTKEY_CANCEL);
    EXPECT_EQ(1u, view->closed.size());
}

TEST_F(GemvaneEditorsTest, FileStreamsAndUnitDialogs)
{
    // Set before the adapter is made and different from the fixture's 44100, so a constant rate
    // could not pass.
    sound.SetSampleRate(48000);
    auto* adapter = dynamic_cast<KxGemvaneNetworkEditor*>(Make("GlobFX", 0));
    ASSERT_NE(nullptr, adapter);
    EXPECT_EQ(48000, adapter->GetSettings().format.sampleRate) << "the host's rate, not a fixed 44100";
    EXPECT_EQ(nullptr, adapter->OpenStream(nullptr, "fx/new.fxm", "c"));
    KxStream* s = adapter->OpenStream(nullptr, "fx/old.fxm", "wb");
    ASSERT_NE(nullptr, s);
    s->Write("new", 3);
    // Released before the file is read back, since written bytes may not have reached it until
    // then.
    s->Release();
    std::ifstream in(m_tmp / "docs/fx/old.fxm");
    std::stringstream read;
    read << in.rdbuf();
    // Without truncation the old text would show through after the three new bytes, as "newold
    // file that is longer than what replaces it".
    EXPECT_EQ("new", read.str()) << "truncated";
    // Three ways for a name to leave the documents folder: straight up, up from inside fx (one
    // level down, two up), and an absolute path. Each must give null and not a stream.
    EXPECT_EQ(nullptr, adapter->OpenStream(nullptr, "../escape.fxm", "wb"));
    EXPECT_EQ(nullptr, adapter->OpenStream(nullptr, "fx/../../escape.fxm", "wb"));
    EXPECT_EQ(nullptr, adapter->OpenStream(nullptr, "/tmp/escape.fxm", "wb"));

    VosFxDialogOpenParams p;
    p.parent = host;
    // The dialog comes back as an integer that holds its pointer, with 0 for a class name that
    // opens nothing, as the last check shows. The test releases the dialog itself.
    const intptr_t dialog = adapter->OpenUnitDialog(nullptr, "quenvar/sylbrin/p/filter/gui2", &p);
    ASSERT_NE(0, dialog);
    EXPECT_EQ(host, reinterpret_cast<KxWidget*>(dialog)->GetParent());
    reinterpret_cast<KxDialog*>(dialog)->Release();
    EXPECT_EQ(0, adapter->OpenUnitDialog(nullptr, "quenvar/sylbrin/p/none/gui2", &p));
}

TEST_F(GemvaneEditorsTest, APanelThatFailsToOpenLeavesNoAdapter)
{
    // Replaces the registered maker for the whole process, not just for this test, so it has to be
    // put back below.
    VosRegisterFxmEditor(&NoEditor);
    const int32_t hostState = host->GetState();
    EXPECT_EQ(nullptr, Make("Synth", 3));
    EXPECT_EQ(nullptr, Make("GlobFX", 0));
    // The view hears of a closing even though the maker returned null. A view must therefore
    // accept EditorClosed for an editor it was never handed.
    EXPECT_EQ(2u, view->closed.size()) << "each made adapter went at once";
    EXPECT_EQ(hostState, host->GetState()) << "and gave its host reference back";
    // No document model: nothing is made at all.
    VosSoundDialogsSetUp();
    document->m_model = nullptr;
    view->closed.clear();
    EXPECT_EQ(nullptr, Make("Samples", 0));
    EXPECT_EQ(nullptr, Make("Effects", 2));
}

TEST_F(GemvaneEditorsTest, TheViewReachesTheAdaptersThroughTheRegisteredMaker)
{
    IGemvaneEditor* made = CreateGemvaneEditor(view, host, document.get(), "Effects", 5);
    ASSERT_NE(nullptr, dynamic_cast<KxEffectEditor*>(made));
    // Stored by hand because Make was not used; the destructor deletes it from here.
    view->current = made;
    // With no maker registered the same call returns null. The set-up call after it registers the
    // maker again for the tests that follow.
    SetGemvaneEditorMaker(nullptr);
    EXPECT_EQ(nullptr, CreateGemvaneEditor(view, host, document.get(), "Effects", 5));
    VosSoundDialogsSetUp();
}

TEST_F(GemvaneEditorsTest, TheDocumentsVoiceNetworkTextIsReadable)
{
    EXPECT_EQ(kAmp, std::string(model->GetChannelVoiceNetwork(2)));
    EXPECT_EQ(6, model->GetChannelPolyphony(2));
    // A line without a network gives an empty string here, not null, which std::string could not
    // take.
    EXPECT_EQ("", std::string(model->GetChannelVoiceNetwork(3)));
}
// The effects a user's document holds, through the program's own load: the
// synth container bare (both magics) and as share text, its composer member
// compact JSON, share text or named by reference into the built-in packs. Each node shows its stored network, the
// selected unit's Edit opens its dialog, and OK leaves the document as it was.
TEST_F(GemvaneEditorsTest, AStoredEffectsNetworkOpensInEveryStoredFormAndEditOpensItsUnit)
{
    // Carries parameters, so the comparison at the end shows that the whole text came through and
    // not just the kind of unit.
    const std::string reverb = "<fxm><unit t=\"reverb\" p=\"1024=1;0=1.;1=.25\"/></fxm>";
    const std::string chorus = "<fxm><unit t=\"chorus\"/></fxm>";
    const std::string xml = "<?xml version=\"1.0\"?>\n<syl>\n<midi file=\"file.gemvane\"/>\n<effects a=\"1\">" + chorus +
                            "<fxline line=\"2\">" + reverb + "</fxline></effects>\n</syl>";
    const std::string json = "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},"
                             "{\"p\":[10,120,11,0]},{\"vKick\":[49,\"3\",69,\"Fixed Pattern\"]}]}";
    // Loads the same music once only to get its share text, which then serves as the composer
    // member in two of the forms.
    Gemvane_File composer(context.get(), json.c_str(), int32_t(json.size()));
    ASSERT_EQ(0, composer.GetLoadResult());
    KxString share;
    ASSERT_TRUE(composer.GetShareTextString(&share));
    // Packs the synth document and one composer member into a container: mode 1 gives it bare,
    // mode 0 as share text. CopyContents returns a separate buffer, so the stream can be released
    // first, and the buffer is freed once it is in the string.
    const auto container = [&](const std::string& music, int32_t mode, const char* musicName = "file.gemvane") {
        VosMomVrdMembers members;
        members.Add("file.xml", reinterpret_cast<const uint8_t*>(xml.data()), int32_t(xml.size()));
        members.Add(musicName, reinterpret_cast<const uint8_t*>(music.data()), int32_t(music.size()));
        KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
        EXPECT_TRUE(VosMomVrdWrite(out, members, nullptr, mode, context.get()));
        int32_t length = 0;
        char* bytes = out->CopyContents(&length);
        out->Release();
        std::string made(bytes ? bytes : "", bytes ? size_t(length) : 0);
        KxFree(bytes);
        return made;
    };
    std::string older = container(json, 1);
    // Overwrites the four bytes of the magic with four others, so nothing behind them moves.
    older.replace(0, 4, "VRD2");
    // A composer member of the built-in packs is stored by its name alone.
    const char* packed = "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane";
    const std::string byName = container(json, 1, packed);
    ASSERT_NE(std::string::npos, byName.find(packed));
    ASSERT_EQ(std::string::npos, byName.find(json)) << "the member's body is left out";
    const std::pair<const char*, std::string> forms[] = {
        {"bare, JSON", container(json, 1)},
        {"bare VRD2, JSON", older},
        {"share text, JSON", container(json, 0)},
        {"bare, composer share text", container(share.GetText(), 1)},
        {"share text, composer share text", container(share.GetText(), 0)},
        {"bare, composer by name", byName},
    };
    for (const auto& [name, bytes] : forms)
    {
        SCOPED_TRACE(name);
        VosAppLibGenericStreamAom* player =
            VosLoadGemvaneDocument(&sound, reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
        ASSERT_NE(nullptr, player);
        // Lives for one form only. Both editors made on it are closed with OK inside the loop,
        // before it is destroyed.
        std::unique_ptr<Gemvane_FileAdaptor> loaded(Gemvane_FileAdaptor::Create(context.get()));
        ASSERT_TRUE(Gemvane_FileAdaptor::Bind(loaded.get(), player));
        ASSERT_NE(nullptr, loaded->GetSynthModel());
        struct Node
        {
            const char* name;
            int32_t line;
            const char* kind;
        };
        for (const Node& node : {Node{"Effects", 3, "reverb"}, Node{"GlobFX", 0, "chorus"}})
        {
            SCOPED_TRACE(node.name);
            view->changed.clear();
            // Make would use the fixture's document, so the maker is called directly with the
            // loaded one.
            view->current = KxMakeGemvaneEditor(view, host, loaded.get(), node.name, node.line);
            auto* adapter = dynamic_cast<KxEffectEditor*>(view->current);
            ASSERT_NE(nullptr, adapter);
            auto* editor = dynamic_cast<VosAppSylbrinDialog_Fxm*>(adapter->GetPanel());
            ASSERT_NE(nullptr, editor);
            ASSERT_EQ(1, editor->GetUnitCount()) << "the chain box lists the stored unit";
            EXPECT_EQ(node.kind, editor->GetUnit(0)->kind);
            // Selected first, because the unit dialog is opened for the selected unit.
            editor->SelectUnit(0);
            editor->OpenUnitDialog();  // what Edit does
            EXPECT_NE(nullptr, editor->GetUnitDialog()) << "Edit opens the unit's dialog";
            // OK is given with the unit's dialog still open; opening and leaving it must not count
            // as an edit.
            Key(editor, KX_KEY_SOFTKEY_OK);
            Pump(40);
            ASSERT_EQ(1u, view->changed.size());
            EXPECT_FALSE(view->changed[0]);
        }
        EXPECT_EQ(reverb, std::string(loaded->GetSynthModel()->GetChannelFx(2)));
    }
}

// A stored network the engine does not read (an element closed by "</unit>")
// shows the unit's face on its node but plays nothing: its editor starts
// empty and says why, and Cancel keeps the stored text.
TEST_F(GemvaneEditorsTest, AStoredNetworkThatDoesNotReadSaysSoAndIsKept)
{
    const std::string broken = "<fxm><unit t=\"reverb\"></unit></fxm>";
    ASSERT_TRUE(model->SetLineEffects(6, broken.c_str()));
    ASSERT_TRUE(model->SetLineVoiceNetwork(6, 4, broken.c_str()));
    struct Case
    {
        const char* name;
        int32_t line;
        bool alert;
    };
    // Only stored text that does not read raises the alert. Node "Effects" 9 has no network at all
    // and must open quietly, like the readable ones.
    for (const Case& c : {Case{"Effects", 7, true}, Case{"Synth", 7, true}, Case{"Effects", 5, false},
                          Case{"Effects", 9, false}, Case{"Synth", 3, false}})
    {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.line));
        auto* adapter = dynamic_cast<KxGemvaneNetworkEditor*>(Make(c.name, c.line));
        ASSERT_NE(nullptr, adapter);
        KxWidget* alert = nullptr;
        // The alert is a child of the editor's panel and is recognised by its widget name.
        for (KxWidget* child : adapter->GetPanel()->GetChildren())
            if (std::strcmp(child->GetName(), "KxDialog_Alert") == 0) alert = child;
        ASSERT_EQ(c.alert, alert != nullptr);
        if (alert)
        {
            EXPECT_EQ(kUnreadableNetworkHeading,
                      std::string(static_cast<KxDialog*>(alert)->FindGadget("headingtext")->GetText()));
            // Answered before the Cancel key is sent, so that the key is meant for the editor and
            // not for the alert.
            static_cast<KxDialog_Alert*>(alert)->Finish(true);
        }
        // Cancel keeps what was stored (a voice network editor starts with a tone generator).
        Key(adapter->GetPanel(), KX_KEY_SOFTKEY_CANCEL);
        Pump(40);
    }
    // Compared character by character: neither the editor's empty start nor its own tone generator
    // may replace the stored text.
    EXPECT_EQ(broken, std::string(model->GetChannelFx(6)));
    EXPECT_EQ(broken, std::string(model->GetChannelVoiceNetwork(6)));
}
}  // namespace gemvane_editors_test
