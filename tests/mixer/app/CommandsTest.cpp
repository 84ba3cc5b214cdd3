// The application's commands: sharing the mix as a link (short message,
// clipboard, mail), importing from clipboard text, saving under a name, the
// export and import selectors, the main menu's commands, the web-links popup
// and the host soft keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "sound/modules/VosMomSniff.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/app/CommandsTestSupport.h"
#include "tests/mixer/mix/MixLinkTestSupport.h"
#include "toolkit/dialogs/KxDialog_PopupMenu.h"

using namespace commands_test;

namespace
{
// Runs the mixer application's commands through the CommandsTest fixture and checks what comes out
// of them: alert headings and messages, clipboard text, recorded web addresses, mails and soft
// keys, and files in the document folder. Many tests put content in a cell, take the mix's link
// with LinkOfMix(), change or clear the state, then call the command as a menu, selector or dialog
// answer would. Alerts and recorded calls outlast the step that caused them, so ForgetAlert() or a
// cleared recorder comes before a step whose result is compared. The helpers here read files back
// for such comparisons and stand in for the FX slot editor.
std::string CommandsReadFile(const std::string& path)
{
    // Binary mode keeps line ends untranslated, so links and fixtures compare byte for byte. A
    // file that cannot be opened gives an empty string rather than an error, which is why callers
    // assert on or compare the content.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Stands in for the editor where a test only needs one to be open. The result of 0 goes with the 0
// that OpenFxSlotEditor is expected to return.
class CommandsFakeSlotEditor : public IBrevlinFxSlotEditor
{
public:
    int32_t GetResult() const override { return 0; }
};
// Has the signature of the fxSlotEditor opener, so its address can go into BrevlinDialogOpeners.
// It reads and writes none of its arguments, which lets the soft key test open the editor with
// null pointers. The test keeps no pointer to the new object and ends it through
// CloseFxSlotEditor().
IBrevlinFxSlotEditor* CommandsFakeSlotMaker(IBrevlinFxSlotHost*, KxWidget*, int32_t, int32_t, KxBase**, KxString*)
{
    return new CommandsFakeSlotEditor();
}
}  // namespace

TEST_F(CommandsTest, ShareKindsPutTheLinkOrTheShortMessageOnTheClipboardOrIntoAMail)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestLoop);
    app->ChooseNewMixPath();
    app->UpdateMixName();
    const std::string name = app->GetMixName().GetText();
    // The short message and the mail both quote this name. An empty one would reduce the
    // comparisons below to a pair of bare quotes.
    ASSERT_FALSE(name.empty());

    // Kind 1: the link alone, its bytes counted.
    const std::string link = LinkOfMix();
    // The two alert checks that follow read what LinkOfMix() left behind, since it shares the mix
    // through the command itself. Calling ForgetAlert() or sharing again before them would break
    // them.
    ASSERT_TRUE(IsMixLink(link.c_str())) << link.substr(0, 40);
    EXPECT_EQ("'brevlin' copied to clipboard!", Heading());
    EXPECT_EQ(std::to_string(link.size()) + " character 'brevlin' copied to clipboard", Message());

    // Kind 0: the short message, its bytes in the heading.
    app->ShareMixAsLink(0);
    const std::string shortText = Clipboard();
    // The text is rebuilt from its parts: the quoted name, a blank, message 1360, the link,
    // message 1361. The count in the heading covers this whole text and not just the link, unlike
    // kind 1, where the count stands in the message.
    const std::string expected =
        "'" + name + "' " + app->GetMessageText(1360) + link + app->GetMessageText(1361);
    EXPECT_EQ(expected, shortText);
    EXPECT_EQ(std::to_string(expected.size()) + " character 'brevlin' copied to clipboard", Heading());
    EXPECT_EQ(BrevlinAlertTexts::kShortenText, Message());
    // Sharing by itself must open no page. The shortening page belongs to the cancel answer of
    // this alert, which the next test gives.
    EXPECT_TRUE(Rec().urls.empty());

    // Kind 2: a mail with the fixed subject and the body's parts in order.
    app->ShareMixAsLink(2);
    ASSERT_EQ(1u, Rec().mails.size());
    EXPECT_EQ("Brevlin - generative music mix", Rec().mails[0].first);
    EXPECT_EQ("'" + name + "'\n\n" + app->GetMessageText(1363) + "\n\n" + link, Rec().mails[0].second);
    EXPECT_EQ(expected, Clipboard()) << "the mail leaves the clipboard alone";
}

TEST_F(CommandsTest, ShortMessageAnswerCancelCopiesTheLinkAloneAndOpensTheShorteningPage)
{
    // One answer to the shortening alert: the button, the clipboard text expected afterwards and
    // how many web addresses the answer may open.
    struct Case
    {
        bool ok;
        const char* clipboard;  // after the answer
        size_t pages;
    };
    const Case cases[] = {{true, "the short message", 0}, {false, "http://brevlin.org/?bvn3abc", 1}};
    for (const Case& c : cases)
    {
        Rec().urls.clear();
        // Set again for each case, so that OK is seen to leave this text alone and cancel is seen
        // to replace it, whatever the case before did.
        KxSetClipboardText("the short message");
        // The result object carries the link itself, so the answer can be tested without sharing a
        // mix first. Each answer gets a new object.
        Answer(new IKxAlertResult_BrevlinShortenUrl(app, "http://brevlin.org/?bvn3abc"), c.ok);
        EXPECT_EQ(c.clipboard, Clipboard()) << c.ok;
        // Stops the test on a wrong count, because the next line indexes the first address.
        ASSERT_EQ(c.pages, Rec().urls.size()) << c.ok;
        if (c.pages) EXPECT_EQ("http://brevlin.org/shorten.html", Rec().urls[0]);
    }
}

