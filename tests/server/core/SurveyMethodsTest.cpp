/*
 * Tests the relay's survey methods for a signed-in account. A survey is applied with a title and
 * content and listed with an SPCode and a reply number of its own. Phone replies come in through
 * the survey-reply control and are then counted per key; the survey can also be finished or
 * modified. The Surveys fixture wraps each relay call, expects it to succeed, and turns the
 * returned packet into a list, a map of counts or a list of mobiles. Column names, column types
 * and list order are part of what the tests check.
 */
#include "RulesFixture.h"

#include "server/core/ServerError.h"
#include "server/core/SurveyMethods.h"

#include <map>

namespace yb::test {
namespace {

class Surveys : public RulesServer {
protected:
    // Returns every survey of the signed-in account as a packet view; the tests index its rows in
    // the order the surveys were applied.
    TPacketView List() {
        QVariant data;
        QString error;
        EXPECT_TRUE(relay().YBGetInvestigates(data, error)) << error.toStdString();
        return TPacketView(data);
    }
    // Applies a survey and takes its Id from the last row of the new list, so it relies on the new
    // survey being listed last; it returns 0 when the list is empty.
    int Apply(const QString& title, const QString& content) {
        QString error;
        EXPECT_TRUE(relay().YBInvestigateApply(title, content, error)) << error.toStdString();
        const TPacketView list = List();
        return list.Rows() == 0 ? 0 : list.Cell(list.Rows() - 1, QStringLiteral("Id")).toInt();
    }
    // Sends a reply text from a mobile to the survey with this id through the survey-reply
    // control. It returns the control's recorded flag: false means the reply was not counted, as
    // for blank text or a finished survey.
    bool Reply(int id, const QString& mobile, const QString& text) {
        return Control(QStringLiteral("survey-reply"), {{QStringLiteral("investigateId"), id},
                                                        {QStringLiteral("mobile"), mobile},
                                                        {QStringLiteral("text"), text}})
            .value(QStringLiteral("recorded"))
            .toBool();
    }
    // Builds a map from each reply key to its count. The result packet must have exactly the
    // columns Key and Count, with Count an integer; if a key appeared twice, its last row would
    // win.
    std::map<QString, int> Counts(int id) {
        QVariant data;
        QString error;
        EXPECT_TRUE(relay().YBInvestigateResult(id, data, error)) << error.toStdString();
        const TPacketView result(data);
        EXPECT_EQ(result.Names(), QStringList({"Key", "Count"}));
        EXPECT_EQ(result.Type(QStringLiteral("Count")), ftInteger);
        std::map<QString, int> counts;
        for (qsizetype r = 0; r < result.Rows(); ++r)
            counts[result.Cell(r, QStringLiteral("Key")).toString()] =
                result.Cell(r, QStringLiteral("Count")).toInt();
        return counts;
    }
    // Lists the Mobile column of every phone that replied with the given key, in the server's
    // order.
    QStringList Mobiles(int id, const QString& key) {
        QVariant data;
        QString error;
        EXPECT_TRUE(relay().YBInvestigateGetMobiles(id, key, data, error)) << error.toStdString();
        const TPacketView mobiles(data);
        QStringList list;
        for (qsizetype r = 0; r < mobiles.Rows(); ++r)
            list << mobiles.Cell(r, QStringLiteral("Mobile")).toString();
        return list;
    }
};

TEST_F(Surveys, AppliedSurveyIsListedWithItsSPCodesAndOpen) {
    const int id = Apply(QStringLiteral(" 午餐 "), QStringLiteral("A 米饭 B 面条"));
    ASSERT_GT(id, 0);
    const int second = Apply(QStringLiteral("晚餐"), QStringLiteral("A 饺子"));
    const TPacketView list = List();
    ASSERT_EQ(list.Rows(), 2);
    EXPECT_EQ(list.Names(),
              QStringList({"Id", "Title", "Content", "SPCode", "SPCode2", "Finished"}));
    EXPECT_EQ(list.Type(QStringLiteral("Finished")), ftBoolean);
    // The title was applied as " 午餐 " and is listed without the surrounding spaces.
    EXPECT_EQ(list.Cell(0, QStringLiteral("Title")).toString(), QStringLiteral("午餐"));
    EXPECT_EQ(list.Cell(0, QStringLiteral("Finished")), QVariant(false));
    // SPCode and SPCode2 must equal what SurveySPCode and SurveyReplyNumber give for the survey's
    // id, so changing either function changes what clients are shown.
    EXPECT_EQ(list.Cell(0, QStringLiteral("SPCode")).toString(), SurveySPCode(id));
    EXPECT_EQ(list.Cell(0, QStringLiteral("SPCode2")).toString(), SurveyReplyNumber(id));
    // Every survey answers on a number of its own.
    EXPECT_NE(list.Cell(0, QStringLiteral("SPCode")), list.Cell(1, QStringLiteral("SPCode")));
    EXPECT_NE(list.Cell(0, QStringLiteral("SPCode2")), list.Cell(1, QStringLiteral("SPCode2")));
    EXPECT_FALSE(list.Cell(1, QStringLiteral("SPCode")).toString().isEmpty());
    EXPECT_EQ(list.Cell(1, QStringLiteral("Id")).toInt(), second);

    // Another account sees none of them.
    SignIn(AccountId + 1, OperatorId + 5);
    EXPECT_EQ(List().Rows(), 0);
    QString error;
    // A survey of another account reads as not existing rather than as forbidden, so finishing it
    // fails the same way as an unknown id.
    EXPECT_FALSE(relay().YBInvestigateFinish(id, error));
    EXPECT_EQ(error, QStringLiteral("该调查不存在！"));
}

TEST_F(Surveys, RepliesAreCountedPerKeyAndGiveTheMobilesOfAKey) {
    const int id = Apply(QStringLiteral("午餐"), QStringLiteral("A 米饭 B 面条"));
    EXPECT_TRUE(Reply(id, QStringLiteral("13800000001"), QStringLiteral("a")));
    EXPECT_TRUE(Reply(id, QStringLiteral("13800000002"), QStringLiteral("a")));
    EXPECT_TRUE(Reply(id, QStringLiteral("13800000003"), QStringLiteral("b")));
    // Text of spaces only has no key, so nothing is recorded.
    EXPECT_FALSE(Reply(id, QStringLiteral("13800000004"), QStringLiteral("  ")));

    EXPECT_EQ(Counts(id), (std::map<QString, int>{{"a", 2}, {"b", 1}}));
    EXPECT_EQ(Mobiles(id, QStringLiteral("a")), QStringList({"13800000001", "13800000002"}));
    // The result window shows keys in upper case and may pass them so.
    EXPECT_EQ(Mobiles(id, QStringLiteral("A")), QStringList({"13800000001", "13800000002"}));
    EXPECT_EQ(Mobiles(id, QStringLiteral("c")), QStringList());

    // A reply in upper case is the same answer; a phone is listed once.
    EXPECT_TRUE(Reply(id, QStringLiteral("13800000001"), QStringLiteral(" A ")));
    // Counts go by reply, not by phone: 13800000001 has now answered a twice, so a counts 3 while
    // its mobile list still has two entries.
    EXPECT_EQ(Counts(id), (std::map<QString, int>{{"a", 3}, {"b", 1}}));
    EXPECT_EQ(Mobiles(id, QStringLiteral("a")), QStringList({"13800000001", "13800000002"}));

    // A phone's input method often types full-width letters: "Ｂ" and "ｂ" answer b too.
    EXPECT_TRUE(Reply(id, QStringLiteral("13800000005"), QStringLiteral("\u3000Ｂ")));
    EXPECT_TRUE(Reply(id, QStringLiteral("13800000006"), QStringLiteral("ｂ")));
    // The leading U+3000 space is trimmed too, and both full-width letters fold to b. That makes b
    // 1 + 2 = 3, and the Ｂ key lists all three phones.
    EXPECT_EQ(Counts(id), (std::map<QString, int>{{"a", 3}, {"b", 3}}));
    EXPECT_EQ(Mobiles(id, QStringLiteral("Ｂ")),
              QStringList({"13800000003", "13800000005", "13800000006"}));
}

// A reply may name its survey by spCode instead of investigateId, and either of the survey's two
// numbers reaches it. The first survey has the same content but must get nothing.
TEST_F(Surveys, RepliesReachASurveyByItsCodeOrReplyNumber) {
    const int first = Apply(QStringLiteral("一"), QStringLiteral("A/B"));
    const int second = Apply(QStringLiteral("二"), QStringLiteral("A/B"));
    const auto reply = [this](const QString& code, const QString& mobile) {
        return Control(QStringLiteral("survey-reply"),
                       {{QStringLiteral("spCode"), code},
                        {QStringLiteral("mobile"), mobile},
                        {QStringLiteral("text"), QStringLiteral("b")}});
    };
    reply(SurveySPCode(second), QStringLiteral("13900000001"));
    reply(SurveyReplyNumber(second), QStringLiteral("13900000002"));
    EXPECT_TRUE(Counts(first).empty());
    EXPECT_EQ(Counts(second), (std::map<QString, int>{{"b", 2}}));

    // An unknown or empty code makes the control throw EServerError rather than answer recorded
    // false.
    EXPECT_THROW(reply(QStringLiteral("99999999"), QStringLiteral("13900000003")), EServerError);
    EXPECT_THROW(reply(QString(), QStringLiteral("13900000003")), EServerError);
}

// Finishing sets Finished to true in the list. After that, modify and a second finish are refused
// with the same message and a new reply is not recorded, while the title, counts and mobiles stay
// readable.
TEST_F(Surveys, AFinishedSurveyKeepsItsResultsButCannotChange) {
    const int id = Apply(QStringLiteral("午餐"), QStringLiteral("A 米饭"));
    ASSERT_TRUE(Reply(id, QStringLiteral("13800000001"), QStringLiteral("a")));
    QString error;
    ASSERT_TRUE(relay().YBInvestigateFinish(id, error)) << error.toStdString();
    EXPECT_EQ(List().Cell(0, QStringLiteral("Finished")), QVariant(true));

    EXPECT_FALSE(
        relay().YBInvestigateModify(id, QStringLiteral("新"), QStringLiteral("新"), true, error));
    EXPECT_EQ(error, QStringLiteral("该调查已结束，不能修改！"));
    // Cleared so the next check shows that finish sets the message itself, rather than leaving the
    // one from modify.
    error.clear();
    EXPECT_FALSE(relay().YBInvestigateFinish(id, error));
    EXPECT_EQ(error, QStringLiteral("该调查已结束，不能修改！"));
    EXPECT_FALSE(Reply(id, QStringLiteral("13800000002"), QStringLiteral("a")));

    EXPECT_EQ(List().Cell(0, QStringLiteral("Title")).toString(), QStringLiteral("午餐"));
    EXPECT_EQ(Counts(id), (std::map<QString, int>{{"a", 1}}));
    EXPECT_EQ(Mobiles(id, QStringLiteral("a")), QStringList({"13800000001"}));
}

TEST_F(Surveys, ModifyChangesTheTextsAndDropsTheAnswersOnlyWhenAsked) {
    const int id = Apply(QStringLiteral("午餐"), QStringLiteral("A 米饭"));
    ASSERT_TRUE(Reply(id, QStringLiteral("13800000001"), QStringLiteral("a")));
    QString error;
    // The fourth argument says whether to drop the answers: false keeps the earlier reply to a,
    // and true below clears every count.
    ASSERT_TRUE(relay().YBInvestigateModify(id, QStringLiteral("午饭"), QStringLiteral("A 米饭 B"),
                                            false, error));
    EXPECT_EQ(List().Cell(0, QStringLiteral("Title")).toString(), QStringLiteral("午饭"));
    EXPECT_EQ(Counts(id), (std::map<QString, int>{{"a", 1}}));
    ASSERT_TRUE(relay().YBInvestigateModify(id, QStringLiteral("午饭"), QStringLiteral("A 米饭 B"),
                                            true, error));
    EXPECT_TRUE(Counts(id).empty());
    // After the answers are dropped, the SPCode is still the one that SurveySPCode gives for the
    // id.
    EXPECT_EQ(List().Cell(0, QStringLiteral("SPCode")).toString(), SurveySPCode(id));
}

// Each refusal returns false and puts its reason in error. A blank title or blank content on
// apply, no content on modify, an id of no survey on result or mobiles, and a list call with no
// one signed in are all refused.
TEST_F(Surveys, RefusalsSayWhy) {
    QString error;
    EXPECT_FALSE(relay().YBInvestigateApply(QStringLiteral("  "), QStringLiteral("A"), error));
    EXPECT_EQ(error, QStringLiteral("调查标题必须填写！"));
    EXPECT_FALSE(relay().YBInvestigateApply(QStringLiteral("T"), QStringLiteral(" "), error));
    EXPECT_EQ(error, QStringLiteral("调查内容必须填写！"));
    // The refused applies added no survey.
    EXPECT_EQ(List().Rows(), 0);

    const int id = Apply(QStringLiteral("午餐"), QStringLiteral("A 米饭"));
    EXPECT_FALSE(relay().YBInvestigateModify(id, QStringLiteral("午餐"), {}, false, error));
    EXPECT_EQ(error, QStringLiteral("调查内容必须填写！"));
    QVariant data;
    // id + 1 names no survey, since only one was applied.
    EXPECT_FALSE(relay().YBInvestigateResult(id + 1, data, error));
    EXPECT_EQ(error, QStringLiteral("该调查不存在！"));
    EXPECT_FALSE(relay().YBInvestigateGetMobiles(id + 1, QStringLiteral("a"), data, error));
    EXPECT_EQ(error, QStringLiteral("该调查不存在！"));

    // SignIn(0, 0) leaves no account signed in, and listing then asks for a sign-in.
    SignIn(0, 0);
    EXPECT_FALSE(relay().YBGetInvestigates(data, error));
    EXPECT_EQ(error, QStringLiteral("尚未登录短信帐号，请先登录！"));
}

}  // namespace
}  // namespace yb::test
