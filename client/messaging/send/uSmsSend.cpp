/*
 * Runs the send-SMS window and the functions behind it: counting a message's parts for each number
 * kind, fitting the content to byte and length limits, and editing the receiver grid. The grid
 * holds either persons (name and mobile) or one SMS group (name, SP code and a hidden id). Every
 * change to content, sign or receivers ends in UpdateCounters, which recomputes the length caption
 * and the mobile and PHS part counts. Sending uses the group call in group mode, otherwise
 * SendMulti or the special SP-code call. afterSend then records the message and refreshes the
 * remaining count.
 */
#include "client/messaging/send/uSmsSend.h"

#include "client/messaging/send/ybSmsLog.h"
#include "client/messaging/uProgress.h"
#include "client/service/uSmsCom.h"
#include "client/service/ybStringDataset.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/Clock.h"
#include "platform/win/CommaText.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Registry.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsSend.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace yb {

// ---- Counting ----

namespace {

// The part sizes used by SmsPartCount: a mobile text up to kMobileSingle characters is one part,
// and a longer one is split into parts of kMobileSplit; the PHS pair works the same way.
constexpr int kMobileSingle = 69;
constexpr int kMobileSplit = 64;
constexpr int kPhsSingle = 58;
constexpr int kPhsSplit = 53;
constexpr int kReceiverRowHeight = 21;
// A long merge lets the window process its events every few milliseconds and at its last
// step: doing it at each of thousands of steps would double the merge's time.
constexpr int kMergeEventSliceMs = 10;

// In group mode the mobile column holds the group's SP code and colGroupId holds the group id in a
// zero-width column; the person grid has no column 3.
enum TReceiverColumn : int { colRowNo = 0, colName = 1, colMobile = 2, colGroupId = 3 };

// The base registry key; signKey appends the operator id, so each operator keeps their own sign
// choice.
const QString kSignKey = QStringLiteral("\\SOFTWARE\\Trelm\\YB2\\OperParams");
const QString kCheckingNumbers = QStringLiteral("正在校验手机号码...");
const QString kSystemCaption = QStringLiteral("系统提示");

// The memo's size limit is measured in GBK bytes, so a Chinese character and an ASCII letter weigh
// differently.
int gbkBytes(QStringView text) {
    return static_cast<int>(toGbk(text).size());
}

QString rowNumber(int row) {
    return QString::number(row);
}

void box(const QString& text) {
    ShowMessageBox({kSystemCaption, text, TMsgIcon::Information, TMsgButtons::Ok});
}

}  // namespace

// Empty text counts as zero parts, so the counters show 0 until content is typed.
int SmsPartCount(const QString& text, int maxSingle, int splitSize) {
    const int n = SmsTextLength(text);
    if (n == 0) return 0;
    if (n <= maxSingle) return 1;
    // Worked with the mobile sizes: 69 characters is 1 part; 70 gives 70/64 = 1 with remainder 6,
    // so 2 parts; 128 gives exactly 2; 129 gives 3.
    return n / splitSize + (n % splitSize > 0 ? 1 : 0);
}

TNumberKinds CountNumberKinds(const QStringList& numbers) {
    TNumberKinds kinds;
    for (const QString& number : numbers) {
        if (number.isEmpty()) continue;
        // Numbers starting with '1' count as mobiles and all others as PHS; empty entries, such as
        // the one split from an empty list, are skipped.
        if (number.front() == u'1')
            ++kinds.Mobiles;
        else
            ++kinds.Phs;
    }
    return kinds;
}

QString CounterText(const QString& content, bool useSign, const QString& sign) {
    const QString text = Trim(content);
    // The sign is appended after a single space exactly as given; SendText trims it first, so the
    // counted text may differ from the sent text by the sign's outer spaces.
    return useSign ? QStringLiteral("%1 %2").arg(text, sign) : text;
}

QString SendText(const QString& content, bool useSign, const QString& sign) {
    return CounterText(content, useSign, Trim(sign));
}

QString ContentCaption(int length) {
    return QStringLiteral("内容:(字数:%1;最多400字)").arg(length);
}

QString MobileCounterCaption(int parts) {
    return QStringLiteral("手  机 [%1]").arg(parts);
}

QString PhsCounterCaption(int parts) {
    return QStringLiteral("小灵通 [%1]").arg(parts);
}

QString RemainingCaption(const QString& remaining) {
    return QStringLiteral("剩余 %1 条").arg(remaining);
}

QStringList CounterNumbers(const TStringGridModel& grid) {
    QStringList numbers;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString number = grid.Cells(colMobile, row).trimmed();
        if (!number.isEmpty()) numbers.append(number);
    }
    // The numbers are joined and passed through ValidateMobileList with both flags false, which
    // may rewrite the list. An empty list splits into one empty string, which CountNumberKinds
    // skips.
    QString list = numbers.join(u',');
    ValidateMobileList(list, false, false);
    return list.split(u',');
}

TNumberKinds CountParts(const TStringGridModel& grid, const QString& text) {
    const TNumberKinds kinds = CountNumberKinds(CounterNumbers(grid));
    // Parts are multiplied by the number count of each kind; for example, two mobiles and a
    // 70-character text give 4 mobile parts.
    return {SmsPartCount(text, kMobileSingle, kMobileSplit) * kinds.Mobiles,
            SmsPartCount(text, kPhsSingle, kPhsSplit) * kinds.Phs};
}

TContentLimit LimitContentLength(const QString& content, bool useSign, const QString& sign) {
    const QString trimmed = Trim(content);
    const int a = SmsTextLength(trimmed);
    const int b = SmsTextLength(CounterText(content, useSign, sign));
    // Below kMaxSmsLength with the sign, nothing is cut and the memo keeps the general
    // kMemoByteLimit.
    if (b < kMaxSmsLength) return {std::nullopt, kMemoByteLimit};
    // Otherwise the content keeps a - b + kMaxSmsLength characters, which leaves room for the
    // sign. For example, if the sign adds 10 characters, the content keeps kMaxSmsLength - 10. At
    // exactly the limit the length is unchanged, but the byte cap becomes the current size, so
    // further typing is cut back.
    const QString cut = LeftWhole(trimmed, std::max(a - b + kMaxSmsLength, 0));
    return {cut, gbkBytes(cut)};
}

