// The callback interfaces' operations: the effect-network editor's file
// placement, the sound-design editors of a cell (opening, accepting,
// cancelling, closing), relinking content paths, the wavetable module, and
// the item selector, file dialog and network copy reports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/KxNda.h"
#include "base/KxStream.h"
#include "composer/document/GemvaneDocPiece.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/GemvaneLimits.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/grid/mm_cellinfo.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/VosContext.h"
#include "sound/VosToolkitServices.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/dialogs/KxDialog.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/app/CommandsTestSupport.h"

using namespace commands_test;

namespace
{
// The same path appears among the built-in data archives, so the tests that load it need no bank
// file of their own.
const char kGmBank[] = "quenvar/brevlin/data/kx_gm.dls";

// Reads in binary mode so that no line ending is changed. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string CallbacksReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sound-design editor opener: records what it was given and answers the
// set result (0: the panel's own set-up failed; below 0: an error).
struct EditorCall
{
    std::string path;
    int32_t kind = 0;
    // Kept by value, since the tests call accept and cancel after the opener has returned.
    BrevlinEditorCallbacks callbacks;
    std::string text;
    KxBase* player = nullptr;
    int32_t calls = 0;
};
EditorCall g_editorCall;
intptr_t g_editorAnswer = 0;
// Shows no editor. It copies what the mixer handed over, so a test can play the editor's part
// through the stored callbacks, and a return of 0 leaves the editor's slot empty.
intptr_t CallbacksFakeEditor(VosAppBrevlin*, const char* path, BrevlinDialogHostRecord* host, int32_t kind,
                             const BrevlinEditorCallbacks* callbacks)
{
    g_editorCall.path = path;
    g_editorCall.kind = kind;
    g_editorCall.callbacks = *callbacks;
    // Kinds count from 1 while the texts count from 0: kind 1 reads texts[0]. The length is used,
    // so the text need not end in a zero.
    g_editorCall.text.assign(host->target.texts[kind - 1], static_cast<size_t>(host->target.lengths[kind - 1]));
    g_editorCall.player = host->target.player;
    ++g_editorCall.calls;
    return g_editorAnswer;
}

// Makes a KxMalloc copy with its closing zero, the buffer an editor hands to accept. The tests do
// not free it after that call.
char* CallbacksCopy(const std::string& text)
{
    auto* copy = static_cast<char*>(KxMalloc(text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

class CallbacksTest : public CommandsTest
{
public:
    // The base set-up runs first, then the one opener is swapped in the set already registered,
    // which leaves the others as they were. The recorded call and the answer are globals, so they
    // are reset here or one test would see another's.
    void SetUp() override
    {
        CommandsTest::SetUp();
        BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
        openers.soundEditor = &CallbacksFakeEditor;
        VosAppBrevlin::SetDialogOpeners(openers);
        g_editorCall = EditorCall();
        g_editorAnswer = 0;
    }
    // Takes track before cell, while X takes the cell and Y the track. Select(2, 1) therefore
    // picks the content placed at X(1), Y(2).
    void Select(int track, int cell)
    {
        S().selX = X(cell);
        S().selY = Y(track);
    }
    // Opens the buffer form of OpenFxmFile on a copy of path.
    std::string Resolve(const char* path, bool* refused)
    {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%s", path);
        // With this mode the call gives no stream and leaves its result in the buffer. A refusal
        // shows as an unchanged buffer, so the accepted paths in the table must differ from their
        // resolved form.
        KxStream* stream = app->OpenFxmFile(buffer, static_cast<int32_t>(sizeof buffer), "c");
        EXPECT_EQ(nullptr, stream);
        *refused = std::strcmp(buffer, path) == 0;
        return buffer;
    }
};
}  // namespace

TEST_F(CallbacksTest, EffectFilePathsStayInTheDocumentsFolderUnlessTheyNameADevice)
{
    const std::string docs = world.Documents();
    struct Case
    {
        const char* path;
        std::string resolved;  // empty: refused, the buffer unchanged
    };
    // Accepted relative paths land under the documents folder, with backslashes turned into
    // slashes. The device form drops its prefix: "device/volume/tmp/x.fxm" becomes "/tmp/x.fxm",
    // with or without a leading slash. Refused are parent steps, also behind a device prefix,
    // absolute paths, drive letters, doubled slashes, control characters and the empty path.
    const Case cases[] = {
        {"quenvar/brevlin/fx/Mine.fxm", docs + "/quenvar/brevlin/fx/Mine.fxm"},
        {"quenvar\\brevlin\\fx\\Mine.fxm", docs + "/quenvar/brevlin/fx/Mine.fxm"},
        {"device/volume/tmp/x.fxm", "/tmp/x.fxm"},
        {"/device/volume/srv/y.fxm", "/srv/y.fxm"},
        {"../outside.fxm", ""},
        {"quenvar/../../outside.fxm", ""},
        {"/etc/passwd", ""},
        {"C:/windows/x.fxm", ""},
        {"quenvar//x.fxm", ""},
        {"quenvar/bell\x07.fxm", ""},
        {"device/volume/../etc/x", ""},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        bool unchanged = false;
        const std::string got = Resolve(c.path, &unchanged);
        if (c.resolved.empty())
            EXPECT_TRUE(unchanged) << c.path << " -> " << got;
        else
            EXPECT_EQ(c.resolved, got) << c.path;
    }
    // The device form never goes under the documents folder.
    bool unchanged = false;
    EXPECT_EQ(std::string::npos, Resolve("device/volume/tmp/x.fxm", &unchanged).find(docs));
    // A null path gives no stream in a writing mode either.
    EXPECT_EQ(nullptr, app->OpenFxmFile(nullptr, 10, "wb"));
}

TEST_F(CallbacksTest, AnEffectFileReplacesTheTargetOnlyWhenItsStreamIsReleased)
{
    const std::string target = world.Doc("quenvar/brevlin/fx/Mine.fxm");
    std::filesystem::create_directories(std::filesystem::path(target).parent_path());
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // effect file is opened.
    std::ofstream(target) << "old";
    KxStream* stream = app->OpenStream(nullptr, "quenvar/brevlin/fx/Mine.fxm", "wb");
    ASSERT_NE(nullptr, stream);
    stream->WriteString("<fxm new>");
    EXPECT_EQ("old", CallbacksReadFile(target)) << "the target stays until the stream is released";
    // Releasing is the step that puts the new text in place. Until then a reader of the target
    // still gets the complete old file.
    stream->Release();
    EXPECT_EQ("<fxm new>", CallbacksReadFile(target));
    EXPECT_EQ(nullptr, app->OpenStream(nullptr, "../../escape.fxm", "wb"));
    EXPECT_FALSE(std::filesystem::exists(world.home / "escape.fxm"));
}

TEST_F(CallbacksTest, AcceptingAnEditorStoresItsTextAsTheOverrideEvenWhenUnchanged)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestComposer);
    Select(2, 1);
    CellVariableData& v = Cell(2, 1);
    ASSERT_NE(nullptr, v.player);
    struct Case
    {
        // A member pointer lets one loop drive the three open methods.
        bool (VosAppBrevlin::*open)();
        int32_t kind;
        const char* path;
        // This index does not follow the kinds' order in the table: effects use 1, fxms 0 and the
        // document 2.
        int32_t index;  // the cell's override text
        int32_t done;
    };
    const Case cases[] = {
        {&VosAppBrevlin::EditCellEffects, kBrevlinEffectsEditor, "quenvar/sylbrin/effects", 1, 0x7FFF86F2},
        {&VosAppBrevlin::EditCellFxms, kBrevlinFxmsEditor, "quenvar/sylbrin/fxms", 0, 0x7FFF86F1},
        {&VosAppBrevlin::EditCellDocument, kBrevlinDocumentEditor, "quenvar/sylbrin/file/gemvane", 2, 0x7FFF86F3},
    };
    for (const Case& c : cases)
    {
        // Without an override the editor must be given the content's own text, which is what the
        // comparisons below rely on.
        ASSERT_FALSE(v.optionalOn[c.index]);
        g_editorCall = EditorCall();
        ASSERT_TRUE((app->*c.open)()) << c.path;
        EXPECT_EQ(c.path, g_editorCall.path);
        EXPECT_EQ(c.kind, g_editorCall.kind);
        EXPECT_EQ(152, g_editorCall.callbacks.size);
        EXPECT_EQ(99, g_editorCall.callbacks.kind);
        EXPECT_EQ(app, g_editorCall.callbacks.app);
        EXPECT_EQ(&S(), g_editorCall.callbacks.state);
        EXPECT_EQ(v.player, g_editorCall.player);
        // The document is not checked against a composerText. The text the opener received serves
        // as the reference instead, and the saved text and the stored override are held against
        // it.
        const std::string own = c.kind == kBrevlinDocumentEditor ? g_editorCall.text : v.composerText[c.index].GetText();
        EXPECT_EQ(own, g_editorCall.text) << "the content's own text";
        EXPECT_EQ(own, app->GetSavedEditorText(c.kind).GetText());
        // Accepted unchanged: stored as the override all the same.
        const size_t timed = world.surface->TimedCount();
        g_editorCall.callbacks.accept(app, CallbacksCopy(own));
        EXPECT_TRUE(v.optionalOn[c.index]) << c.path;
        EXPECT_EQ(own, v.optionalText[c.index].GetText());
        EXPECT_EQ(timed + 1, world.surface->TimedCount()) << "the finish message is posted";
        // The finish message closes it: the slot is empty, the grid in mode 0.
        S().gridMode = 3;
        // The finish message is delivered by hand as a key event with the kind's own code, so the
        // test need not wait for the surface's timer.
        KxKeyEvent done;
        done.code = c.done;
        EXPECT_TRUE(app->OnKey(&done));
        EXPECT_EQ(nullptr, S().editors[c.kind]);
        EXPECT_EQ(0, S().gridMode);
    }
    // After the loop the record still holds the last case, the document editor.
    EXPECT_FALSE(g_editorCall.text.empty()) << "the document's share text";
    // The override is what the next opening edits.
    v.optionalText[1].Assign("<edited effects>");
    ASSERT_TRUE(app->EditCellEffects());
    EXPECT_EQ("<edited effects>", g_editorCall.text);
}

TEST_F(CallbacksTest, AnEditorOpensOnlyOnACellWithAPlayerAndKeepsItsSlotOnAnError)
{
    // No content means no player: the call fails before the opener is reached, as the call count
    // of 0 shows.
    Select(2, 1);  // empty
    EXPECT_FALSE(app->EditCellEffects());
    EXPECT_EQ(0, g_editorCall.calls);
    app->SetCellContentByName(X(1), Y(2), kMixerTestComposer);
    // A negative answer makes the open call itself fail. The opener has still run once, and the
    // slot holds no pointer made from the error value.
    g_editorAnswer = -999;
    EXPECT_FALSE(app->EditCellFxms());
    EXPECT_EQ(1, g_editorCall.calls);
    EXPECT_EQ(nullptr, S().editors[kBrevlinFxmsEditor]);
    g_editorAnswer = 0;  // the panel's own set-up failed: true, the slot empty
    EXPECT_TRUE(app->EditCellFxms());
    EXPECT_EQ(nullptr, S().editors[kBrevlinFxmsEditor]);
    // A default set has no sound editor opener, so the call fails although the cell has a player.
    VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
    EXPECT_FALSE(app->EditCellFxms()) << "no editors registered";
}

TEST_F(CallbacksTest, CancellingTheDocumentEditorReloadsOnlyANonEmptySavedText)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestComposer);
    Select(2, 1);
    CellVariableData& v = Cell(2, 1);
    ASSERT_NE(nullptr, v.composer);
    const std::string before = PieceParamText(v.composer, 15);

    // The saved text is the document: a cancel puts it back.
    ASSERT_TRUE(app->EditCellDocument());
    // "777" is a marker written straight into the document, standing for an edit the user then
    // cancels.
    GemvaneDocSetPieceParam(v.composer->GetDocument(), 15, "777");
    g_editorCall.callbacks.cancel(app);
    EXPECT_EQ(before, PieceParamText(v.composer, 15));
    // Cancelling restores the document but does not turn the override on.
    EXPECT_FALSE(v.optionalOn[2]);

    // An empty saved text: the document stays as the editor left it.
    v.optionalOn[2] = true;
    v.optionalText[2].Clear();
    ASSERT_TRUE(app->EditCellDocument());
    EXPECT_TRUE(app->GetSavedEditorText(kBrevlinDocumentEditor).IsEmpty());
    GemvaneDocSetPieceParam(v.composer->GetDocument(), 15, "777");
    g_editorCall.callbacks.cancel(app);
    EXPECT_EQ("777", PieceParamText(v.composer, 15));
}

