/*
 * Runs a survey's prize draw. On first show it fetches the phones that gave the chosen answer into
 * cdsMobiles. A 50 ms timer then rolls them through ten labels by moving the dataset's current
 * record. Stopping draws one of the shown labels at random, deletes that phone from the candidates
 * and adds it to up to five winners, which can be exported as a GBK text file. The free functions
 * hold the carousel, draw and layout arithmetic apart from the widgets, and the Start and Award
 * buttons are enabled in turn.
 */
#include "client/business/surveys/uSmsInvestigateAward.h"

#include "client/service/uSmsCom.h"
#include "client/shell/ybUtilsEx.h"
#include "platform/ui/FileDialog.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Random.h"
#include "platform/win/SaveFile.h"

#include "ui_uSmsInvestigateAward.h"

#include <QDir>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>

namespace yb {

namespace {

int ShownCount(TDataSet& mobiles) {
    if (!mobiles.Active()) return 0;
    // Capped at the ten labels: 3 candidates give 3, and 25 give 10.
    return std::min(mobiles.RecordCount(), kAwardMobileLabels);
}

QString CurrentMobile(TDataSet& mobiles) {
    return mobiles.FieldByName(u"Mobile").AsString();
}

// Moves one on, back to the first after the last.
void NextCandidate(TDataSet& mobiles) {
    mobiles.Next();
    if (mobiles.Eof()) mobiles.First();
}

QString UnwritableText(const QString& fileName) {
    return QStringLiteral("中奖结果无法写入文件%1！").arg(QDir::toNativeSeparators(fileName));
}

}  // namespace

QStringList AwardCarousel(TDataSet& mobiles) {
    // Starts as ten empty strings, so with few candidates the trailing labels stay blank.
    QStringList texts(kAwardMobileLabels);
    const int n = ShownCount(mobiles);
    if (n == 0) return texts;
    // Controls are disabled during the walk so bound views do not follow each step. The guard
    // re-enables them on every exit, and the bookmark brings back the current record. With A, B, C
    // and B current, the labels read B, C, A, then seven blanks.
    mobiles.DisableControls();
    const auto enable = qScopeGuard([&] { mobiles.EnableControls(); });
    const TBookmark current = mobiles.GetBookmark();
    for (int k = 0; k < n; ++k) {
        texts[k] = CurrentMobile(mobiles);
        NextCandidate(mobiles);
    }
    mobiles.GotoBookmark(current);
    return texts;
}

QStringList AwardTick(TDataSet& mobiles) {
    QStringList texts = AwardCarousel(mobiles);
    // Advancing after reading makes the next tick start one further on, so the labels seem to
    // scroll by one every tick.
    if (ShownCount(mobiles) > 0) NextCandidate(mobiles);
    return texts;
}

QString AwardDraw(TDataSet& mobiles, const QStringList& labels, QStringList& awards) {
    const int n = ShownCount(mobiles);
    if (n == 0) return {};
    Randomize();
    // k runs from 1 to n, and the winner is the text of label k-1 as it stood when the roll
    // stopped, so the winner is a phone the user saw.
    const int k = Random(n) + 1;
    QString winner = labels.value(k - 1);
    awards.append(winner);
    mobiles.DisableControls();
    const auto enable = qScopeGuard([&] { mobiles.EnableControls(); });
    const TBookmark current = mobiles.GetBookmark();
    // Checked before Locate moves the record. When the current candidate wins, its bookmark is
    // gone after the delete, so the position Delete leaves is kept.
    const bool currentWins = CurrentMobile(mobiles) == winner;
    if (mobiles.Locate(u"Mobile", winner)) {
        mobiles.Delete();
        // Otherwise go back to the candidate that was current, if its bookmark is still valid.
        if (!currentWins && mobiles.BookmarkValid(current)) mobiles.GotoBookmark(current);
    }
    return winner;
}

std::array<TAwardLabel, kMaxAwards> AwardLabels(const QStringList& awards) {
    std::array<TAwardLabel, kMaxAwards> labels;
    // Winners past five are ignored. Unused slots keep empty text and stay hidden.
    for (int i = 0; i < kMaxAwards && i < awards.size(); ++i)
        labels[i] = {true, awards[i]};
    return labels;
}

int AwardMobileFontSize(int screenWidth) {
    // Only exactly 800 and 1024 get the smaller sizes. Any other width, such as 900 or 1280, gets
    // 32 (52 for winners).
    return screenWidth == 800 ? 16 : screenWidth == 1024 ? 24 : 32;
}

int AwardWinnerFontSize(int screenWidth) {
    return screenWidth == 800 ? 28 : screenWidth == 1024 ? 42 : 52;
}

int AwardLeftPartWidth(int bodyWidth) {
    // 40% of the body, rounded: a body of 1000 gives 400.
    return qRound(0.4 * bodyWidth);
}

int AwardCentredLeft(int panelWidth, int labelWidth) {
    // ArrangeLayout passes a label width at least as wide as the panel, so this is 0 or negative.
    // A panel of 300 and a label of 320 give -10.
    return (panelWidth - labelWidth) / 2;
}

std::vector<int> AwardLabelTops(int panelHeight, int labelHeight, int count) {
    std::vector<int> tops;
    // Each label takes its height plus a 2-pixel gap. A panel of 500, labels of 40 and count 10
    // give (500 - 400 - 20) / 2 = 40, so the tops are 40, 82, 124 and so on.
    int top = (panelHeight - count * labelHeight - 2 * count) / 2;
    for (int i = 0; i < count; ++i, top += labelHeight + 2)
        tops.push_back(top);
    return tops;
}

TAwardButtonLefts AwardButtonLefts(int bottomPanelWidth) {
    // Anchored to the right edge: a width of 800 puts Export at 613 and Close at 712.
    return {bottomPanelWidth - 187, bottomPanelWidth - 88};
}

void SaveAwards(const QString& fileName, const QStringList& awards) {
    QByteArray bytes;
    for (const QString& mobile : awards)
        bytes += toGbk(mobile) + "\r\n";
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any old file in place.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !WriteAndCommit(file, bytes))
        throw EYbException(UnwritableText(fileName));
}

