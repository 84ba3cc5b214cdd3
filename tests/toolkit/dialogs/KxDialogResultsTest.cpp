/*
 * Checks how dialog answers travel back to the code that asked. A one-shot alert result passes its
 * answer to OnAnswer and then deletes itself, while the text-edit helper turns a cancelled or null
 * text into an empty string before calling the receiver. The alert openers return null here and
 * leave the result object with the caller.
 */
#include "toolkit/dialogs/KxDialogResults.h"

#include <gtest/gtest.h>

#include <string>

#include "toolkit/dialogs/KxDialog_Alert.h"

namespace
{
// Journals its one answer and its deletion.
class Question : public KxAlertResult_OneShot
{
public:
    explicit Question(std::string* log) : m_log(log) {}
    ~Question() override { *m_log += "deleted;"; }

protected:
    void OnAnswer(int32_t id, bool firstButton) override
    {
        *m_log += std::to_string(id) + (firstButton ? " yes;" : " no;");
    }

private:
    std::string* m_log;
};

class TextAsker : public IEditTextDialogResult
{
public:
    void OnEditTextResult(bool accepted, int32_t id, const char* text) override
    {
        // Receivers may rely on a non-null text, even after a cancellation.
        ASSERT_NE(nullptr, text);
        log += std::to_string(accepted) + "," + std::to_string(id) + ",'" + text + "';";
    }
    std::string log;
};
}  // namespace

TEST(KxDialogResults, AOneShotAlertResultAnswersOnceThenDeletesItself)
{
    for (bool first : {true, false})
    {
        std::string log;
        // There is no delete here: the object frees itself during the call, so result must not be
        // used afterwards. The log is a separate string that outlives it.
        IKxAlertResult* result = new Question(&log);
        result->OnAlertResult(result, 7, first);
        EXPECT_EQ(first ? "7 yes;deleted;" : "7 no;deleted;", log);
    }
}

TEST(KxDialogResults, ACancelledTextResultCarriesTheEmptyText)
{
    TextAsker asker;
    KxReportEditTextResult(&asker, false, 3, "typed");
    KxReportEditTextResult(&asker, true, 4, "typed");
    KxReportEditTextResult(&asker, true, 5, nullptr);
    // A null receiver is accepted and drops the answer, so id 6 is missing from the log.
    KxReportEditTextResult(nullptr, true, 6, "lost");
    EXPECT_EQ("0,3,'';1,4,'typed';1,5,'';", asker.log);
}

TEST(KxDialogResults, AlertsOpenNothingYetAndLeaveTheResultToTheCaller)
{
    std::string log;
    Question* result = new Question(&log);
    EXPECT_EQ(nullptr, KxDialog_Alert::ShowOk(nullptr, result, 1, "h", "m"));
    EXPECT_EQ(nullptr, KxDialog_Alert::ShowOkCancel(nullptr, result, 1, "h", "m"));
    EXPECT_EQ(nullptr, KxDialog_Alert::ShowYesNo(nullptr, result, 1, "h", "m"));
    EXPECT_EQ("", log) << "not called when nothing opened";
    // No answer was delivered, so the object never deleted itself and the caller still owns it.
    delete result;
}
