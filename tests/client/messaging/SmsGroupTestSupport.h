#pragma once

// SMS-group tests on the demo server: the demo's "销售部" (members 张三 13912345601 and
// 李四 13912345602) and "旧群" (disabled, member 王五 13912345603), then "客服" (no
// members); relay calls counted from here on. The shared group list is gone after each test.

#include "client/messaging/groups/ybSMSGroupUtils.h"
#include "tests/client/messaging/MessagingTestSupport.h"

namespace yb::test {

class SmsGroupTest : public DemoServerTest {
protected:
    SmsGroupTest() {
        QVariant data;
        QString error;
        EXPECT_TRUE(UserGroupInfo(data, error));
        TClientDataSet groups;
        groups.SetData(data);
        groups.First();
        salesId = groups.FieldByName(u"Id").AsInteger();
        groups.Next();
        oldId = groups.FieldByName(u"Id").AsInteger();
        EXPECT_EQ(groups.FieldByName(u"GroupName").AsString(), QStringLiteral("旧群"));
        EXPECT_TRUE(UserGroupGetMembers(salesId, data, error));
        TClientDataSet members;
        members.SetData(data);
        const QString names[] = {QStringLiteral("张三"), QStringLiteral("李四")};
        int i = 0;
        for (members.First(); !members.Eof() && i < 2; members.Next(), ++i) {
            EXPECT_TRUE(UserGroupModifyMember(salesId, members.FieldByName(u"Id").AsInteger(),
                                              names[i], members.FieldByName(u"Mobile").AsString(),
                                              true, error));
        }
        QString spCode;
        EXPECT_TRUE(UserGroupApply(QStringLiteral("客服"), serviceId, spCode, error));
        server_.Control(QStringLiteral("clear-calls"));
    }
    ~SmsGroupTest() override {
        while (GetSMSGroups() != nullptr)
            ReleaseSMSGroups();
    }

    // Relay calls of the method since the last clear.
    int Calls(const char* method) {
        return server_.Control(QStringLiteral("calls"))[u"counts"][QLatin1String(method)].toInt();
    }
    void Fail(const char* method, const QString& lastError) {
        server_.Control(QStringLiteral("fail"), {{QStringLiteral("method"), QLatin1String(method)},
                                                 {QStringLiteral("lastError"), lastError}});
    }
    static QString SpCodeOf(int id) {
        return QStringLiteral("106576") + QStringLiteral("%1").arg(id, 5, 10, QLatin1Char('0'));
    }

    int salesId = 0;
    int oldId = 0;
    int serviceId = 0;
};

// The message of the Exception that the code raises, or "(nothing raised)"; isYb tells
// whether it was the user-facing kind.
template <class F>
QString Raised(F&& code, bool* isYb = nullptr) {
    try {
        code();
    } catch (const Exception& e) {
        if (isYb != nullptr) *isYb = dynamic_cast<const EYbException*>(&e) != nullptr;
        return e.Message();
    }
    return QStringLiteral("(nothing raised)");
}

// The grid's rows from row 1 on, cells joined by "|".
inline QStringList GridRows(const TStringGridModel& grid) {
    QStringList rows;
    for (int row = 1; row < grid.RowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < grid.ColCount(); ++col)
            cells.append(grid.Cells(col, row));
        rows.append(cells.join(u'|'));
    }
    return rows;
}

}  // namespace yb::test
