// The stored forms of a composer document: compact JSON, share text, ZIP, XML, tab
// text and the clipboard fragments.
#include "base/KxBase64.h"
#include "base/KxMemory.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "base/KxZipFile.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "composer/storedforms/Gemvane_JsonParser.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/document/Gemvane_File.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The list "n" has one object for each instance. The first letter of its key picks the type and
// the rest is the instance name, left out here because the names are the defaults. The array holds
// id and value in turn: [6,292] gives parameter 6 the choice text with code 292. Values at their
// default, such as the voice's pitch, are not written.
const char kNewDocumentJson[] =
    "{\"n\":[{\"F\":[]},{\"f\":[6,292]},{\"h\":[5,293]},{\"r\":[8,294]},{\"s\":[7,295]},{\"p\":[]},{\"v\":[]}]}";

// The buffer that comes back belongs to the caller and goes back through KxFree. The null check
// repeats what the expectation says because EXPECT_NE does not stop the function, and the string
// must not be built from null.
std::string Json(Gemvane_File& doc)
{
    int32_t n = 0;
    char* text = doc.WriteCompactJsonToBuffer(&n);
    EXPECT_NE(text, nullptr);
    std::string out = text ? std::string(text, n) : std::string();
    KxFree(text);
    return out;
}

// CopyContents hands out a buffer of its own, so two things are given back: the copy with KxFree
// and the stream with Release. The length comes from n and not from a terminator.
std::string Xml(Gemvane_File& doc)
{
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    EXPECT_TRUE(doc.WriteText(memory, false));
    int32_t n = 0;
    char* text = memory->CopyContents(&n);
    std::string out(text, n);
    KxFree(text);
    memory->Release();
    return out;
}

// Taking the length from the KxString keeps the text whole whatever bytes it holds.
std::string Share(Gemvane_File& doc)
{
    KxString s;
    EXPECT_TRUE(doc.GetShareTextString(&s));
    return std::string(s.GetText(), s.GetLength());
}

// The decoded bytes are a ZIP when this is given the tail of a share text, so they hold NULs. The
// result must be built with the length n, and the decoder's buffer freed here.
std::string Unbase64(const std::string& text)
{
    int32_t n = 0;
    uint8_t* bytes = KxBase64UrlDecode(text.data(), static_cast<int32_t>(text.size()), &n);
    std::string out(reinterpret_cast<char*>(bytes), n);
    KxFree(bytes);
    return out;
}

// Builds an archive from name and content pairs, kept in the order given, so a test can choose
// what stands first and what the members are called.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& members)
{
    KxStream_ReadWrite_Memory* memory = KxCreateMemoryStream(0);
    // Made at full size before the loop because contents keeps pointers to the elements. Growing
    // the vector inside the loop would move them and leave those pointers dangling.
    std::vector<KxMemoryBufferBase<unsigned char>> buffers(members.size());
    std::vector<const char*> names;
    std::vector<const KxMemoryBufferBase<unsigned char>*> contents;
    for (size_t i = 0; i < members.size(); ++i) {
        buffers[i].Assign(reinterpret_cast<const unsigned char*>(members[i].second.data()),
                          static_cast<int32_t>(members[i].second.size()));
        // This points into the caller's strings, which outlive the write below.
        names.push_back(members[i].first.c_str());
        contents.push_back(&buffers[i]);
    }
    EXPECT_TRUE(KxZipWriteArchive(memory, "t.zip", static_cast<int32_t>(members.size()), names.data(),
                                  contents.data()));
    int32_t n = 0;
    char* bytes = memory->CopyContents(&n);
    std::string out(bytes, n);
    KxFree(bytes);
    memory->Release();
    return out;
}

// Loads through the constructor, which finds out the form by itself. The result is 0 for a text
// that was taken and -1 for one that was refused. The size is passed along, so bytes after a NUL
// reach the reader too.
int32_t LoadResult(const std::string& bytes)
{
    Gemvane_File doc(nullptr, bytes.c_str(), static_cast<int32_t>(bytes.size()));
    return doc.GetLoadResult();
}

// The new instance goes behind those already there, so in a new document the first added voice is
// number 2.
Gemvane_File_ObjectInstance* Add(Gemvane_File& doc, int32_t type, const char* name)
{
    return doc.GetObjectOfType(type)->AddInstance(name, false, true, nullptr);
}

// The assertion needs a function that returns void, and on failure it leaves this helper but not
// the calling test. The id in the message tells which of many calls went wrong.
void Set(Gemvane_File_ObjectInstance* instance, int32_t id, const char* text)
{
    Gemvane_File_ParameterInstance* value = instance->GetParameterInstanceById(id);
    ASSERT_NE(value, nullptr) << id;
    value->SetValue(text);
}

// Precondition: the instance has a value for this id. There is no check as in Set, because callers
// use the text at once.
const char* Get(Gemvane_File_ObjectInstance* instance, int32_t id)
{
    return instance->GetParameterInstanceById(id)->GetValueText();
}

// Instances count from 1, while the references stored in compact JSON count from 0.
Gemvane_File_ObjectInstance* Instance(Gemvane_File& doc, int32_t type, int32_t n)
{
    return doc.GetObjectOfType(type)->GetInstance(n);
}

// Every instance name and every parameter's current value (value lists and envelopes
// formatted from their arrays), object by object.
std::string Describe(Gemvane_File& doc)
{
    // Two documents are compared by this text. It shows the first value of each parameter, so a
    // parameter with several values needs a check of its own through GetValueCount.
    std::ostringstream out;
    TKxElementListIterator<Gemvane_File_Object> objects(doc.GetObjects());
    while (Gemvane_File_Object* object = objects.Next()) {
        out << "# " << object->GetTypeRow()->name << "\n";
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next()) {
            out << "- " << instance->GetName() << "\n";
            TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
            while (Gemvane_File_Parameter* parameter = parameters.Next()) {
                // Value lists and envelopes have no ready text and are formatted into this buffer.
                // The text is streamed before the buffer goes out of scope at the end of the
                // round.
                char buffer[kGemvaneValueBufferSize];
                Gemvane_File_ParameterInstance* value = parameter->GetFirstValue();
                out << "  " << parameter->GetId() << "=" << (value ? value->GetValueText(buffer) : "<none>")
                    << "\n";
            }
        }
    }
    return out.str();
}

// A document that uses every parameter kind, awkward names and awkward bytes.
struct RichDocument
{
    // Starts as a new document, so instance 1 of File, Piece and Voice is already there for the
    // constructor to fill.
    Gemvane_File doc{nullptr};

