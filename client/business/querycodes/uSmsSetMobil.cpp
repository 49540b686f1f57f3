/*
 * Builds the SQL that lists the mobiles of a group or of a code, reads them as a comma-joined
 * string, and edits such a list in a modal memo. LoadMobiles fills the memo, and a key filter
 * limits it to digits, commas and a few control keys. OK validates the list before storing it.
 * EditMobileList runs these steps in order and hands back the text only on acceptance.
 * KeyValueInsertScript and ShowQueryHint are shared helpers for the other forms.
 */
#include "client/business/querycodes/uSmsSetMobil.h"

#include "client/service/uSmsCom.h"
#include "client/service/ybStringDataset.h"
#include "platform/ui/Grids.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include "ui_uSmsSetMobil.h"

#include <QKeyEvent>

namespace yb {

QString GroupMobilesSql(int groupId) {
    return QStringLiteral("SELECT MOBIL FROM SMS_GROUPMOBIL_SET WHERE GID = ") + SqlInt(groupId);
}

QString CodeMobilesSql(const QString& code) {
    const QString quoted = SqlStr(code);
    // A code's mobiles are those set on it directly plus those of every group containing it; UNION
    // removes duplicates between the two.
    return QStringLiteral(" SELECT MOBIL FROM SMS_CODEMOBIL_SET WHERE QRYCODE = ") + quoted +
           QStringLiteral(
               " UNION\r\n SELECT MOBIL FROM SMS_GROUPCODE_SET GC, SMS_GROUPMOBIL_SET GM\r\n"
               "  WHERE GC.GID = GM.GID AND GC.QRYCODE = ") +
           quoted;
}

namespace {

// The mobiles the query answers, joined with ","; a failing query raises.
QString ReadMobiles(const QString& sql) {
    TClientDataSet rows;
    OpenSql(sql, rows);
    // An inactive set gives an empty string, and so does an open set with no rows after the join.
    if (!rows.Active()) return {};
    QStringList mobiles;
    for (rows.First(); !rows.Eof(); rows.Next())
        mobiles << rows.Field(0).AsString();
    return mobiles.join(u',');
}

}  // namespace

// Unlike ReadMobiles, this swallows any failure and returns empty, which suits display uses such
// as the group list.
QString JoinedMobiles(const QString& sql) {
    try {
        return ReadMobiles(sql);
    } catch (...) {  // NOLINT(bugprone-empty-catch): an unreadable list shows as none
        return {};
    }
}

QString KeyValueInsertScript(const QString& table, const QString& keyField, const QString& key,
                             const QString& valueField, const QStringList& values) {
    TStringDataset rows;
    rows.SetName(table);
    rows.CreateFields({keyField, valueField});
    // Writes one row per value, each with the same key. For example, key 5 with values a and b
    // gives inserts of (5, a) and (5, b).
    for (const QString& value : values) {
        rows.Append();
        rows.FieldByName(keyField).SetText(key);
        rows.FieldByName(valueField).SetText(value);
        rows.Post();
    }
    return rows.GetInsertScript();
}

void FilterMobileMemoKey(QChar& key) {
    const char16_t c = key.unicode();
    // 8 is backspace, and 3 and 22 are the control characters of Ctrl+C and Ctrl+V, so copying and
    // pasting still reach the memo.
    if (c == 3 || c == 8 || c == 22 || c == u',' || (c >= u'0' && c <= u'9')) return;
    key = QChar(0);
}

void ShowQueryHint(const QString& text) {
    ShowMessageBox({QStringLiteral("提示"), text, TMsgIcon::Information});
}

TfrmSmsSetMobil::TfrmSmsSetMobil(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSetMobil>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    ui_->Memo1->installEventFilter(this);
    ConnectGuarded(ui_->Button2, &QPushButton::clicked, this, &TfrmSmsSetMobil::Button2Click);
    connect(ui_->Button3, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmSmsSetMobil::~TfrmSmsSetMobil() = default;

void TfrmSmsSetMobil::LoadMobiles(int groupId, const QString& code) {
    // A failing read raises rather than showing no mobiles: 确定 replaces the stored list
    // with the memo's, so an empty memo over an unread list would delete it.
    QString mobiles;
    if (groupId != 0)
        mobiles = ReadMobiles(GroupMobilesSql(groupId));
    else if (!code.isEmpty())
        mobiles = ReadMobiles(CodeMobilesSql(code));
    ui_->Memo1->setPlainText(mobiles);
}

bool TfrmSmsSetMobil::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui_->Memo1 && event->type() == QEvent::KeyPress) {
        // Only typed characters are filtered; moving and deleting keys carry none.
        QChar key = GridKeyChar(static_cast<const QKeyEvent&>(*event));
        // Dialog keys are left to the dialog. A key nulled by the filter is swallowed by returning
        // true.
        if (!key.isNull() && !IsDialogKey(*ui_->Memo1, key)) {
            FilterMobileMemoKey(key);
            if (key.isNull()) return true;
        }
    }
    return TYbExceptionForm::eventFilter(watched, event);
}

void TfrmSmsSetMobil::Button2Click() {
    QString mobiles = ui_->Memo1->toPlainText();
    // A negative result keeps the dialog open, so mobiles_ is set only for a list that passed.
    if (ValidateMobileList(mobiles, true, true) < 0) return;
    mobiles_ = mobiles;
    accept();
}

bool EditMobileList(int groupId, const QString& code, QString& mobiles) {
    TfrmSmsSetMobil form;
    form.LoadMobiles(groupId, code);
    // On cancel the caller's mobiles are left untouched.
    if (ExecModal(form) != QDialog::Accepted) return false;
    mobiles = form.Mobiles();
    return true;
}

}  // namespace yb