namespace
{
// The sound lock's depth on the thread that deletes a cell's previous
// document (its recording playing state calls back as it goes).
VosContext* g_deletingContext = nullptr;
// One entry per callback, so the test checks how many came as well as the lock depth at each.
std::vector<int32_t> g_lockDepthAtDelete;
// Records -1 when no context is set, which cannot be mistaken for a real depth of 0.
void NoteLockAtDelete(void*, const uint8_t*, size_t)
{
    g_lockDepthAtDelete.push_back(g_deletingContext ? g_deletingContext->GetLockDepth() : -1);
}
}  // namespace

// A document loaded into a cell, or put back by the document editor's cancel,
// is read and the previous one deleted without the sound lock, which the
// render waits on every block.
TEST_F(CallbacksTest, ACellsDocumentIsLoadedAndThePreviousDeletedWithoutTheSoundLock)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestComposer);
    Select(2, 1);
    CellVariableData& v = Cell(2, 1);
    ASSERT_NE(nullptr, v.composer);
    // Taken from the cell's current document, so the first case loads a text known to be valid.
    KxString share;
    ASSERT_TRUE(v.composer->GetDocument()->GetShareTextString(&share));
    struct Case
    {
        const char* what;
        // A plain function pointer suffices because the lambdas capture nothing; what they need
        // comes in as arguments. An ASSERT inside one ends just that lambda.
        void (*replace)(VosAppBrevlin* app, CellVariableData* cell, const KxString& text);
    };
    const Case cases[] = {
        {"cell load",
         [](VosAppBrevlin* mixer, CellVariableData* cell, const KxString& text) {
             EXPECT_TRUE(mixer->LoadDocument(cell, nullptr, text.GetText(), text.GetLength()));
         }},
        {"document editor's cancel",
         [](VosAppBrevlin* mixer, CellVariableData*, const KxString&) {
             ASSERT_TRUE(mixer->EditCellDocument());
             g_editorCall.callbacks.cancel(mixer);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The playing state is built anew with the recording on.
        v.composer->GetDocument()->SetMidiRecording(true, NoteLockAtDelete, this);
        // The order matters: recording is switched on first, then stop and start rebuild the
        // playing state so that it records. A state built earlier would not call back when it is
        // deleted.
        v.composer->SetParameter(FxPGemvane::kParamStop, 0);
        v.composer->SetParameter(FxPGemvane::kParamStart, 0);
        g_deletingContext = S().vos;
        // Cleared after the restart, which may itself have called back, so just the replacement
        // below is counted.
        g_lockDepthAtDelete.clear();
        c.replace(app, &v, share);
        // Without this a later callback, such as one during teardown, would read the context when
        // it may be gone.
        g_deletingContext = nullptr;
        // Exactly one entry of 0: one playing state went, with the lock not held. An empty list
        // fails too, so the test cannot pass because no callback came.
        EXPECT_EQ(std::vector<int32_t>{0}, g_lockDepthAtDelete);
    }
}

TEST_F(CallbacksTest, RelinkReloadsTheCellsOfThePathAndRepointsThePreviousOnes)
{
    const char* other = kMixerTestComposer;
    std::string upper = kMixerTestLoop;
    // The cast is needed because toupper is undefined for negative char values.
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    app->SetCellContentByName(X(0), Y(0), upper.c_str());
    app->SetCellContentByName(X(1), Y(3), other);
    // A value set on the cell alone, used at the end to show that relinking keeps the cell's own
    // settings.
    Cell(3, 1).repeatBase = 4;
    // The leading slash is dropped: the cell ends up with the path without it, in the letter case
    // given here and not in upper case.
    app->RelinkContentPath((std::string("/") + kMixerTestLoop).c_str());
    EXPECT_STREQ(kMixerTestLoop, Cell(0, 0).content.GetText()) << "the path given, case ignored";
    EXPECT_STREQ(other, Cell(3, 1).content.GetText());
    // A later relink re-points the cells of the previous path.
    app->RelinkContentPath(other);
    EXPECT_STREQ(other, Cell(0, 0).content.GetText());
    EXPECT_STREQ(other, Cell(3, 1).content.GetText());
    EXPECT_EQ(4, Cell(3, 1).repeatBase) << "the cell's own values stay";
}

TEST_F(CallbacksTest, WavetableLoadsAreBoundedAndAFailureKeepsTheModule)
{
    BrevlinFileRequest request;
    // A stale value that the fill must overwrite, as no bank is loaded yet.
    request.dlsPresent = 7;
    app->FillFileRequest(&request);
    EXPECT_EQ(int32_t(sizeof(BrevlinFileRequest)), request.size);
    EXPECT_EQ(0, request.dlsPresent);
    EXPECT_EQ(nullptr, request.dls);
    EXPECT_EQ(world.context.get(), request.context);

    // With false the load reports success (0) but leaves the module slot empty.
    EXPECT_EQ(0, app->LoadDlsBank(kGmBank, false)) << "a test load";
    EXPECT_EQ(nullptr, S().dlsModule);
    EXPECT_EQ(0, app->LoadDlsBank(kGmBank, true));
    KxBase* loaded = S().dlsModule;
    ASSERT_NE(nullptr, loaded);
    // Two different values, so a mix-up of the fields in the request would show.
    S().dlsRed = 3;
    S().dlsSpmidi = 1;
    app->FillFileRequest(&request);
    EXPECT_EQ(loaded, request.dls);
    EXPECT_EQ(3, request.dlsRed);
    EXPECT_EQ(1, request.dlsSpmidi);
    EXPECT_EQ(1, request.dlsPresent);

    const std::string folder = world.Doc("banks/");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "broken.dls") << "RIFF....DLS not really";
    std::ofstream(folder + "empty.dls");
    std::ofstream(folder + "huge.dls");
    // Growing an empty file to one byte over the limit tests the bound without writing any
    // content.
    std::filesystem::resize_file(folder + "huge.dls", static_cast<uintmax_t>(kBrevlinMaxDlsBytes) + 1);
    for (const char* name : {"banks/broken.dls", "banks/empty.dls", "banks/huge.dls", "banks/missing.dls"})
    {
        // The same pointer must remain after a failure, so a new bank has to load completely
        // before the old one is given up.
        EXPECT_EQ(-999, app->LoadDlsBank(name, true)) << name;
        EXPECT_EQ(loaded, S().dlsModule) << name;
    }
}