    explicit RichDocument(bool tabSafe = false)
    {
        // Tab text splits on TAB, CR and LF and cannot carry them inside a value. With tabSafe the
        // notes and the script get one-line texts, while the other forms are tested with the
        // awkward bytes.
        const char* multi = tabSafe ? "two lines" : "two\nlines\twith tab\r\nand \x01\x1f control";
        Gemvane_File_ObjectInstance* file = Instance(doc, kZnObjectFile, 1);
        Set(file, 3, "My \"song\" & <tune> \\ back");         // 1 text
        Set(file, 4, "\xC3\xA9l\xC3\xA8ve \xF0\x9F\x98\x80");  // 1 text, UTF-8
        Set(file, 308, "None");                               // 1 text that is a vocabulary text
        Set(file, 310, "Yes");
        Set(file, 90, "No");                                  // 5 choice
        Set(file, 311, multi);                                // 18 notes

        // The rules come before the values that name them, so "Calm", "Bright" and "Major" below
        // are references to real instances. The name "Ghost" further down covers the other case.
        Gemvane_File_ObjectInstance* calm = Add(doc, kZnObjectHarmonyRule, "Calm");
        Add(doc, kZnObjectHarmonyRule, "Bright");
        Set(calm, 5, "1 0 .5");                               // 9 value list
        Add(doc, kZnObjectScaleRule, "Major");
        Add(doc, kZnObjectFrequencyJumpRule, "Steps");
        Set(Add(doc, kZnObjectRhythmRule, "Swing"), 8, "1 1 1 1 1 1 1 1 1");

        Gemvane_File_ObjectInstance* piece = Instance(doc, kZnObjectPiece, 1);
        Set(piece, 10, "120");                                // 2 integer
        Set(piece, 14, "3:4");                                // 5 choice
        Set(piece, 19, "C D");                                // 7 roots
        Set(piece, 26, "Bright");                             // 11 harmony rule name
        Set(piece, 27, "Major");                              // 12 scale rule name
        Set(piece, 25, "Steps");                              // 13 next-note rule name
        // Two ranges that meet without a gap: 10 for the first half and 90 for the rest. A single
        // range would not show whether the separator between ranges survives.
        Set(piece, 72, "0-50%=10 51-100%=90");                // 10 envelope
        Set(piece, 312, tabSafe ? "print(1 < 2 & 3)" : "print(\"hi\")\nx = 1 < 2 & 3 -- 'q'");  // 20 script

        Gemvane_File_ObjectInstance* bass = Instance(doc, kZnObjectVoice, 1);
        // This name has quotes, an ampersand and angle brackets, so it needs escaping both as a
        // JSON key and as an XML attribute. Voice 1 refers to it below, which tests the same name
        // as a value.
        Gemvane_File_ObjectInstance* lead = Add(doc, kZnObjectVoice, "Lead \"q\" & <x> 'a'");
        Set(bass, 69, "Ambient");                             // 16 voice type
        Set(bass, 48, "D035-Kick Drum 2");                    // 6 patch
        Set(lead, 48, "5.121.1");                             // 6 patch, not a vocabulary text
        Set(bass, 43, "60");                                  // 4 pitch
        Set(bass, 44, "36");                                  // 2 integer
        Set(bass, 80, "500");                                 // 3 factor
        Set(bass, 184, "74");                                 // 8 controller number
        Set(bass, 70, "0-100%=100");                          // 10 envelope
        Set(bass, 63, "Swing");                               // 14 rhythm rule name
        Set(bass, 41, "Lead \"q\" & <x> 'a'");                // 15 voice name
        Set(bass, 138, "Ghost");                              // 15, no such voice
        Set(bass, 51, "<100 B 120 0> <50 C 60 1>");           // 19 patterns
        Set(bass, 235, multi);                                // 18 notes
        Set(bass, 303, "D");                                  // 7 roots
        Set(bass, 97, "Bars");                                // 5, text outside the range
        Set(lead, 62, "Calm");                                // 11
        Set(lead, 64, "Default");                             // 12, the default instance
        Set(lead, 97, "6:8");
    }
};

// A tab text of the document (values must hold no TAB, CR or LF).
std::string TabText(Gemvane_File& doc)
{
    // The first line is no type name, so the reader has to pass over it until it meets File. Type
    // and parameter lines end in LF and instance lines in CR LF, which makes one text cover both
    // line ends.
    std::string out = "exported\r\n";
    TKxElementListIterator<Gemvane_File_Object> objects(doc.GetObjects());
    while (Gemvane_File_Object* object = objects.Next()) {
        out += object->GetTypeRow()->name;
        out += "\n";
        TKxElementListIterator<Gemvane_File_ObjectInstance> instances(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = instances.Next()) {
            // One TAB starts an instance line. The middle column is a label that the reader does
            // not use; the name is in the third.
            out += "\tlabel\t";
            out += instance->GetName();
            out += "\r\n";
            TKxElementListIterator<Gemvane_File_Parameter> parameters(instance->GetParameters());
            while (Gemvane_File_Parameter* parameter = parameters.Next()) {
                char buffer[kGemvaneValueBufferSize];
                const char* text = parameter->GetFirstValue()->GetValueText(buffer);
                if (!*text)
                    continue;
                // The number of leading TABs tells the lines apart: none for a type, one for an
                // instance, three for a parameter. An empty value gets no line at all, so
                // comparing documents afterwards needs such parameters to come back empty by
                // themselves.
                int32_t id = parameter->GetId();
                // These ids are read as pairs of label and value. Parameter 72 thus gives the
                // columns "range" and "0-50%=10 51-100%=90"; without the label the reader would
                // take the envelope itself for one and find no value.
                bool paired = id == 59 || (id >= 65 && id <= 68) || id == 70 || id == 72;
                out += "\t\t\t" + std::to_string(id) + "\t" + parameter->GetRow()->name + "\t";
                out += paired ? std::string("range\t") + text : std::string(text);
                out += "\n";
            }
        }
    }
    return out;
}

// Pins the exact bytes of an untouched document, then loads them and checks that the left-out
// values come back as defaults.
TEST(GemvaneCompactJson, NewDocumentText)
{
    Gemvane_File doc(nullptr);
    EXPECT_EQ(Json(doc), kNewDocumentJson);

    // The size leaves out the terminating NUL that sizeof counts.
    Gemvane_File again(nullptr, kNewDocumentJson, sizeof kNewDocumentJson - 1);
    ASSERT_EQ(again.GetLoadResult(), 0);
    // Pairs each rule's value parameter with the code the JSON holds for it, so a code that moves
    // in the vocabulary is caught here and not just by the byte comparison.
    const struct { int32_t type; int32_t id; int32_t code; } rules[] = {
        {kZnObjectFrequencyJumpRule, 6, 292}, {kZnObjectHarmonyRule, 5, 293},
        {kZnObjectRhythmRule, 8, 294}, {kZnObjectScaleRule, 7, 295}};
    for (const auto& r : rules)
        EXPECT_STREQ(Get(Instance(again, r.type, 1), r.id), GemvaneChoiceText(r.code));
    // The text has no entry for 43, so this value can come from the default alone.
    EXPECT_STREQ(Get(Instance(again, kZnObjectVoice, 1), 43), "33");
    EXPECT_EQ(Json(again), kNewDocumentJson);
    EXPECT_EQ(Describe(again), Describe(doc));
}