TfrmSmsInvestigateAward::TfrmSmsInvestigateAward(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsInvestigateAward>()) {
    ui_->setupUi(this);
    // The labels are made here and parented to their panels, so Qt frees them with the panels.
    // They are named lblMobile1 to lblMobile10.
    for (int i = 0; i < kAwardMobileLabels; ++i) {
        auto* label = new QLabel(ui_->pnlMobiles);
        label->setObjectName(QStringLiteral("lblMobile%1").arg(i + 1));
        label->setAlignment(Qt::AlignCenter);
        mobileLabels_[i] = label;
    }
    for (int i = 0; i < kMaxAwards; ++i) {
        auto* label = new QLabel(ui_->pnlAwards);
        label->setObjectName(QStringLiteral("lblAward%1").arg(i + 1));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: red;"));
        // Winner labels start hidden; ShowAwards reveals one per winner.
        label->hide();
        awardLabels_[i] = label;
    }
    ui_->btnAward->setEnabled(false);
    AwardTimer.setInterval(TimerInterval);
    // The timer stays stopped until Start. TimerInterval is in milliseconds.
    AwardTimer.stop();
    ConnectGuarded(&AwardTimer, &QTimer::timeout, this, &TfrmSmsInvestigateAward::AwardTimerTimer);
    ConnectGuarded(ui_->btnStart, &QPushButton::clicked, this,
                   &TfrmSmsInvestigateAward::btnStartClick);
    ConnectGuarded(ui_->btnAward, &QPushButton::clicked, this,
                   &TfrmSmsInvestigateAward::btnAwardClick);
    ConnectGuarded(ui_->btnExportAwards, &QPushButton::clicked, this,
                   &TfrmSmsInvestigateAward::btnExportAwardsClick);
    connect(ui_->btnClose, &QPushButton::clicked, this, &QDialog::reject);
    setWindowState(windowState() | Qt::WindowMaximized);
}

TfrmSmsInvestigateAward::~TfrmSmsInvestigateAward() = default;

void TfrmSmsInvestigateAward::Open(int investigateId, const QString& key) {
    investigateId_ = investigateId;
    key_ = key;
}

void TfrmSmsInvestigateAward::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // showEvent comes each time the window becomes visible, so the candidates are fetched only
    // once and the roll and winners are not reset.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmSmsInvestigateAward::resizeEvent(QResizeEvent* event) {
    TYbExceptionForm::resizeEvent(event);
    // Every resize places the labels again from the panels' new sizes and the font sizes for the
    // current screen.
    RunGuarded([this] { ArrangeLayout(); });
}

void TfrmSmsInvestigateAward::FormShow() {
    QVariant packet;
    QString lastError;
    // A refusal aborts before SetData, which leaves cdsMobiles inactive, so Start reports that
    // there are no phones.
    ShowRefusal(InvestigateGetMobiles(investigateId_, key_, packet, lastError), lastError);
    cdsMobiles.SetData(packet);
    // Makes the first candidate current so the carousel starts from it.
    if (cdsMobiles.Active()) cdsMobiles.First();
    ShowCarousel(AwardCarousel(cdsMobiles));
    ArrangeLayout();
}