// Characters are removed first from the end of the just-inserted range [insertedFrom, insertedTo),
// so a paste into the middle is shortened before older text is touched; only if that range runs
// out is the text chopped from its end.
QString CutToByteLimit(const QString& text, int maxBytes, int insertedFrom, int insertedTo) {
    int bytes = gbkBytes(text);
    if (bytes <= maxBytes) return text;
    QString result = text;
    // Characters go whole: half of a surrogate pair would be sent as '?'.
    const auto lastCharWidth = [&](int end, int start) {
        // The width is 2 only when both halves of a surrogate pair lie inside the range being
        // shortened; otherwise a single unit is removed.
        return end - start >= 2 && result[end - 1].isLowSurrogate() &&
                       result[end - 2].isHighSurrogate()
                   ? 2
                   : 1;
    };
    // The inserted range is clamped into the text, and to never falls below from, so a stale range
    // cannot index past the end.
    const int from = std::clamp(insertedFrom, 0, static_cast<int>(result.size()));
    int to = std::clamp(insertedTo, from, static_cast<int>(result.size()));
    while (bytes > maxBytes && to > from) {
        const int width = lastCharWidth(to, from);
        to -= width;
        bytes -= gbkBytes(QStringView(result).mid(to, width));
        result.remove(to, width);
    }
    while (bytes > maxBytes && !result.isEmpty()) {
        const int width = lastCharWidth(static_cast<int>(result.size()), 0);
        bytes -= gbkBytes(QStringView(result).right(width));
        result.chop(width);
    }
    return result;
}

QString SendLengthRefusal(const QString& text, bool useSign) {
    // An empty result means the text may be sent.
    if (SmsTextLength(text) <= kMaxSmsLength) return {};
    return (useSign ? QStringLiteral("短信内容加签名超过%1字，不能发送！")
                    : QStringLiteral("短信内容超过%1字，不能发送！"))
        .arg(kMaxSmsLength);
}

void CollectReceivers(const TStringGridModel& grid, QStringList& names, QStringList& numbers) {
    names.clear();
    numbers.clear();
    // Names and numbers stay parallel: a row with a name but no mobile is skipped entirely.
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString number = grid.Cells(colMobile, row).trimmed();
        if (number.isEmpty()) continue;
        names.append(grid.Cells(colName, row).trimmed());
        numbers.append(number);
    }
}

QString GetRemainingText() {
    const int remaining = OperatorRemaining();
    // -1 from OperatorRemaining means no per-operator count exists, so the account total is read
    // instead; if that read fails, "0" is shown.
    if (remaining != -1) return QString::number(remaining);
    QString account, name, lastPayDate;
    double totalBuy = 0, totalSend = 0, totalRemain = 0;
    if (!AccTotal(account, totalBuy, name, totalSend, totalRemain, lastPayDate))
        return QStringLiteral("0");
    return FloatToStr(totalRemain);
}

// ---- The receiver grid ----

void SetGroupModeOptions(TStringGridModel& grid, bool groupMode) {
    // Group mode selects whole rows and forbids editing; person mode allows editing and drops row
    // selection.
    if (groupMode) {
        grid.SetOptions((grid.Options() | goRowSelect) & ~TGridOptions(goEditing));
    } else {
        grid.SetOptions((grid.Options() | goEditing) & ~TGridOptions(goRowSelect));
    }
}

void SetupReceiverGrid(TStringGridModel& grid, bool groupMode) {
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    static const TColumn person[] = {{u"行号", 30}, {u"姓名", 65}, {u"手机号码", 85}};
    // The group layout's fourth column has no title and zero width; it holds the group id read by
    // btnSendClick.
    static const TColumn group[] = {
        {u"行号", 30}, {u"电网名称", 100}, {u"电网号码", 300}, {u"", 0}};
    const TColumn* columns = groupMode ? group : person;
    const int count = groupMode ? 4 : 3;
    grid.SetColCount(count);
    grid.SetDefaultRowHeight(kReceiverRowHeight);
    for (int col = 0; col < count; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
    // Only row 1's number is written; the row count is left as it is.
    grid.SetCells(colRowNo, 1, rowNumber(1));
}

void FillReceivers(TStringGridModel& grid, bool groupMode, const QString& names,
                   const QString& mobiles, const QString& spCode) {
    SetupReceiverGrid(grid, groupMode);
    // In group mode, names is the group name, spCode goes into the number column and mobiles
    // carries the group id. The grid grows by one, and the row that was last before the growth is
    // written; for example, RowCount 2 becomes 3, row 1 is filled and row 2 stays blank.
    if (groupMode) {
        grid.SetRowCount(grid.RowCount() + 1);
        const int row = grid.RowCount() - 2;
        grid.SetCells(colRowNo, row, rowNumber(row));
        grid.SetCells(colName, row, names);
        grid.SetCells(colMobile, row, spCode);
        grid.SetCells(colGroupId, row, mobiles);
        return;
    }
    if (!mobiles.isEmpty()) {
        const QStringList numbers = SplitCommaText(mobiles);
        QStringList givenNames = SplitCommaText(names);
        // One name for several numbers is one contact holding them all; other names that do
        // not pair with the numbers would land on the wrong rows.
        if (givenNames.size() == 1 && numbers.size() > 1)
            givenNames = QStringList(numbers.size(), givenNames.front());
        else if (givenNames.size() != numbers.size())
            givenNames.clear();
        // Writing starts at the current last row; for example, RowCount 2 and three numbers fill
        // rows 1 to 3, and RowCount becomes 5, leaving row 4 blank.
        const int first = grid.RowCount() - 1;
        for (int i = 0; i < numbers.size(); ++i) {
            const int row = first + static_cast<int>(i);
            grid.SetCells(colRowNo, row, rowNumber(row));
            grid.SetCells(colName, row, givenNames.value(i));
            grid.SetCells(colMobile, row, numbers[i]);
        }
        grid.SetRowCount(grid.RowCount() + static_cast<int>(numbers.size()));
    }
    // The trailing blank row is numbered and receives the cursor in the mobile column, ready for
    // typing the next number.
    const int last = grid.RowCount() - 1;
    grid.SetCells(colRowNo, last, rowNumber(last));
    grid.MoveTo(colMobile, last);
    grid.SetTopRow(last);
}

void ClearReceivers(TStringGridModel& grid) {
    // Column 0 is skipped, so row numbers stay while names, numbers and any group id are cleared;
    // the grid keeps the title row and one row.
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 1; col < grid.ColCount(); ++col)
            grid.SetCells(col, row, QString());
    grid.SetRowCount(2);
}

