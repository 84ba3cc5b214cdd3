/*
 * Drives a KxUndoManager with scripted actions and checks its history from both sides: the names,
 * count and index it reports, and what it did to the actions. Each Action writes its Do, Undo and
 * destruction into a shared Journal, so call order and deletions compare as plain string lists.
 * The UndoTest fixture pairs one journal with one manager, and its Perform helper hands over a new
 * Action that the test never deletes itself. The index names the last applied action and is -1
 * when none is applied.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/KxUndoManager.h"

namespace
{
// Records every call in a shared log; can be told to fail.
struct Journal
{
    std::vector<std::string> calls;
    // Filled by the Action destructor, so the order of names is the order of deletion.
    std::vector<std::string> deleted;
};

class Action : public IKxUndoableAction
{
public:
    Action(Journal& j, std::string name, bool doWorks = true, bool undoWorks = true)
        : m_journal(j), m_name(std::move(name)), m_doWorks(doWorks), m_undoWorks(undoWorks)
    {
    }
    ~Action() override { m_journal.deleted.push_back(m_name); }
    bool Do(bool notify) override
    {
        m_journal.calls.push_back((notify ? "redo " : "do ") + m_name);
        const bool ok = m_doWorks;
        // The constructor's doWorks decides only the first call; later calls return
        // m_doWorksAgain. After FailOnRedo the first Do succeeds and the redo fails.
        m_doWorks = m_doWorksAgain;
        return ok;
    }
    bool Undo() override
    {
        m_journal.calls.push_back("undo " + m_name);
        return m_undoWorks;
    }
    Action* FailOnRedo()
    {
        m_doWorksAgain = false;
        return this;
    }

private:
    Journal& m_journal;
    std::string m_name;
    bool m_doWorks, m_undoWorks;
    bool m_doWorksAgain = true;
};

class UndoTest : public ::testing::Test
{
protected:
    // The manager takes over the new Action even when Do fails. The name serves both as the
    // manager's label and as the journal entry.
    bool Perform(const char* name, bool doWorks = true, bool undoWorks = true)
    {
        return undo.Perform(new Action(journal, name, doWorks, undoWorks), name);
    }
    std::string UndoName() const { return undo.GetUndoName().GetText(); }
    std::string RedoName() const { return undo.GetRedoName().GetText(); }

    // Must be declared before the manager: members are destroyed in reverse order, and actions
    // deleted by the manager's destructor still write here.
    Journal journal;
    KxUndoManager undo;
};

TEST_F(UndoTest, EmptyHistory)
{
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(UndoName(), "");
    EXPECT_EQ(RedoName(), "");
    undo.Undo();
    undo.Redo();
    EXPECT_TRUE(journal.calls.empty());
    EXPECT_EQ(undo.GetCurrentIndex(), -1);
    EXPECT_FALSE(undo.Perform(nullptr, "nothing"));
}

TEST_F(UndoTest, PerformAppliesWithoutNotifyAndRedoWithNotify)
{
    ASSERT_TRUE(Perform("X"));
    EXPECT_TRUE(undo.CanUndo());
    EXPECT_EQ(UndoName(), "X");
    undo.Undo();
    EXPECT_EQ(UndoName(), "");
    EXPECT_EQ(RedoName(), "X");
    undo.Redo();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"do X", "undo X", "redo X"}));
    EXPECT_EQ(UndoName(), "X");
    EXPECT_FALSE(undo.CanRedo());
    undo.Redo();  // at the end: nothing happens
    EXPECT_EQ(journal.calls.size(), 3u);
}

TEST_F(UndoTest, NewActionDropsTheRedoHistory)
{
    Perform("X");
    Perform("Y");
    undo.Undo();
    Perform("Z");
    // Y was undone and so lay ahead of the index; performing Z deletes it, leaving X and Z with
    // index 1.
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"Y"});
    EXPECT_EQ(undo.Count(), 2);
    EXPECT_EQ(undo.GetCurrentIndex(), 1);
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_EQ(UndoName(), "Z");
    undo.Undo();
    EXPECT_EQ(UndoName(), "X");
    EXPECT_EQ(RedoName(), "Z");
}

TEST_F(UndoTest, WalkBackAndForth)
{
    for (const char* n : {"A", "B", "C"})
        Perform(n);
    // One step more than there are actions, so the fourth call meets the end of the history and
    // must log nothing.
    for (int i = 0; i < 4; ++i)
        undo.Undo();
    EXPECT_EQ(undo.GetCurrentIndex(), -1);
    EXPECT_EQ(RedoName(), "A");
    for (int i = 0; i < 4; ++i)
        undo.Redo();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"do A", "do B", "do C", "undo C", "undo B", "undo A",
                                                       "redo A", "redo B", "redo C"}));
    EXPECT_EQ(undo.GetCurrentIndex(), 2);
}

TEST_F(UndoTest, FailedPerformDeletesOnlyTheAction)
{
    Perform("X");
    Perform("Y");
    undo.Undo();
    EXPECT_FALSE(Perform("bad", false));
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"bad"});
    EXPECT_EQ(undo.GetCurrentIndex(), 0);
    EXPECT_EQ(RedoName(), "Y");  // the redo history survives a failed perform
    EXPECT_EQ(undo.Count(), 2);
}

TEST_F(UndoTest, FailedUndoClearsTheHistory)
{
    Perform("X");
    Perform("Y", true, false);
    undo.Undo();
    EXPECT_EQ(undo.GetCurrentIndex(), -1);
    EXPECT_EQ(undo.Count(), 0);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    // Y refuses to undo, yet X is deleted too: the whole history goes, oldest first.
    EXPECT_EQ(journal.deleted, (std::vector<std::string>{"X", "Y"}));
}

TEST_F(UndoTest, FailedRedoClearsTheHistory)
{
    undo.Perform((new Action(journal, "X"))->FailOnRedo(), "X");
    undo.Undo();
    undo.Redo();
    EXPECT_EQ(undo.Count(), 0);
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
}

TEST_F(UndoTest, ClearAndDestructorDeleteEveryAction)
{
    Perform("X");
    undo.Clear();
    EXPECT_EQ(journal.deleted, std::vector<std::string>{"X"});
    EXPECT_EQ(undo.GetCurrentIndex(), -1);
    {
        // The inner scope runs the manager's destructor before the check. Q is already undone
        // there, so this covers actions on the redo side as well.
        KxUndoManager local;
        local.Perform(new Action(journal, "P"), "P");
        local.Perform(new Action(journal, "Q"), "Q");
        local.Undo();
    }
    EXPECT_EQ(journal.deleted, (std::vector<std::string>{"X", "P", "Q"}));
}
} // namespace