TEST_F(CommandsTest, ImportTakesTheLinkFromHttpToTheNextBlankAndNeverPlays)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestLoop);
    const std::string link = LinkOfMix();
    app->ClearMix();
    // Cell() takes the Y index first: content set at X(1), Y(2) is read back as Cell(2, 1). It
    // must be empty here, or the check after the import could pass on the old content.
    ASSERT_TRUE(Cell(2, 1).content.IsEmpty());

    // Words stand on both sides of the link. The blank after it has to end it, or "it is new"
    // would be taken for link data.
    KxSetClipboardText(("Listen to this: " + link + " it is new\nand more").c_str());
    ForgetAlert();
    app->OnItemSelected(VosAppBrevlin::kImportSelector, 0, "Brevlin Data from Clipboard");
    EXPECT_STREQ(kMixerTestLoop, Cell(2, 1).content.GetText());
    EXPECT_FALSE(S().playing) << "an import never starts playback";
    // A successful import raises no alert, so the heading stays as ForgetAlert() left it.
    EXPECT_EQ("", Heading());

    struct Case
    {
        std::string clipboard;
        const char* heading;
        const char* message;
    };
    // The same link data behind the application's own scheme instead of the http address. The
    // clipboard import is expected not to find it, while ImportMixLink() accepts that form in a
    // later test.
    const std::string scheme = std::string(kBrevlinMixSchemePrefix4) + link.substr(kBrevlinMixLinkPrefixLength);
    // Two outcomes are told apart. Text without an http link of ours gives "Nothing to import"; a
    // link that is found but does not read gives "Import failed". Half a link belongs to the
    // second group because its prefix is still whole.
    const Case cases[] = {
        {"no link here at all", "Nothing to import", "No Brevlin data found to import"},
        {scheme, "Nothing to import", "No Brevlin data found to import"},
        {"", "Nothing to import", "No Brevlin data found to import"},
        {link.substr(0, link.size() / 2) + " tail", "Import failed", "Format error"},
        {std::string(kBrevlinMixLinkPrefix3) + "@@@@ tail", "Import failed", "Format error"},
        // Decodes, but to no archive.
        {std::string(kBrevlinMixLinkPrefix3) + "!!not-base64!! tail", "Import failed", "Format error"},
    };
    // Each leaves the open mix as it was, its name too.
    const std::string name = app->GetMixName().GetText();
    for (const Case& c : cases)
    {
        ForgetAlert();
        // The empty case goes onto the clipboard as a single blank, so what it tests is a text
        // without a link.
        if (c.clipboard.empty())
            KxSetClipboardText(" ");
        else
            KxSetClipboardText(c.clipboard.c_str());
        app->OnImportChoice(0);
        EXPECT_EQ(c.heading, Heading()) << c.clipboard.substr(0, 30);
        EXPECT_EQ(c.message, Message()) << c.clipboard.substr(0, 30);
        EXPECT_STREQ(kMixerTestLoop, Cell(2, 1).content.GetText()) << c.clipboard.substr(0, 30);
        EXPECT_EQ(name, app->GetMixName().GetText()) << c.clipboard.substr(0, 30);
    }

    // A cancelled selector does nothing.
    app->ClearMix();
    ForgetAlert();
    // A good link is on the clipboard, so only the index -1 can explain why the cell stays empty.
    KxSetClipboardText(link.c_str());
    app->OnItemSelected(VosAppBrevlin::kImportSelector, -1, "");
    EXPECT_TRUE(Cell(2, 1).content.IsEmpty());
}