void DeleteReceiverRow(TStringGridModel& grid, int row) {
    const int last = grid.RowCount() - 1;
    // A blank last row cannot be deleted, so there is always an empty row for typing.
    if (row == last && grid.Cells(colMobile, row).isEmpty()) return;
    // Names and mobiles move up one row, while row numbers stay as they are. For example, with
    // RowCount 4, rows 1 and 2 filled and row 3 blank, deleting row 1 moves row 2 up and the blank
    // row to row 2, giving RowCount 3.
    for (int r = row; r < last; ++r) {
        grid.SetCells(colName, r, grid.Cells(colName, r + 1));
        grid.SetCells(colMobile, r, grid.Cells(colMobile, r + 1));
    }
    // The grid never drops below the title row plus one row.
    if (grid.RowCount() > 2) grid.SetRowCount(grid.RowCount() - 1);
}

void MergeReceivers(TStringGridModel& grid, const std::vector<std::pair<QString, QString>>& items) {
    QSet<QString> present;
    for (int row = 1; row < grid.RowCount(); ++row) {
        const QString number = grid.Cells(colMobile, row).trimmed();
        if (!number.isEmpty()) present.insert(number);
    }
    // Picked order kept: the first name of a number wins.
    QList<std::pair<QString, QString>> picked;  // mobile, name
    QHash<QString, qsizetype> index;
    picked.reserve(static_cast<qsizetype>(items.size()));
    index.reserve(static_cast<qsizetype>(items.size()));
    // Items arrive as (name, mobile) but are stored as (mobile, name). A mobile repeated within
    // the items keeps its first name, and empty mobiles are dropped.
    for (const auto& [name, mobile] : items) {
        if (mobile.isEmpty() || index.contains(mobile)) continue;
        index.insert(mobile, picked.size());
        picked.append({mobile, name});
    }
    std::vector<bool> dropped(static_cast<std::size_t>(picked.size()), false);
    // The smaller side is walked; each step shows where it is, and the window breathes as
    // kMergeEventSliceMs says.
    QElapsedTimer breathed;
    const auto showStep = [&breathed](int total, int step) {
        ShowProgress(kCheckingNumbers, total, step);
        // Progress is shown at every step, but events are processed only at the first step, at the
        // last step, or once kMergeEventSliceMs has passed since the last time.
        if (step < total && breathed.isValid() && breathed.elapsed() < kMergeEventSliceMs) return;
        Application().ProcessMessages();
        breathed.start();
    };
    // The smaller of the two sets is walked; either direction marks the same entries as dropped,
    // that is, numbers already in the grid.
    if (present.size() < index.size()) {
        const int total = static_cast<int>(present.size());
        int step = 0;
        for (const QString& number : std::as_const(present)) {
            if (const auto found = index.constFind(number); found != index.constEnd())
                dropped[static_cast<std::size_t>(*found)] = true;
            showStep(total, ++step);
        }
    } else {
        const int total = static_cast<int>(picked.size());
        for (int i = 0; i < total; ++i) {
            if (present.contains(picked[i].first)) dropped[static_cast<std::size_t>(i)] = true;
            showStep(total, i + 1);
        }
    }

    int added = 0;
    for (const bool drop : dropped)
        added += drop ? 0 : 1;
    // Nothing new means the grid is left exactly as it was.
    if (added == 0) return;
    int row = grid.RowCount() - 1;
    const bool lastIsEmpty = grid.Cells(colMobile, row).trimmed().isEmpty();
    // New rows start on the last row if its mobile is blank, otherwise on the row below it.
    if (!lastIsEmpty) ++row;
    const int lastWritten = row + added - 1;
    // The row count only ever grows here; rows already present are never cut off.
    grid.SetRowCount(std::max(grid.RowCount(), lastWritten + 1));
    for (qsizetype i = 0; i < picked.size(); ++i) {
        if (dropped[static_cast<std::size_t>(i)]) continue;
        grid.SetCells(colRowNo, row, rowNumber(row));
        grid.SetCells(colName, row, picked[i].second);
        grid.SetCells(colMobile, row, picked[i].first);
        ++row;
    }
    // The last written row always holds a number, so a blank numbered row is added after it for
    // typing.
    if (!grid.Cells(colMobile, lastWritten).isEmpty()) {
        grid.SetRowCount(lastWritten + 2);
        grid.SetCells(colRowNo, lastWritten + 1, rowNumber(lastWritten + 1));
    }
}

void CleanUpReceivers(TStringGridModel& grid) {
    // As DeleteReceiverRow of each row above the last whose mobile is empty, in one pass: the
    // others move up in order, the last row follows them, the row numbers stay.
    const int oldLast = grid.RowCount() - 1;
    int kept = 1;
    for (int row = 1; row <= oldLast; ++row) {
        // Rows with an empty mobile are skipped unless they are the last row. For example, with
        // rows 1 to 4, row 2 empty and row 4 blank: row 3 moves to row 2, row 4 to row 3, and
        // RowCount becomes 4.
        if (row < oldLast && grid.Cells(colMobile, row).isEmpty()) continue;
        if (kept != row) {
            grid.SetCells(colName, kept, grid.Cells(colName, row));
            grid.SetCells(colMobile, kept, grid.Cells(colMobile, row));
        }
        ++kept;
    }
    // With no data rows, the row count is not touched.
    if (oldLast >= 1) grid.SetRowCount(kept);
    const int last = grid.RowCount() - 1;
    // If the last kept row holds a number, a fresh blank numbered row follows it.
    if (!grid.Cells(colMobile, last).isEmpty()) {
        grid.SetRowCount(last + 2);
        grid.SetCells(colRowNo, last + 1, rowNumber(last + 1));
    }
}

