/*
 * Holds the shell's helpers for prompts, error boxes, GBK character counts and number and
 * mobile-list checks, plus two data classes. TOMPDataSource wraps a client dataset, gives empty
 * values while it is inactive and notifies its attached TOMPObject observers. A TOMPObject
 * attaches through SetDataSource and detaches when destroyed. It copies the dataset's records into
 * a string grid or into TItemStrings, whose lines each own an optional item.
 */
#include "client/shell/ybUtilsEx.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/CommaText.h"

#include <QHash>

namespace yb {

namespace {

const QString kHintCaption = QStringLiteral("提示");

bool isGbkLeadByte(unsigned char byte) {
    // Any byte outside this range counts as a single-byte character.
    return byte >= 0x81 && byte <= 0xFE;
}

bool isSign(QChar c) {
    return c == u'+' || c == u'-';
}

}  // namespace

bool AskYesNo(const QString& text) {
    return ShowMessageBox({kHintCaption, text, TMsgIcon::None, TMsgButtons::YesNo}) == IDYES;
}

void ShowExceptionMessage(const Exception& error) {
    const QString text = error.Message().isEmpty() ? QStringLiteral("未知异常！") : error.Message();
    ShowMessageBox({kHintCaption, text, TMsgIcon::Error, TMsgButtons::Ok});
}

int CountMbcsChars(QByteArrayView gbkText) {
    int count = 0;
    qsizetype pos = 0;
    const qsizetype size = gbkText.size();
    // Stops at the end or at the first NUL. For example, bytes 41 B0 A1 42 count as 3: one byte,
    // the pair, one byte.
    while (pos < size && gbkText[pos] != '\0') {
        // A lead byte takes its trail byte along unless the text ends there.
        const bool pair = isGbkLeadByte(static_cast<unsigned char>(gbkText[pos])) &&
                          pos + 1 < size && gbkText[pos + 1] != '\0';
        pos += pair ? 2 : 1;
        ++count;
    }
    return count;
}

bool IsNumberText(const QString& text) {
    // Accepts an optional sign, digits and at most one point: "-12.5" and ".5" pass, while "",
    // "+", "1." and "1.2.3" fail.
    QStringView rest = QStringView(text).trimmed();
    if (rest.isEmpty()) return false;
    if (isSign(rest.front())) {
        rest = rest.mid(1);
        if (rest.isEmpty()) return false;
    }
    qsizetype pointAt = -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'.') {
            if (pointAt >= 0) return false;
            pointAt = i;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    if (pointAt == rest.size() - 1) return false;
    // With a leading zero, no further zero may follow in the integral part: "0.5" passes, while
    // "00" and "0102" fail.
    if (rest.front() == u'0') {
        const QStringView integral = pointAt >= 0 ? rest.left(pointAt) : rest;
        if (integral.mid(1).contains(u'0')) return false;
    }
    return true;
}

QString NormalizeMobileListEx(const QString& text) {
    QString result = text;
    // The full-width comma becomes ',' and trailing commas are dropped, so "a，b," becomes "a,b".
    result.replace(QChar(0xFF0C), u',');
    while (result.endsWith(u','))
        result.chop(1);
    return result;
}

int CheckMobileListEx(QString& text) {
    // The caller's text is replaced by the normalized form even when a check below throws.
    text = NormalizeMobileListEx(text);
    // An empty list passes. 0 is the only value returned; every failure throws.
    if (text.isEmpty()) return 0;
    const QStringList numbers = SetCommaText(text);
    for (int i = 0; i < numbers.size(); ++i) {
        const QString position = QStringLiteral("第") + QString::number(i + 1);
        // 0 passes, -2 and -3 have their own messages, and any other code is reported as a wrong
        // digit count.
        switch (CheckMobile(numbers[i])) {
            case 0:
                break;
            case -2:
                throw EYbException(position + QStringLiteral("个手机号含有非数字字符。"));
            case -3:
                throw EYbException(position + QStringLiteral("个手机号不是13,15或0开头。"));
            default:
                throw EYbException(position + QStringLiteral("个手机号位数不正确。"));
        }
    }
    // Duplicates are looked for only after every number has passed. The hash keeps each number's
    // first 1-based position, so equal numbers 2 and 5 name 第2个 and 第5个.
    QHash<QString, int> seen;
    for (int i = 0; i < numbers.size(); ++i) {
        const auto earlier = seen.constFind(numbers[i]);
        if (earlier != seen.cend()) {
            throw EYbException(
                QStringLiteral("第%1个与第%2个手机号码重复。").arg(earlier.value()).arg(i + 1));
        }
        seen.insert(numbers[i], i + 1);
    }
    return 0;
}

bool IsNumberKeyAllowed(const QString& text, QChar key, int caret, bool allowDot) {
    // Digits and the NUL character always pass. A sign passes into an empty text, or at caret 0
    // when the text does not start with a sign; a point passes only when allowed and none is there
    // yet.
    if ((key >= u'0' && key <= u'9') || key == QChar(0)) return true;
    if (isSign(key)) return text.isEmpty() || (caret == 0 && !isSign(text.front()));
    if (key == u'.') return allowDot && !text.contains(u'.');
    return false;
}

// ---- TOMPDataSource ----

TOMPDataSource::TOMPDataSource(QObject* owner)
    : QObject(owner), dataset_(std::make_unique<TClientDataSet>()) {}

TOMPDataSource::~TOMPDataSource() = default;

void TOMPDataSource::NotifyChanged() {
    // By index: an observer may leave the list while it is told.
    for (int i = 0; i < ObserverCount(); ++i)
        observers_[i]->DataChanged();
}

void TOMPDataSource::ExtraNotify() {
    for (int i = 0; i < ObserverCount(); ++i)
        observers_[i]->ExtraNotification();
}

bool TOMPDataSource::Eof() const {
    // An inactive source reads as ended, so loops over it stop at once.
    return !Active() || dataset_->Eof();
}

// Inactive, each FieldAs* gives its empty value: false, 0, 0.0 or an empty string.
bool TOMPDataSource::FieldAsBoolean(QStringView fieldName) const {
    return Active() && dataset_->FieldByName(fieldName).AsBoolean();
}

TDateTime TOMPDataSource::FieldAsDateTime(QStringView fieldName) const {
    return Active() ? dataset_->FieldByName(fieldName).AsDateTime() : TDateTime(0);
}

double TOMPDataSource::FieldAsFloat(QStringView fieldName) const {
    return Active() ? dataset_->FieldByName(fieldName).AsFloat() : 0.0;
}

int TOMPDataSource::FieldAsInteger(QStringView fieldName) const {
    return Active() ? dataset_->FieldByName(fieldName).AsInteger() : 0;
}

QString TOMPDataSource::FieldAsString(QStringView fieldName) const {
    if (!Active()) return {};
    // FindField lets an unknown field name give an empty string.
    const TField* field = dataset_->FindField(fieldName);
    return field != nullptr ? field->AsString() : QString();
}

void TOMPDataSource::First() {
    if (Active()) dataset_->First();
}

void TOMPDataSource::Next() {
    if (Active()) dataset_->Next();
}

bool TOMPDataSource::Active() const {
    return dataset_->Active();
}

int TOMPDataSource::RecordCount() const {
    return Active() ? dataset_->RecordCount() : 0;
}

TOMPObject* TOMPDataSource::Observer(int index) const {
    return observers_.at(index);
}

void TOMPDataSource::Attach(TOMPObject* observer) {
    // Null and repeated observers are ignored, so each is told once per notification.
    if (observer != nullptr && !observers_.contains(observer)) observers_.append(observer);
}

void TOMPDataSource::Detach(TOMPObject* observer) {
    observers_.removeAll(observer);
}

// ---- TItemStrings ----

const QString& TItemStrings::Strings(int index) const {
    return lines_.at(static_cast<std::size_t>(index)).Text;
}

TmvObject* TItemStrings::Objects(int index) const {
    return lines_.at(static_cast<std::size_t>(index)).Object.get();
}

int TItemStrings::IndexOf(QStringView text) const {
    for (int i = 0; i < Count(); ++i) {
        if (lines_[static_cast<std::size_t>(i)].Text == text) return i;
    }
    return -1;
}

void TItemStrings::Add(QString text, std::unique_ptr<TmvObject> object) {
    lines_.push_back({std::move(text), std::move(object)});
}

std::unique_ptr<TmvObject> TItemStrings::TakeObject(int index) {
    return std::move(lines_.at(static_cast<std::size_t>(index)).Object);
}

void TItemStrings::DeleteFirst(int count) {
    // The count is clamped to 0..Count(), so a count that is too large empties the list.
    lines_.erase(lines_.begin(), lines_.begin() + qBound(0, count, Count()));
}

void TItemStrings::Delete(int index) {
    // at() checks the index first and throws for one out of range before erase uses it.
    static_cast<void>(lines_.at(static_cast<std::size_t>(index)));
    lines_.erase(lines_.begin() + index);
}

// ---- TOMPObject ----

TOMPObject::TOMPObject(QObject* owner) : QObject(owner) {}

TOMPObject::~TOMPObject() {
    // Detaching keeps the source from calling a destroyed observer.
    if (source_) source_->Detach(this);
}

void TOMPObject::SetDataSource(TOMPDataSource* source) {
    // Setting the same source again does nothing, not even DataChanged.
    if (source == source_) return;
    if (source_) source_->Detach(this);
    source_ = source;
    if (source != nullptr) {
        source->Attach(this);
        DataChanged();
    }
}

void TOMPObject::FreeItem(std::unique_ptr<TmvObject> item) {
    item.reset();
}

std::unique_ptr<TmvObject> TOMPObject::CreateItem(const QString& /*fieldName*/) {
    // By default the lines carry no item.
    return nullptr;
}

QString TOMPObject::GetFieldText(const QString& fieldName) {
    return source_ ? source_->FieldAsString(fieldName) : QString();
}

void TOMPObject::GetFieldNames(QStringList& /*names*/) {}

void TOMPObject::FillGridRow(TStringGridModel& grid, const QStringList& names, int row) {
    // Column 0 holds the row number and column i the field names[i], so names[0] is never read.
    grid.SetCells(0, row, QString::number(row));
    for (int column = 1; column < names.size(); ++column) {
        grid.SetCells(column, row, source_ ? source_->FieldAsString(names[column]) : QString());
    }
}

bool TOMPObject::IsActive() const {
    return source_ && source_->Active();
}

void TOMPObject::ClearItems(TItemStrings& strings) {
    // Items are freed from line 0 on and the lines dropped together: erasing line 0 once per
    // item would cost the square of the count. A failing FreeItem drops the lines up to its
    // own.
    int freed = 0;
    try {
        for (; freed < strings.Count(); ++freed)
            FreeItem(strings.TakeObject(freed));
    } catch (...) {
        strings.DeleteFirst(freed + 1);
        throw;
    }
    strings.Clear();
}

void TOMPObject::FillGrid(TStringGridModel& grid) {
    QStringList names;
    GetFieldNames(names);
    BeginFill();
    try {
        if (IsActive() && source_->RecordCount() > 0) {
            // One header row plus one per record: 5 records give 6 rows, filled from row 1.
            grid.SetRowCount(source_->RecordCount() + 1);
            source_->First();
            for (int row = 1; row < grid.RowCount(); ++row) {
                if (source_->Eof()) break;
                try {
                    FillGridRow(grid, names, row);
                } catch (...) {
                    // The cursor still moves past the failed record before the error goes on.
                    source_->Next();
                    throw;
                }
                source_->Next();
            }
        } else {
            // No data: two rows, with row 1 blanked in each named column.
            grid.SetRowCount(2);
            for (int column = 0; column < names.size(); ++column)
                grid.SetCells(column, 1, {});
        }
    } catch (...) {
        // EndFill runs on both paths, also when a row throws.
        EndFill();
        throw;
    }
    EndFill();
}

void TOMPObject::FillStrings(TItemStrings& strings, const QString& fieldName) {
    // The list is cleared even for an inactive source.
    strings.Clear();
    if (!IsActive()) return;
    source_->First();
    while (!source_->Eof()) {
        QString text = GetFieldText(fieldName);
        // One line per record: the field's text from GetFieldText and the item from CreateItem,
        // which is null by default.
        strings.Add(std::move(text), CreateItem(fieldName));
        source_->Next();
    }
}

}  // namespace yb