// Checks how each kind of value is encoded. In the "Bass" entry the pitch 43 is quoted text, the
// integer 44 a bare number and the voice type 69 quoted. The choice 97 is stored as code 4 and the
// patch 48 as 0. Rule name 62 is stored as 1, because "Second" follows "Default" at index 0.
TEST(GemvaneCompactJson, KeysAndValueEncodings)
{
    Gemvane_File doc(nullptr);
    Gemvane_File_ObjectInstance* voice = Instance(doc, kZnObjectVoice, 1);
    Add(doc, kZnObjectHarmonyRule, "Second");
    Gemvane_File_ObjectInstance* bass = Add(doc, kZnObjectVoice, "Bass");
    Add(doc, kZnObjectVoice, "Say \"hi\"");
    Set(bass, 69, "Ambient");
    Set(bass, 97, "4:4");
    Set(bass, 48, "001-Acoustic Grand Piano");
    Set(bass, 43, "60");
    Set(bass, 44, "36");
    Set(bass, 62, "Second");
    Set(voice, 33, "Seconds (thousands of a)");  // old spelling of the default: not written
    std::string json = Json(doc);
    // An empty array shows that the old spelling of 33 was recognised as the default. The key is
    // the letter alone since this voice was not renamed.
    EXPECT_NE(json.find("{\"v\":[]}"), std::string::npos) << json;
    // The pairs stand in id order although 69 was set first, so the output does not depend on the
    // order of editing.
    EXPECT_NE(json.find("{\"vBass\":[43,\"60\",44,36,48,0,62,1,69,\"Ambient\",97,4]}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"vSay \\\"hi\\\"\":[]}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"hSecond\":[5,293]}"), std::string::npos) << json;

    // The index 1 stored for 62 must turn back into the name "Second", and the code 0 for 48 into
    // the full patch text.
    Gemvane_File back(nullptr, json.c_str(), static_cast<int32_t>(json.size()));
    ASSERT_EQ(back.GetLoadResult(), 0);
    EXPECT_STREQ(Instance(back, kZnObjectVoice, 3)->GetName(), "Say \"hi\"");
    EXPECT_STREQ(Get(Instance(back, kZnObjectVoice, 2), 62), "Second");
    EXPECT_STREQ(Get(Instance(back, kZnObjectVoice, 2), 48), "001-Acoustic Grand Piano");
}

TEST(GemvaneCompactJson, ControlBytesInTextsSaveAndLoadAgain)
{
    Gemvane_File doc(nullptr);
    // The space after \x07 matters: a hex escape in C++ takes in every hex digit that follows, so
    // a letter from a to f placed there would change the byte.
    Set(Instance(doc, kZnObjectFile, 1), 311, "bell\x07 and form feed\x0c");
    std::string json = Json(doc);
    EXPECT_NE(json.find("bell\\u0007 and form feed\\u000c"), std::string::npos) << json;
    Gemvane_File back(nullptr, json.c_str(), static_cast<int32_t>(json.size()));
    ASSERT_EQ(back.GetLoadResult(), 0);
    EXPECT_STREQ(Get(Instance(back, kZnObjectFile, 1), 311), "bell\x07 and form feed\x0c");
}

// A voice reference is stored as an index if the voice exists and as the quoted name if not.
// "Real" is the second voice and becomes 1; "Gone" has no index and must stay text, or the name
// would be lost on saving.
TEST(GemvaneCompactJson, NameReferenceToMissingInstanceSurvives)
{
    Gemvane_File doc(nullptr);
    Add(doc, kZnObjectVoice, "Real");
    Set(Instance(doc, kZnObjectVoice, 1), 41, "Gone");
    Set(Instance(doc, kZnObjectVoice, 2), 41, "Real");
    std::string json = Json(doc);
    EXPECT_NE(json.find("41,\"Gone\""), std::string::npos) << json;
    EXPECT_NE(json.find("41,1"), std::string::npos) << json;
    Gemvane_File back(nullptr, json.c_str(), static_cast<int32_t>(json.size()));
    EXPECT_STREQ(Get(Instance(back, kZnObjectVoice, 1), 41), "Gone");
    EXPECT_STREQ(Get(Instance(back, kZnObjectVoice, 2), 41), "Real");
}