// A composer or synth link is imported only when it reads as its document:
// anything else says why and leaves the open mix, its name and the web
// folder as they were.
TEST_F(CommandsTest, ImportOfADocumentLinkThatDoesNotReadSaysWhyAndKeepsTheMix)
{
    const std::string composer = mix_link_test::ComposerShareText(world.context.get(), "40", "0", "D");
    const std::string synth = mix_link_test::SynthShareText(world.context.get());
    // rfind with position 0 matches only at the start, so this is a "starts with" check. The cuts
    // and changes below count from the start of the link and rely on it.
    ASSERT_EQ(0u, composer.rfind(kGemvaneShareTextPrefix, 0));
    ASSERT_EQ(0u, synth.rfind("http://sylbrin.org/?sbn3", 0));
    app->SetCellContentByName(X(1), Y(2), kMixerTestLoop);
    // Taken after the cell is filled, so that the cut mix link below comes from a mix with
    // content. The same cell content then shows that no failed import touched the open mix.
    const std::string mixLink = LinkOfMix();
    // An accepted document link is written to this folder as import.sylbrin. The failing cases
    // check that the file does not appear.
    const std::string web = world.Doc("quenvar/media/web");
    const std::string name = app->GetMixName().GetText();

    const char* const nothing = "Nothing to import";
    const char* const failed = "Import failed";
    const std::string composerCause = "The composer link does not read as a document: it is cut short or damaged.";
    const std::string synthCause = "The synth link does not read as a document: Invalid sylbrin file data!";
    // One clipboard text with the alert it must raise. The label is printed on failure instead of
    // the text, which can be megabytes long or hold unprintable bytes.
    struct Case
    {
        std::string what;
        std::string clipboard;
        const char* heading;
        std::string message;
    };
    // The expected alert depends on what is found: no link of ours gives "Nothing to import", a
    // mix link that does not read gives "Format error", and a composer or synth link gives a cause
    // naming its own kind. The large case puts 6 << 20, or 6291456, characters after the composer
    // prefix.
    std::vector<Case> cases = {
        {"empty", "", nothing, "No Brevlin data found to import"},
        {"white space", " \t\n  ", nothing, "No Brevlin data found to import"},
        {"plain words", "a few plain words", nothing, "No Brevlin data found to import"},
        {"another site", "http://example.org/page?gmv2AAAA", nothing, "No Brevlin data found to import"},
        {"the composer prefix alone", kGemvaneShareTextPrefix, failed, composerCause},
        {"a cut synth link", synth.substr(0, synth.size() / 2), failed, synthCause},
        {"the synth prefix alone", "http://sylbrin.org/?sbn3", failed, synthCause},
        {"a cut mix link", mixLink.substr(0, mixLink.size() / 2), failed, "Format error"},
        {"megabytes after the prefix", kGemvaneShareTextPrefix + std::string(6 << 20, 'Q'), failed, composerCause},
        {"bytes that are no UTF-8 in a cut link",
         kGemvaneShareTextPrefix + std::string("\xff\xfe\x80\xc3(\xa0\xa1\xe2\x82") +
             composer.substr(kGemvaneShareTextPrefixLength, composer.size() / 2), failed, composerCause},
        {"words after the composer prefix", kGemvaneShareTextPrefix + std::string("hello-there"), failed, composerCause},
    };
    // Cut anywhere, as a mail program cuts long links. Its last six
    // characters carry only zero bytes of the archive's end record (the
    // comment's length, the directory offset's high bytes), which the archive
    // reader takes as zeros when missing: cut there, the link still reads whole.
    for (size_t length = kGemvaneShareTextPrefixLength + 1; length + 6 < composer.size(); ++length)
        cases.push_back({"composer cut to " + std::to_string(length), composer.substr(0, length), failed, composerCause});
    // Bytes of the compressed document changed (the link still decodes;
    // the archive's headers before and after it hold fields no reader needs).
    for (size_t at = composer.size() / 4; at < composer.size() * 3 / 4; at += 7)
    {
        // Positions run through the middle half in steps of 7: for a link of 1000 characters they
        // are 250, 257 and so on up to 747. Each case starts from a new copy, so exactly one
        // character differs.
        std::string changed = composer;
        // "A" becomes "B" and any other character becomes "A", so the text does change at this
        // position and the new character is still valid Base64.
        changed[at] = changed[at] == 'A' ? 'B' : 'A';
        cases.push_back({"composer changed at " + std::to_string(at), changed, failed, composerCause});
    }
    // Synth containers that read, wrapped as synth links, whose document or
    // music the cell could not open (the damaged fixtures of the container corpus).
    const std::string neitherCause =
        "The synth link does not read as a document: its music is neither a MIDI file nor a composer document.";
    const std::string emptyCause =
        "The synth link does not read as a document: its composer document is cut short or damaged.";
    // Pairs a corpus file's name with the cause its content must give. Only "neither" fails on the
    // kind of music; the others fail on the composer document.
    for (const auto& fixture : std::vector<std::pair<const char*, std::string>>{{"neither", neitherCause},
                                                                               {"vrd2", emptyCause},
                                                                               {"unclosed", emptyCause},
                                                                               {"badlines", emptyCause},
                                                                               {"plain", emptyCause},
                                                                               {"samples", emptyCause}})
    {
        const std::string container =
            CommandsReadFile(std::string(GEMVANE_SOURCE_DIR) + "/tests/fuzz/corpus/synth_container_fuzz/" + fixture.first);
        // CommandsReadFile() returns an empty string for a missing fixture. Without this stop,
        // such a case would go on to test an empty container instead of the damage it is named
        // for.
        ASSERT_FALSE(container.empty()) << fixture.first;
        // The archive and the Base64 text are built whole around the container, so a failure has
        // to come from what the container holds and not from the wrapping.
        cases.push_back({std::string("synth container ") + fixture.first,
                         std::string(kSylbrinShareTextPrefix) +
                             mix_link_test::Base64(mix_link_test::Zip({{"p.sylbrin", container}})),
                         failed, fixture.second});
    }
    // Synth links whose MIDI file only starts as one: the MIDI file module does
    // not open it, so the cell would never play.
    const std::string midiCause = "The synth link does not read as a document: its MIDI file is cut short or damaged.";
    // The length 14 is given because the header contains zero bytes, which would end a plain C
    // string after "MThd". It is a complete MIDI header: a 4-byte name, the length 6, format 0,
    // one track and a division of 96.
    const std::string header = std::string("MThd\0\0\0\x06\0\0\0\x01\0\x60", 14);
    // The cuts fall on field borders. 8 bytes leave the name and length, 12 leave out only the
    // division, and the last entry is back at 14 bytes with a division of zero.
    for (const auto& midi : std::vector<std::pair<const char*, std::string>>{
             {"the MIDI header's name and length alone", header.substr(0, 8)},
             {"a MIDI header cut in its fields", header.substr(0, 12)},
             {"a MIDI header with no time division", header.substr(0, 12) + std::string(2, '\0')}})
        cases.push_back({std::string("synth link: ") + midi.first,
                         mix_link_test::SynthShareTextOf(world.context.get(), midi.second), failed, midiCause});
    // The mix is not rebuilt between cases, because a failed import must leave it alone. If one
    // case does change it, the cases after it can fail too, so look at the first failure.
    for (const Case& c : cases)
    {
        ForgetAlert();
        KxSetClipboardText(c.clipboard.empty() ? " " : c.clipboard.c_str());
        app->OnImportChoice(0);
        EXPECT_EQ(c.heading, Heading()) << c.what;
        EXPECT_EQ(c.message, Message()) << c.what;
        EXPECT_STREQ(kMixerTestLoop, Cell(2, 1).content.GetText()) << c.what;
        EXPECT_EQ(name, app->GetMixName().GetText()) << c.what;
        // This can hold only while no document link has been imported, which is why the whole
        // links are tried after this loop.
        EXPECT_FALSE(std::filesystem::exists(web + "/import.sylbrin")) << c.what;
    }

    // Whole links still import: the link is written as it came and plays in a new mix's first cell.
    for (const std::string& link : {composer, synth})
    {
        ForgetAlert();
        KxSetClipboardText(("here it is: " + link + " enjoy").c_str());
        app->OnImportChoice(0);
        EXPECT_EQ("", Heading()) << link.substr(0, 24);
        // A document import opens a new mix and puts the file's path in Cell(0, 0), unlike a mix
        // link, whose own cells are restored.
        EXPECT_STREQ("quenvar/media/web/import.sylbrin", Cell(0, 0).content.GetText()) << link.substr(0, 24);
        // The file holds the link text itself, not the decoded document, and none of the words
        // around it. Composer and synth links share this one file name, so the second import
        // replaces the first.
        EXPECT_EQ(link, CommandsReadFile(web + "/import.sylbrin")) << link.substr(0, 24);
        // A document import starts playing, unlike a mix import, so it is stopped before the next
        // link or the end of the test.
        app->StopPlayback(true);
    }
}

