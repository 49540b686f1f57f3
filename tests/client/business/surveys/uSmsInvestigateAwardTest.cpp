/*
 * Tests the helpers behind the survey draw: picking the answer key to draw for, building the ten
 * rolling labels from candidate mobiles, the timer tick, the random draw that removes a winner,
 * the winner labels, the layout arithmetic and writing the winners file. Candidates live in a
 * TClientDataSet with a Mobile field, and its current record is where the labels start. Ticks move
 * that record and draws delete from the set. The draw's randomness goes through a scoped override
 * that records the bound it was asked for and returns a fixed index.
 */
#include "tests/client/business/SurveyTestSupport.h"

#include "client/business/surveys/uSmsInvestigateAward.h"
#include "client/shell/ybUtilsEx.h"
#include "platform/ui/FileDialog.h"
#include "platform/win/Random.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <unistd.h>

namespace yb {
namespace {

using namespace test;
using namespace Qt::StringLiterals;

// Ten texts: the given ones, then empty.
QStringList Padded(QStringList texts) {
    // Adds empty strings until the list reaches kAwardMobileLabels entries. A list that is already
    // that long comes back unchanged, so nothing is trimmed.
    while (texts.size() < kAwardMobileLabels)
        texts << QString();
    return texts;
}

// Reads the Mobile field of every record, from the first, then returns to the record that was
// current. Checks on the current record still hold after calling it.
QStringList Remaining(TClientDataSet& ds) {
    QStringList values;
    // An empty set returns at once, so no bookmark is taken on a set without records.
    if (ds.IsEmpty()) return values;
    const TBookmark current = ds.GetBookmark();
    for (ds.First(); !ds.Eof(); ds.Next())
        values << ds.FieldByName(u"Mobile").AsString();
    ds.GotoBookmark(current);
    return values;
}

// ---- The draw key ----

TEST(SurveyDrawKey, TheFirstStrictlyHighestCountWins) {
    struct Case {
        const char* Name;
        std::vector<std::pair<QString, int>> Answers;
        QString Key;
    };
    // Rows are appended in the order given. A later row takes over only with a strictly higher
    // count, and a best count of zero leaves the key empty.
    const Case cases[] = {
        {"highest in the middle", {{u"a"_s, 1}, {u"b"_s, 4}, {u"c"_s, 2}}, u"b"_s},
        {"a tie keeps the first", {{u"a"_s, 3}, {u"b"_s, 3}, {u"c"_s, 1}}, u"a"_s},
        {"a later higher one replaces", {{u"a"_s, 1}, {u"b"_s, 1}, {u"c"_s, 2}}, u"c"_s},
        {"a zero count draws nothing", {{u"a"_s, 0}}, QString()},
        {"no answers draw nothing", {}, QString()},
    };
    for (const Case& c : cases) {
        TClientDataSet answers;
        answers.FieldDefs().Add(u"Key"_s, ftString, 10);
        answers.FieldDefs().Add(u"Count"_s, ftInteger);
        answers.CreateDataSet();
        for (const auto& [key, count] : c.Answers) {
            answers.Append();
            answers.FieldByName(u"Key").SetAsString(key);
            answers.FieldByName(u"Count").SetAsInteger(count);
            answers.Post();
        }
        EXPECT_EQ(InvestigateDrawKey(answers), c.Key) << c.Name;
    }
    // A set that was never created also gives an empty key.
    TClientDataSet closed;
    EXPECT_EQ(InvestigateDrawKey(closed), QString());
}

// ---- Carousel, tick and draw ----

TEST(SurveyDraw, TheCarouselWrapsFromTheCurrentCandidateAndKeepsIt) {
    TClientDataSet few;
    FillTexts(few, u"Mobile"_s, {u"m1"_s, u"m2"_s, u"m3"_s});
    // Next makes m2 current, so the carousel starts there, wraps round to m1 and is padded to ten.
    few.Next();
    EXPECT_EQ(AwardCarousel(few), Padded({u"m2"_s, u"m3"_s, u"m1"_s}));
    EXPECT_EQ(few.FieldByName(u"Mobile").AsString(), u"m2"_s);

    TClientDataSet many;
    FillTexts(many, u"Mobile"_s, Mobiles(12));
    // With record 11 of 12 current, the ten labels run 11, 12 and then 1 to 8. The record number
    // afterwards shows that building them leaves the cursor where it was.
    many.SetRecNo(11);
    EXPECT_EQ(AwardCarousel(many), (Mobiles(2, 11) + Mobiles(8)));
    EXPECT_EQ(many.RecNo(), 11);

    // An empty set gives ten empty labels from both the carousel and a tick.
    TClientDataSet none;
    EXPECT_EQ(AwardCarousel(none), Padded({}));
    EXPECT_EQ(AwardTick(none), Padded({}));
}

TEST(SurveyDraw, TicksRollByOnePlaceAndWrap) {
    TClientDataSet ds;
    FillTexts(ds, u"Mobile"_s, Mobiles(12));
    QStringList shown;
    // Each tick shows the carousel from the current record and then moves one record on. Ticks
    // show from records 1, 2 and 3, leaving record 4 current.
    for (int i = 0; i < 3; ++i)
        shown = AwardTick(ds);
    EXPECT_EQ(shown, Mobiles(10, 3));
    EXPECT_EQ(ds.FieldByName(u"Mobile").AsString(), Mobiles(1, 4)[0]);
    for (int i = 0; i < 9; ++i)
        AwardTick(ds);
    EXPECT_EQ(ds.RecNo(), 1);  // back to the first after the last

    // With one record the tick wraps back onto it, so each call shows it again.
    TClientDataSet one;
    FillTexts(one, u"Mobile"_s, {u"m1"_s});
    EXPECT_EQ(AwardTick(one), Padded({u"m1"_s}));
    EXPECT_EQ(AwardTick(one), Padded({u"m1"_s}));
}

TEST(SurveyDraw, TheDrawTakesTheLabelOfTheRandomNumberAndDropsItsCandidate) {
    // The bound is the number of filled labels: 1, 2, and 10 for twelve candidates. The answer is
    // read as an index into the shown labels.
    struct Case {
        const char* Name;
        int Candidates;
        int Current;  // record number
        int Answer;   // the seam's answer
        int Bound;    // the bound it is asked for
        QString Winner;
        QString CurrentAfter;
    };
    // Twelve candidates with record 4 current show 4 to 12 and then 1, so answer 9 picks label 10,
    // record 1, and record 4 stays current. When record 4 itself wins, record 5 becomes current.
    const Case cases[] = {
        {"one candidate: label 1", 1, 1, 0, 1, Mobiles(1)[0], QString()},
        {"two: the second label", 2, 1, 1, 2, Mobiles(1, 2)[0], Mobiles(1)[0]},
        {"twelve: label 10 of the shown", 12, 4, 9, 10, Mobiles(1, 1)[0], Mobiles(1, 4)[0]},
        {"the current one wins", 12, 4, 0, 10, Mobiles(1, 4)[0], Mobiles(1, 5)[0]},
    };
    for (const Case& c : cases) {
        TClientDataSet ds;
        FillTexts(ds, u"Mobile"_s, Mobiles(c.Candidates));
        ds.SetRecNo(c.Current);
        const QStringList labels = AwardCarousel(ds);
        std::vector<int> asked;
        const ScopedRandomOverride random([&](int bound) {
            asked.push_back(bound);
            return c.Answer;
        });
        // The winner is appended after the earlier awards.
        QStringList awards{u"earlier"_s};
        EXPECT_EQ(AwardDraw(ds, labels, awards), c.Winner) << c.Name;
        EXPECT_EQ(asked, std::vector<int>{c.Bound}) << c.Name;
        EXPECT_EQ(awards, (QStringList{u"earlier"_s, c.Winner})) << c.Name;
        QStringList left = Mobiles(c.Candidates);
        left.removeOne(c.Winner);
        EXPECT_EQ(Remaining(ds), left) << c.Name;
        // With a single candidate the set is empty after the draw, so no current record is
        // checked.
        if (!c.CurrentAfter.isEmpty()) {
            EXPECT_EQ(ds.FieldByName(u"Mobile").AsString(), c.CurrentAfter) << c.Name;
        }
    }
}

TEST(SurveyDraw, WinnerLabelsShowTheWinnersInOrder) {
    // Only the winners given get visible labels, in the order given. The remaining labels are
    // hidden and empty.
    const auto labels = AwardLabels({u"x"_s, u"y"_s});
    for (int i = 0; i < kMaxAwards; ++i) {
        EXPECT_EQ(labels[i].Visible, i < 2) << i;
        EXPECT_EQ(labels[i].Text, i == 0 ? u"x"_s : i == 1 ? u"y"_s : QString()) << i;
    }
    const auto full = AwardLabels(Mobiles(6));
    EXPECT_EQ(full[4].Text, Mobiles(1, 5)[0]);
}

TEST(SurveyDraw, TheLayoutFollowsTheScreenAndThePanels) {
    // Only the exact widths 800 and 1024 get the smaller sizes. 1023 gets the same largest pair as
    // 1280.
    const std::pair<int, std::pair<int, int>> fonts[] = {
        {800, {16, 28}}, {1024, {24, 42}}, {1023, {32, 52}}, {1280, {32, 52}}};
    for (const auto& [screen, sizes] : fonts) {
        EXPECT_EQ(AwardMobileFontSize(screen), sizes.first) << screen;
        EXPECT_EQ(AwardWinnerFontSize(screen), sizes.second) << screen;
    }
    // Two fifths of the width, with the remainder dropped: 1005 × 2 / 5 = 402.
    EXPECT_EQ(AwardLeftPartWidth(1005), 402);
    EXPECT_EQ(AwardLeftPartWidth(1000), 400);
    // Labels sit height plus two apart and the block is centred: (500 − 10 × 39) / 2 = 55, then 94
    // and 133.
    const std::vector<int> mobileTops = AwardLabelTops(500, 37, 10);
    ASSERT_EQ(mobileTops.size(), 10u);
    EXPECT_EQ(std::vector<int>(mobileTops.begin(), mobileTops.begin() + 3),
              (std::vector<int>{55, 94, 133}));
    EXPECT_EQ(mobileTops.back(), 55 + 9 * 39);
    // (500 − 5 × 63) / 2 = 92.5, which drops to 92.
    EXPECT_EQ(AwardLabelTops(500, 61, 5), (std::vector<int>{92, 155, 218, 281, 344}));
    EXPECT_EQ(AwardLabelTops(100, 37, 10).front(), -145);  // truncated towards zero
    // (11 − 3) / 2 = 4 for one label of height 1.
    EXPECT_EQ(AwardLabelTops(11, 1, 1).front(), 4);
    // (402 − 200) / 2 = 101. An odd gap of 201 loses its half pixel and gives 100.
    EXPECT_EQ(AwardCentredLeft(402, 200), 101);
    EXPECT_EQ(AwardCentredLeft(401, 200), 100);
    const TAwardButtonLefts buttons = AwardButtonLefts(1000);
    EXPECT_EQ(buttons.Export, 813);
    EXPECT_EQ(buttons.Close, 912);
}

TEST(SurveyDraw, TheWinnersFileIsGbkWithCrLfAndReplacedWhole) {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"结果.txt"_s);
    // Each number ends with CR LF, the last one included.
    SaveAwards(path, {u"13900000012"_s, u"13900000005"_s});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("13900000012\r\n13900000005\r\n"));
    file.close();

