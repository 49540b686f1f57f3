/*
 * Wraps the relay's calendar-rule and contact calls. The data sources load server packets into
 * their datasets. TNotifyRules reads each field from its source's current row while that source is
 * active, and from its own copies otherwise; Assign and SetWeeksMask fill those copies. SaveItem
 * sends whatever the getters return as an add or a modify, and every refused call becomes an
 * EYbException carrying the server's text.
 */
#include "client/business/ybNotifiesUtils.h"

#include "client/service/uSmsCom.h"
#include "platform/win/Variants.h"

#include <QVariant>

namespace yb {

namespace {

// Throws only on refusal; the fallback text replaces the server's only when the server sent none
// and a fallback was given.
void CheckRelay(bool ok, const QString& lastError, const QString& emptyError = QString()) {
    if (!ok)
        throw EYbException(lastError.isEmpty() && !emptyError.isEmpty() ? emptyError : lastError);
}

}  // namespace

// ---- Data sources ----

void TRulesDataSource::LoadReminders(TDateTime beginDate, TDateTime endDate) {
    QVariant data;
    QString lastError;
    CheckRelay(GetCalendarRules(beginDate, endDate, data, lastError), lastError);
    LoadData(data);
}

void TRulesDataSource::LoadData(const QVariant& packet) {
    // Closing first lets the new packet replace an open dataset; listeners are told only after the
    // data is in.
    if (Dataset().Active()) Dataset().Close();
    Dataset().SetData(packet);
    NotifyChanged();
}

TContactorDataSource::TContactorDataSource(QObject* owner) : TOMPDataSource(owner) {
    // The contacts are fetched during construction, so a new source is filled at once.
    LoadContacts();
}

void TContactorDataSource::LoadContacts() {
    Dataset().SetData(GetContactorMobiles());
    NotifyChanged();
}

// ---- One reminder ----

bool TNotifyRules::Attached() const {
    return Source() != nullptr && Source()->Active();
}

QString TNotifyRules::Content() const {
    return Attached() ? Source()->FieldAsString(u"Content") : content_;
}

bool TNotifyRules::IsMulti() const {
    if (!Attached()) return isMulti_;
    // The flag arrives as text; only "True" in any letter case counts as multi, and anything else,
    // empty included, is single.
    return Source()->FieldAsString(u"IsMulti").compare(u"True", Qt::CaseInsensitive) == 0;
}

bool TNotifyRules::IsSmsSend() const {
    return Attached() ? Source()->FieldAsBoolean(u"IsSmsSend") : isSmsSend_;
}

int TNotifyRules::mInterval() const {
    return Attached() ? Source()->FieldAsInteger(u"mInterval") : mInterval_;
}

TDateTime TNotifyRules::mBeginDate() const {
    return Attached() ? Source()->FieldAsDateTime(u"mBeginDate") : mBeginDate_;
}

TDateTime TNotifyRules::mEndDate() const {
    return Attached() ? Source()->FieldAsDateTime(u"mEndDate") : mEndDate_;
}

TDateTime TNotifyRules::mTime() const {
    return Attached() ? Source()->FieldAsDateTime(u"mTime") : mTime_;
}

QString TNotifyRules::Mobiles() const {
    return Attached() ? Source()->FieldAsString(u"Mobiles") : mobiles_;
}

int TNotifyRules::mTimeMode() const {
    return Attached() ? Source()->FieldAsInteger(u"mTimeMode") : mTimeMode_;
}

QString TNotifyRules::mWeeks() const {
    return Attached() ? Source()->FieldAsString(u"mWeeks") : mWeeks_;
}

int TNotifyRules::Id() const {
    return Attached() ? Source()->FieldAsInteger(u"Id") : id_;
}

TDateTime TNotifyRules::sDateTime() const {
    return Attached() ? Source()->FieldAsDateTime(u"sDateTime") : sDateTime_;
}

void TNotifyRules::Assign(const TNotifyRules& source) {
    // Any attached source is refused, active or not, since an active source's getters would show
    // its row instead of the copied fields.
    if (Source() != nullptr) throw Exception(QStringLiteral("内部错误：不能覆盖有数据源的规则！"));
    id_ = source.Id();
    isMulti_ = source.IsMulti();
    isSmsSend_ = source.IsSmsSend();
    content_ = source.Content();
    mobiles_ = source.Mobiles();
    // Only the fields of the rule's kind are copied; the other kind's fields keep whatever they
    // held before.
    if (isMulti_) {
        mInterval_ = source.mInterval();
        mBeginDate_ = source.mBeginDate();
        mEndDate_ = source.mEndDate();
        mTime_ = source.mTime();
        mTimeMode_ = source.mTimeMode();
        mWeeks_ = source.mWeeks();
    } else {
        sDateTime_ = source.sDateTime();
    }
}

void TNotifyRules::SaveItem(int editKind) {
    QString lastError;
    // Kind 1 adds a rule and kind 2 modifies the one with Id(); both send every field, whichever
    // kind the rule is.
    if (editKind == 1) {
        int ruleId = 0;
        CheckRelay(AddCalendarRule(Mobiles(), Content(), IsSmsSend(), IsMulti(), sDateTime(),
                                   mTimeMode(), mBeginDate(), mEndDate(), mTime(), mWeeks(),
                                   mInterval(), ruleId, lastError),
                   lastError);
    } else if (editKind == 2) {
        CheckRelay(ModifyCalendarRule(Id(), Mobiles(), Content(), IsSmsSend(), IsMulti(),
                                      sDateTime(), mTimeMode(), mBeginDate(), mEndDate(), mTime(),
                                      mWeeks(), mInterval(), lastError),
                   lastError);
    } else {
        throw Exception(QStringLiteral("内部错误：未知的编辑类型！"));
    }
}

int TNotifyRules::WeeksMask() const {
    const QString weeks = mWeeks();
    // Capped at 31 characters so every bit fits in a signed int. Example: "1010000" sets bits 0
    // and 2, giving 5.
    const int count = std::min<int>(static_cast<int>(weeks.size()), 31);
    int mask = 0;
    for (int i = 0; i < count; ++i)
        if (weeks[i] == u'1') mask |= 1 << i;
    return mask;
}

void TNotifyRules::SetWeeksMask(int mask) {
    QString weeks;
    // Writes exactly seven characters, bit 0 first, so mask 5 gives "1010000". Only the own copy
    // changes, so an active source still hides it.
    for (int k = 0; k < 7; ++k)
        weeks += (mask & (1 << k)) != 0 ? u'1' : u'0';
    mWeeks_ = weeks;
}

bool TNotifyRules::LocateRule(int id) {
    if (Source() == nullptr) return false;
    // Moves the source's cursor: on a match it stays on that row, otherwise it ends past the last
    // row.
    Source()->First();
    while (!Source()->Eof()) {
        if (Source()->FieldAsInteger(u"Id") == id) return true;
        Source()->Next();
    }
    return false;
}

// ---- Contacts ----

QString TContactor::Mobile() const {
    return Source() != nullptr && Source()->Active() ? Source()->FieldAsString(u"Mobile") : mobile_;
}

std::unique_ptr<TmvObject> TContactor::CreateItem(const QString& /*fieldName*/) {
    // Each item carries the mobile of the current row, or the own copy; the field name plays no
    // part.
    return std::make_unique<TContactorItem>(Mobile());
}

void TContactor::FreeItem(std::unique_ptr<TmvObject> item) {
    item.reset();
}

}  // namespace yb