// The first link of ours in the text is taken, as mail programs and people
// paste it: with other addresses before it, between words, on lines of its
// own, wrapped at 76 characters, in angle brackets, with tracking parameters.
TEST_F(CommandsTest, ImportTakesTheFirstLinkOfOursAsMailsPasteIt)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestLoop);
    const std::string mix = LinkOfMix();
    const std::string composer = mix_link_test::ComposerShareText(world.context.get(), "40", "0", "D");
    const std::string synth = mix_link_test::SynthShareText(world.context.get());
    const std::string web = world.Doc("quenvar/media/web");
    // Half of a link keeps its prefix, so each of these is recognised as ours and then fails to
    // read. They are put in front of a whole link below.
    const std::string cutSynth = synth.substr(0, synth.size() / 2);
    const std::string cutMix = mix.substr(0, mix.size() / 2);
    const std::string cutComposer = composer.substr(0, composer.size() / 2);
    // Puts a line break before each piece of 76 characters but the first: a link of 160 characters
    // becomes 76, 76 and 8 with two breaks. Only the link is counted, not the words before it.
    const auto wrapped = [](const std::string& link) {
        std::string out;
        for (size_t at = 0; at < link.size(); at += 76)
            out += (at ? "\r\n" : "") + link.substr(at, 76);
        return out;
    };
    // Each form turns a link into a pasted text, and the 12 forms are tried with all three kinds
    // of link. Some pull against each other: a link wrapped over lines must be joined again, yet
    // "Bye" after an empty line must not be. Where a cut link of ours comes first, the search has
    // to go on to the one that reads; the error of an unreadable link is expected only when no
    // later link reads.
    const std::vector<std::pair<std::string, std::function<std::string(const std::string&)>>> forms = {
        {"alone", [](const std::string& l) { return l; }},
        {"between words", [](const std::string& l) { return "Listen to this: " + l + " it is new"; }},
        {"CRLF lines", [](const std::string& l) { return "Hi,\r\n\r\n" + l + "\r\n\r\nBye\r\n"; }},
        {"wrapped at 76", [&](const std::string& l) { return "Here it is:\r\n" + wrapped(l) + "\r\n"; }},
        {"angle brackets", [](const std::string& l) { return "The mix <" + l + "> for you"; }},
        {"tracking parameters", [](const std::string& l) { return l + "&utm_source=newsletter&utm_medium=email"; }},
        {"a web address before",
         [](const std::string& l) { return "See http://example.org/page?a=1 first.\nThen: " + l + " enjoy"; }},
        {"our host's page before", [](const std::string& l) { return "From http://brevlin.org/help and " + l; }},
        {"a signature with an address before",
         [](const std::string& l) { return "-- \nAnna http://www.example.com/~anna\n\nhttps://x.org " + l; }},
        {"a cut link of another site before", [](const std::string& l) { return "http://sylbrin.com/?sbn3AAAA " + l; }},
        // Links of ours that do not read, above the one that does.
        {"a cut synth link before", [&](const std::string& l) { return cutSynth + "\n\nWhole: " + l; }},
        {"a cut mix link and a cut composer link before",
         [&](const std::string& l) { return cutMix + " \n" + cutComposer + " \n" + l; }},
    };
    for (const auto& form : forms)
    {
        // A mix link: the mix it holds opens.
        app->ClearMix();
        // The mix was just cleared, so the loop content found below comes from this form and not
        // from the one before.
        ForgetAlert();
        KxSetClipboardText(form.second(mix).c_str());
        app->OnImportChoice(0);
        EXPECT_EQ("", Heading()) << "mix link, " << form.first << ": " << Message();
        EXPECT_STREQ(kMixerTestLoop, Cell(2, 1).content.GetText()) << "mix link, " << form.first;
        // Composer and synth links: written and played in a new mix's first cell.
        for (const std::string& link : {composer, synth})
        {
            // Removed before each import, so that finding the file afterwards proves this form
            // wrote it. Removing a file that does not exist is no error.
            std::filesystem::remove(web + "/import.sylbrin");
            ForgetAlert();
            KxSetClipboardText(form.second(link).c_str());
            app->OnImportChoice(0);
            EXPECT_EQ("", Heading()) << link.substr(0, 24) << ", " << form.first << ": " << Message();
            EXPECT_STREQ("quenvar/media/web/import.sylbrin", Cell(0, 0).content.GetText())
                << link.substr(0, 24) << ", " << form.first;
            EXPECT_TRUE(std::filesystem::exists(web + "/import.sylbrin")) << link.substr(0, 24) << ", " << form.first;
            app->StopPlayback(true);
        }
    }
}

