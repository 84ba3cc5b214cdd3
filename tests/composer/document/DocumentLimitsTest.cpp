// A document over a limit loads as an error that says which limit, and nothing of it
// stays; a document at the limits loads whole.
#include <gtest/gtest.h>

#include <string>

#include "base/KxBase64.h"
#include "base/KxMemoryBuffer.h"
#include "base/KxStream.h"
#include "base/KxString.h"
#include "base/KxZipFile.h"
#include "composer/document/GemvaneLimits.h"
#include "composer/storedforms/GemvaneStoredForms.h"
#include "composer/document/Gemvane_File.h"
#include "tests/common/AllocationCounter.h"

namespace {

// {"n":[{"p":[10,"99"]}, ...instances]} with `count` instances of the key letter.
std::string JsonWith(char key, int count, const std::string& pairs = "")
{
    // Parameter 10 is set to "99" while its default is "40", so a test can tell a kept piece from
    // one built from defaults. For key 'v', count 2 and no pairs the text is
    // {"n":[{"p":[10,"99"]},{"v0":[]},{"v1":[]}]}.
    std::string text = "{\"n\":[{\"p\":[10,\"99\"]}";
    for (int i = 0; i < count; ++i)
        text += std::string(",{\"") + key + std::to_string(i) + "\":[" + pairs + "]}";
    return text + "]}";
}

std::string ShareTextOf(const std::string& json)
{
    KxMemoryBufferBase<unsigned char> content;
    content.Refer(reinterpret_cast<unsigned char*>(const_cast<char*>(json.data())), static_cast<int32_t>(json.size()));
    const char* names[] = {kGemvaneShareTextMember};
    const KxMemoryBufferBase<unsigned char>* contents[] = {&content};
    KxStream_ReadWrite_Memory* archive = KxCreateMemoryStream(0);
    EXPECT_TRUE(KxZipWriteArchive(archive, "gemvane.zip", 1, names, contents));
    int32_t length = 0;
    // The bytes are still used after the stream is released, so they come as a separate buffer
    // that this function has to hand to KxFree once the Base64 text is made.
    char* zip = archive->CopyContents(&length);
    archive->Release();
    KxString text;
    KxBase64Encode(reinterpret_cast<const uint8_t*>(zip), length, &text, false, false);
    KxFree(zip);
    return std::string(kGemvaneShareTextPrefix) + text.GetText();
}

std::string TabTextWithVoices(int count)
{
    // A type name stands at the start of a line and its instances follow on indented lines. The
    // File block comes first, and count 2 then gives a Voice block with v0 and v1.
    std::string text = "File\n\tx\tFile\nVoice\n";
    for (int i = 0; i < count; ++i)
        text += "\tx\tv" + std::to_string(i) + "\n";
    return text;
}

// `voices` voices whose "Patterns" each make one sub-pattern of `nodes` notes.
std::string PatternVoices(int voices, int nodes)
{
    // For 3 nodes the pattern is "<100 R 1 1 1>", one sub-pattern of three notes, and it goes into
    // parameter 51 of every voice made.
    std::string pattern = "<100 R";
    for (int i = 0; i < nodes; ++i)
        pattern += " 1";
    return JsonWith('v', voices, "51,\"" + pattern + ">\"");
}

// The instance that completes an empty type is counted too, so a document with nothing loaded
// gives 1 here, not 0.
int Count(Gemvane_File& doc, int type) { return doc.GetInstanceList(type)->Count(); }

// The message is only a part of the expected load message, searched for with find, so the rest of
// the wording may change without breaking a case.
struct OverLimit
{
    const char* name;
    std::string bytes;
    const char* message;
};

TEST(DocumentLimits, DocumentsOverALimitLoadAsAnErrorWithNothingKept)
{
    const std::string longText(kGemvaneMaxValueTextBytes + 1, 'x');
    std::string manyValues;
    // The loop runs to the limit inclusive and so writes one value too many. A limit of 3 would
    // give four pairs 43,"60", all for the same parameter of one voice.
    for (int i = 0; i <= kGemvaneMaxValuesPerParameter; ++i)
        manyValues += std::string(i ? "," : "") + "43,\"60\"";
    std::string allTypes = "{\"n\":[{\"p\":[10,\"99\"]}";
    // These four types are filled exactly to the limit per type, which is still allowed. The
    // single voice added afterwards is far below that limit as well, so only the limit on the
    // whole document can refuse this text.
    for (char key : {'h', 's', 'r', 'f'})
        for (int i = 0; i < kGemvaneMaxInstancesPerType; ++i)
            allTypes += std::string(",{\"") + key + std::to_string(i) + "\":[]}";
    allTypes += ",{\"vOneTooMany\":[]}]}";

    // The unclosed text has 4,194,304 letters and no closing quote, so the reader must stop on
    // length, not on syntax. The last case makes 4 x (1 + 65536) = 262148 pattern elements, a
    // sub-pattern counting as one beside its notes.
    const OverLimit cases[] = {
        {"one voice too many", JsonWith('v', kGemvaneMaxInstancesPerType + 1), "more Voice instances"},
        {"a share text of 40,000 voices", ShareTextOf(JsonWith('v', 40000)), "more Voice instances"},
        {"tab text of 20,000 voices", TabTextWithVoices(20000), "more Voice instances"},
        {"one instance too many in all", allTypes, "more instances than it may hold"},
        {"a script longer than a value may be", JsonWith('v', 1, "316,\"" + longText + "\""), "value text"},
        {"a text that never closes", "{\"n\":[{\"F\":[3,10,4,\"" + std::string(4 << 20, 'a'), "value text"},
        {"a parameter with too many values", JsonWith('v', 1, manyValues), "more values"},
        {"a share text of voices whose patterns pass the bound", ShareTextOf(PatternVoices(4, 65536)),
         "patterns make more sub-patterns and notes"},
    };
    for (const OverLimit& c : cases) {
        SCOPED_TRACE(c.name);
        Gemvane_File doc(nullptr, c.bytes.c_str(), static_cast<int32_t>(c.bytes.size()));
        EXPECT_EQ(doc.GetLoadResult(), -1);
        EXPECT_NE(std::string(doc.GetLoadMessage()).find(c.message), std::string::npos) << doc.GetLoadMessage();
        // Nothing half-loaded: an empty document, complete as always.
        for (int type = kZnObjectFile; type <= kZnObjectVoice; ++type)
            EXPECT_EQ(Count(doc, type), 1) << type;
        // JsonWith wrote "99" here, so reading the default "40" shows that the piece, which came
        // before the failing part, was dropped too.
        EXPECT_STREQ(doc.GetObjectOfType(kZnObjectPiece)->GetInstance(1)->GetParameterInstanceById(10)->GetValueText(),
                     "40");
    }
}

TEST(DocumentLimits, BytesBeyondTheStoredFormLimitAreNotRead)
{
    std::string huge(static_cast<size_t>(kGemvaneMaxStoredDocumentBytes) + 1, '\t');
    // Four tabs give way to four letters, so the size stays one byte over the limit while the
    // start looks like tab text.
    huge.replace(0, 4, "File");
    Gemvane_File doc(nullptr, huge.c_str(), static_cast<int32_t>(huge.size()));
    EXPECT_EQ(doc.GetLoadResult(), -1);
    EXPECT_NE(std::string(doc.GetLoadMessage()).find("larger than 64 MB"), std::string::npos);
}

TEST(DocumentLimits, ADocumentAtTheLimitsLoadsWhole)
{
    const std::string text = JsonWith('v', kGemvaneMaxInstancesPerType, "316,\"" + std::string(1000, '-') + "\"");
    Gemvane_File doc(nullptr, text.c_str(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(doc.GetLoadResult(), 0);
    EXPECT_STREQ(doc.GetLoadMessage(), "");
    EXPECT_EQ(Count(doc, kZnObjectVoice), kGemvaneMaxInstancesPerType);
    // Editing is held to the same limit, and a refused edit leaves the document as it was.
    Gemvane_File_Object* voices = doc.GetObjectOfType(kZnObjectVoice);
    // A full type makes AddInstance return null, so callers have to check the result before using
    // it.
    EXPECT_EQ(voices->AddInstance("more", true, true), nullptr);
    EXPECT_EQ(Count(doc, kZnObjectVoice), kGemvaneMaxInstancesPerType);
    Gemvane_File_ParameterInstance* script = voices->GetInstance(1)->GetParameterInstanceById(316);
    EXPECT_FALSE(script->SetValue(std::string(kGemvaneMaxValueTextBytes + 1, 'x').c_str()));
    EXPECT_EQ(std::string(script->GetValueText()), std::string(1000, '-'));
    // The limit is on the instances present, not on how many were ever added: one removal makes
    // room for one new voice.
    doc.RemoveInstance(voices->GetInstance(1));
    EXPECT_NE(voices->AddInstance("more", true, true), nullptr);
}

TEST(DocumentLimits, PatternsAtTheBoundLoadAndOneNoteMoreFails)
{
    // Four voices of one sub-pattern each: 4 x (1 + nodes) elements.
    const int nodes = static_cast<int>(kGemvaneMaxPatternElements / 4) - 1;
    // With a bound of 400, nodes would be 99 and the total 4 x 100 = 400, exactly the bound. That
    // needs a bound divisible by 4; otherwise one more note might still fit.
    const std::string atBound = PatternVoices(4, nodes);
    Gemvane_File doc(nullptr, atBound.c_str(), static_cast<int32_t>(atBound.size()));
    EXPECT_EQ(doc.GetLoadResult(), 0) << doc.GetLoadMessage();
    EXPECT_EQ(Count(doc, kZnObjectVoice), 4);
    // A script or a paste is held to the same bound; a refused text leaves the value.
    Gemvane_File_ParameterInstance* patterns =
        doc.GetObjectOfType(kZnObjectVoice)->GetInstance(1)->GetParameterInstanceById(51);
    const std::string kept = patterns->GetValueText();
    // Dropping the closing bracket and adding " 1>" gives this voice one note more. The other
    // three voices hold the rest of the bound, so there is no room for it.
    EXPECT_FALSE(patterns->SetValue((kept.substr(0, kept.size() - 1) + " 1>").c_str()));
    EXPECT_EQ(patterns->GetValueText(), kept);
    // Replacing a text must give back what the old one counted. If it did not, setting the kept
    // text again in the next step would be refused.
    EXPECT_TRUE(patterns->SetValue("<100 B 60 1 60 2>"));
    EXPECT_TRUE(patterns->SetValue(kept.c_str())) << "the room the smaller pattern left";

    std::string over = atBound;
    // The insertion hits the first closing bracket only, so just v0 grows and the total is the
    // bound plus one.
    over.insert(over.find(">\""), " 1");
    Gemvane_File refused(nullptr, over.c_str(), static_cast<int32_t>(over.size()));
    EXPECT_EQ(refused.GetLoadResult(), -1);
    EXPECT_NE(std::string(refused.GetLoadMessage()).find("(" + std::to_string(kGemvaneMaxPatternElements) + ")"), std::string::npos) << refused.GetLoadMessage();
    EXPECT_EQ(Count(refused, kZnObjectVoice), 1) << "nothing of it stays";
    // The voice that completes it takes its default patterns: the refused count is gone too.
    Gemvane_File_ParameterInstance* completed =
        refused.GetObjectOfType(kZnObjectVoice)->GetInstance(1)->GetParameterInstanceById(51);
    EXPECT_STREQ(completed->GetValueText(), ZnFindParameterRow(51)->defaultText);
}

TEST(DocumentLimits, PatternsOverTheBoundAreRefusedByTheirCountBeforeTheRestIsRead)
{
#if !GEMVANE_COUNT_ALLOCATIONS
    GTEST_SKIP() << "allocations are not counted under a sanitizer";
#else
    // Each voice holds an eighth of the bound: the ninth goes over. A load that read
    // on would allocate for every further voice's text and instance.
    const int nodes = static_cast<int>(kGemvaneMaxPatternElements / 8);
    struct Form
    {
        const char* name;
        // A plain function pointer, so a lambda put here may not capture anything.
        std::string (*make)(int voices, int nodes);
    };
    const Form forms[] = {
        {"compact text", &PatternVoices},
        {"share text of a ZIP", [](int voices, int n) { return ShareTextOf(PatternVoices(voices, n)); }},
    };
    for (const Form& form : forms) {
        int64_t allocations[2] = {};
        // Both counts are well past the bound, about 2 and 8 times it, so both loads should stop
        // at the same voice.
        const int voices[2] = {16, 64};
        for (int i = 0; i < 2; ++i) {
            const std::string text = form.make(voices[i], nodes);
            // The text is built before counting starts, since its own cost grows with the number
            // of voices. The document is destroyed inside the counted block.
            g_allocations = 0;
            t_counting = true;
            {
                Gemvane_File doc(nullptr, text.c_str(), static_cast<int32_t>(text.size()));
                EXPECT_EQ(doc.GetLoadResult(), -1) << form.name;
                EXPECT_NE(std::string(doc.GetLoadMessage()).find("patterns make more"), std::string::npos)
                    << form.name << ": " << doc.GetLoadMessage();
            }
            t_counting = false;
            allocations[i] = g_allocations.load();
        }
        // The margin is a tenth: 1000 allocations for 16 voices would allow 1100 for 64, while a
        // load that read on would need far more.
        EXPECT_LE(allocations[1], allocations[0] + allocations[0] / 10)
            << form.name << ": four times the voices cost " << allocations[1] << " allocations against "
            << allocations[0];
    }
#endif
}

} // namespace
