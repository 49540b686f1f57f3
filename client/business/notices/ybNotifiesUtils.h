#pragma once

// Calendar reminders: texts the relay server sends to chosen mobiles at a moment, once or
// repeatedly. They live on the server only; a page loads the reminders of a range into a
// TRulesDataSource and reads them through an attached TNotifyRules:
//   TRulesDataSource source;
//   TNotifyRules rule;
//   rule.SetDataSource(&source);
//   source.LoadReminders(first, last);
//   if (rule.LocateRule(7)) use(rule.Content());

#include "client/shell/ybUtilsEx.h"
#include "platform/win/DateTime.h"

#include <QString>

#include <memory>

namespace yb {

// Input errors of the editor pages, shown like every EYbException.
YB_DECLARE_EXCEPTION(ENotifyError, EYbException);

// Kinds of recurrence of a recurring reminder.
enum TNotifyTimeMode { ntmEveryDays = 0, ntmWeekly = 1, ntmMonthly = 2 };

// The reminders of a date range, as the server answers them.
class TRulesDataSource : public TOMPDataSource {
public:
    using TOMPDataSource::TOMPDataSource;
    // A refusal raises EYbException with the server's text.
    void LoadReminders(TDateTime beginDate, TDateTime endDate);
    // Opens the source with a packet built elsewhere.
    void LoadData(const QVariant& packet);
};

// One reminder. While attached to an active source it reads the source's current row;
// otherwise its own values, which the setters always write.
class TNotifyRules : public TOMPObject {
public:
    using TOMPObject::TOMPObject;

    QString Content() const;
    bool IsMulti() const;
    bool IsSmsSend() const;
    int mInterval() const;
    TDateTime mBeginDate() const;
    TDateTime mEndDate() const;
    TDateTime mTime() const;
    QString Mobiles() const;
    int mTimeMode() const;
    QString mWeeks() const;
    int Id() const;
    TDateTime sDateTime() const;

    void SetContent(const QString& value) { content_ = value; }
    void SetIsMulti(bool value) { isMulti_ = value; }
    void SetIsSmsSend(bool value) { isSmsSend_ = value; }
    void SetmInterval(int value) { mInterval_ = value; }
    void SetmBeginDate(TDateTime value) { mBeginDate_ = value; }
    void SetmEndDate(TDateTime value) { mEndDate_ = value; }
    void SetmTime(TDateTime value) { mTime_ = value; }
    void SetMobiles(const QString& value) { mobiles_ = value; }
    void SetmTimeMode(int value) { mTimeMode_ = value; }
    void SetmWeeks(const QString& value) { mWeeks_ = value; }
    void SetId(int value) { id_ = value; }
    void SetsDateTime(TDateTime value) { sDateTime_ = value; }

    // Copies the values a reminder of its kind carries; a reminder attached to a source
    // can't be overwritten.
    void Assign(const TNotifyRules& source);
    // 1 adds the reminder on the server, 2 changes the one with Id.
    void SaveItem(int editKind) override;

    // Bit i for Sunday + i. Only the first 31 characters count: a longer text would
    // shift past the integer.
    int WeeksMask() const;
    void SetWeeksMask(int mask);
    // Moves the source to the reminder; false at the end.
    bool LocateRule(int id);

private:
    bool Attached() const;

    QString content_;
    bool isMulti_ = false;
    bool isSmsSend_ = false;
    int mInterval_ = 0;
    TDateTime mBeginDate_;
    TDateTime mEndDate_;
    TDateTime mTime_;
    QString mobiles_;
    int mTimeMode_ = 0;
    QString mWeeks_;
    int id_ = 0;
    TDateTime sDateTime_;
};

// The signed-in operator's contacts, loaded when created.
class TContactorDataSource : public TOMPDataSource {
public:
    explicit TContactorDataSource(QObject* owner = nullptr);
    void LoadContacts();
};

// One contact.
class TContactor : public TOMPObject {
public:
    using TOMPObject::TOMPObject;
    QString Mobile() const;

    // The row's mobile as a text item.
    std::unique_ptr<TmvObject> CreateItem(const QString& fieldName) override;
    void FreeItem(std::unique_ptr<TmvObject> item) override;
};

// A contact's mobile carried by a list item.
class TContactorItem : public TmvObject {
public:
    explicit TContactorItem(QString mobile) : Mobile(std::move(mobile)) {}
    QString Mobile;
};

// Runs the reminder editor dialog on a working reminder of its own, made per edit.
class TNotifyRuleEditer {
public:
    TNotifyRuleEditer();
    ~TNotifyRuleEditer();
    TNotifyRuleEditer(const TNotifyRuleEditer&) = delete;
    TNotifyRuleEditer& operator=(const TNotifyRuleEditer&) = delete;

    // A new reminder now, for the signed-in mobile.
    void AddNew();
    // A new reminder on that day at the current time of day.
    void AddAt(TDateTime date);
    // A detached copy of the reminder, saved back under its id on OK.
    void EditRule(const TNotifyRules& rule);
    // Asks first; a refusal raises EYbException.
    void DeleteReminder(int ruleId);
    // The dialog on the working reminder; OK saves it and a refusal is shown after it closed.
    void ShowReminderEditor();

private:
    void StartNew();

    std::unique_ptr<TNotifyRules> rule_;
    int editKind_ = 0;
};

// The contacts to pick receivers from; on OK the picked mobiles joined with ",".
bool SelectReminderReceivers(QString& mobiles);

}  // namespace yb
