#pragma once

// The data-aware in-place editor's links. The link reports its dataset's events through two
// hooks, so a column or an editor can follow a second dataset without deriving a link.

#include "platform/data/DB.h"

#include <functional>

namespace yb {

class TgaLookupSourceLink : public TDataLink {
public:
    std::function<void(TgaLookupSourceLink&)> OnDataChange;
    std::function<void(TgaLookupSourceLink&)> OnLayoutChange;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override { dataChange(); }
    void LayoutChanged() override { layoutChange(); }
    void RecordChanged(TField* field) override;

private:
    void dataChange() {
        if (OnDataChange) OnDataChange(*this);
    }
    void layoutChange() {
        if (OnLayoutChange) OnLayoutChange(*this);
    }
};

}  // namespace yb