bool CheckData(const TStringGridModel& grid, const QString& text) {
    // Every data row except the last is compared by its name column; true means no such row has
    // exactly this text.
    for (int row = 1; row <= grid.RowCount() - 2; ++row) {
        if (grid.Cells(colName, row) == text) return false;
    }
    return true;
}

QChar FilterReceiverKey(const TStringGridModel& grid, QChar key) {
    // Only the mobile column is filtered; keys typed in the name column pass unchanged.
    if (grid.Col() != colMobile) return key;
    const char16_t c = key.unicode();
    const bool digit = c >= u'0' && c <= u'9';
    const bool control = c == 3 || c == 8;
    // Once the cell holds 11 characters, only digits and codes 3 and 8 pass. Below that, code 22
    // and the comma are also let through; any other key becomes QChar(0).
    if (grid.Cells(colMobile, grid.Row()).size() >= 11) return digit || control ? key : QChar(0);
    return digit || control || c == 22 || c == u',' ? key : QChar(0);
}

// ---- The window ----

namespace {

// The pointer SmsSendForm returns. Each constructor sets it, and only the same window's destructor
// clears it.
TfrmSmsSend* openForm = nullptr;

QString signKey() {
    return QStringLiteral("%1\\%2").arg(kSignKey, GetClientAppInfo().OperatorId());
}

}  // namespace

TfrmSmsSend* SmsSendForm() {
    return openForm;
}

TfrmSmsSend::TfrmSmsSend(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsSend>()) {
    ui_->setupUi(this);
    // The right half is half the window at every width: the panels share it evenly (the
    // layout's stretch) as long as neither needs more than its half.
    const int half = std::max(ui_->pnlMainLeft->minimumSizeHint().width(),
                              ui_->pnlMainRight->minimumSizeHint().width());
    ui_->pnlMainLeft->setMinimumWidth(half);
    ui_->pnlMainRight->setMinimumWidth(half);
    KeepOpenOnEscape();
    openForm = this;
    ui_->btnSmsRec->setVisible(false);

    popReceiver_ = Named(new QMenu(this), u"popReceiver");
    nSaveReceiver_ = popReceiver_->addAction(QStringLiteral("保存(&S)"));
    nSaveReceiver_->setObjectName(QStringLiteral("nSaveReceiver"));
    nDelete_ = popReceiver_->addAction(QStringLiteral("删除(&D)"));
    nDelete_->setObjectName(QStringLiteral("nDelete"));
    ui_->grdReceiver->setContextMenuPolicy(Qt::CustomContextMenu);

    TStringGrid* grid = ui_->grdReceiver;
    // The title row plus one blank row to type into.
    grid->Model().SetRowCount(2);
    grid->OnKeyPress = [this](QChar& key) { RunGuarded([&] { grdReceiverKeyPress(key); }); };
    // Entering the grid is handled like a click, so person mode drops row selection as focus
    // arrives.
    grid->OnEnter = [this] { RunGuarded([this] { grdReceiverClick(); }); };
    grid->OnExit = [this] { RunGuarded([this] { grdReceiverExit(); }); };
    grid->OnClick = [this] { RunGuarded([this] { grdReceiverClick(); }); };
    ConnectGuarded(grid, &QWidget::customContextMenuRequested, this,
                   &TfrmSmsSend::popReceiverPopup);
    ConnectGuarded(nSaveReceiver_, &QAction::triggered, this, &TfrmSmsSend::nSaveReceiverClick);
    ConnectGuarded(nDelete_, &QAction::triggered, this, &TfrmSmsSend::btnDeleteContactorClick);
    ConnectGuarded(ui_->btnAddContactor, &QPushButton::clicked, this,
                   &TfrmSmsSend::btnAddContactorClick);
    ConnectGuarded(ui_->btnDeleteContactor, &QPushButton::clicked, this,
                   &TfrmSmsSend::btnDeleteContactorClick);
    ConnectGuarded(ui_->BtnSelectSmsGroup, &QPushButton::clicked, this,
                   &TfrmSmsSend::BtnSelectSmsGroupClick);
    ConnectGuarded(ui_->btnAddTrelm, &QPushButton::clicked, this, &TfrmSmsSend::btnAddTrelmClick);
    ConnectGuarded(ui_->btnImport, &QPushButton::clicked, this, &TfrmSmsSend::btnImportClick);
    // Records the range the last edit inserted; enforceByteLimit reads it when textChanged reaches
    // memContentChange.
    connect(ui_->memContent->document(), &QTextDocument::contentsChange, this,
            [this](int position, int /*removed*/, int added) {
                insertedFrom_ = position;
                insertedTo_ = position + added;
            });
    ConnectGuarded(ui_->memContent, &QPlainTextEdit::textChanged, this,
                   &TfrmSmsSend::memContentChange);
    // A new sign changes the counted length, so it takes the same path as a content edit.
    ConnectGuarded(ui_->cbSign, &QComboBox::currentIndexChanged, this,
                   &TfrmSmsSend::memContentChange);
    ConnectGuarded(ui_->chkUserSign, &QCheckBox::toggled, this, &TfrmSmsSend::chkUserSignClick);
    ConnectGuarded(ui_->btnSend, &QPushButton::clicked, this, &TfrmSmsSend::btnSendClick);
    ConnectGuarded(ui_->btnTemplate, &QPushButton::clicked, this, &TfrmSmsSend::btnTemplateClick);
    ConnectGuarded(ui_->btnSmsRec, &QPushButton::clicked, this, &TfrmSmsSend::btnSmsRecClick);
    ConnectGuarded(ui_->BtnClearSmsRec, &QPushButton::clicked, this,
                   &TfrmSmsSend::BtnClearSmsRecClick);
    ConnectGuarded(ui_->btnHelp, &QPushButton::clicked, this, &TfrmSmsSend::btnHelpClick);
    ConnectGuarded(ui_->btnClose, &QPushButton::clicked, this, &TfrmSmsSend::btnCloseClick);
    // FormCreate runs after the connections, so restoring the sign choice already triggers the
    // check-box and combo handlers.
    FormCreate();
}