TEST_F(CommandsTest, ClipboardTextIsCutAtItsBoundBeforeTheScan)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestLoop);
    const std::string link = LinkOfMix();
    app->ClearMix();
    // The filler alone is exactly as long as the bound, so the blank and the link after it lie
    // wholly past it. A scan that ran before the cut would find the link and import it.
    std::string text(static_cast<size_t>(kBrevlinMaxMixReferenceBytes), 'x');
    text += " " + link;
    KxSetClipboardText(text.c_str());
    ForgetAlert();
    app->OnImportChoice(0);
    EXPECT_EQ("Nothing to import", Heading()) << "a link past the bound is not looked for";
    EXPECT_TRUE(Cell(2, 1).content.IsEmpty());
}

TEST_F(CommandsTest, ImportMixLinkTakesTheApplicationSchemeAndAnswersItsCodes)
{
    app->SetCellContentByName(X(1), Y(2), kMixerTestLoop);
    const std::string link = LinkOfMix();
    const std::string scheme = std::string(kBrevlinMixSchemePrefix3) + link.substr(kBrevlinMixLinkPrefixLength);
    // The scheme link was made by swapping a prefix of this same generation. The swap gives a
    // matching link only if the mix link really starts with kBrevlinMixLinkPrefix3 and that prefix
    // has the length cut off.
    ASSERT_EQ(kBrevlinMixLinkPrefix3, link.substr(0, kBrevlinMixLinkPrefixLength));
    app->ClearMix();
    // Three codes are checked: 0 for an imported link, 2 for a text without a link of ours or a
    // null pointer, and -1 for a link that is found but does not read. Words before the link are
    // skipped here too.
    EXPECT_EQ(0, app->ImportMixLink(("words before " + scheme).c_str(), false, false));
    EXPECT_STREQ(kMixerTestLoop, Cell(2, 1).content.GetText());
    EXPECT_EQ(2, app->ImportMixLink("http://example.org/page", false, false));
    EXPECT_EQ(2, app->ImportMixLink(nullptr, false, false));
    // Uses the other prefix generation. It must be recognised as a link, or the answer would be 2
    // rather than -1.
    EXPECT_EQ(-1, app->ImportMixLink((std::string(kBrevlinMixLinkPrefix4) + "@@@").c_str(), false, false));
    EXPECT_EQ("Import failed", Heading());
}

TEST_F(CommandsTest, SaveAsksOnlyForAnotherNameWhoseFileExistsOnDiskOrInAnArchive)
{
    const std::string folder = world.Doc("quenvar/brevlin/paks/User_Content/");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Mine.brevlin") << "old";
    std::ofstream(folder + "Other.brevlin") << "other";
    // "Archived" exists only inside this mounted archive and not on disk, so the question for it
    // shows that the check looks past the disk folder. The mount is given a pointer into the
    // string, which stays in scope until the test ends.
    const std::string zip = WriteZip({{"quenvar/brevlin/paks/User_Content/Archived.brevlin", "in an archive"}});
    ASSERT_NE(nullptr, world.context->GetFileSystem()->MountMemoryZip("saved", zip.data(), int32_t(zip.size())));

    app->GetSaveName().Assign("Mine");
    struct Case
    {
        const char* name;
        bool asks;
    };
    // "Mine" has a file but is also the current save name, so it is saved again without a
    // question. "Other" and "Archived" belong to files under another name, and "Fresh" has no
    // file.
    const Case cases[] = {{"Mine", false}, {"Other", true}, {"Archived", true}, {"Fresh", false}};
    for (const Case& c : cases)
    {
        // Restores the starting point, since a completed save changes the save name. Only "Mine"
        // starts with its own name as the current one; the others start from "Previous", which has
        // no file.
        app->GetSaveName().Assign(c.name[0] == 'M' ? "Mine" : "Previous");
        ForgetAlert();
        app->OnEditTextResult(true, 1, c.name);
        EXPECT_EQ(c.asks ? "File already exists" : "", Heading()) << c.name;
        if (c.asks)
        {
            // While the question is open the save name stays the old one. The new name waits in
            // the alert's result object, which the next test answers.
            EXPECT_STREQ("Previous", app->GetSaveName().GetText()) << c.name;
        }
        else
        {
            EXPECT_STREQ(c.name, app->GetSaveName().GetText());
            EXPECT_NE("old", CommandsReadFile(folder + c.name + ".brevlin")) << c.name << " saved";
            // A completed save leaves the grid in mode 0.
            EXPECT_EQ(0, S().gridMode);
        }
    }
    EXPECT_EQ("other", CommandsReadFile(folder + "Other.brevlin")) << "not overwritten without an answer";
}

TEST_F(CommandsTest, OverwriteAnswerSavesOnOkAndKeepsThePendingNameOnCancel)
{
    const std::string folder = world.Doc("quenvar/brevlin/paks/User_Content/");
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "Other.brevlin") << "other";
    app->GetSaveName().Assign("Previous");
    // The result object holds the pending name "Other". Cancelling must drop it without writing
    // anything, neither to the pending name nor to the current one, hence the check for
    // Previous.brevlin.
    Answer(new IKxAlertResult_BrevlinOverwriteWarning(app, "Other"), false);
    EXPECT_STREQ("Previous", app->GetSaveName().GetText());
    EXPECT_EQ("other", CommandsReadFile(folder + "Other.brevlin"));
    EXPECT_FALSE(std::filesystem::exists(folder + "Previous.brevlin"));
    Answer(new IKxAlertResult_BrevlinOverwriteWarning(app, "Other"), true);
    EXPECT_STREQ("Other", app->GetSaveName().GetText());
    EXPECT_NE("other", CommandsReadFile(folder + "Other.brevlin"));
}