TEST_F(CallbacksTest, SelectorFileDialogAndNetworkCopyReports)
{
    // Selector 2 is the visualiser choice; 3 and others nothing.
    app->OnItemSelected(VosAppBrevlin::kVisualiserSelector, 1, "Black");
    EXPECT_STREQ("Black", app->GetVisualSettings().visualiser.GetText());
    app->StopVisualiser();
    app->OnItemSelected(3, 0, "Wave");
    // An index of -1 with an empty name is no choice, so "Black" stays.
    app->OnItemSelected(VosAppBrevlin::kVisualiserSelector, -1, "");
    EXPECT_STREQ("Black", app->GetVisualSettings().visualiser.GetText());

    // A chosen file goes into the selected cell.
    Select(1, 2);
    app->OnFileDialogResult(2, kMixerTestLoop);
    EXPECT_STREQ(kMixerTestLoop, Cell(1, 2).content.GetText());
    // Result 2 fills the selected cell. Result 1 leaves it alone, even with a path.
    app->OnFileDialogResult(1, "quenvar/other.wav");
    EXPECT_STREQ(kMixerTestLoop, Cell(1, 2).content.GetText());

    // Files copied from the network: the paks are scanned again.
    const std::string pak = world.Doc("quenvar/brevlin/paks/KX_Copied");
    std::filesystem::create_directories(pak);
    std::ofstream(pak + "/pak.xml") << "<pak tempo=\"100\" root=\"C\"> </pak>";
    std::ofstream(pak + "/a.wav") << "x";
    // The folder was written after the mixer started, so it stays unknown until OnFilesCopied
    // scans again.
    EXPECT_EQ(nullptr, app->FindPakByFolderName("KX_Copied"));
    app->OnFilesCopied();
    EXPECT_NE(nullptr, app->FindPakByFolderName("KX_Copied"));
}