void TfrmSmsInvestigateAward::ArrangeLayout() {
    // Falls back to the window's own width when there is no screen.
    const int screenWidth = screen() != nullptr ? screen()->geometry().width() : width();
    ui_->pnlLeft->setFixedWidth(AwardLeftPartWidth(ui_->pnlBody->width()));
    // The layouts are activated after the left width is fixed, so the panels' sizes are current
    // before the labels are placed from them.
    if (layout() != nullptr) layout()->activate();
    ui_->pnlBody->layout()->activate();
    ui_->pnlLeft->layout()->activate();
    ui_->pnlRight->layout()->activate();

    const auto place = [](QWidget& panel, auto& labels, int pointSize) {
        QFont font = labels[0]->font();
        font.setPointSize(pointSize);
        font.setBold(true);
        const QFontMetrics metrics(font);
        // As wide as the panel, text centred: numbers come in as phones send them (a 0-number
        // of 12 digits, "+86" before 11) and must show whole.
        const int labelWidth =
            std::max(metrics.horizontalAdvance(QStringLiteral("00000000000")) + 8, panel.width());
        // Four pixels are added to the font height so bold text is not clipped.
        const int labelHeight = metrics.height() + 4;
        const int left = AwardCentredLeft(panel.width(), labelWidth);
        const std::vector<int> tops =
            AwardLabelTops(panel.height(), labelHeight, static_cast<int>(labels.size()));
        for (std::size_t i = 0; i < labels.size(); ++i) {
            labels[i]->setFont(font);
            labels[i]->setGeometry(left, tops[i], labelWidth, labelHeight);
        }
    };
    place(*ui_->pnlMobiles, mobileLabels_, AwardMobileFontSize(screenWidth));
    place(*ui_->pnlAwards, awardLabels_, AwardWinnerFontSize(screenWidth));

    const TAwardButtonLefts lefts = AwardButtonLefts(ui_->pnlBottom->width());
    ui_->btnExportAwards->move(lefts.Export, ui_->btnExportAwards->y());
    ui_->btnClose->move(lefts.Close, ui_->btnClose->y());
}

bool TfrmSmsInvestigateAward::HasCandidates() {
    return cdsMobiles.Active() && !cdsMobiles.IsEmpty();
}

void TfrmSmsInvestigateAward::ShowCarousel(const QStringList& texts) {
    for (int i = 0; i < kAwardMobileLabels; ++i)
        mobileLabels_[i]->setText(texts.value(i));
}

void TfrmSmsInvestigateAward::ShowAwards() {
    const auto labels = AwardLabels(awards_);
    for (int i = 0; i < kMaxAwards; ++i) {
        awardLabels_[i]->setText(labels[i].Text);
        awardLabels_[i]->setVisible(labels[i].Visible);
    }
}

void TfrmSmsInvestigateAward::btnStartClick() {
    if (!HasCandidates()) {
        ShowInfoBox(QStringLiteral("没有待抽奖的手机号码！"));
        return;
    }
    if (awards_.size() >= kMaxAwards) {
        ShowInfoBox(QStringLiteral("一次只能抽5个奖！"));
        return;
    }
    AwardTimer.start();
    ui_->btnStart->setEnabled(false);
    ui_->btnAward->setEnabled(true);
}

void TfrmSmsInvestigateAward::AwardTimerTimer() {
    // A tick that comes while one runs (a box of the guard, say) is dropped.
    if (busy_) return;
    busy_ = true;
    // The guard clears busy_ even when a step throws.
    const auto done = qScopeGuard([this] { busy_ = false; });
    ShowCarousel(AwardTick(cdsMobiles));
}

void TfrmSmsInvestigateAward::btnAwardClick() {
    // The timer is stopped first so the labels cannot change between reading them and drawing.
    AwardTimer.stop();
    QStringList shown;
    for (const QLabel* label : mobileLabels_)
        shown.append(label->text());
    AwardDraw(cdsMobiles, shown, awards_);
    ShowAwards();
    // Redraws from the candidate now current, with the winner gone from the list.
    ShowCarousel(AwardCarousel(cdsMobiles));
    ui_->btnStart->setEnabled(true);
    ui_->btnAward->setEnabled(false);
}

void TfrmSmsInvestigateAward::btnExportAwardsClick() {
    // Checked before the file dialog so the user is not asked for a name when there is nothing to
    // write.
    if (awards_.isEmpty()) {
        ShowInfoBox(QStringLiteral("没有要导出的抽奖结果！"));
        return;
    }
    const QString fileName = PromptForSaveFile({TFileDialogKind::Save, QString(),
                                                QStringLiteral("文本文件(*.txt)|*.txt"),
                                                QStringLiteral("txt"), QStringLiteral("中奖结果")});
    if (fileName.isEmpty()) return;
    SaveAwards(WithDefaultExt(fileName, QStringLiteral("txt")), awards_);
}

}  // namespace yb
