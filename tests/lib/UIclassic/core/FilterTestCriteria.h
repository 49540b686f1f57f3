#pragma once

#include "lib/UIclassic/core/utlFilter.h"
#include "platform/win/Classes.h"
#include "platform/win/Variants.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <array>
#include <vector>

namespace yb::test {

// A field the test criteria knows: its link is the address of the entry.
struct FilterField {
    QString Name;
    QString Caption;
    int Id;
};

// Criteria over fields A (QTY, 数量, 1), B (NAME, 名称, 2) and C (SENDDATE, 发送日期, 3), whose
// records are rows of three values. It counts every read of a record value.
class TestFilterCriteria : public TtlFilterCriteria {
public:
    static inline std::array<FilterField, 3> Fields{{
        {QStringLiteral("QTY"), QStringLiteral("数量"), 1},
        {QStringLiteral("NAME"), QStringLiteral("名称"), 2},
        {QStringLiteral("SENDDATE"), QStringLiteral("发送日期"), 3},
    }};
    static TtlFilterItemLink A() { return &Fields[0]; }
    static TtlFilterItemLink B() { return &Fields[1]; }
    static TtlFilterItemLink C() { return &Fields[2]; }

    std::vector<std::array<QVariant, 3>> Records;
    mutable int Reads = 0;

    int GetIDByItemLink(TtlFilterItemLink link) const override {
        return static_cast<const FilterField*>(link)->Id;
    }
    TtlFilterItemLink GetItemLinkByID(int id) const override {
        for (FilterField& field : Fields) {
            if (field.Id == id) return &field;
        }
        return nullptr;
    }
    QVariant GetRecordValue(const TtlFilterCriteriaItem& item, int recordIndex) const override {
        ++Reads;
        return Records.at(static_cast<std::size_t>(recordIndex))[static_cast<std::size_t>(
            static_cast<const FilterField*>(item.ItemLink()) - Fields.data())];
    }
    QString GetFieldCaption(const TtlFilterCriteriaItem& item) const override {
        return static_cast<const FilterField*>(item.ItemLink())->Caption;
    }
    QString GetFieldName(const TtlFilterCriteriaItem& item) const override {
        return static_cast<const FilterField*>(item.ItemLink())->Name;
    }
};

// The component form of criteria, and reading one into them.
inline QByteArray ComponentForm(TtlFilterCriteria& criteria) {
    TMemoryStream stream;
    criteria.WriteToStream(stream);
    return stream.Bytes();
}

inline void ReadComponentForm(TtlFilterCriteria& criteria, const QByteArray& bytes) {
    TMemoryStream stream(bytes);
    criteria.ReadFromStream(stream);
}

}  // namespace yb::test