// Each text with what the reader makes of it and what the text check, which
// reads its structure only, tells: the check never refuses a text the reader
// reads, and refuses one that breaks at the byte where it breaks.
TEST(GemvaneCompactJson, ReaderCases)
{
    // The outer object is level 1 and the 18 arrays bring it to 19, the deepest that loads. In the
    // next text the five bytes before the arrays take offsets 0 to 4, so the nineteenth bracket,
    // at offset 23, opens level 20 and is refused.
    std::string deep = "{\"n\":" + std::string(18, '[') + std::string(18, ']') + "}";
    std::string tooDeep = "{\"n\":" + std::string(19, '[') + std::string(19, ']') + "}";
    // Made with a count because a literal "\0" added to a string ends at once and would add
    // nothing.
    const std::string nul(1, '\0');
    // The value starts after 15 bytes of structure. In the longer text the first byte too many is
    // therefore at 15 plus the bound, the offset the table expects.
    const std::string longText = "{\"n\":[{\"F\":[3,\"" + std::string(kGemvaneMaxValueTextBytes, 'a') + "\"]}]}";
    const std::string tooLong = "{\"n\":[{\"F\":[3,\"" + std::string(kGemvaneMaxValueTextBytes + 1, 'a') + "\"]}]}";
    // The column result is the reader's answer and reads the check's. They differ where the
    // structure is sound but the content is wrong, such as a voice id in a rule. The column
    // brokenAt is the offset of the refused byte, with 0 for not tested: "unterminated" has no bad
    // byte and fails in Finish alone. In "syntax error" the bracket at offset 17 closes the array
    // and the one at 18 has nothing to match.
    const struct { const char* name; std::string text; int32_t result; bool reads; size_t brokenAt; } cases[] = {
        {"unknown key skips its pairs", "{\"n\":[{\"x\":[3,\"t\"]},{\"F\":[3,\"T\"]}]}", 0, true, 0},
        {"voice id inside a rule", "{\"n\":[{\"h\":[43,\"60\"]}]}", -1, true, 0},
        {"unknown id and its value", "{\"n\":[{\"F\":[9999,\"x\",3,\"T\"]}]}", 0, true, 0},
        {"floats, booleans, null pass", "{\"n\":[{\"F\":[1.5,true,null,3,\"T\"]}]}", 0, true, 0},
        {"comments between tokens", "{\"n\":/* c */[{\"F\"/**/:[3,/*x*/\"T\"]}]}", 0, true, 0},
        {"19 levels", deep, 0, true, 0},
        {"20 levels", tooDeep, -1, false, 23},
        {"unterminated", "{\"n\":[{\"F\":[3,\"T\"]}", -1, false, 0},
        {"syntax error", "{\"n\":[{\"F\":[3,\"T\"]]]}", -1, false, 18},
        {"reference beyond the instances", "{\"n\":[{\"p\":[26,5]}]}", -1, true, 0},
        {"reference -1 is the first instance", "{\"n\":[{\"h\":[]},{\"p\":[26,-1]}]}", 0, true, 0},
        {"cut by a NUL", "{\"n\":[{\"F\":" + nul + std::string(1000, '\0'), -1, false, 11},
        {"whole before a NUL and bytes after it", "{\"n\":[{\"F\":[3,\"T\"]}]}" + nul + "}}junk", 0, true, 0},
        {"digits where a value starts", "{\"n\":[{\"F\":0000000000", -1, false, 12},
        {"bytes after the whole text", "{\"n\":[{\"F\":[3,\"T\"]}]}x", -1, false, 21},
        {"a value text at the bound", longText, 0, true, 0},
        {"a value text past the bound", tooLong, -1, false, 15 + kGemvaneMaxValueTextBytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadResult(c.text), c.result);
        // Fed a byte at a time: the byte at which it answers no.
        Gemvane_JsonTextCheck check;
        // Feed answers no on the byte that breaks the text, before fed is raised, so fed ends as
        // that byte's offset.
        size_t fed = 0;
        while (fed < c.text.size() && check.Feed(c.text.data() + fed, 1))
            ++fed;
        // Finish must go on saying no after Feed has refused, and must also refuse a text that
        // merely stopped too early.
        EXPECT_EQ(check.Finish(), c.reads);
        if (c.brokenAt > 0)
            EXPECT_EQ(fed, c.brokenAt);
        // Whole, the same answer.
        Gemvane_JsonTextCheck whole;
        // The answer of Feed can be dropped here because Finish repeats it. Feeding everything in
        // one call shows that the result does not hang on how the text is cut.
        whole.Feed(c.text.data(), c.text.size());
        EXPECT_EQ(whole.Finish(), c.reads);
    }
    // The first case carries "t" under the unknown key and "T" under File. Finding "T" shows that
    // the unknown key's pairs were not applied to another instance.
    Gemvane_File doc(nullptr, cases[0].text.c_str(), static_cast<int32_t>(cases[0].text.size()));
    EXPECT_STREQ(Get(Instance(doc, kZnObjectFile, 1), 3), "T");
}

// Texts near a document's (bytes changed, cut, doubled, or quotes, escapes,
// comments and NULs put in, deterministically): the text check refuses only
// what the reader refuses.
TEST(GemvaneCompactJson, TheTextCheckRefusesOnlyWhatTheReaderRefuses)
{
    // One seed looks like a real document. The other packs in comments, escapes, an exponent,
    // literals and a negative reference, so that edits land in the rarer states too.
    const std::string seeds[] = {
        "{\"n\":[{\"F\":[3,10,4,\"Gemvane\",308,\"Sequencer MIDI pipeline\"]},{\"p\":[10,120,19,\"A\"]},"
        "{\"vTone\":[43,\"69\",51,\"<100 B 240 1>\",65,\"0-100%=80\"]}]}",
        "{\"n\":/* c */[{\"F\"/**/:[3,/*x*/\"T\\u00e9\\\"\\\\\"]},{\"h\":[]},{\"p\":[26,-1,1.5e3,true,null]}]}",
    };
    const char* const pieces[] = {"\"", "\\", "\\u", "/*", "*/", "{", "}", "[", "]", ",", ":", "0", "-1", " ", "\n"};
    // A fixed start value makes each run try the same texts, so a failure can be repeated.
    uint32_t seed = 7;
    // Unsigned overflow wraps by definition, which this generator relies on. The shift drops the
    // lowest eight bits, which repeat after short cycles and would make the small remainders below
    // predictable.
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    int refusedWrongly = 0, read = 0, readChecked = 0, checked = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string text = seeds[next() % 2];
        for (uint32_t edits = 1 + next() % 3; edits > 0; --edits) {
            // The position may equal the size, which lets insertions go at the end. The erase and
            // overwrite cases test for it, since there is no byte to change there. Adding 1 also
            // keeps the divisor above zero once a cut has emptied the text.
            const size_t at = next() % (text.size() + 1);
            switch (next() % 5) {
            case 0: text.insert(at, pieces[next() % (sizeof pieces / sizeof pieces[0])]); break;
            case 1: if (at < text.size()) text.erase(at, 1 + next() % 4); break;
            case 2: if (at < text.size()) text[at] = static_cast<char>(next()); break;
            case 3: text.insert(at, 1, '\0'); break;
            // The position is at most the size, so this shortens the text or leaves it alone.
            default: text.resize(at); break;
            }
        }
        // The check is asked only of texts that start as the compact form does.
        if (text.compare(0, 5, "{\"n\":") != 0)
            continue;
        Gemvane_JsonTextCheck check;
        // Pieces of 1 to 16 bytes make the cuts fall inside strings, escapes and comments, where
        // the check has to carry its state from one call to the next.
        const size_t piece = 1 + next() % 16;
        // Ends at the first refusal or after the last byte. The minimum keeps the last piece from
        // running past the end.
        for (size_t at = 0; at < text.size() && check.Feed(text.data() + at, std::min(piece, text.size() - at)); at += piece) {
        }
        const bool reads = check.Finish();
        const bool loads = LoadResult(text) == 0;
        // Counts one direction only. A text that passes the check and then fails to load is
        // allowed, because the check does not look at ids or references.
        refusedWrongly += !reads && loads;
        read += loads;
        readChecked += reads;
        ++checked;
    }
    // The main claim is this zero. It would also hold if no text loaded or none was refused, so
    // the two counts after it make sure that both kinds came up often enough.
    EXPECT_EQ(refusedWrongly, 0);
    EXPECT_GT(read, 100) << "the cases include texts the reader reads";
    EXPECT_GT(checked - readChecked, 1000) << "and texts the check refuses";
}

