#pragma once

#include "lib/mivra/mvClasses.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"
#include "platform/win/SysUtils.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace yb {

// The user-facing error of the newer windows: raised with a Chinese text that the form kit
// shows unchanged in a box captioned "提示" while the window keeps running.
YB_DECLARE_EXCEPTION(EYbException, Exception);

// A box with the text, captioned "提示", with Yes and No; true for Yes.
bool AskYesNo(const QString& text);

// The form kit's error box: the exception's message ("未知异常！" when it is empty),
// captioned "提示", with the error icon.
void ShowExceptionMessage(const Exception& error);

// Characters of a GBK text, a double-byte character counting one. Counting ends at the
// end of the bytes or at a NUL byte.
int CountMbcsChars(QByteArrayView gbkText);

// Whether the text is a plain decimal number: blanks around it ignored, an optional sign
// followed by digits with at most one inner point; a leading "0" may not be followed by
// another "0" before the point ("00" and "0100" fail, "01" and "0.05" pass).
bool IsNumberText(const QString& text);

// Full-width commas become "," and trailing commas are cut.
QString NormalizeMobileListEx(const QString& text);

// Normalises the list in place (NormalizeMobileListEx) and checks each number in order;
// the first bad number, or else the first repeat, raises EYbException with its position.
// 0 when the list is valid (an empty list included).
int CheckMobileListEx(QString& text);

// Key filter of numeric edits (callers let Backspace through before asking): digits and
// #0 pass; a sign only into an empty text or at caret 0 of a text without a sign; a point
// only with allowDot and when the text has none yet.
bool IsNumberKeyAllowed(const QString& text, QChar key, int caret, bool allowDot);

// ---- Observable data source and its observers ----
//
// A source owns one client dataset and tells its observers when it has reloaded; an
// observer turns the rows into grid rows, list lines or item objects:
//   TGroupsSource source;              // loads its Dataset(), then NotifyChanged()
//   TGroupList list;                   // a TOMPObject that overrides DataChanged
//   list.SetDataSource(&source);       // attaches and calls DataChanged at once
// String grids are TStringGrid models whose row 0 holds the titles and column 0 the row
// numbers.

class TOMPObject;

class TOMPDataSource : public QObject {
public:
    explicit TOMPDataSource(QObject* owner = nullptr);
    ~TOMPDataSource() override;

    TClientDataSet& Dataset() { return *dataset_; }
    const TClientDataSet& Dataset() const { return *dataset_; }

    // DataChanged of every observer, in list order.
    virtual void NotifyChanged();
    // ExtraNotification of every observer, in list order.
    virtual void ExtraNotify();

    // The current row of the dataset; while it is not active: true, false, 0 and "".
    bool Eof() const;
    bool FieldAsBoolean(QStringView fieldName) const;
    TDateTime FieldAsDateTime(QStringView fieldName) const;
    double FieldAsFloat(QStringView fieldName) const;
    int FieldAsInteger(QStringView fieldName) const;
    // "" also when the dataset has no such field.
    QString FieldAsString(QStringView fieldName) const;
    void First();
    void Next();
    bool Active() const;
    int RecordCount() const;

    // The observers, which the source does not own.
    int ObserverCount() const { return static_cast<int>(observers_.size()); }
    TOMPObject* Observer(int index) const;
    // Adds the observer once.
    void Attach(TOMPObject* observer);
    void Detach(TOMPObject* observer);

private:
    std::unique_ptr<TClientDataSet> dataset_;
    QList<TOMPObject*> observers_;
};

// Lines of text, each with an item object that the list owns (FillStrings, ClearItems).
class TItemStrings {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    const QString& Strings(int index) const;
    TmvObject* Objects(int index) const;
    int IndexOf(QStringView text) const;
    void Add(QString text, std::unique_ptr<TmvObject> object = nullptr);
    // Takes the item object of a line out of the list.
    std::unique_ptr<TmvObject> TakeObject(int index);
    void Delete(int index);
    // Lines 0 to count - 1 go.
    void DeleteFirst(int count);
    void Clear() { lines_.clear(); }

private:
    struct Line {
        QString Text;
        std::unique_ptr<TmvObject> Object;
    };
    std::vector<Line> lines_;
};

class TOMPObject : public QObject {
public:
    explicit TOMPObject(QObject* owner = nullptr);
    // Leaves its source, so that the source never calls an observer that is gone.
    ~TOMPObject() override;

    // The source, or none (also once the source is gone).
    TOMPDataSource* Source() const { return source_.data(); }
    // Leaves the old source and attaches to the new one, which is asked for its rows at once.
    void SetDataSource(TOMPDataSource* source);

    // Told by the source.
    virtual void DataChanged() {}
    virtual void ExtraNotification() {}

    virtual void BeginFill() {}
    // editKind: 1 add, 2 modify.
    virtual void SaveItem(int /*editKind*/) {}
    virtual void EndFill() {}
    virtual void FreeItem(std::unique_ptr<TmvObject> item);
    // The item object for the current row; none in the base.
    virtual std::unique_ptr<TmvObject> CreateItem(const QString& fieldName);
    virtual QString GetFieldText(const QString& fieldName);
    // The grid's field names by column; entry 0 stands for the row-number column.
    virtual void GetFieldNames(QStringList& names);
    virtual void FillGridRow(TStringGridModel& grid, const QStringList& names, int row);
    // A source is set and its dataset is active.
    virtual bool IsActive() const;
    // Every line's object goes through FreeItem and the line goes.
    virtual void ClearItems(TItemStrings& strings);
    // Row count = records + 1 filled from the first record on, or 2 with row 1 emptied.
    virtual void FillGrid(TStringGridModel& grid);
    // One line per record: GetFieldText and CreateItem of the field.
    virtual void FillStrings(TItemStrings& strings, const QString& fieldName);

private:
    QPointer<TOMPDataSource> source_;
};

}  // namespace yb