// Start-up loads the wavetable file the options name; a file that does not
// load leaves none and the start-up goes on.
TEST(WavetableAtStartUp, TheOptionsFileNamesTheBank)
{
    struct Case
    {
        const char* file;
        bool loaded;
    };
    for (const Case& c : {Case{kGmBank, true}, Case{"banks/none.dls", false}})
    {
        // A fresh world for each case keeps the options and the bank of the first from reaching
        // the second. It is declared before the app, so the app is destroyed first.
        MixerWorld world;
        const std::string options = world.Doc("quenvar/brevlin/configuration/options.xml");
        std::filesystem::create_directories(std::filesystem::path(options).parent_path());
        // The options must be on disk before Init, which reads them.
        std::ofstream(options) << "<?xml version=\"1.0\"?>\n<options>\n  <dls defred=\"0\" file=\"" << c.file
                               << "\" red=\"2\" poly=\"32\" chorus=\"1\" reverb=\"1\" boost=\"0\" spmidi=\"1\"> "
                                  "</dls>\n</options>\n";
        KxAppBrevlin_Engine app(world.surface.get());
        ASSERT_TRUE(app.Init(world.sound.get())) << c.file;
        EXPECT_EQ(c.loaded, app.GetMixerState().dlsModule != nullptr) << c.file;
        // The named path is kept even when its bank did not load.
        EXPECT_STREQ(c.file, app.GetMixerState().dlsPath->GetText());
    }
}

