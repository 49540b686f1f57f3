/*
 * Keeps calendar reminders in step with the relay server. TRulesDataSource loads a date range of
 * reminders into its dataset, and TNotifyRules reads one reminder from that source's current row
 * while the source is set and active, or from its own fields otherwise. TNotifyRuleEditer builds a
 * detached working reminder, runs the two-page editor dialog on it and saves it through SaveItem,
 * then drops it. Each relay call returns success plus an error text, and CheckRelay turns a
 * failure into EYbException. SelectReminderReceivers fills a pick list from the contacts and
 * returns the chosen mobiles.
 */
#include "client/business/notices/ybNotifiesUtils.h"

#include "client/business/notices/fuMultiNotifiesCfg.h"
#include "client/business/notices/fuSingleNotifyCfg.h"
#include "client/service/uSmsCom.h"
#include "client/shell/fuConfigTabs.h"
#include "client/shell/fuSelectList.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/win/Clock.h"
#include "platform/win/Variants.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>
#include <QVariant>

namespace yb {

namespace {

// Throws only when ok is false. The message is lastError, unless lastError is empty and emptyError
// is given; for example ok false, lastError "" and emptyError "x" throws "x". With both empty the
// exception carries an empty text.
void CheckRelay(bool ok, const QString& lastError, const QString& emptyError = QString()) {
    if (!ok)
        throw EYbException(lastError.isEmpty() && !emptyError.isEmpty() ? emptyError : lastError);
}

}  // namespace

// ---- Data sources ----

void TRulesDataSource::LoadReminders(TDateTime beginDate, TDateTime endDate) {
    QVariant data;
    QString lastError;
    // The check comes before LoadData, so a refused request leaves the rows already loaded in
    // place.
    CheckRelay(GetCalendarRules(beginDate, endDate, data, lastError), lastError);
    LoadData(data);
}

void TRulesDataSource::LoadData(const QVariant& packet) {
    // An open dataset is closed before it takes the new packet, and NotifyChanged follows once the
    // new rows are in.
    if (Dataset().Active()) Dataset().Close();
    Dataset().SetData(packet);
    NotifyChanged();
}

TContactorDataSource::TContactorDataSource(QObject* owner) : TOMPDataSource(owner) {
    // A new source already holds the contacts, which SelectReminderReceivers relies on when it
    // iterates right after construction.
    LoadContacts();
}

void TContactorDataSource::LoadContacts() {
    Dataset().SetData(GetContactorMobiles());
    NotifyChanged();
}

// ---- One reminder ----

bool TNotifyRules::Attached() const {
    // Needs both a source and an active one. A set but inactive source makes every getter fall
    // back to the own fields.
    return Source() != nullptr && Source()->Active();
}

QString TNotifyRules::Content() const {
    return Attached() ? Source()->FieldAsString(u"Content") : content_;
}

bool TNotifyRules::IsMulti() const {
    if (!Attached()) return isMulti_;
    // The field is read as text and compared case-insensitively with "True"; any other text,
    // including an empty one, means one-time.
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
    // Attached getters would keep reading the source row, so copied fields would never be seen.
    if (Source() != nullptr) throw Exception(QStringLiteral("内部错误：不能覆盖有数据源的规则！"));
    id_ = source.Id();
    isMulti_ = source.IsMulti();
    isSmsSend_ = source.IsSmsSend();
    content_ = source.Content();
    mobiles_ = source.Mobiles();
    // Only the fields of the reminder's own kind are copied; the others keep what they held
    // before, such as the defaults StartNew set.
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
    if (editKind == 1) {
        int ruleId = 0;
        // All fields go to the server whatever the kind, so a one-time reminder also sends its
        // recurrence defaults.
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
    // Character i set to '1' sets bit i. For example "0100010" sets bits 1 and 5, giving mask 34.
    const int count = std::min<int>(static_cast<int>(weeks.size()), 31);
    int mask = 0;
    for (int i = 0; i < count; ++i)
        if (weeks[i] == u'1') mask |= 1 << i;
    return mask;
}

void TNotifyRules::SetWeeksMask(int mask) {
    QString weeks;
    // Always writes exactly 7 characters and drops bits above 6; mask 34 gives "0100010". It
    // writes only the own field, so an attached rule still reads mWeeks from its source.
    for (int k = 0; k < 7; ++k)
        weeks += (mask & (1 << k)) != 0 ? u'1' : u'0';
    mWeeks_ = weeks;
}

bool TNotifyRules::LocateRule(int id) {
    // A linear scan from the first row. It leaves the cursor on the match, or at Eof when no row
    // has that id.
    if (Source() == nullptr) return false;
    Source()->First();
    while (!Source()->Eof()) {
        if (Source()->FieldAsInteger(u"Id") == id) return true;
        Source()->Next();
    }
    return false;
}

// ---- Contacts ----

QString TContactor::Mobile() const {
    return Source() != nullptr && Source()->Active() ? Source()->FieldAsString(u"Mobile")
                                                     : QString();
}

// The field name is ignored; the item carries the mobile of the contact source's current row, or
// "" when no active source is set.
std::unique_ptr<TmvObject> TContactor::CreateItem(const QString& /*fieldName*/) {
    return std::make_unique<TContactorItem>(Mobile());
}

void TContactor::FreeItem(std::unique_ptr<TmvObject> item) {
    item.reset();
}

// ---- Editing ----

TNotifyRuleEditer::TNotifyRuleEditer() = default;
TNotifyRuleEditer::~TNotifyRuleEditer() = default;

void TNotifyRuleEditer::StartNew() {
    // Defaults of a new reminder: one-time moment now, a recurring range of today to today at the
    // current time, SMS on, sent to the signed-in login's mobile.
    rule_ = std::make_unique<TNotifyRules>();
    rule_->SetsDateTime(Now());
    rule_->SetmBeginDate(Date());
    rule_->SetmEndDate(Date());
    rule_->SetmTime(Now());
    rule_->SetIsSmsSend(true);
    rule_->SetMobiles(GetClientAppInfo().FLoginMobile);
}

void TNotifyRuleEditer::AddNew() {
    editKind_ = 1;
    StartNew();
    ShowReminderEditor();
    // The working rule lives only for one dialog, so each add or edit starts from a fresh one.
    rule_.reset();
}

void TNotifyRuleEditer::AddAt(TDateTime date) {
    editKind_ = 1;
    StartNew();
    // Takes the day from date and the time of day from now; a date on some day with the clock at
    // 10:30 gives that day at 10:30.
    rule_->SetsDateTime(JoinDateTime(SplitDateTime(date).Days, SplitDateTime(Now()).MSecOfDay));
    rule_->SetmBeginDate(DateOf(date));
    rule_->SetmEndDate(DateOf(date));
    ShowReminderEditor();
    rule_.reset();
}

void TNotifyRuleEditer::EditRule(const TNotifyRules& rule) {
    // Any kind other than 1 is saved by ShowReminderEditor as kind 2, a change under the Id that
    // Assign copied.
    editKind_ = 3;
    // The values of a new reminder first, so that switching between one-time and recurring
    // shows today and now rather than day 0.
    StartNew();
    rule_->Assign(rule);
    ShowReminderEditor();
    rule_.reset();
}

void TNotifyRuleEditer::DeleteReminder(int ruleId) {
    // A declined question returns without calling the server.
    if (!AskYesNo(QStringLiteral("确定要删除该日程吗？"))) return;
    QString lastError;
    CheckRelay(DeleteCalendarRule(ruleId, lastError), lastError);
}

void TNotifyRuleEditer::ShowReminderEditor() {
    // Requires rule_ to be set by one of the callers above; both pages receive this same pointer
    // through handOver.
    TNotifyRules* rule = rule_.get();
    TfmConfigTabs dialog(QApplication::activeWindow());
    dialog.SetAutoFitChildSize(true);
    dialog.SetTabsVisible(false);
    KeepSizeOnceShown(dialog);
    const auto handOver = [rule](QWidget* form) {
        if (auto* page = dynamic_cast<TfmNotifiesCfg*>(form)) page->SetRule(rule);
    };
    dialog.AddTab(QStringLiteral("单次提醒"), PageClass<TfmSingleNotifyCfg>(), handOver);
    dialog.AddTab(QStringLiteral("多次提醒"), PageClass<TfmMultiNotifiesCfg>(), handOver);
    // A recurring reminder opens on the second page.
    if (rule->IsMulti()) dialog.NextTab();
    dialog.setWindowTitle(QStringLiteral("提醒设置"));
    // A save the server refuses is told, and the dialog opens again with what the user
    // entered, to correct or cancel.
    while (ExecModal(dialog) == QDialog::Accepted) {
        try {
            // Cancelling ends the loop without saving. Exceptions other than EYbException leave
            // the loop and propagate out of this method.
            rule->SaveItem(editKind_ == 1 ? 1 : 2);
            return;
        } catch (const EYbException& error) {
            ShowExceptionMessage(error);
        }
    }
}

bool SelectReminderReceivers(QString& mobiles) {
    TfmSelectList dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("提醒接收人列表"));
    dialog.SetTitle(QStringLiteral("请选择提醒接收人（可多选）："));
    dialog.SetMultiSelect(true);
    dialog.lvMemberList->setColumnCount(2);
    dialog.lvMemberList->setHeaderLabels({QStringLiteral("联系人"), QStringLiteral("手机号")});
    dialog.lvMemberList->header()->setStretchLastSection(false);
    dialog.lvMemberList->setColumnWidth(0, 60);
    dialog.lvMemberList->setColumnWidth(1, 200);
    {
        // The contacts source lives only in this block and is gone before the dialog runs; each
        // item keeps its mobile under the list's data role.
        TContactorDataSource contacts;
        contacts.First();
        while (!contacts.Eof()) {
            const QString mobile = contacts.FieldAsString(u"Mobile");
            auto* item = new QTreeWidgetItem(dialog.lvMemberList,
                                             {contacts.FieldAsString(u"ContactorName"), mobile});
            item->setData(0, TfmSelectList::ItemDataRole, mobile);
            contacts.Next();
        }
    }
    // On cancel mobiles is left untouched; on OK with nothing picked it becomes empty.
    if (ExecModal(dialog) != QDialog::Accepted) return false;
    QStringList picked;
    for (const TSelectedItem& item : dialog.SelectedItems())
        picked << item.Data.toString();
    mobiles = picked.join(u',');
    return true;
}

}  // namespace yb