// Names are made unique while loading. The second "Lead" becomes "Lead 2"; the entry that really
// is called "Lead 2" then finds its name taken and becomes "Lead 2 2". The last "Lead" gets 4
// although "Lead 3" is free, so the number is not simply the lowest one unused.
TEST(GemvaneCompactJson, RepeatedNamesAndIds)
{
    const char text[] = "{\"n\":[{\"vLead\":[]},{\"vLead\":[43,\"40\",43,\"50\"]},{\"vLead 2\":[]},"
                        "{\"vLead\":[]},{\"h\":[]},{\"p\":[26,-1]}]}";
    Gemvane_File doc(nullptr, text, sizeof text - 1);
    ASSERT_EQ(doc.GetLoadResult(), 0);
    // A name made unique is taken too.
    const char* names[] = {"Lead", "Lead 2", "Lead 2 2", "Lead 4"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(Instance(doc, kZnObjectVoice, i + 1)->GetName(), names[i]);
    // An id given twice in one array adds a second value and does not replace the first.
    Gemvane_File_Parameter* pitch = Instance(doc, kZnObjectVoice, 2)->FindParameterById(43);
    EXPECT_EQ(pitch->GetValueCount(), 2);
    EXPECT_STREQ(Get(Instance(doc, kZnObjectPiece, 1), 26), "Default");
}

// Each case depends on how the form is recognised. Fewer than four bytes, or a NUL in front, give
// 0 and not an error, while other text of no known form gives -1.
TEST(GemvaneLoad, FormsAndFailures)
{
    Gemvane_File source(nullptr);
    const std::string json = Json(source);
    const std::string prefix = kGemvaneShareTextPrefix;
    KxString b64;
    // Encodes the JSON itself, with no ZIP around it, for the cases that show a share text may
    // hold plain JSON.
    KxBase64Encode(reinterpret_cast<const uint8_t*>(json.data()), static_cast<int32_t>(json.size()), &b64, false,
                   false);
    // In a ZIP the member's name decides: valid JSON in "readme.txt" is not found, while
    // "song.gemvane.bak" is, even as the second member. The %0A case puts an encoded line end
    // after eight Base64 characters, as can happen when a link is wrapped. The last case has every
    // object element but Voice, and that one gap is enough to fail.
    const struct { const char* name; std::string bytes; int32_t result; } cases[] = {
        {"three bytes", "abc", 0},
        {"first byte NUL", std::string("\0abcdef", 7), 0},
        {"prefix and garbage", prefix + "!!!!*****", -1},
        {"prefix and too little", prefix + "YWI", -1},
        {"prefix and Base64 of JSON", prefix + b64.GetText(), 0},
        {"prefix, Base64 with %0A", prefix + std::string(b64.GetText()).insert(8, "%0A"), 0},
        {"PK and garbage", "PK\x03\x04garbage bytes here", -1},
        {"ZIP without a document member", ZipOf({{"readme.txt", json}}), -1},
        {"ZIP with the document second", ZipOf({{"a.txt", "x"}, {"song.gemvane.bak", json}}), 0},
        {"ZIP holding XML", ZipOf({{"n.gemvane", Xml(source)}}), 0},
        {"no form at all", "just some words", -1},
        {"XML without the Voice element", "<?xml?><File></File><FrequencyJumpRule></FrequencyJumpRule>"
                                          "<HarmonyRule></HarmonyRule><RhythmRule></RhythmRule><ScaleRule>"
                                          "</ScaleRule><Piece></Piece>", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadResult(c.bytes), c.result);
    }
}

// Saves one document in each form, loads it and compares the descriptions. It then writes the
// loaded document as JSON again, which also catches differences Describe does not show.
TEST(GemvaneLoad, EveryFormRereadsToAnEqualDocument)
{
    RichDocument rich;
    const std::string expected = Describe(rich.doc);
    const std::string share = Share(rich.doc);
    ASSERT_EQ(share.compare(0, 24, kGemvaneShareTextPrefix), 0);
    // The prefix is 24 characters long. The part after it must use the URL alphabet, with "-" and
    // "_" in place of "+" and "/", and have no breaks or spaces, so that it survives as one link.
    EXPECT_EQ(share.find_first_of("\r\n+/ ", 24), std::string::npos);
    // Decoding the same share text gives the ZIP case, so both forms are tested on the same
    // archive.
    const std::string zip = Unbase64(share.substr(24));
    const struct { const char* name; std::string bytes; } forms[] = {
        {"share text", share},
        {"ZIP", zip},
        {"compact JSON", Json(rich.doc)},
        {"XML", Xml(rich.doc)},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        Gemvane_File back(nullptr, f.bytes.c_str(), static_cast<int32_t>(f.bytes.size()));
        ASSERT_EQ(back.GetLoadResult(), 0);
        EXPECT_EQ(Describe(back), expected);
        // Writing again gives the same bytes.
        EXPECT_EQ(Json(back), Json(rich.doc));
    }

    // Needs a document of its own, because the first one has line ends and TABs in its values. The
    // comparison is with this document and not with the earlier expected text.
    RichDocument tabSafe(true);
    std::string tab = TabText(tabSafe.doc);
    Gemvane_File back(nullptr, tab.c_str(), static_cast<int32_t>(tab.size()));
    ASSERT_EQ(back.GetLoadResult(), 0);
    EXPECT_EQ(Describe(back), Describe(tabSafe.doc));
}

// The Python interpreter, or "" when there is none.
const std::string& Python()
{
    // The lambda runs on the first call alone and its answer is kept, so later tests do not start
    // another process to look for Python.
    static const std::string python = [] {
        for (const char* candidate : {"/usr/bin/python3", "python3"}) {
            std::string probe = std::string(candidate) + " -c 1 >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0)
                return std::string(candidate);
        }
        return std::string();
    }();
    return python;
}

// Runs a Python program (given on the command line, no outside text in it) and
// collects its standard output; false when it failed.
bool RunPython(const std::string& program, std::string* output)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the X
    // characters.
    char path[] = "/tmp/gemvane_py_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return false;
    // Only the unique name is wanted; the shell opens the file again for the redirected output.
    close(fd);
    // The program stands between single quotes for the shell, so it must not contain one. That is
    // why the Python texts in these tests use double quotes throughout.
    std::string command = Python() + " -c '" + program + "' > " + path + " 2>/dev/null";
    int status = std::system(command.c_str());
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The file is read in full before this and removed whether or not the program worked.
    std::remove(path);
    *output = text.str();
    return status == 0;
}