TEST_F(CallbacksTest, TheComposerFileEditorLoadsABoundedDocumentIntoACellWithAComposer)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestComposer);
    CellVariableData& v = Cell(2, 1);
    ASSERT_NE(nullptr, v.composer);
    KxString share;
    ASSERT_TRUE(v.composer->GetDocument()->GetShareTextString(&share));
    const std::string before = PieceParamText(v.composer, 12);
    // Parameter 12 is changed, the text taken, and the value put back. The saved file then differs
    // from the cell's document in a known way, so a load can be told from a refusal.
    GemvaneDocSetPieceParam(v.composer->GetDocument(), 12, "77");
    KxString changed;
    ASSERT_TRUE(v.composer->GetDocument()->GetShareTextString(&changed));
    GemvaneDocSetPieceParam(v.composer->GetDocument(), 12, before.c_str());

    const std::string folder = world.Doc("docs/");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "changed.gemvane") << changed.GetText();
    std::ofstream(folder + "huge.gemvane");
    std::filesystem::resize_file(folder + "huge.gemvane", static_cast<uintmax_t>(kGemvaneMaxStoredDocumentBytes) + 1);
    // The empty path comes with no text, so that call has nothing to load from.
    for (const char* refused : {"docs/huge.gemvane", "docs/missing.gemvane", ""})
    {
        EXPECT_FALSE(app->LoadDocument(&v, refused, nullptr, 0)) << refused;
        EXPECT_EQ(before, PieceParamText(v.composer, 12)) << refused;
    }
    EXPECT_TRUE(app->LoadDocument(&v, "docs/changed.gemvane", nullptr, 0));
    EXPECT_EQ("77", PieceParamText(v.composer, 12));
    // With a null path the document is read from the text given, which brings the old value back.
    EXPECT_TRUE(app->LoadDocument(&v, nullptr, share.GetText(), share.GetLength()));
    EXPECT_EQ(before, PieceParamText(v.composer, 12));
    // A cell without a composer loads nothing.
    EXPECT_FALSE(app->LoadDocument(&Cell(0, 0), nullptr, share.GetText(), share.GetLength()));
    EXPECT_FALSE(app->LoadDocument(nullptr, nullptr, share.GetText(), share.GetLength()));
}

