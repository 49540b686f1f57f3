#pragma once

// The dataset side of the data controller: the data link that hears the dataset's events,
// what it reports to the controller, and TtlDbDataProvider, which calls the dataset, keeps
// its cursor's store record and pins a record being edited at its place in the sorted rows.
// Only the controller (utlDbDataController.h) makes and drives one.

#include "lib/UIclassic/core/utlDbFields.h"
#include "platform/data/DB.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace yb {

class TtlCustomDbDataController;
class TtlDbDataProvider;

// What the provider reports to the controller's OnDatasetChange.
class TtlDatasetChange : public TObject {};
class TtlActiveChange : public TtlDatasetChange {
public:
    explicit TtlActiveChange(bool active) : Active(active) {}
    bool Active;
};
class TtlRecordChange : public TtlDatasetChange {
public:
    explicit TtlRecordChange(TField* field) : Field(field) {}
    TField* Field;
};
class TtlLayoutChange : public TtlDatasetChange {};

class TtlDbDataLink : public TDataLink {
public:
    explicit TtlDbDataLink(TtlDbDataProvider& provider) : provider_(&provider) {}

protected:
    void ActiveChanged() override;
    void DataEvent(TDataEvent event, const TDataEventInfo& info) override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void FocusControl(TField* /*field*/) override {}
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    friend class TtlCustomDbDataController;
    TtlDbDataProvider* provider_;
    bool layoutPending_ = false;
    std::uint64_t events_ = 0;  // every event that reached the link
};

struct TtlDBDataSavePosInfo {
    TBookmark Bookmark;
    bool Bof = false;
    bool Eof = false;
    int ActiveRecord = 0;
};

// The dataset side of the controller: the link, the dataset calls, the cursor's store
// record and the marks that keep a record being edited at its place in the sorted rows.
class TtlDbDataProvider {
public:
    explicit TtlDbDataProvider(TtlCustomDbDataController& controller);
    virtual ~TtlDbDataProvider();
    TtlDbDataProvider(const TtlDbDataProvider&) = delete;
    TtlDbDataProvider& operator=(const TtlDbDataProvider&) = delete;

    virtual void Append();
    // The record to focus after deleting the focused one (-1 none).
    virtual int PrepareDelete();
    virtual bool BookmarkValid(const TBookmark& bookmark);
    virtual bool CanDelete();
    virtual bool CanModify();
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);
    virtual void DataChanged(int kind, int item, int record);
    virtual void Delete();
    virtual void AfterDelete();
    virtual void EndScroll();
    virtual int CurrentRecordIndex();
    virtual void Insert();
    virtual void CreatePendingRecord(bool append);
    virtual void Cancel();
    virtual bool FieldsChanged() { return false; }
    virtual bool Modified();
    virtual bool Editing();
    virtual bool Eof();
    virtual bool IsActiveAndBidirectional();
    virtual bool CannotModify() { return !CanModify(); }
    virtual void ResetPendingMarks();
    virtual void RecordChanged(TField* field);

    TtlCustomDbDataController& Controller() const { return *controller_; }
    TtlDbDataLink& DataLink();
    TDataSet* DataSet() const;
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);

    void BeginLoad();
    void EndLoad();
    bool Loading() const { return loadLock_ > 0; }
    void SavePosition();
    void RestorePosition();
    void RecordLoaded(int recordIndex);
    void BeginScroll();
    bool Scrolling() const { return scrollLock_ > 0; }
    // Moves the dataset to a record number and the current record index with it.
    void MoveToRecNo(int recNo);
    void MoveCurrentRecord(int distance) { currentRecord_ += distance; }
    void SetCurrentRecord(int recordIndex) { currentRecord_ = recordIndex; }
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }
    // Forgets the remembered records that named a removed record.
    void RecordRemoved(int recordIndex);
    // Pins the edited record at its row (the dataset entered edit state).
    void PinEditedRecord();

    int PinnedRecord() const { return pinned_; }
    int AfterRecord() const { return after_; }
    int BeforeRecord() const { return before_; }

private:
    friend class TtlDbDataLink;

    TtlCustomDbDataController* controller_;
    std::unique_ptr<TtlDbDataLink> link_;
    TtlDBDataSavePosInfo savedPos_;
    std::function<void(TDataSet&)> savedBeforeScroll_;
    std::function<void(TDataSet&)> savedAfterScroll_;
    bool handlersSaved_ = false;
    int pinned_ = tlNoRecord;
    int after_ = tlNoRecord;
    int before_ = tlNoRecord;
    bool inserted_ = false;
    int currentRecord_ = -1;
    int loadLock_ = 0;
    int scrollLock_ = 0;
    bool changed_ = false;
    bool ownRecNoMove_ = false;
    bool creatingPending_ = false;
};

}  // namespace yb
