/*
 * Runs the survey list dialog. The account's surveys are loaded from the service into
 * cdsInvestigate and shown in a grid bound through dsInvestigate, and the buttons act on the
 * current row. Modify, finish and send need an open survey (a non-zero CurrentOpenId), results and
 * the draw work on any survey, and add needs none. Every call that changes a survey is followed by
 * LoadInvestigates, so the grid shows the service's state afterwards.
 */
#include "client/business/surveys/uSmsInvestigate.h"

#include "client/business/surveys/uSmsInvestigateAward.h"
#include "client/business/surveys/uSmsInvestigateEdit.h"
#include "client/business/surveys/uSmsInvestigateResult.h"
#include "client/messaging/send/uSmsSend.h"
#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsInvestigate.h"

#include <QPainter>
#include <QPixmap>

namespace yb {

namespace {

// The header's picture: a question sheet with answer marks.
QPixmap SurveyPicture() {
    QPixmap picture(48, 48);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x33, 0x55, 0x99), 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(8, 4, 32, 40), 3, 3);
    painter.setBrush(QColor(0x33, 0x99, 0x55));
    // Three rows 10 pixels apart, at y = 12, 22 and 32. Each row is an answer dot with a line
    // level with its middle (y + 3).
    for (int row = 0; row < 3; ++row) {
        const int y = 12 + row * 10;
        painter.drawEllipse(QRectF(13, y, 6, 6));
        painter.drawLine(QPointF(23, y + 3), QPointF(35, y + 3));
    }
    return picture;
}

}  // namespace

QString InvestigateDrawKey(TDataSet& answers) {
    QString key;
    int highest = 0;
    if (!answers.Active()) return key;
    bool first = true;
    // The first record always sets the key, even when its count is 0. Later records replace it
    // only with a strictly larger count, so ties keep the earlier one. Counts 3, 5, 5 pick the
    // second record.
    for (answers.First(); !answers.Eof(); answers.Next(), first = false) {
        const int count = answers.FieldByName(u"Count").AsInteger();
        if (first || count > highest) {
            key = answers.FieldByName(u"Key").AsString();
            highest = count;
        }
    }
    // When every count is 0 (for example 0, 0), highest stays 0 and the key is dropped, so the
    // draw reports that there is no data.
    return highest > 0 ? key : QString();
}

bool InvestigateFinished(TDataSet& surveys) {
    // Reads the current record only, and compares text, so only an exact "True" counts as closed.
    return surveys.FieldByName(u"Finished").AsString() == u"True";
}

TfrmSmsInvestigate::TfrmSmsInvestigate(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsInvestigate>()) {
    ui_->setupUi(this);
    ui_->imgTitle->setPixmap(SurveyPicture());
    TSMSDbGrid& grid = grdInvestigate();
    grid.SetOptions(TSMSDbGrid::CommonOptions);
    grid.SetDefaultRowHeight(24);
    grid.AddColumns(
        {{u"Title", u"标题", 0}, {u"Content", u"内容", 285}, {u"SPCode2", u"调查分配号码", 163}});
    grid.SetDataSource(&dsInvestigate);
    ConnectGuarded(ui_->btnAdd, &QPushButton::clicked, this, &TfrmSmsInvestigate::btnAddClick);
    ConnectGuarded(ui_->btnModify, &QPushButton::clicked, this,
                   &TfrmSmsInvestigate::btnModifyClick);
    ConnectGuarded(ui_->btnFinish, &QPushButton::clicked, this,
                   &TfrmSmsInvestigate::btnFinishClick);
    ConnectGuarded(ui_->btnSend, &QPushButton::clicked, this, &TfrmSmsInvestigate::btnSendClick);
    ConnectGuarded(ui_->btnResult, &QPushButton::clicked, this,
                   &TfrmSmsInvestigate::btnResultClick);
    ConnectGuarded(ui_->btnAward, &QPushButton::clicked, this, &TfrmSmsInvestigate::btnAwardClick);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The first load runs under RunGuarded, as the button handlers do under ConnectGuarded,
    // because ShowRefusal aborts when the service refuses.
    RunGuarded([this] { LoadInvestigates(); });
}

TfrmSmsInvestigate::~TfrmSmsInvestigate() {
    // The grid is a child widget and outlives the members.
    grdInvestigate().SetDataSource(nullptr);
}

TSMSDbGrid& TfrmSmsInvestigate::grdInvestigate() {
    return *ui_->grdInvestigate;
}