namespace
{
// A dialog that notes, as it goes, whether the mixer it was opened over was
// still whole (its current pointer, its grid and the cell's player).
struct Closed
{
    std::string name;
    bool mixerWhole = false;
};
std::vector<Closed> g_closed;
VosAppBrevlin* g_mixer = nullptr;
KxBase* g_player = nullptr;

class NotingDialog : public KxDialog
{
public:
    NotingDialog(KxHostSurface* surface, std::string name) : KxDialog(surface), m_name(std::move(name)) {}
    // Looks at the mixer before leaving the dialog stack. The mixer's teardown must therefore
    // reach this point while its grid, skin and player still exist; otherwise the entry says so.
    ~NotingDialog() override
    {
        const mm_cellinfo* cell = g_mixer ? g_mixer->GetTrackCell(2, 1) : nullptr;
        const bool whole = cell && VosAppBrevlin::GetCurrent() == g_mixer && g_mixer->GetMixerState().skin &&
                           cell->vars.player == g_player;
        g_closed.push_back({m_name, whole});
        PopFromDialogStack();
    }
    // Opens it on the parent and on the dialog stack, as the toolkit's dialogs open.
    static NotingDialog* Open(KxHostSurface* surface, KxWidget* parent, const std::string& name)
    {
        // Allocated here and released by whatever closes it: the parent's teardown or the mixer's.
        auto* dialog = new NotingDialog(surface, name);
        dialog->Construct();
        KxDialog::OpenOn(dialog, parent);
        dialog->PushOnDialogStack();
        return dialog;
    }

private:
    std::string m_name;
};

// The dialog's address is the answer, so the mixer keeps it in the slot of that kind. It takes the
// path as its name, which lets the closing order be read from the list.
intptr_t NotingEditor(VosAppBrevlin* app, const char* path, BrevlinDialogHostRecord*, int32_t,
                      const BrevlinEditorCallbacks*)
{
    return reinterpret_cast<intptr_t>(NotingDialog::Open(app->GetSurface(), app, path));
}
}  // namespace