TEST_F(CommandsTest, ASaveNameMustBeOneFileNameComponent)
{
    const std::string folder = world.Doc("quenvar/brevlin/paks/User_Content/");
    // Names that are not one plain file name: empty, the parent folder, paths with either
    // separator, a control character, a drive prefix and an absolute path.
    const char* hostile[] = {"", "..", "../Escape", "sub/name", "back\\slash", "bell\x07", "C:name",
                             "/etc/passwd"};
    for (const char* name : hostile)
    {
        app->GetSaveName().Assign("Previous");
        ForgetAlert();
        app->OnEditTextResult(true, 1, name);
        EXPECT_EQ("You cannot use that name!", Message()) << name;
        EXPECT_STREQ("Previous", app->GetSaveName().GetText()) << name;
    }
    // This is where "../Escape" would have landed: one level above User_Content.
    EXPECT_FALSE(std::filesystem::exists(world.Doc("quenvar/brevlin/paks/Escape.brevlin")));
    // Not accepted, or another id: nothing.
    ForgetAlert();
    // "Good" is a name that could be saved, so only the refused flag here and the other dialog id
    // in the next call can be the reason that nothing happens.
    app->OnEditTextResult(false, 1, "Good");
    app->OnEditTextResult(true, 3, "Good");
    EXPECT_STREQ("Previous", app->GetSaveName().GetText());
    EXPECT_FALSE(std::filesystem::exists(folder + "Good.brevlin"));
}

TEST_F(CommandsTest, SaveMixStartsFromTheMixName)
{
    // Leaves a stale name behind, as an earlier save might. SaveMix() must replace it with the
    // mix's name before asking.
    app->GetSaveName().Assign("something else");
    app->SaveMix();
    EXPECT_STREQ(app->GetMixName().GetText(), app->GetSaveName().GetText());
}

TEST_F(CommandsTest, ExportEntriesKeepTheirOwnIndexesWithOrWithoutMail)
{
    struct Case
    {
        bool mail;
        int32_t indexes[4];  // short message, clipboard, mail, network
    };
    // Without mail the mail entry has index -1 and the network entry moves up from 3 to 2, so the
    // selector's indexes stay free of gaps.
    const Case cases[] = {{true, {0, 1, 2, 3}}, {false, {0, 1, -1, 2}}};
    for (const Case& c : cases)
    {
        // Set before the menu is shown, because the entries get their indexes from it.
        VosAppBrevlin::SetMailAvailable(c.mail);
        app->ShowExportMenu();
        for (int32_t kind = 0; kind < 4; ++kind)
            EXPECT_EQ(c.indexes[kind], app->GetExportIndex(kind)) << c.mail << " " << kind;
        Rec() = Recorded();
        // Picks the network entry by its current index, 3 with mail and 2 without. Code that took
        // a fixed 3 would miss it in the second case.
        app->OnItemSelected(VosAppBrevlin::kExportSelector, c.indexes[3], "Files via Local Network");
        EXPECT_EQ(1, Rec().shareFiles) << c.mail;
        EXPECT_TRUE(Rec().mails.empty());
        // The same index 2 means different things: mail in the first case, the network entry in
        // the second, where no mail may be recorded.
        app->OnItemSelected(VosAppBrevlin::kExportSelector, 2, "");
        EXPECT_EQ(c.mail ? 1u : 0u, Rec().mails.size());
        // Cancelled: nothing.
        Rec() = Recorded();
        KxSetClipboardText("untouched");
        // A cancelled selector answers -1, which is also the index of the absent mail entry.
        // Cancel has to be ruled out before the index is compared, or it would send a mail in the
        // second case.
        app->OnItemSelected(VosAppBrevlin::kExportSelector, -1, "");
        EXPECT_EQ(0, Rec().shareFiles);
        EXPECT_EQ("untouched", Clipboard());
        EXPECT_TRUE(Rec().mails.empty());
    }
}

