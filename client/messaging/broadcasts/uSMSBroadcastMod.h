#pragma once

// The broadcast editor: type, content with its length, and the finish date and time; saves
// through the relay.

#include "client/shell/ybFormIntf.h"
#include "platform/win/DateTime.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSMSAddBroadcast;
}

namespace yb {

inline constexpr int kMaxBroadcastDays = 30;

// "" when the finish date may be taken, else the refusal: before today, or a month or more
// after it.
QString CheckBroadcastFinishDate(TDateTime finishDate, TDateTime today);
// "广播内容：字数 %d"
QString BroadcastContentCaption(const QString& content);

class TfrmSMSAddBroadcast : public TYbExceptionForm {
public:
    explicit TfrmSMSAddBroadcast(QWidget* parent = nullptr);
    ~TfrmSMSAddBroadcast() override;

    int BroadcastId = -1;
    bool ModifyMode = false;
    bool Saved = false;

    void Prepare(bool modifyMode, int id, const QString& content, TDateTime finishTime,
                 int typeIndex);
    bool SaveBroadcast();

    void mmoContentChange();
    void btnOKClick();
    void btnCancelClick();

private:
    std::unique_ptr<Ui::TfrmSMSAddBroadcast> ui_;
};

// True when the broadcast was saved.
bool ShowBroadcastEditor(bool modifyMode, int id, const QString& content, TDateTime finishTime,
                         int typeIndex);

}  // namespace yb