TEST_F(CallbacksTest, ClosingTheMixerClosesItsEditorsAndDialogsFirstNewestFirst)
{
    // The dialog stack of the sound services, as programs register it.
    VosToolkitServices services(world.sound.get());
    KxNda* registration = KxToolkitSetUp(world.context.get(), &services);
    ASSERT_NE(nullptr, registration);
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.soundEditor = &NotingEditor;
    VosAppBrevlin::SetDialogOpeners(openers);
    app->SetCellContentByName(X(1), Y(2), kMixerTestComposer);
    Select(2, 1);
    ASSERT_NE(nullptr, Cell(2, 1).player);
    g_mixer = app;
    g_player = Cell(2, 1).player;
    g_closed.clear();

    // Every editor kind, a dialog over an editor and one over the grid (as
    // dialogs still to come will open), and one of another owner.
    ASSERT_TRUE(app->EditCellEffects());
    ASSERT_TRUE(app->EditCellFxms());
    NotingDialog::Open(world.surface.get(), dynamic_cast<KxWidget*>(S().editors[kBrevlinFxmsEditor]), "over editor");
    ASSERT_TRUE(app->EditCellDocument());
    NotingDialog::Open(world.surface.get(), app, "over grid");
    // A parent outside the mixer, whose dialog must not be taken down with it although it is the
    // newest on the stack.
    KxWidget* other = KxWidget::Create(world.surface.get());
    NotingDialog* others = NotingDialog::Open(world.surface.get(), other, "another owner's");

    delete app;
    // Cleared so that the fixture's teardown does not use the deleted mixer.
    app = nullptr;
    // The reverse of the opening order. They opened as effects, fxms, over editor, document and
    // over grid, so the last of these goes first.
    const std::vector<std::string> order = {"over grid", "quenvar/sylbrin/file/gemvane", "over editor",
                                            "quenvar/sylbrin/fxms", "quenvar/sylbrin/effects"};
    ASSERT_EQ(order.size(), g_closed.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_EQ(order[i], g_closed[i].name) << i;
        EXPECT_TRUE(g_closed[i].mixerWhole) << order[i] << " closed after the mixer's teardown began";
    }
    // The remaining dialog closes below and its destructor reads this pointer, so it must not
    // still name the deleted mixer.
    g_mixer = nullptr;
    EXPECT_EQ(other, others->GetRealParent()) << "another owner's dialog stays open";
    // Releasing the owner closes its dialog too, which makes 5 + 1 = 6 entries.
    other->Release();
    EXPECT_EQ(order.size() + 1, g_closed.size());
    registration->Release();
}