TfrmSmsSend::~TfrmSmsSend() {
    // The sign choice is saved when the window is destroyed, however it was closed.
    RunGuarded([this] { FormDestroy(); });
    // Clears the pointer only if it still points to this window, so a newer window's pointer
    // stays.
    if (openForm == this) openForm = nullptr;
}

TStringGridModel& TfrmSmsSend::Receivers() {
    return ui_->grdReceiver->Model();
}

void TfrmSmsSend::FormCreate() {
    setWindowTitle(QStringLiteral("发送短信"));
    ui_->lblTitle->setText(QStringLiteral("发送短信"));
    SetGroupModeOptions(Receivers(), false);
    // Without signs, signsLoaded_ stays false, so SaveSignChoice will not overwrite the stored
    // choice.
    if (!LoadSigns()) return;
    RestoreSignChoice();
}

bool TfrmSmsSend::LoadSigns() {
    QVariant packet;
    QString lastError;
    if (!GetSigns(packet, lastError)) {
        ShowInfoBox(lastError);
        return false;
    }
    TClientDataSet signs;
    signs.SetData(packet);
    // Blocks currentIndexChanged while items are added, so memContentChange does not run once per
    // item.
    const QSignalBlocker blocker(ui_->cbSign);
    if (signs.Active()) {
        for (signs.First(); !signs.Eof(); signs.Next())
            ui_->cbSign->addItem(signs.FieldByName(u"Sign").AsString(),
                                 signs.FieldByName(u"Id").AsInteger());
    }
    // No sign is selected until RestoreSignChoice picks the stored one.
    ui_->cbSign->setCurrentIndex(-1);
    signsLoaded_ = true;
    return true;
}

void TfrmSmsSend::RestoreSignChoice() {
    TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
    const bool opened = registry.OpenKeyReadOnly(signKey());
    bool ok = false;
    // A missing key or a stored value that is not a number gives -1, meaning no selection;
    // findData also gives -1 when the stored id is no longer in the list.
    int id = opened ? registry.ReadString(u"SmsSignID").toInt(&ok) : -1;
    if (!ok) id = -1;
    ui_->cbSign->setCurrentIndex(id == -1 ? -1 : ui_->cbSign->findData(id));
    if (ui_->cbSign->count() == 0) return;
    ui_->chkUserSign->setChecked(opened && registry.ReadString(u"SmsSignUse") == u"True");
    // With signs, if no sign is selected and the box is unchecked, the box is checked;
    // chkUserSignClick then selects the first sign. For example, when the stored sign was deleted
    // and the use flag was "False", the first sign ends up selected and used.
    if (ui_->cbSign->currentIndex() < 0 && !ui_->chkUserSign->isChecked())
        ui_->chkUserSign->setChecked(true);
}

void TfrmSmsSend::SaveSignChoice() {
    // Without the list the window knows nothing to remember; the stored choice stays.
    if (!signsLoaded_) return;
    TRegistry registry(TRegistryRoot::CurrentUser);
    const QString key = signKey();
    // The key is created if missing; failure to open or create it raises.
    if (!registry.OpenKey(key, true))
        throw ERegistryException(QStringLiteral("Failed to create key '%1'").arg(key));
    const int index = ui_->cbSign->currentIndex();
    // -1 is stored when no sign is selected, which RestoreSignChoice reads back as no selection.
    const int id = index < 0 ? -1 : ui_->cbSign->itemData(index).toInt();
    registry.WriteString(u"SmsSignID", QString::number(id));
    registry.WriteString(u"SmsSignUse", ui_->chkUserSign->isChecked() ? QStringLiteral("True")
                                                                      : QStringLiteral("False"));
}

void TfrmSmsSend::FormDestroy() {
    SaveSignChoice();
}

void TfrmSmsSend::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // FormShow runs only at the first show, not when the window is shown again.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmSmsSend::FormShow() {
    ui_->lblRemaining->setText(RemainingCaption(GetRemainingText()));
    UpdateCounters(true);
    // Adding ERP partners requires both a configuration and the ERP superuser procedure.
    ui_->btnAddTrelm->setEnabled(!IsNullConfig() && HasErpSuperUserProc());
}

void TfrmSmsSend::SetGroupMode(bool groupMode) {
    // The group's number would send the persons' message through the group.
    if (!groupMode && std::exchange(spCodeIsGroupNumber_, false)) SpCode.clear();
    GroupMode = groupMode;
    SetGroupModeOptions(Receivers(), groupMode);
}

void TfrmSmsSend::SetGroupNumber(const QString& number) {
    SpCode = number;
    spCodeIsGroupNumber_ = true;
}

void TfrmSmsSend::FillFromArguments(bool groupMode) {
    // In group mode, ReceiverMobiles carries the group id and SpCode carries the group number.
    FillReceivers(Receivers(), groupMode, ReceiverNames, ReceiverMobiles, SpCode);
    if (!InitialContent.isEmpty()) setContentText(InitialContent);
    LoadHistoryMemo();
}

bool TfrmSmsSend::useSign() const {
    return ui_->chkUserSign->isChecked();
}

QString TfrmSmsSend::signText() const {
    return ui_->cbSign->currentText();
}

QString TfrmSmsSend::contentText() const {
    return ui_->memContent->toPlainText();
}

void TfrmSmsSend::setContentText(const QString& text) {
    // Qt reports a change even for the same text; the handler would run again.
    if (contentText() != text) ui_->memContent->setPlainText(text);
}