// Shows that a share text needs none of this project's code to be read. Python's strict decoding
// also demands correct padding, so the text must keep its "=" signs.
TEST(GemvaneShareText, DecodesWithStandardTools)
{
    if (Python().empty())
        GTEST_SKIP() << "python3 not available";
    RichDocument rich;
    std::string share = Share(rich.doc);
    char path[] = "/tmp/gemvane_share_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Comparing the count catches a short write, which would otherwise show up later as a puzzling
    // decoding error.
    ASSERT_EQ(write(fd, share.data(), share.size()), static_cast<ssize_t>(share.size()));
    close(fd);
    // Map "-_" to "+/", standard Base64 decoding, then unzip: exactly one deflated member.
    std::string program =
        "import base64,io,sys,zipfile\n"
        "t=open(\"" + std::string(path) + "\",\"rb\").read()\n"
        "assert t.startswith(b\"http://gemvane.org/?gmv2\")\n"
        "z=zipfile.ZipFile(io.BytesIO(base64.b64decode(t[24:].translate(bytes.maketrans(b\"-_\",b\"+/\")),validate=True)))\n"
        "i=z.infolist()\n"
        "assert len(i)==1 and i[0].filename==\"n.gemvane\" and i[0].compress_type==zipfile.ZIP_DEFLATED\n"
        "sys.stdout.buffer.write(z.read(\"n.gemvane\"))\n";
    std::string out;
    bool ok = RunPython(program, &out);
    // Removed before the assertion, which would leave the test and the file behind if the program
    // had failed.
    std::remove(path);
    ASSERT_TRUE(ok);
    EXPECT_EQ(out, Json(rich.doc));
}

