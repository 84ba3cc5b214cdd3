// What the render publishes for the message thread: a watched value's text
// once it differs from what was told, nothing for a value whose instance went,
// the transport only after a publish for the current attach, and a watch list
// replaced while a render publishes.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"
#include "editor/panel/GemvaneRenderPublish.h"

namespace
{
// The same number selects the object type in the document and goes into each Watch, so the two
// must agree.
constexpr int32_t kVoice = 7;

class RenderPublishTest : public ::testing::Test
{
protected:
    // Each test gets a fresh document and an unattached publisher, so a test has to call Attach
    // itself before it expects anything.
    RenderPublishTest() : m_doc(&m_app)
    {
        m_first = m_doc.GetObjectOfType(kVoice)->GetInstance(1);
        // The added voice has to begin with the same Patterns text as m_first: the first test
        // expects one start text for both watches.
        m_second = m_doc.ClearUndoAndAddInstance(m_doc.GetObjectOfType(kVoice), "Voice", m_first);
    }

    // The Watch carries plain pointers to the voice and its value. The name must be one the voice
    // has, because the result is dereferenced at once.
    GemvaneRenderPublish::Watch WatchOf(Gemvane_File_ObjectInstance* voice, const char* name)
    {
        Gemvane_File_ParameterInstance* value = voice->GetParameterInstanceByName(name);
        return {kVoice, voice, value, value->GetParameter()->GetId()};
    }

    // What TakeText gives for each watch: the text, or "-" for nothing new.
    std::vector<std::string> Taken(int count)
    {
        std::vector<std::string> taken;
        for (int i = 0; i < count; ++i)
        {
            std::string text;
            // Taking a text uses it up, so a later call gives "-" until a publish finds another
            // text. A watched text that is itself "-" could not be told apart from nothing new.
            taken.push_back(m_publish.TakeText(i, &text) ? text : "-");
        }
        return taken;
    }