void TfrmSmsInvestigate::LoadInvestigates() {
    QVariant packet;
    QString lastError;
    ShowRefusal(GetInvestigates(packet, lastError), lastError);
    // SetData comes after ShowRefusal, so a refusal aborts before the data is replaced and the
    // previous list stays.
    cdsInvestigate.SetData(packet);
}

int TfrmSmsInvestigate::CurrentId() {
    // An inactive or empty dataset gives 0, which every handler reads as "no current survey". A
    // stored id of 0 would read the same way.
    if (!cdsInvestigate.Active() || cdsInvestigate.IsEmpty()) return 0;
    return cdsInvestigate.FieldByName(u"Id").AsInteger();
}

int TfrmSmsInvestigate::CurrentOpenId() {
    const int id = CurrentId();
    // A closed survey gives 0, so modify, finish and send do nothing on it.
    return id != 0 && !InvestigateFinished(cdsInvestigate) ? id : 0;
}

// A new survey needs no current one: an account without surveys starts here.
void TfrmSmsInvestigate::btnAddClick() {
    TfrmInvestigateEdit editor(this);
    editor.SetHeading(QStringLiteral("新建短信调查"));
    // Nothing is sent unless the editor is accepted, and the list is reloaded even when the
    // service refuses the new survey.
    if (ExecModal(editor) != QDialog::Accepted) return;
    QString lastError;
    ShowRefusal(InvestigateApply(editor.Title(), editor.Content(), lastError), lastError);
    LoadInvestigates();
}

void TfrmSmsInvestigate::btnModifyClick() {
    const int id = CurrentOpenId();
    if (id == 0) return;
    TfrmInvestigateEdit editor(this);
    editor.SetHeading(QStringLiteral("修改短信调查"));
    editor.SetTexts(cdsInvestigate.FieldByName(u"Title").AsString(),
                    cdsInvestigate.FieldByName(u"Content").AsString());
    if (ExecModal(editor) != QDialog::Accepted) return;
    // The question comes only after the editor is accepted. Answering Yes asks the service to
    // clear the existing results together with the change.
    const bool removeResult =
        ShowMessageBox({QStringLiteral("系统提示"),
                        QStringLiteral("调查修改之后，之前的调查结果可能失效，是否需要清除已有的"
                                       "调查结果?"),
                        TMsgIcon::Question, TMsgButtons::YesNo}) == IDYES;
    QString lastError;
    ShowRefusal(InvestigateModify(id, editor.Title(), editor.Content(), removeResult, lastError),
                lastError);
    LoadInvestigates();
}

void TfrmSmsInvestigate::btnFinishClick() {
    const int id = CurrentOpenId();
    if (id == 0) return;
    QString lastError;
    // Closing needs an open survey. After the reload the row reads as finished, so modify, finish
    // and send stop working on it.
    ShowRefusal(InvestigateFinish(id, lastError), lastError);
    LoadInvestigates();
}

void TfrmSmsInvestigate::btnSendClick() {
    if (CurrentOpenId() == 0) return;
    // Opens the send form with the survey's content and its SPCode. The grid shows SPCode2
    // instead.
    ShowSmsSendForm(QString(), cdsInvestigate.FieldByName(u"Content").AsString(),
                    cdsInvestigate.FieldByName(u"SPCode").AsString(), false, QString());
}

void TfrmSmsInvestigate::btnResultClick() {
    // Results can also be seen for closed surveys, so this uses CurrentId and not CurrentOpenId.
    const int id = CurrentId();
    if (id == 0) return;
    TfrmInvestigateResult form(this);
    form.SetInvestigateId(id);
    ExecModal(form);
}

void TfrmSmsInvestigate::btnAwardClick() {
    const int id = CurrentId();
    if (id == 0) return;
    QVariant packet;
    QString lastError;
    // The draw is based on the same answer counts the result form shows. InvestigateDrawKey picks
    // the answer whose phones take part.
    ShowRefusal(InvestigateResult(id, packet, lastError), lastError);
    TClientDataSet answers;
    answers.SetData(packet);
    const QString key = InvestigateDrawKey(answers);
    // An empty key means no rows or all counts 0. The user gets a notice and the draw window does
    // not open.
    if (key.isEmpty()) {
        ShowInfoBox(QStringLiteral("还没有调查数据，不能抽奖！"));
        return;
    }
    TfrmSmsInvestigateAward form(this);
    form.Open(id, key);
    ExecModal(form);
}

void ShowSmsInvestigate() {
    // Parented to the application's main window. The form lives on the stack, so it is freed when
    // ExecModal returns.
    TfrmSmsInvestigate form(Application().Window());
    ExecModal(form);
}

}  // namespace yb
