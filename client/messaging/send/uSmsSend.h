#pragma once

// The send window: one message to persons (numbers typed into the receiver grid or picked),
// through a special SP code, or to one SMS group; counters of length and parts, the
// signature, and the operator's recent messages.
//
// The rules are free functions over the grid model and plain values, so they run without a
// window; the window calls them from its handlers. The pickers it opens are slots of the
// window registry (client/shell/ybWindows.h), which also holds what they hand back.

#include "client/shell/ybFormIntf.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/Grids.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace Ui {
class TfrmSmsSend;
}

namespace yb {

// ---- Counting ----

inline constexpr int kMaxSmsLength = 400;
inline constexpr int kMemoByteLimit = 800;

// 0 for an empty text, 1 up to maxSingle characters, else parts of splitSize.
int SmsPartCount(const QString& text, int maxSingle, int splitSize);

struct TNumberKinds {
    int Mobiles = 0;  // beginning "1"
    int Phs = 0;      // any other beginning
    bool operator==(const TNumberKinds&) const = default;
};
// An empty item counts nowhere.
TNumberKinds CountNumberKinds(const QStringList& numbers);

// The text the counters measure: the trimmed content, with the signature (as it stands)
// after a blank when it is used.
QString CounterText(const QString& content, bool useSign, const QString& sign);
// The text that is sent: as CounterText, with the signature trimmed.
QString SendText(const QString& content, bool useSign, const QString& sign);

QString ContentCaption(int length);                  // 内容:(字数:%d;最多400字)
QString MobileCounterCaption(int parts);             // 手  机 [%d]
QString PhsCounterCaption(int parts);                // 小灵通 [%d]
QString RemainingCaption(const QString& remaining);  // 剩余 %s 条

// The receivers' numbers of column 2 as the counters count them: trimmed, non-empty, passed
// through the list check without messages (repeats go when the first number is valid).
QStringList CounterNumbers(const TStringGridModel& grid);
// Mobile and PHS parts of the text to the grid's numbers.
TNumberKinds CountParts(const TStringGridModel& grid, const QString& text);

// What the content limit asks for: the cut content when the text is over the limit
// (nothing when it fits) and the memo's limit in GBK bytes.
struct TContentLimit {
    std::optional<QString> Cut;
    int MaxBytes = kMemoByteLimit;
};
TContentLimit LimitContentLength(const QString& content, bool useSign, const QString& sign);
// The longest text whose GBK bytes fit the limit when the characters in [from, to) may be
// dropped from their end (the text just typed or pasted); the rest is cut from the end.
QString CutToByteLimit(const QString& text, int maxBytes, int insertedFrom, int insertedTo);

// "" when the text may be sent, else the refusal.
QString SendLengthRefusal(const QString& text, bool useSign);

// Names (column 1) and numbers (column 2) of the rows whose trimmed number is not empty.
void CollectReceivers(const TStringGridModel& grid, QStringList& names, QStringList& numbers);

// "剩余" count: the operator's quota, or the account's remaining total without one ("0"
// when that is refused).
QString GetRemainingText();

// ---- The receiver grid ----

// Person mode: editable cells; SMS-group mode: whole rows selected, no editing.
void SetGroupModeOptions(TStringGridModel& grid, bool groupMode);
// Columns, titles, widths and the first row number of the mode; rows are not touched.
void SetupReceiverGrid(TStringGridModel& grid, bool groupMode);
// The receivers given to the window. One name for several mobiles names each of them; other
// names that are not one per mobile are ignored.
void FillReceivers(TStringGridModel& grid, bool groupMode, const QString& names,
                   const QString& mobiles, const QString& spCode);
// Empties every row below the titles and leaves one.
void ClearReceivers(TStringGridModel& grid);
void DeleteReceiverRow(TStringGridModel& grid, int row);
// Appends the picked numbers that the grid does not hold yet, once each and in picked order;
// a repeated number keeps its first name. Progress is shown at each step of the check.
void MergeReceivers(TStringGridModel& grid, const std::vector<std::pair<QString, QString>>& items);
// Leaving the grid: rows without a number go and one empty row stays at the end.
void CleanUpReceivers(TStringGridModel& grid);
// True when no receiver row but the last holds the text in column 1.
bool CheckData(const TStringGridModel& grid, const QString& text);
// The key rule of the number column (#0 drops the key); Enter is not filtered here.
QChar FilterReceiverKey(const TStringGridModel& grid, QChar key);

// ---- The window ----

class TfrmSmsSend : public TYbExceptionForm {
public:
    explicit TfrmSmsSend(QWidget* parent = nullptr);
    ~TfrmSmsSend() override;

    QString ReceiverNames;
    QString ReceiverMobiles;
    QString InitialContent;
    QString SpCode;
    bool GroupMode = false;

    TStringGridModel& Receivers();

    void SetGroupMode(bool groupMode);
    // SpCode holds the SMS group's service number; it goes when the window leaves SMS-group mode.
    void SetGroupNumber(const QString& number);
    void FillFromArguments(bool groupMode);
    void UpdateCounters(bool limitContent);
    void LoadHistoryMemo();
    void AddReceivedMessage(const QString& sender, const QString& content, const QString& timeText);
    void AddSentMessage(const QString& receivers, const QString& content, const QString& timeText);
    bool CheckData(const QString& text) const;
    void ShowHistoryButton(bool visible);
    QString HistoryText() const;

    // Handlers.
    void grdReceiverClick();
    void grdReceiverExit();
    void grdReceiverKeyPress(QChar& key);
    void popReceiverPopup(const QPoint& pos);
    void nSaveReceiverClick();
    void btnAddContactorClick();
    void btnDeleteContactorClick();
    void BtnSelectSmsGroupClick();
    void btnAddTrelmClick();
    void btnImportClick();
    void memContentChange();
    void chkUserSignClick();
    void btnSendClick();
    void btnTemplateClick();
    void btnSmsRecClick();
    void BtnClearSmsRecClick();
    void btnHelpClick();
    void btnCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    bool LoadSigns();
    void RestoreSignChoice();
    void SaveSignChoice();
    void addPicked(const std::vector<std::pair<QString, QString>>& items);
    void pickContactors(int mode);
    void addHistory(const QString& heading, const QString& content);
    void CheckReceiverForSave(int row);
    void SaveReceiverToAddressBook(int row);
    void afterSend(const QString& receivers, const QString& text);
    bool useSign() const;
    QString signText() const;
    QString contentText() const;
    void setContentText(const QString& text);
    void enforceByteLimit();

    std::unique_ptr<Ui::TfrmSmsSend> ui_;
    QMenu* popReceiver_ = nullptr;
    QAction* nSaveReceiver_ = nullptr;
    QAction* nDelete_ = nullptr;
    int memoMaxBytes_ = kMemoByteLimit;
    bool signsLoaded_ = false;
    bool shown_ = false;
    bool limiting_ = false;
    bool spCodeIsGroupNumber_ = false;
    int insertedFrom_ = 0;  // the memo's last insertion
    int insertedTo_ = 0;
};

// The open send window, or null.
TfrmSmsSend* SmsSendForm();

// Person mode; true when the history memo holds text at the end.
bool ShowSmsSendForm(const QString& mobiles, const QString& content, const QString& spCode,
                     bool showHistoryButton, const QString& names);
// SMS-group mode.
bool ShowSmsGroupSendForm(const QString& groupId, const QString& content,
                          const QString& groupNumber, bool showHistoryButton,
                          const QString& groupName);

}  // namespace yb