TEST(GemvaneShareText, DecodesWithShellTools)
{
    if (std::system("command -v unzip >/dev/null 2>&1 && command -v base64 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip or base64 not installed";
    RichDocument rich;
    std::string share = Share(rich.doc);
    char folder[] = "/tmp/gemvane_shell_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::string dir = folder;
    {
        // The block closes the stream at its end and so flushes it. Without that the shell could
        // read an empty or partial file.
        std::ofstream out(dir + "/share.txt", std::ios::binary);
        out << share;
    }
    // Since cut counts from 1, -c25- drops the 24 characters of the prefix. The "--" keeps tr from
    // taking "-_" for an option. With -Z1 unzip prints bare member names, one per line, which is
    // compared below.
    std::string command = "cd " + dir + " && cut -c25- share.txt | tr -- '-_' '+/' | base64 -d > doc.zip && "
                          "unzip -Z1 doc.zip > names.txt && unzip -p doc.zip n.gemvane > doc.json";
    int status = std::system(command.c_str());
    std::ifstream names(dir + "/names.txt", std::ios::binary), json(dir + "/doc.json", std::ios::binary);
    std::ostringstream n, j;
    n << names.rdbuf();
    j << json.rdbuf();
    // Both results are in memory by now. Cleaning up before the assertions means a failure leaves
    // no folder behind.
    std::system(("rm -rf " + dir).c_str());
    ASSERT_EQ(status, 0);
    EXPECT_EQ(n.str(), "n.gemvane\n");
    EXPECT_EQ(j.str(), Json(rich.doc));
}

// The opposite direction: a share text made by Python alone has to load, even though it names just
// a File and one voice.
TEST(GemvaneShareText, HandMadeShareTextLoads)
{
    if (Python().empty())
        GTEST_SKIP() << "python3 not available";
    // The quotes pass through two languages: C++ turns \\\" into \", which Python then reads as a
    // plain quote inside its own string.
    std::string program =
        "import base64,io,sys,zipfile\n"
        "b=io.BytesIO()\n"
        "z=zipfile.ZipFile(b,\"w\",zipfile.ZIP_DEFLATED)\n"
        "z.writestr(\"n.gemvane\",\"{\\\"n\\\":[{\\\"F\\\":[3,\\\"By hand\\\"]},{\\\"vBass\\\":[43,\\\"48\\\"]}]}\")\n"
        "z.close()\n"
        "sys.stdout.write(\"http://gemvane.org/?gmv2\"+base64.urlsafe_b64encode(b.getvalue()).decode())\n";
    std::string share;
    ASSERT_TRUE(RunPython(program, &share));
    Gemvane_File doc(nullptr, share.c_str(), static_cast<int32_t>(share.size()));
    ASSERT_EQ(doc.GetLoadResult(), 0);
    EXPECT_STREQ(Get(Instance(doc, kZnObjectFile, 1), 3), "By hand");
    // The voice from the text is number 1, so no default voice was put in front of it.
    EXPECT_STREQ(Instance(doc, kZnObjectVoice, 1)->GetName(), "Bass");
    EXPECT_STREQ(Get(Instance(doc, kZnObjectVoice, 1), 43), "48");
}

// Fixes the layout down to the spaces at the start, at the end and for one rule. Unlike compact
// JSON, XML also writes defaults and empty values, and it spells out a rule's list where JSON has
// a code.
TEST(GemvaneXml, NewDocumentLayout)
{
    Gemvane_File doc(nullptr);
    std::string xml = Xml(doc);
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gemvane>\n <objects>\n  <File>\n"
        "    <objinst type=\"File\" id=\"File\">\n"
        "      <param id=\"3\" name=\"Title\">\n        <parinst value=\"?\"> </parinst>\n      </param>\n"
        "      <param id=\"4\" name=\"Author\">\n        <parinst value=\"?\"> </parinst>\n      </param>\n";
    EXPECT_EQ(xml.compare(0, head.size(), head), 0) << xml.substr(0, 400);
    const std::string tail = "    </objinst>\n  </Voice>\n </objects>\n</gemvane>\n";
    // Guards the subtraction in the next line: the sizes are unsigned, so a text shorter than the
    // tail would wrap to a huge position.
    ASSERT_GE(xml.size(), tail.size());
    EXPECT_EQ(xml.substr(xml.size() - tail.size()), tail);
    EXPECT_NE(xml.find("  <FrequencyJumpRule>\n    <objinst type=\"FrequencyJumpRule\" id=\"Default\">\n"
                       "      <param id=\"6\" name=\"Value\">\n        <parinst value=\".2984 1 1 .6921 .2984 "
                       ".1969 .0945 .0945 .0945 .0945 .0472 .0236\"> </parinst>\n      </param>\n"
                       "    </objinst>\n  </FrequencyJumpRule>\n"),
              std::string::npos);
    // Seven object elements; ten params in File, every one with its value.
    for (const char* tag : {"<File>", "<FrequencyJumpRule>", "<HarmonyRule>", "<RhythmRule>", "<ScaleRule>",
                            "<Piece>", "<Voice>"})
        EXPECT_NE(xml.find(tag), std::string::npos) << tag;
    // Cut at the end tag so that the parameters of later objects are not counted.
    std::string file = xml.substr(0, xml.find("</File>"));
    size_t params = 0;
    for (size_t at = file.find("<param "); at != std::string::npos; at = file.find("<param ", at + 1))
        ++params;
    EXPECT_EQ(params, 10u);
    EXPECT_NE(xml.find("<param id=\"312\" name=\"Script_Start\">\n        <parinst value=\"\"> </parinst>"),
              std::string::npos);
}

// First a name with special characters goes out escaped and comes back whole. Then a text that
// strays from the written layout in many ways is read.
TEST(GemvaneXml, EntitiesAndTolerantReading)
{
    Gemvane_File doc(nullptr);
    Add(doc, kZnObjectVoice, "A&B<C");
    std::string xml = Xml(doc);
    EXPECT_NE(xml.find("id=\"A&amp;B&lt;C\""), std::string::npos);
    Gemvane_File back(nullptr, xml.c_str(), static_cast<int32_t>(xml.size()));
    ASSERT_EQ(back.GetLoadResult(), 0);
    EXPECT_STREQ(Instance(back, kZnObjectVoice, 2)->GetName(), "A&B<C");

    // Tags, attributes and the entity come in mixed case, and the objects element is missing. The
    // type "anything" does no harm because the surrounding element already says voice. One value
    // is self-closed and still followed by an end tag, yet both values of 43 must be read.
    const char loose[] =
        "<?xml version=\"1.0\"?><GEMVANE><file></file><frequencyjumprule></frequencyjumprule>"
        "<harmonyrule></harmonyrule><rhythmrule></rhythmrule><scalerule></scalerule><piece></piece>"
        "<voice><OBJINST TYPE=\"anything\" ID=\"X&AMP;Y\"><PARAM ID=\"43\"><PARINST VALUE=\"40\"></PARINST>"
        "<parinst value=\"50\"/></parinst></PARAM><param id=\"9999\"><parinst value=\"1\"></parinst></param>"
        "<param name=\"no id\"><parinst value=\"2\"></parinst></param><param id=\"44\"><parinst value=\"3\">"
        "</parinst></param></OBJINST><objinst type=\"Voice\"></objinst></voice>";
    Gemvane_File tolerant(nullptr, loose, sizeof loose - 1);
    ASSERT_EQ(tolerant.GetLoadResult(), 0);
    Gemvane_File_ObjectInstance* voice = Instance(tolerant, kZnObjectVoice, 1);
    EXPECT_STREQ(voice->GetName(), "X&Y");
    EXPECT_EQ(voice->FindParameterById(43)->GetValueCount(), 2);
    EXPECT_STREQ(Get(voice, 43), "40");
    // A param without id ends the instance's parameters: 44 keeps its default.
    EXPECT_STREQ(Get(voice, 44), "24");
    // The objinst without id was passed over.
    EXPECT_EQ(tolerant.GetObjectOfType(kZnObjectVoice)->GetInstances().Count(), 1);
}

// Runs small texts that each bend one rule of the line format, then one text with several values
// on a line.
TEST(GemvaneTabText, Lines)
{
    // The title "?" is the default and means that the parameter line had no effect. A last line
    // without a line end is not read, and a parameter counts only if both its id and its name fit,
    // though the case of the letters may differ.
    const struct { const char* name; std::string text; int32_t result; const char* title; } cases[] = {
        {"three lines", "File\n\tx\tMain\n\t\t\t3\tTitle\tMy piece\n", 0, "My piece"},
        {"no line end after the last", "File\n\tx\tMain\n\t\t\t3\tTitle\tMy piece", 0, "?"},
        {"text before File", "junk\tjunk\nFILE\r\n\tx\tMain\r\n\t\t\t3\ttitle\tT\r\n", 0, "T"},
        {"name must match", "File\n\tx\tMain\n\t\t\t3\tAuthor\tT\n", 0, "?"},
        {"parameter before any instance", "File\n\t\t\t3\tTitle\tT\n", 0, "?"},
        {"unknown type line", "File\nNothing\n\tx\tMain\n\t\t\t3\tTitle\tT\n", 0, "?"},
        // A type line keeps the current instance: its parameter lines still reach it.
        {"type line keeps the instance", "File\n\tx\tMain\nFile\n\t\t\t3\tTitle\tT\n", 0, "T"},
        {"other type line keeps it too", "File\n\tx\tMain\nVoice\n\t\t\t3\tTitle\tT\n", 0, "T"},
        {"unknown type line ignores it", "File\n\tx\tMain\nNothing\n\t\t\t3\tTitle\tT\n", 0, "?"},
        {"two TABs ignored", "File\n\tx\tMain\n\t\t3\tTitle\tT\n", 0, "?"},
        {"no File", "Voice\n\tx\tA\n", -1, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Gemvane_File doc(nullptr);
        // A new document already has a File instance. Without clearing it, a parameter line could
        // find an instance that the text never gave.
        doc.GetObjectOfType(kZnObjectFile)->GetInstances().Clear();
        EXPECT_EQ(doc.LoadTabText(c.text.c_str(), static_cast<int32_t>(c.text.size())), c.result);
        // Gives the title its default where the text set none, so that reading it below finds a
        // value.
        doc.EnsureAllParameterValues();
        Gemvane_File_ObjectInstance* file = Instance(doc, kZnObjectFile, 1);
        // Some cases give no instance at all, for example the one without File, and then there is
        // nothing to compare.
        if (file) {
            // The texts call it "Main", but the File instance keeps its fixed name.
            EXPECT_STREQ(file->GetName(), "File");
            EXPECT_STREQ(Get(file, 3), c.title);
        }
    }

    // Parameter 70 takes pairs, so "a" and "b" are labels and two envelopes remain. Parameter 43
    // takes plain columns, so 50 and 51 are both values.
    const char volume[] = "File\n\tx\tF\nVoice\n\tx\tLead\n\t\t\t70\tVolume\ta\t0-100%=100\tb\t0-50%=10 51-100%=90\n"
                          "\t\t\t43\tPitch\t50\t51\n";
    Gemvane_File doc(nullptr, volume, sizeof volume - 1);
    ASSERT_EQ(doc.GetLoadResult(), 0);
    Gemvane_File_Parameter* envelope = Instance(doc, kZnObjectVoice, 1)->FindParameterById(70);
    ASSERT_EQ(envelope->GetValueCount(), 2);
    EXPECT_STREQ(envelope->GetFirstValue()->GetValueText(), "0-100%=100");
    EXPECT_STREQ(KxElementListGetAt(envelope->GetValues(), 1)->GetValueText(), "0-50%=10 51-100%=90");
    EXPECT_EQ(Instance(doc, kZnObjectVoice, 1)->FindParameterById(43)->GetValueCount(), 2);
    // The text has no harmony rule, so loading filled in the default instance.
    EXPECT_STREQ(Instance(doc, kZnObjectHarmonyRule, 1)->GetName(), "Default");
}

// The copied text names no object type. The kind function works out Voice from id 43 alone, and
// pasting is refused when the target has another id, as with 44, whose value must then stay at its
// default.
TEST(GemvaneClipboard, ParameterTexts)
{
    Gemvane_File doc(nullptr);
    Gemvane_File_ObjectInstance* a = Instance(doc, kZnObjectVoice, 1);
    Gemvane_File_ObjectInstance* b = Add(doc, kZnObjectVoice, "Other");
    Set(a, 43, "72");
    KxString text;
    // With a string to fill, the text is handed back for inspection; with null in its place it
    // goes to the system clipboard, as the second half tests.
    ASSERT_TRUE(doc.CopyParameterToClipboard(a->GetParameterInstanceById(43), &text));
    EXPECT_STREQ(text.GetText(), "<gemvaneclipboard>      <param id=\"43\" name=\"Pitch\">\n"
                                 "        <parinst value=\"72\"> </parinst>\n      </param>\n</gemvaneclipboard>");
    int32_t type = 0, id = 0;
    char name[8];
    EXPECT_EQ(GemvaneClipboardKind(text.GetText(), &type, &id, name, sizeof name), kGemvaneClipboardParameter);
    EXPECT_EQ(type, kZnObjectVoice);
    EXPECT_EQ(id, 43);
    EXPECT_STREQ(name, "Pitch");
    EXPECT_TRUE(doc.PasteParameterText(b->GetParameterInstanceById(43), text.GetText()));
    EXPECT_STREQ(Get(b, 43), "72");
    EXPECT_FALSE(doc.PasteParameterText(b->GetParameterInstanceById(44), text.GetText()));
    EXPECT_STREQ(Get(b, 44), "24");

    // Through the system clipboard.
    ASSERT_TRUE(doc.CopyParameterToClipboard(a->GetParameterInstanceById(43), nullptr));
    KxString clipName;
    int32_t kind = 0;
    ASSERT_TRUE(doc.ReadClipboard(&clipName, &kind, &type, &id));
    EXPECT_EQ(kind, kGemvaneClipboardParameter);
    EXPECT_STREQ(clipName.GetText(), "Pitch");
}

TEST(GemvaneClipboard, InstanceTexts)
{
    Gemvane_File doc(nullptr);
    Gemvane_File_ObjectInstance* source = Add(doc, kZnObjectVoice, "Drums & <Bass>");
    Set(source, 69, "Follows");
    KxString text;
    ASSERT_TRUE(doc.CopyObjectInstanceToClipboard(source, &text));
    // Searching backwards from position 0 can match only at the start, so the result 0 means that
    // the text begins this way.
    EXPECT_EQ(std::string(text.GetText()).rfind("<gemvaneclipboard>    <objinst type=\"Voice\" id=\"Drums &amp; "
                                                "&lt;Bass&gt;\">\n", 0),
              0u);
    int32_t type = 0, id = 0;
    char name[64];
    EXPECT_EQ(GemvaneClipboardKind(text.GetText(), &type, &id, name, sizeof name), kGemvaneClipboardInstance);
    EXPECT_EQ(type, kZnObjectVoice);
    EXPECT_STREQ(name, "Drums &amp; &lt;Bass&gt;") << "the id attribute as it stands";
    // Room for five characters and the terminator, so the longer name must be cut to "Drums" and
    // still be terminated.
    char small[6];
    GemvaneClipboardKind(text.GetText(), &type, &id, small, sizeof small);
    EXPECT_STREQ(small, "Drums");

    Gemvane_File other(nullptr);
    Gemvane_File_ObjectInstance* first = Instance(other, kZnObjectVoice, 1);
    Add(other, kZnObjectVoice, "Last");
    // Pasting behind the first voice makes the new one number 2 and moves "Last" down. With null
    // as the place, the next paste only has to show that the name gets a number.
    Gemvane_File_ObjectInstance* pasted = other.PasteObjectInstance(text.GetText(), first);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(Instance(other, kZnObjectVoice, 2), pasted);
    EXPECT_STREQ(pasted->GetName(), "Drums & <Bass>");
    EXPECT_STREQ(Get(pasted, 69), "Follows");
    // Pasting again makes the name unique.
    EXPECT_STREQ(other.PasteObjectInstance(text.GetText(), nullptr)->GetName(), "Drums & <Bass> 2");

    // In order: an empty text, an instance without the clipboard element, an unknown type, an
    // empty id, an unknown parameter id and a parameter with an empty value. Each must count as no
    // clipboard text and add no instance.
    const char* notClipboard[] = {"", "<objinst type=\"Voice\" id=\"x\"></objinst>",
                                  "<gemvaneclipboard><objinst type=\"Nope\" id=\"x\"></objinst></gemvaneclipboard>",
                                  "<gemvaneclipboard><objinst type=\"Voice\" id=\"\"></objinst></gemvaneclipboard>",
                                  "<gemvaneclipboard><param id=\"9999\"><parinst value=\"1\"></parinst></param>"
                                  "</gemvaneclipboard>",
                                  "<gemvaneclipboard><param id=\"43\"><parinst value=\"\"></parinst></param>"
                                  "</gemvaneclipboard>"};
    for (const char* t : notClipboard) {
        EXPECT_EQ(GemvaneClipboardKind(t, &type, &id, nullptr, 0), kGemvaneClipboardNone) << t;
        EXPECT_EQ(other.PasteObjectInstance(t, nullptr), nullptr);
    }
    // A partial instance is completed with defaults.
    const char partial[] = "<gemvaneclipboard><objinst type=\"Next Note Rule\" id=\"Half\"></objinst>"
                           "</gemvaneclipboard>";
    // The type is given here by its name with spaces and still maps to the frequency jump rule.
    // The text has no parameters, so parameter 6 can exist only because pasting filled it in.
    Gemvane_File_ObjectInstance* half = other.PasteObjectInstance(partial, nullptr);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetType(), kZnObjectFrequencyJumpRule);
    EXPECT_NE(half->GetParameterInstanceById(6), nullptr);
}

} // namespace
