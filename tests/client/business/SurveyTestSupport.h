#pragma once

// What the survey tests share: datasets built by hand, and the demo administrator with two
// surveys of its own, "午餐" open and "旧调查" closed, at a fixed server clock.

#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/surveys/uSmsInvestigate.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/data/DBClient.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace yb::test {

// An open dataset of one text column with the values in order; the first is current.
inline void FillTexts(TClientDataSet& ds, const QString& field, const QStringList& values) {
    ds.FieldDefs().Add(field, ftString, 20);
    ds.CreateDataSet();
    for (const QString& value : values) {
        ds.Append();
        ds.FieldByName(field).SetAsString(value);
        ds.Post();
    }
    ds.First();
}

// 13900000001, 13900000002, ... as many as asked.
inline QStringList Mobiles(int count, int first = 1) {
    QStringList mobiles;
    for (int i = first; i < first + count; ++i)
        mobiles << QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
    return mobiles;
}

// The column titles, widths and the texts of the current row of a form grid.
inline QStringList Titles(TSMSDbGrid& grid) {
    QStringList titles;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        titles << grid.Columns()[i].Title().Caption();
    return titles;
}
inline std::vector<int> Widths(TSMSDbGrid& grid) {
    std::vector<int> widths;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        widths.push_back(grid.Columns()[i].Width());
    return widths;
}
inline QStringList CurrentTexts(TSMSDbGrid& grid) {
    QStringList texts;
    for (int i = 0; i < grid.Columns().Count(); ++i)
        texts << grid.Columns()[i].DisplayText();
    return texts;
}

// The rows of a form grid in its order: the row number, then the cells.
inline QList<QStringList> ShownRows(TSMSDbGrid& grid) {
    QList<QStringList> rows;
    IgaDbGridView& view = grid.DbView();
    view.First();
    const int count = grid.GetDataController().GetRecordCount();
    for (int i = 0; i < count; ++i, view.Next())
        rows << (QStringList{QString::number(view.CurrentNumber())} + CurrentTexts(grid));
    return rows;
}

class SurveyTest : public AccountServerTest {
protected:
    SurveyTest() {
        server_.Control(QStringLiteral("clock"),
                        {{QStringLiteral("time"), QStringLiteral("2024-05-17 10:30:00")}});
        SignInAdmin();
        QString error;
        EXPECT_TRUE(InvestigateApply(QStringLiteral("午餐"),
                                     QStringLiteral("明天午餐：A面条 B米饭 C饺子"), error));
        EXPECT_TRUE(InvestigateApply(QStringLiteral("旧调查"), QStringLiteral("旧的问题"), error));
        lunch_ = IdOf(QStringLiteral("午餐"));
        old_ = IdOf(QStringLiteral("旧调查"));
        EXPECT_TRUE(InvestigateFinish(old_, error));
    }

    // The survey's id by its title, 0 when absent.
    static int IdOf(const QString& title) {
        QVariant data;
        QString error;
        EXPECT_TRUE(GetInvestigates(data, error));
        TClientDataSet surveys;
        surveys.SetData(data);
        return surveys.Locate(u"Title", title) ? surveys.FieldByName(u"Id").AsInteger() : 0;
    }
    static QString SPCodeOf(int id) {
        return QStringLiteral("9%1").arg(id, 4, 10, QLatin1Char('0'));
    }

    void Reply(int id, const QString& mobile, const QString& text) {
        const QJsonObject answer =
            server_.Control(QStringLiteral("survey-reply"),
                            {{QStringLiteral("spCode"), QStringLiteral("10657001") + SPCodeOf(id)},
                             {QStringLiteral("mobile"), mobile},
                             {QStringLiteral("text"), text}});
        EXPECT_TRUE(answer[u"recorded"].toBool()) << mobile.toStdString();
    }
    // The replies of the send-and-count check: B three times, A twice, C once.
    void ReplyLunch() {
        const std::pair<const char*, const char*> replies[] = {
            {"13900000001", "a"}, {"13900000002", " A "}, {"13900000003", "b"},
            {"13900000004", "c"}, {"13900000005", "B"},   {"13900000006", "b"}};
        for (const auto& [mobile, text] : replies)
            Reply(lunch_, QString::fromLatin1(mobile), QString::fromLatin1(text));
    }
    void Fail(const char* method, const QString& text) {
        server_.Control(QStringLiteral("fail"),
                        {{QStringLiteral("method"), QString::fromLatin1(method)},
                         {QStringLiteral("lastError"), text}});
    }

    int lunch_ = 0;
    int old_ = 0;
};

}  // namespace yb::test