    // Declared before m_doc, which is built with its address; members are initialised in this
    // order and destroyed in reverse, m_publish first.
    KxContext m_app{"Gemvane", false};
    Gemvane_File m_doc;
    Gemvane_File_ObjectInstance* m_first = nullptr;
    Gemvane_File_ObjectInstance* m_second = nullptr;
    GemvaneRenderPublish m_publish;
};

// The steps run on one document and build on each other, so their order matters.
struct Step
{
    const char* what;
    const char* firstPattern;   // set on the first voice before the publish; null: none
    const char* secondPattern;  // set on the second voice; null: none
    bool removeSecond;          // the second voice deleted before the publish
    // One entry per watch, in the order of the watch list.
    std::vector<std::string> want;
};

TEST_F(RenderPublishTest, AWatchedValueIsToldOnceForEachNewText)
{
    ASSERT_NE(nullptr, m_second);
    m_publish.Attach(&m_doc);
    m_publish.SetWatches({WatchOf(m_first, "Patterns"), WatchOf(m_second, "Patterns")});
    const std::string start = m_first->GetParameterInstanceByName("Patterns")->GetValueText();
    const std::vector<Step> steps = {
        {"the first publish tells every watched text", nullptr, nullptr, false, {start, start}},
        {"nothing changed: nothing new", nullptr, nullptr, false, {"-", "-"}},
        {"a new text is told for its value only", "<100 R 60>", nullptr, false, {"<100 R 60>", "-"}},
        {"the same text set again is nothing new", "<100 R 60>", nullptr, false, {"-", "-"}},
        {"both set", "<100 B 64 1 64 3>", "<100 R 62>", false, {"<100 B 64 1 64 3>", "<100 R 62>"}},
        {"a voice deleted is not read (and its last text not told again)", nullptr, nullptr, true, {"-", "-"}},
    };
    for (const Step& step : steps)
    {
        if (step.firstPattern) m_first->GetParameterInstanceByName("Patterns")->SetValue(step.firstPattern);
        if (step.secondPattern) m_second->GetParameterInstanceByName("Patterns")->SetValue(step.secondPattern);
        // The watch list still holds the pointers of the removed voice, so the publish has to
        // notice that it went before reading its value. This stays the last step, since a later
        // one could no longer set a pattern on m_second.
        if (step.removeSecond) m_doc.RemoveInstance(m_second);
        m_publish.Publish();
        EXPECT_EQ(step.want, Taken(2)) << step.what;
    }
}

TEST_F(RenderPublishTest, ATextSetAndSetBackBetweenPublishesIsNothingNew)
{
    Gemvane_File_ParameterInstance* value = m_first->GetParameterInstanceByName("Patterns");
    const std::string start = value->GetValueText();
    m_publish.Attach(&m_doc);
    m_publish.SetWatches({WatchOf(m_first, "Patterns")});
    m_publish.Publish();
    EXPECT_EQ(std::vector<std::string>{start}, Taken(1));
    // The same address may come back with another text: the content decides.
    value->SetValue("<100 R 60>");
    value->SetValue(start.c_str());
    m_publish.Publish();
    EXPECT_EQ(std::vector<std::string>{"-"}, Taken(1));
}

TEST_F(RenderPublishTest, ANewWatchListTellsItsTextsAgainAndNothingOfTheOldOne)
{
    m_publish.Attach(&m_doc);
    m_publish.SetWatches({WatchOf(m_first, "Patterns")});
    m_publish.Publish();
    // The result is dropped on purpose: with the text used up, a Patterns text seen later can only
    // come from the new list.
    Taken(1);
    EXPECT_FALSE(m_publish.SetWatches({WatchOf(m_first, "Patterns")})) << "an equal list changes nothing";
    m_publish.SetWatches({WatchOf(m_first, "Pitch"), WatchOf(m_first, "Patterns")});
    // Index 0 meant Patterns in the old list and means Pitch now, so a leftover result would be
    // told for the wrong value.
    EXPECT_EQ((std::vector<std::string>{"-", "-"}), Taken(2)) << "a publish for the old list is not taken";
    m_publish.Publish();
    const std::string pitch = m_first->GetParameterInstanceByName("Pitch")->GetValueText();
    const std::string pattern = m_first->GetParameterInstanceByName("Patterns")->GetValueText();
    EXPECT_EQ((std::vector<std::string>{pitch, pattern}), Taken(2));
    std::string text;
    EXPECT_FALSE(m_publish.TakeText(2, &text)) << "past the list";
    EXPECT_FALSE(m_publish.TakeText(-1, &text));
}

TEST_F(RenderPublishTest, TheTransportIsReadOnlyAfterAPublishForTheCurrentAttach)
{
    GemvaneRenderPublish::Transport transport;
    EXPECT_FALSE(m_publish.ReadTransport(&transport)) << "nothing published yet";
    m_publish.Attach(&m_doc);
    EXPECT_FALSE(m_publish.ReadTransport(&transport));
    m_publish.Publish();
    ASSERT_TRUE(m_publish.ReadTransport(&transport));
    EXPECT_FALSE(transport.running) << "a document that does not play has no running composer";
    EXPECT_STREQ("", transport.position);
    // Attaching the same document again still counts as a new attach.
    m_publish.Attach(&m_doc);
    EXPECT_FALSE(m_publish.ReadTransport(&transport)) << "what was published before a new attach is old";
    m_publish.Detach();
    m_publish.Publish();
    EXPECT_FALSE(m_publish.ReadTransport(&transport)) << "detached: the render publishes nothing";
}

TEST_F(RenderPublishTest, WatchListsReplacedWhileTheRenderPublishes)
{
    m_publish.Attach(&m_doc);
    // The lists differ in length and in what index 0 stands for, so a mixed-up result shows as a
    // wrong text.
    const std::vector<GemvaneRenderPublish::Watch> lists[2] = {
        {WatchOf(m_first, "Patterns"), WatchOf(m_second, "Patterns")},
        {WatchOf(m_second, "Pitch")},
    };
    std::atomic<bool> done{false};
    // This thread only publishes; lists are replaced and results taken on the test's thread. No
    // value is set meanwhile, so the expected pitch stays fixed.
    std::thread render([&] {
        while (!done.load()) m_publish.Publish();
    });
    const std::string pitch = m_second->GetParameterInstanceByName("Pitch")->GetValueText();
    for (int n = 0; n < 2000; ++n)
    {
        // Even rounds install the two-entry list and odd rounds the Pitch list, so every call is a
        // real replacement and not an equal list.
        m_publish.SetWatches(lists[n % 2]);
        std::string text;
        // Whatever is taken is a text of the list now watched.
        if (m_publish.TakeText(0, &text) && n % 2 == 1) EXPECT_EQ(pitch, text);
        GemvaneRenderPublish::Transport transport;
        if (m_publish.ReadTransport(&transport)) EXPECT_FALSE(transport.running);
    }
    // Must come before the join, or the render loop would never end.
    done.store(true);
    render.join();
    // The last round, n = 1999, left the Pitch list in place, so this is a change of list and both
    // texts are due again after one publish.
    m_publish.SetWatches(lists[0]);
    m_publish.Publish();
    EXPECT_EQ((std::vector<std::string>{m_first->GetParameterInstanceByName("Patterns")->GetValueText(),
                                        m_second->GetParameterInstanceByName("Patterns")->GetValueText()}),
              Taken(2));
}
}  // namespace
