#pragma once

// The footer totals of the data controller: one TtlSummary per field that has one (sum,
// minimum, maximum, count or average over the rows) with its text. The controller's info
// keeps them and recomputes them in its update pass; the data-aware grid's footer shows them.

#include "platform/win/Classes.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>

namespace yb {

class TtlCustomDbDataControllerInfo;
class TtlDbField;

// A footer total of one controller field over the rows, with its text in one of five
// kinds: 1 the sum, 2 the minimum, 3 the maximum, 4 the count of values, 5 the average;
// 0 the sum as plain text.
class TtlSummary : public TObject {
public:
    TtlSummary(TtlCustomDbDataControllerInfo& info, TtlDbField* field)
        : info_(&info), field_(field) {}

    // Number 0, currency 1, date 2.
    int FormatClass(const QVariant& value) const;
    virtual bool IsCurrency(const QVariant& value) const;
    virtual void DefaultFormat(int formatClass, int kind, QString& format) const;
    virtual void DisplayText(const QVariant& value, QString& text);

    // Runs the controller's pending update first.
    QVariant Value();
    QString Text() {
        QString text;
        DisplayText(Value(), text);
        return text;
    }

    TtlDbField* Field() const { return field_; }
    void SetCustomFormat(const QString& format) { format_ = format; }
    std::uint8_t Kind() const { return kind_; }
    void SetKind(std::uint8_t kind) { kind_ = kind; }

    // The recalculation: reset, every non-null value, finish.
    void Reset();
    void Accumulate(const QVariant& value);
    void Finish();

    std::function<void(TtlSummary& sender, const QVariant& value, QString& text)> OnGetText;

private:
    TtlCustomDbDataControllerInfo* info_;
    TtlDbField* field_;
    QString format_;
    std::uint8_t kind_ = 1;
    QVariant value_;
    int count_ = 0;
};

}  // namespace yb
