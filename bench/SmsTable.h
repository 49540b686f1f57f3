/*
 * makeTable lays kRows rows into one flat Cells vector, row by row, ten values per row in the
 * order of columns(). A fixed-seed mt19937 drives every random pick, and a braced list evaluates
 * its elements left to right, so each call yields the same cells. columns() hands out one static
 * list shared by all callers.
 */
#pragma once

// The table the data benchmarks share: 100,000 rows of 10 columns shaped like the message
// log (Chinese names and message texts, some Nulls), the same on every run.

#include "platform/data/DataPacket.h"

#include <QString>
#include <QVariant>

#include <random>

namespace yb::bench {

inline constexpr int kRows = 100'000;

inline const TFieldDefList& columns() {
    using namespace Qt::StringLiterals;
    static const TFieldDefList defs = {
        {u"Id"_s, ftInteger, 0, true}, {u"Mobile"_s, ftString, 20},
        {u"Name"_s, ftString, 40},     {u"Content"_s, ftWideString, 500},
        {u"SendTime"_s, ftDateTime},   {u"State"_s, ftSmallint},
        {u"Fee"_s, ftFloat},           {u"Sent"_s, ftBoolean},
        {u"OperatorId"_s, ftLargeint}, {u"Remark"_s, ftString, 200}};
    return defs;
}

inline TDataPacketTable makeTable() {
    using namespace Qt::StringLiterals;
    static const QString kSurnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"_s;
    static const QString kGiven = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂"_s;
    static const QString kText =
        u"尊敬的客户您好，您本月的账单已经生成，请及时登录系统查看并按时缴费。如有疑问请拨打客服"
        u"电话咨询，我们将竭诚为您服务。感谢您的支持与信任，祝您工作顺利，生活愉快！"_s;
    std::mt19937 rng(20080517);
    TDataPacketTable table;
    table.Fields = columns();
    table.RowCount = kRows;
    // 100,000 rows times 10 fields is 1,000,000 cells, reserved up front so the inserts below
    // never reallocate.
    table.Cells.reserve(static_cast<std::size_t>(kRows) * table.Fields.size());
    for (int i = 0; i < kRows; ++i) {
        QString name(kSurnames[rng() % kSurnames.size()]);
        for (unsigned k = 0, n = 1 + rng() % 2; k < n; ++k)
            name += kGiven[rng() % kGiven.size()];
        // The text slice starts at 0 to 19 and runs 30 to 69 characters; mid cuts it short at the
        // end of kText.
        const qsizetype start = rng() % 20;
        // SendTime steps one minute per row, since a day holds 1440 minutes: row 1440 lands a day
        // after 39000. Remark is a Null QVariant unless rng() % 5 is zero, which is about one row
        // in five.
        table.Cells.insert(
            table.Cells.end(),
            {i + 1, u"13%1"_s.arg(rng() % 1'000'000'000, 9, 10, QChar(u'0')), name,
             kText.mid(start, 30 + rng() % 40),
             QVariant::fromValue(TDateTime(39000.0 + i / 1440.0)), int(rng() % 4),
             (rng() % 1000) / 100.0, rng() % 2 == 0,
             QVariant::fromValue<qlonglong>(1'000'000'000'000LL + rng() % 50),
             rng() % 5 == 0 ? QVariant(u"重发第%1次"_s.arg(rng() % 3)) : QVariant()});
    }
    return table;
}

}  // namespace yb::bench