    // A folder that can't be written: the error names the file, the old file stays.
    const QString locked = dir.filePath(u"locked"_s);
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString old = locked + u"/中奖结果.txt"_s;
    {
        QFile existing(old);
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("old\r\n");
    }
    // The folder becomes read and search only for its owner, so no file can be created or replaced
    // in it.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString message;
    try {
        SaveAwards(old, {u"13900000012"_s});
    } catch (const EYbException& e) {
        message = e.Message();
    }
    // Write access comes back before any assertion can end the test, so the temporary folder can
    // still be removed.
    QFile::setPermissions(locked,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The superuser is not held back by these permission bits, so the refusal and the kept file
    // are checked only for other users.
    if (::geteuid() != 0) {
        EXPECT_TRUE(message.contains(old)) << message.toStdString();
        QFile kept(old);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old\r\n"));
    }
    // A file of a folder that nobody may write to, the superuser included.
    QFile system(u"/proc/version"_s);
    // Skipped where /proc/version can't be read. Otherwise its contents must be unchanged after
    // the refused save.
    if (system.open(QIODevice::ReadOnly)) {
        const QByteArray before = system.readAll();
        system.close();
        QString refused;
        try {
            SaveAwards(system.fileName(), {u"13900000012"_s});
        } catch (const EYbException& e) {
            refused = e.Message();
        }
        EXPECT_TRUE(refused.contains(system.fileName())) << refused.toStdString();
        ASSERT_TRUE(system.open(QIODevice::ReadOnly));
        EXPECT_EQ(system.readAll(), before);
    }
    // A path under a missing folder fails the same way, whoever runs the test.
    const QString missing = dir.filePath(u"none/中奖结果.txt"_s);
    try {
        SaveAwards(missing, {u"1"_s});
        // Reached only when SaveAwards returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const EYbException& e) {
        // The message gives the path with the platform's separators.
        EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(missing)));
    }
}

}  // namespace
}  // namespace yb