void TfrmSmsSend::enforceByteLimit() {
    const QString text = contentText();
    const QString fitted = CutToByteLimit(text, memoMaxBytes_, insertedFrom_, insertedTo_);
    // When the text already fits, the cursor is left alone.
    if (fitted == text) return;
    QPlainTextEdit* memo = ui_->memContent;
    const int caret = std::min(insertedTo_, static_cast<int>(fitted.size()));
    // limiting_ stops the textChanged raised by setPlainText from re-entering memContentChange.
    limiting_ = true;
    memo->setPlainText(fitted);
    limiting_ = false;
    QTextCursor cursor = memo->textCursor();
    // The caret is placed at the end of what remains of the insert. For example, 10 characters
    // with 4 inserted at 4..8 and 2 of them cut: fitted has 8 characters, and the caret goes to
    // min(8, 8) - 2 = 6.
    cursor.setPosition(std::clamp(caret - static_cast<int>(text.size() - fitted.size()), 0,
                                  static_cast<int>(fitted.size())));
    memo->setTextCursor(cursor);
}

void TfrmSmsSend::UpdateCounters(bool limitContent) {
    // Only content and sign changes re-fit the content; receiver changes pass false and just
    // recount.
    if (limitContent) {
        const TContentLimit limit = LimitContentLength(contentText(), useSign(), signText());
        memoMaxBytes_ = limit.MaxBytes;
        // Setting the cut text raises textChanged without limiting_, so memContentChange runs
        // again on the cut text.
        if (limit.Cut) setContentText(*limit.Cut);
    }
    const QString text = CounterText(contentText(), useSign(), signText());
    ui_->gbContent->setTitle(ContentCaption(SmsTextLength(text)));
    const TNumberKinds parts = CountParts(Receivers(), text);
    ui_->lblMobile->setText(MobileCounterCaption(parts.Mobiles));
    ui_->lblTelecom->setText(PhsCounterCaption(parts.Phs));
}

void TfrmSmsSend::memContentChange() {
    if (limiting_) return;
    // The byte cut comes first; UpdateCounters then fits the length with the sign and sets the
    // byte cap for the next edit.
    enforceByteLimit();
    UpdateCounters(true);
}

void TfrmSmsSend::LoadHistoryMemo() {
    ui_->memSmsRecord->clear();
    TStringDataset& log = GetSmsLog().Dataset();
    for (log.First(); !log.Eof(); log.Next()) {
        const QString mobile = log.FieldByName(u"Mobile").AsString();
        const QString content = log.FieldByName(u"Content").AsString();
        const QString time = log.FieldByName(u"SendTime").AsString();
        // A Type of "0" is shown as received; any other value is shown as sent.
        if (log.FieldByName(u"Type").AsString().trimmed() == u"0")
            AddReceivedMessage(mobile, content, time);
        else
            AddSentMessage(mobile, content, time);
    }
    QPlainTextEdit* memo = ui_->memSmsRecord;
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::End);
    // The caret goes to the start of the last block, which scrolls the memo to the newest entry.
    cursor.movePosition(QTextCursor::StartOfBlock);
    memo->setTextCursor(cursor);
    memo->ensureCursorVisible();
}

void TfrmSmsSend::addHistory(const QString& heading, const QString& content) {
    QPlainTextEdit* memo = ui_->memSmsRecord;
    // A blank line separates entries; the first entry gets none.
    if (!memo->toPlainText().isEmpty()) memo->appendPlainText(QString());
    memo->appendPlainText(heading);
    memo->appendPlainText(content);
}

void TfrmSmsSend::AddReceivedMessage(const QString& sender, const QString& content,
                                     const QString& timeText) {
    addHistory(timeText + QStringLiteral(" 发自:") + sender, content);
}

void TfrmSmsSend::AddSentMessage(const QString& receivers, const QString& content,
                                 const QString& timeText) {
    addHistory(timeText + QStringLiteral(" 发给:") + receivers, content);
}

bool TfrmSmsSend::CheckData(const QString& text) const {
    return yb::CheckData(ui_->grdReceiver->Model(), text);
}

void TfrmSmsSend::ShowHistoryButton(bool visible) {
    ui_->btnSmsRec->setVisible(visible);
}

QString TfrmSmsSend::HistoryText() const {
    return ui_->memSmsRecord->toPlainText();
}

// ---- Receiver handlers ----

void TfrmSmsSend::grdReceiverClick() {
    // In person mode a click removes the row selection that the context menu set, so cells can be
    // edited again.
    if (!GroupMode) Receivers().Exclude(goRowSelect);
}

void TfrmSmsSend::grdReceiverExit() {
    // Leaving the grid removes the rows whose mobile is empty.
    CleanUpReceivers(Receivers());
}

void TfrmSmsSend::grdReceiverKeyPress(QChar& key) {
    if (GroupMode) return;
    TStringGridModel& grid = Receivers();
    if (key != u'\r') {
        // Any key other than Enter only passes through the mobile-column filter.
        key = FilterReceiverKey(grid, key);
        return;
    }
    if (grid.Col() == colName) {
        MoveToNextGridCell(grid, false);
    } else if (grid.Col() == colMobile) {
        // An invalid number keeps the cursor in its cell; a valid one updates the counts before
        // the cursor moves twice.
        if (CheckMobile(grid.Cells(colMobile, grid.Row()).trimmed()) < 0) return;
        UpdateCounters(false);
        MoveToNextGridCell(grid, true);
        MoveToNextGridCell(grid, true);
        // When the cursor lands on the last row, that row gets its number.
        if (grid.Row() == grid.RowCount() - 1)
            grid.SetCells(colRowNo, grid.Row(), rowNumber(grid.Row()));
    }
}

