/*
 * Builds reminder rule rows and packs them into a data packet shaped like the server's answer, for
 * the schedule, list and send tests. TRuleRow holds one rule, with defaults for a one-time
 * reminder to a single number. Recurring fills in a repeating rule, and RulesPacket writes rows in
 * its fixed column order.
 */
#pragma once

// Reminder packets built locally, as the server answers them.

#include "client/business/notices/ybNotifiesUtils.h"
#include "platform/data/DataPacket.h"

#include <QVariant>

#include <vector>

namespace yb::test {

// The defaults make a one-time reminder: IsMulti false, interval 1, seven zero weekday characters,
// and sending on.
struct TRuleRow {
    int Id = 0;
    QString Content;
    bool IsMulti = false;
    TDateTime SDateTime;
    int Mode = 0;
    int Interval = 1;
    QString Weeks = QStringLiteral("0000000");
    TDateTime Begin;
    TDateTime End;
    TDateTime Time;
    QString Mobiles = QStringLiteral("13800138000");
    bool IsSmsSend = true;
};

inline QVariant RulesPacket(const std::vector<TRuleRow>& rules) {
    // Column names and order must match the values passed to AddRow below; casing such as
    // MTimeMode is kept as the packet names it.
    TDataPacketWriter writer({{QStringLiteral("Id"), ftInteger},
                              {QStringLiteral("Mobiles"), ftString, 255},
                              {QStringLiteral("Content"), ftString, 255},
                              {QStringLiteral("isSmsSend"), ftBoolean},
                              {QStringLiteral("IsMulti"), ftString, 5},
                              {QStringLiteral("sDateTime"), ftDateTime},
                              {QStringLiteral("MTimeMode"), ftInteger},
                              {QStringLiteral("mBeginDate"), ftDateTime},
                              {QStringLiteral("mEndDate"), ftDateTime},
                              {QStringLiteral("mTime"), ftDateTime},
                              {QStringLiteral("MWeeks"), ftString, 64},
                              {QStringLiteral("MInterval"), ftInteger}});
    for (const TRuleRow& r : rules) {
        // IsMulti goes out as the text True or False in a five-character string column, not as a
        // boolean.
        writer.AddRow({r.Id, r.Mobiles, r.Content, r.IsSmsSend,
                       r.IsMulti ? QStringLiteral("True") : QStringLiteral("False"),
                       QVariant::fromValue(r.SDateTime), r.Mode, QVariant::fromValue(r.Begin),
                       QVariant::fromValue(r.End), QVariant::fromValue(r.Time), r.Weeks,
                       r.Interval});
    }
    return writer.Finish();
}

// Every recurring row gets id 1 and the time 08:00 on 2024-01-01; tests that need distinct ids or
// times set them afterwards.
inline TRuleRow Recurring(int mode, int interval, TDateTime begin, TDateTime end,
                          QString weeks = QStringLiteral("0000000")) {
    TRuleRow row;
    row.Id = 1;
    row.Content = QStringLiteral("提醒");
    row.IsMulti = true;
    row.Mode = mode;
    row.Interval = interval;
    row.Weeks = std::move(weeks);
    row.Begin = begin;
    row.End = end;
    row.Time = EncodeDateTime(2024, 1, 1, 8, 0, 0);
    return row;
}

}  // namespace yb::test
