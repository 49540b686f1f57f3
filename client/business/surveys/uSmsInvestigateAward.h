#pragma once

// The prize draw of a survey: the phones that gave the answer roll through ten labels until
// the draw picks one of the ten shown; at most five winners, exported as a text file.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>
#include <vector>

class QLabel;

namespace Ui {
class TfrmSmsInvestigateAward;
}

namespace yb {

inline constexpr int kAwardMobileLabels = 10;
inline constexpr int kMaxAwards = 5;

// The ten mobile label texts: from the current candidate on, wrapping after the last; labels
// past the number of candidates are empty. The current candidate stays.
QStringList AwardCarousel(TDataSet& mobiles);
// One step of the rolling labels: the carousel, then the current candidate moves one on
// (back to the first after the last).
QStringList AwardTick(TDataSet& mobiles);
// Draws label k (1 to the number shown, at most 10) with the random seam: its text is the
// winner, added to the winners; the winner's candidate is deleted and the current one kept
// when it still exists. Answers the winner.
QString AwardDraw(TDataSet& mobiles, const QStringList& labels, QStringList& awards);

struct TAwardLabel {
    bool Visible = false;
    QString Text;
};
// Winner label i shows winner i when there is one.
std::array<TAwardLabel, kMaxAwards> AwardLabels(const QStringList& awards);

// The layout of the draw window by the screen's width and the sizes of its parts.
int AwardMobileFontSize(int screenWidth);
int AwardWinnerFontSize(int screenWidth);
int AwardLeftPartWidth(int bodyWidth);
int AwardCentredLeft(int panelWidth, int labelWidth);
// Tops of `count` labels 2 pixels apart, the block centred in the panel.
std::vector<int> AwardLabelTops(int panelHeight, int labelHeight, int count);
struct TAwardButtonLefts {
    int Export = 0;
    int Close = 0;
};
TAwardButtonLefts AwardButtonLefts(int bottomPanelWidth);

// Writes the winners in GBK, one per line ending CR LF, no byte-order mark; replaces the
// file only once all is written. Raises EYbException naming the file when it cannot.
void SaveAwards(const QString& fileName, const QStringList& awards);

class TfrmSmsInvestigateAward : public TYbExceptionForm {
public:
    static constexpr int TimerInterval = 50;

    explicit TfrmSmsInvestigateAward(QWidget* parent = nullptr);
    ~TfrmSmsInvestigateAward() override;

    // The survey and answer whose phones take part.
    void Open(int investigateId, const QString& key);

    void FormShow();
    void btnStartClick();
    void btnAwardClick();
    void btnExportAwardsClick();
    void AwardTimerTimer();
    // Places the panels, labels and buttons for the current size and screen.
    void ArrangeLayout();

    const QStringList& Awards() const { return awards_; }

    TClientDataSet cdsMobiles;
    QTimer AwardTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool HasCandidates();
    void ShowCarousel(const QStringList& texts);
    void ShowAwards();

    std::unique_ptr<Ui::TfrmSmsInvestigateAward> ui_;
    std::array<QLabel*, kAwardMobileLabels> mobileLabels_{};
    std::array<QLabel*, kMaxAwards> awardLabels_{};
    int investigateId_ = 0;
    QString key_;
    QStringList awards_;
    bool busy_ = false;
    bool shown_ = false;
};

}  // namespace yb