void TfrmSmsSend::popReceiverPopup(const QPoint& pos) {
    TStringGridModel& grid = Receivers();
    // Row selection is set for the menu and removed again by grdReceiverClick in person mode.
    grid.Include(goRowSelect);
    const QModelIndex at = ui_->grdReceiver->indexAt(pos);
    // The view's row 0 is grid row 1, and a click on the row-number column is moved to column 1.
    if (at.isValid()) grid.MoveTo(std::max(at.column(), 1), at.row() + 1);
    popReceiver_->popup(ui_->grdReceiver->viewport()->mapToGlobal(pos));
}

void TfrmSmsSend::nSaveReceiverClick() {
    if (GroupMode) return;
    const int row = Receivers().Row();
    // The insert runs only after CheckReceiverForSave returns; each refusal there ends in Abort.
    CheckReceiverForSave(row);
    SaveReceiverToAddressBook(row);
}

void TfrmSmsSend::CheckReceiverForSave(int row) {
    const TStringGridModel& grid = Receivers();
    const QString name = grid.Cells(colName, row).trimmed();
    QString number = grid.Cells(colMobile, row).trimmed();
    const auto refuse = [](const QString& text) {
        box(text);
        Abort();
    };
    if (name.isEmpty()) refuse(QStringLiteral("姓名必须录入！"));
    if (number.isEmpty()) refuse(QStringLiteral("手机号码必须录入！"));
    // An invalid number ends in Abort without a box from this method.
    if (ValidateMobileList(number, true, true) < 0) Abort();
    const QString operId = SqlInt(GetClientAppInfo().OperatorId().toLongLong());
    TClientDataSet found;
    // Name and number are each checked against the operator's existing contacts, reusing the same
    // data set for both queries.
    OpenSql(Format(u" SELECT 1 FROM sms_Contactor WHERE OperId=%s AND FullName=%s",
                   {operId, SqlStr(name)}),
            found);
    if (found.Active() && !found.IsEmpty()) refuse(QStringLiteral("姓名不能与已有联系人重复！"));
    OpenSql(Format(u" SELECT 1 FROM sms_Contactor WHERE OperId=%s AND Mobile=%s",
                   {operId, SqlStr(number)}),
            found);
    if (found.Active() && !found.IsEmpty())
        refuse(QStringLiteral("手机号码不能与已有联系人重复！"));
}

void TfrmSmsSend::SaveReceiverToAddressBook(int row) {
    const TStringGridModel& grid = Receivers();
    // The nickname is saved empty; success or failure is shown in a box.
    const bool saved = DoSql(
        Format(u" INSERT INTO sms_Contactor (FullName, NickName, Mobile, OperId)     VALUES (%s, "
               u"%s, %s, %s) ",
               {SqlStr(grid.Cells(colName, row).trimmed()), SqlStr(QString()),
                SqlStr(grid.Cells(colMobile, row).trimmed()),
                SqlInt(GetClientAppInfo().OperatorId().toLongLong())}));
    box(saved ? QStringLiteral("保存联系人成功！") : QStringLiteral("保存联系人失败！"));
}

void TfrmSmsSend::addPicked(const std::vector<std::pair<QString, QString>>& items) {
    TStringGridModel& grid = Receivers();
    // Picking persons ends group mode: the group row is cleared first, and the picked people are
    // merged into a person grid.
    if (GroupMode) ClearReceivers(grid);
    SetGroupMode(false);
    SetupReceiverGrid(grid, false);
    MergeReceivers(grid, items);
    UpdateCounters(false);
}

void TfrmSmsSend::pickContactors(int mode) {
    const auto& pick = Windows().SelectContactors;
    TSmsRec2 recs;
    // A missing picker or a cancelled pick leaves the grid unchanged.
    if (!pick || !pick(recs, -1, true, mode)) return;
    std::vector<std::pair<QString, QString>> items;
    for (const TSmsRec& rec : recs.Items)
        items.emplace_back(rec.Name, rec.Mobile);
    addPicked(items);
}

void TfrmSmsSend::btnAddContactorClick() {
    pickContactors(1);  // the address book
}

void TfrmSmsSend::btnAddTrelmClick() {
    pickContactors(2);  // the ERP partners
}

void TfrmSmsSend::btnImportClick() {
    const auto& pick = Windows().SelectImportedContactors;
    TContactorRecs recs;
    if (!pick || !pick(recs)) return;
    std::vector<std::pair<QString, QString>> items;
    for (const TContactorRec& rec : recs)
        items.emplace_back(rec.Name, rec.Mobile);
    addPicked(items);
}

void TfrmSmsSend::BtnSelectSmsGroupClick() {
    const auto& pick = Windows().SelectSmsGroup;
    TSmsGroupRec group;
    if (!pick || !pick(group)) return;
    TStringGridModel& grid = Receivers();
    // A group replaces every receiver: row 1 gets the name, the SP code in the number column and
    // the id in the hidden column, and the grid grows from 2 to 3 rows, leaving row 2 blank.
    ClearReceivers(grid);
    SetGroupMode(true);
    SetupReceiverGrid(grid, true);
    const int row = grid.RowCount() - 1;
    grid.SetCells(colName, row, group.Name);
    grid.SetCells(colMobile, row, group.SpCode);
    grid.SetCells(colGroupId, row, QString::number(group.Id));
    grid.SetRowCount(grid.RowCount() + 1);
    UpdateCounters(false);
}

void TfrmSmsSend::btnDeleteContactorClick() {
    TStringGridModel& grid = Receivers();
    DeleteReceiverRow(grid, grid.Row());
    // Once only the title and one row remain, the grid returns to person mode. For example,
    // deleting the only group row shifts the blank row up and leaves RowCount 2.
    if (grid.RowCount() <= 2) {
        SetGroupMode(false);
        SetupReceiverGrid(grid, false);
    }
    UpdateCounters(false);
}

// ---- Content and sending ----

void TfrmSmsSend::chkUserSignClick() {
    // Without signs, the box cannot stay checked; with signs, checking it while nothing is
    // selected selects the first sign.
    if (ui_->cbSign->count() == 0) {
        if (ui_->chkUserSign->isChecked()) {
            box(QStringLiteral("没有个人签名！"));
            ui_->chkUserSign->setChecked(false);
        }
    } else if (ui_->chkUserSign->isChecked() && ui_->cbSign->currentIndex() < 0) {
        ui_->cbSign->setCurrentIndex(0);
    }
    UpdateCounters(true);
}

