#pragma once

// The incremental search of the data controller: focuses the next row whose display text in
// a column starts with the typed text. The data-aware grid reaches it through
// IgaDataControllerSearch (the controller's SearchIntf).

#include "lib/UIclassic/core/utlDbGridsIntf.h"
#include "platform/win/Classes.h"

#include <QString>

namespace yb {

class TtlCustomDbDataController;

// Focuses the next row whose display text in a column starts with a typed text (letter case
// ignored). The search state (item, text, active) lives in the controller.
class TtlDataControllerSearch : public TObject, public IgaDataControllerSearch {
public:
    explicit TtlDataControllerSearch(TtlCustomDbDataController& controller)
        : controller_(&controller) {}

    bool Locate(int itemIndex, const QString& text) override;
    bool LocateNext(bool forward) override;

    TtlCustomDbDataController& Controller() const { return *controller_; }

protected:
    virtual void FocusRecordOfRow(int rowIndex);
    // The first matching row from `start` towards `end` inclusive (-1: the last row going
    // forward, row 0 going back); -1 when none.
    virtual int FindRow(int start, int end, bool forward, const QString& text);

private:
    TtlCustomDbDataController* controller_;
};

}  // namespace yb