TEST_F(CommandsTest, MenuCommandsAndTheMainMenu)
{
    // Showing the main menu must drop a new mix that is still pending.
    S().newMixPending = true;
    app->ShowMainMenu();
    EXPECT_FALSE(S().newMixPending);
    EXPECT_EQ(1, Rec().mainMenus);

    // Command 11 opens the address in message 1334, the same one that web link command 39 opens.
    app->OnMenuCommand(11);
    ASSERT_EQ(1u, Rec().urls.size());
    EXPECT_EQ(app->GetMessageText(1334), Rec().urls[0]);
    // None of these may quit or open a page. The address count therefore stays at the 1 left by
    // command 11, and quit is still 0 until command 8 is tried.
    for (int32_t unknown : {0, 1, 7, 9, 12, -1})
        app->OnMenuCommand(unknown);
    EXPECT_EQ(0, S().quit);
    EXPECT_EQ(1u, Rec().urls.size());
    app->OnMenuCommand(8);
    EXPECT_EQ(1, S().quit);

    // The user's own content: the first track cell, the content list, the pak's mix list.
    S().selX = 0;
    S().selY = 0;
    // Moves the selection from 0, 0 to the skin's first track cell, shows the content list of the
    // User_Content pak and puts the grid in mode 1.
    EXPECT_TRUE(app->OpenUserContent());
    EXPECT_EQ(S().skin->GetFirstTrackCellX(), S().selX);
    EXPECT_EQ(S().skin->GetFirstTrackCellY(), S().selY);
    EXPECT_TRUE(S().contentList);
    EXPECT_STREQ("User_Content", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(1, S().gridMode);
    // The grid back in mode 0: the content list is gone and the keys say so.
    Rec().keys.clear();
    app->EndGridMode();
    EXPECT_FALSE(S().contentList);
    ASSERT_FALSE(Rec().keys.empty());
    // The recorder writes a key update as left label, left code, right label, right code, joined
    // by bars. Only the last update is compared, because leaving the mode may send more than one.
    EXPECT_EQ("Menu|" + std::to_string(VosAppBrevlin::kSoftKeyMenu) + "|Play|" +
                  std::to_string(VosAppBrevlin::kSoftKeyPlayStop),
              Rec().keys.back());
}

TEST_F(CommandsTest, WebLinksOpenTheAddressAfterTheirLabel)
{
    struct Case
    {
        int32_t command;
        int32_t message;
    };
    // Pairs each command with the message that holds its address. The label is the message just
    // before it: command 35 has label 1320 and address 1321.
    const Case cases[] = {{35, 1321}, {36, 1326}, {37, 1328}, {39, 1334}, {40, 1336}, {41, 1338},
                          {42, 1340}, {43, 1342}, {44, 1332}, {45, 1370}, {46, 1372}};
    for (const Case& c : cases)
    {
        Rec().urls.clear();
        // RunPopupCommand() answers 2 for a web link it opened and -996 for a command it does not
        // know.
        EXPECT_EQ(2, app->RunPopupCommand(c.command)) << c.command;
        ASSERT_EQ(1u, Rec().urls.size()) << c.command;
        EXPECT_EQ(app->GetMessageText(c.message), Rec().urls[0]) << c.command;
        EXPECT_EQ(0, app->OnWebLinksMenuItem(c.command, c.message - 1, 8));
    }
    Rec().urls.clear();
    // Takes the numbers on both sides of the range, the gap at 38, its negative, and a message
    // number, which must not pass for a command.
    for (int32_t unknown : {0, 34, 38, -38, 47, 1321})
    {
        EXPECT_EQ(-996, app->RunPopupCommand(unknown)) << unknown;
        EXPECT_EQ(1, app->OnWebLinksMenuItem(unknown, 0, 8)) << unknown;
    }
    EXPECT_TRUE(Rec().urls.empty());
    EXPECT_EQ(1, app->OnWebLinksMenuItem(35, 1320, 4));
    // The meaning of the answer depends on the third argument. With 8 it is 0 for a known command
    // and 1 for an unknown one, with 1 it is the label's address carried in an integer, and with 4
    // it is 1 even for a known command.
    const intptr_t label = app->OnWebLinksMenuItem(35, 1320, 1);
    EXPECT_STREQ(app->GetMessageText(1320), reinterpret_cast<const char*>(label));
}

TEST_F(CommandsTest, TheWebLinksPopupShowsTheLabelsAndOpensTheChosenPage)
{
    app->ShowWebLinksMenu();
    // ShowWebLinksMenu() gives the popup no other way out to the test, so it is looked up among
    // the application's children.
    KxDialog_PopupMenu* popup = nullptr;
    for (KxWidget* child : app->GetChildren())
        if (auto* p = dynamic_cast<KxDialog_PopupMenu*>(child)) popup = p;
    ASSERT_NE(nullptr, popup);
    // The top group: six pages and the heading of the other group.
    ASSERT_EQ(7, popup->GetCount());
    // Label numbers in the order shown. The first six are each one below their address message;
    // 1324 is the heading of the other group and has no page.
    const int32_t top[] = {1320, 1325, 1327, 1333, 1335, 1337, 1324};
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_STREQ(app->GetMessageText(top[i]), popup->GetItemText(i)) << i;
    // Choosing the heading opens no page but replaces the items in the same popup. The five in the
    // group and the six above make up the 11 web link commands.
    popup->ChooseIndex(6);  // into the group
    ASSERT_EQ(5, popup->GetCount());
    EXPECT_STREQ(app->GetMessageText(1371), popup->GetItemText(4));
    // Index 4 of the group has label 1371, so the page opened must be the one in message 1372. The
    // popup pointer is not used after this choice.
    popup->ChooseIndex(4);
    ASSERT_EQ(1u, Rec().urls.size());
    EXPECT_EQ(app->GetMessageText(1372), Rec().urls[0]);
}

TEST_F(CommandsTest, WebLinkLabelsAndShareTextsNameNoOtherCompanysService)
{
    // Written in lower case because the texts are lowered before the search.
    const char* names[] = {"tweet", "twitter", "facebook", "myspace", "soundcloud", "last.fm"};
    std::vector<std::string> texts = {BrevlinAlertTexts::kShortenText, BrevlinAlertTexts::kShortenTitle};
    for (int32_t label : {1320, 1324, 1325, 1327, 1331, 1333, 1335, 1337, 1339, 1341, 1369, 1371, 1361, 1363})
        texts.push_back(app->GetMessageText(label));
    VosAppBrevlin::SetMailAvailable(true);
    app->ShowExportMenu();
    for (const std::string& text : texts)
    {
        // An empty text would pass the search for any name, so a missing message has to fail here.
        EXPECT_FALSE(text.empty());
        std::string lower = text;
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which bytes outside ASCII have where char is signed.
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (const char* name : names)
            EXPECT_EQ(std::string::npos, lower.find(name)) << text;
    }
}

TEST_F(CommandsTest, SoftKeysFollowTheGridModeThePlayingStateAndTheEditors)
{
    const std::string menu = std::to_string(VosAppBrevlin::kSoftKeyMenu);
    const std::string grid = std::to_string(VosAppBrevlin::kSoftKeyGridMode);
    const std::string play = std::to_string(VosAppBrevlin::kSoftKeyPlayStop);
    struct Case
    {
        int32_t gridMode;
        bool playing;
        bool contentList;
        bool shuttingDown;
        const char* keys;  // null: no change reaches the host
    };
    // The expected strings have the recorder's form of left label, left code, right label, right
    // code. An empty label goes with code 0.
    const std::string stopKeys = "Menu|" + menu + "|Stop|" + play;
    const std::string playKeys = "Menu|" + menu + "|Play|" + play;
    const std::string doneKeys = "Done|" + grid + "||0";
    const std::string blank = "|0||0";
    const std::string emptyLeft = "|0||0";  // the left label of modes 1 and 2 is empty
    // The playing state matters only in mode 0, where it turns Play into Stop. The content list
    // suppresses the update in mode 0 but not in mode 3, which still shows Done, and shutting down
    // blanks both keys even while playing.
    const Case cases[] = {
        {0, true, false, false, stopKeys.c_str()},  {0, false, false, false, playKeys.c_str()},
        {3, true, false, false, doneKeys.c_str()},  {3, false, false, false, doneKeys.c_str()},
        {4, true, false, false, doneKeys.c_str()},  {1, true, false, false, emptyLeft.c_str()},
        {2, false, false, false, emptyLeft.c_str()}, {0, true, true, false, nullptr},
        {3, true, true, false, doneKeys.c_str()},   {0, true, false, true, blank.c_str()},
    };
    for (const Case& c : cases)
    {
        // The state is written directly, so combinations can be tried without the commands that
        // lead to them. All four fields are set in each case, and nothing carries over from the
        // one before.
        S().gridMode = c.gridMode;
        S().playing = c.playing;
        S().contentList = c.contentList;
        S().shuttingDown = c.shuttingDown;
        Rec().keys.clear();
        app->UpdateSoftKeys();
        if (!c.keys)
        {
            EXPECT_TRUE(Rec().keys.empty()) << c.gridMode;
            continue;
        }
        ASSERT_EQ(1u, Rec().keys.size()) << c.gridMode << " " << c.playing;
        EXPECT_EQ(c.keys, Rec().keys[0]) << c.gridMode << " " << c.playing << " " << c.shuttingDown;
    }
    // Both flags would change what follows: the content list silences mode 0 by itself, which
    // would hide whether the open editor is what stops the updates.
    S().shuttingDown = false;
    S().contentList = false;
    // The FX slot editor open: no change at all, whatever the mode.
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    // Only this opener is changed in a copy of the current set, so the fixture's other openers
    // stay in place.
    openers.fxSlotEditor = &CommandsFakeSlotMaker;
    VosAppBrevlin::SetDialogOpeners(openers);
    Rec().keys.clear();
    ASSERT_EQ(0, app->OpenFxSlotEditor(nullptr, nullptr, nullptr));
    ASSERT_EQ(1u, Rec().keys.size()) << "the keys are cleared for the editor";
    EXPECT_EQ(blank, Rec().keys[0]);
    // Modes 0, 1 and 3 each sent an update in the cases above, so their silence here comes from
    // the open editor.
    for (int32_t mode : {0, 1, 3})
    {
        S().gridMode = mode;
        Rec().keys.clear();
        app->UpdateSoftKeys();
        EXPECT_TRUE(Rec().keys.empty()) << mode;
    }
    // Closed before the next check, which has to show that softKeysInUse alone is enough to stop
    // the updates.
    app->CloseFxSlotEditor();
    S().gridMode = 0;
    // Not in use: nothing.
    S().softKeysInUse = false;
    Rec().keys.clear();
    app->UpdateSoftKeys();
    EXPECT_TRUE(Rec().keys.empty());
    S().softKeysInUse = true;
    app->ClearSoftKeys();
    ASSERT_EQ(1u, Rec().keys.size());
    EXPECT_EQ(blank, Rec().keys[0]);
    // The engine-only object (a document's export) never touches the keys.
    Rec().keys.clear();
    {
        // The engine object is made on the same surface as the application, so an update from it
        // would show up in the same recorder.
        KxAppBrevlin_Engine engine(world.surface.get());
        engine.UpdateSoftKeys();
    }
    EXPECT_TRUE(Rec().keys.empty());
    Rec().keys.clear();
    // Done again after the engine object is gone: its end must not have cut the application off
    // from the host's keys.
    app->ClearSoftKeys();
    ASSERT_EQ(1u, Rec().keys.size());
    EXPECT_EQ(blank, Rec().keys[0]);
}

TEST_F(CommandsTest, ANewMixFromAMixClosesTheMenuAndOpensTheUsersContent)
{
    BrevlinPak* seed = app->FindPakByFolderName("KX_Gemvane_Seed");
    ASSERT_NE(nullptr, seed);
    // The pak has to be pending before the dialog answers, because the result passes only a number
    // and not the pak.
    app->SetPendingNewMixPak(seed);
    // Result 3 is the choice of a new mix from a mix. It closes the menu once, turns on the
    // from-mix mode and opens the content list on User_Content rather than on the pending seed
    // pak.
    app->OnNewMixDialogResult(3);
    EXPECT_EQ(1, Rec().closedMenus);
    EXPECT_TRUE(app->IsFromMixMode());
    EXPECT_TRUE(S().contentList);
    EXPECT_STREQ("User_Content", app->GetCurrentPak().folderName.GetText());
}