void TfrmSmsSend::btnSendClick() {
    // Whitespace-only content is cleared and refused.
    if (Trim(contentText()).isEmpty()) {
        box(QStringLiteral("请录入短信内容！"));
        ui_->memContent->clear();
        ui_->memContent->setFocus();
        return;
    }
    // The sign is trimmed here, and the length check applies to the text that will actually be
    // sent.
    const QString text = SendText(contentText(), useSign(), signText());
    if (const QString refusal = SendLengthRefusal(text, useSign()); !refusal.isEmpty()) {
        box(refusal);
        ui_->memContent->setFocus();
        return;
    }
    const TStringGridModel& grid = Receivers();
    QString lastError;
    if (GroupMode) {
        const QString groupName = grid.Cells(colName, 1).trimmed();
        bool ok = false;
        // A group id that is not a number is sent as 0.
        const int groupId = grid.Cells(colGroupId, 1).trimmed().toInt(&ok);
        if (!UserGroupSend(ok ? groupId : 0, text, lastError)) {
            box(lastError);
            return;
        }
        // The content stays in the memo after a group send; only the person path clears it.
        afterSend(groupName, text);
        return;
    }
    QStringList names, numbers;
    CollectReceivers(grid, names, numbers);
    QString list = numbers.join(u',');
    // Validation may rewrite the list; a negative result stops the send.
    if (ValidateMobileList(list, false, true) < 0) return;
    // The list can be empty after validation, even if the grid looked filled.
    if (list.isEmpty()) {
        box(QStringLiteral("请先选择收信人！"));
        ui_->grdReceiver->setFocus();
        return;
    }
    // Without an SP code the message goes out through SendMulti on the operator's account;
    // otherwise through the special SP-code call.
    const bool sent = SpCode.isEmpty() ? SendMulti(list, text, QString(),
                                                   GetClientAppInfo().OperatorId(), lastError)
                                       : SpecialSPCodeSend(text, SpCode, list, lastError);
    if (!sent) {
        box(lastError);
        return;
    }
    // Clearing the memo raises textChanged, so the counters reset before the message is recorded.
    ui_->memContent->clear();
    afterSend(BuildReceiverSummary(names, numbers), text);
}

// The message went out: it is recorded first, so that a failure to read the new remaining
// count can't leave it looking unsent (and sent again).
void TfrmSmsSend::afterSend(const QString& receivers, const QString& text) {
    // The same time stamp goes to both the history memo and the log.
    const TDateTime now = Now();
    AddSentMessage(receivers, text, DateTimeToStr(now));
    TybSmsLog& log = GetSmsLog();
    log.AddSent(receivers, text, GetClientAppInfo().OperatorId(), now);
    ui_->lblRemaining->setText(RemainingCaption(GetRemainingText()));
}

void TfrmSmsSend::btnTemplateClick() {
    const auto& pick = Windows().SelectTemplate;
    QString text;
    if (!pick || !pick(text)) return;
    // An empty template leaves the content as it is.
    if (!text.isEmpty()) setContentText(text);
}

void TfrmSmsSend::btnSmsRecClick() {
    const auto& pick = Windows().PickFromHistory;
    QString mobiles, content;
    if (!pick || !pick(mobiles, content)) return;
    // A reply replaces the receivers with the picked mobiles and the content with the picked text.
    // Names are cleared, so every row's name stays empty.
    ReceiverMobiles = mobiles;
    InitialContent = content;
    ReceiverNames.clear();
    // The history memo is emptied here and reloaded by FillFromArguments.
    ui_->memSmsRecord->clear();
    ClearReceivers(Receivers());
    SetGroupMode(false);
    FillFromArguments(false);
    UpdateCounters(false);  // a reply brings no content whose change would count the numbers
}

void TfrmSmsSend::BtnClearSmsRecClick() {
    // Log rows are deleted from the database first; the memo and the local log are emptied only if
    // that delete succeeds.
    if (!DoSql(Format(u"delete from Sms_Logs where OperId = %s",
                      {SqlStr(GetClientAppInfo().OperatorId())})))
        return;
    ui_->memSmsRecord->clear();
    GetSmsLog().Dataset().EmptyDataSet();
}

void TfrmSmsSend::btnHelpClick() {
    ShowHelpTopic(QStringLiteral("发送短信"));
}

void TfrmSmsSend::btnCloseClick() {
    close();
}

// ---- Show functions ----

namespace {

bool showForm(TfrmSmsSend& form) {
    ExecModal(form);
    // True when the history memo holds text after the window closes; this includes log entries
    // loaded at the start, not only messages sent now.
    return !form.HistoryText().isEmpty();
}

}  // namespace

bool ShowSmsSendForm(const QString& mobiles, const QString& content, const QString& spCode,
                     bool showHistoryButton, const QString& names) {
    TfrmSmsSend form(Application().Window());
    // The fields must be set before FillFromArguments, which reads them.
    form.ReceiverNames = names;
    form.ReceiverMobiles = mobiles;
    form.InitialContent = content;
    form.SpCode = spCode;
    form.SetGroupMode(false);
    form.ShowHistoryButton(showHistoryButton);
    form.FillFromArguments(false);
    return showForm(form);
}

bool ShowSmsGroupSendForm(const QString& groupId, const QString& content,
                          const QString& groupNumber, bool showHistoryButton,
                          const QString& groupName) {
    TfrmSmsSend form(Application().Window());
    form.ReceiverNames = groupName;
    form.ReceiverMobiles = groupId;
    form.InitialContent = content;
    // The group number is marked as such, so leaving group mode later clears it; the group id
    // travels as ReceiverMobiles into the hidden column.
    form.SetGroupNumber(groupNumber);
    form.SetGroupMode(true);
    form.ShowHistoryButton(showHistoryButton);
    form.FillFromArguments(true);
    return showForm(form);
}

}  // namespace yb
