#pragma once

// Stand-in of the outlook bar pack: headers with a caption and a 24-pixel image, each
// holding buttons with a name, caption, hint and 16-pixel image. One header is open at a
// time and shows its buttons; headers and buttons can be hidden one by one. The pack's style
// preset and the space left of the buttons are kept as values (the look is Qt's).
//
//   TgaOutlookBar bar;
//   TgaOutlookHeader* reports = bar.AddHeader(u"hdReports"_s, u"报告"_s, icon);
//   TgaOutlookButton* daily = reports->AddButton(u"btnDaily"_s, u"当日"_s, u"hint"_s, icon);
//   QObject::connect(daily, &QToolButton::clicked, ...);
//   bar.OpenHeader(reports);

#include <QColor>
#include <QIcon>
#include <QList>
#include <QToolButton>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace yb {

inline constexpr int kOutlookHeaderImageSize = 24;
inline constexpr int kOutlookButtonImageSize = 16;

class TgaOutlookBar;

// A button of a header: the object name is its name, the tool tip its hint.
class TgaOutlookButton : public QToolButton {
public:
    explicit TgaOutlookButton(QWidget* parent = nullptr);
};

class TgaOutlookHeader : public QWidget {
public:
    explicit TgaOutlookHeader(QWidget* parent = nullptr);

    QString Caption() const;
    void SetCaption(const QString& caption);
    void SetImage(const QIcon& image);
    // The caption strip that opens the header when clicked.
    QToolButton* CaptionButton() const { return caption_; }

    TgaOutlookButton* AddButton(const QString& name, const QString& caption, const QString& hint,
                                const QIcon& image);
    QList<TgaOutlookButton*> Buttons() const { return buttons_; }
    TgaOutlookButton* Button(const QString& name) const;

    bool IsOpen() const;
    QColor BackgroundColor() const { return background_; }
    void SetBackgroundColor(const QColor& color);

private:
    friend class TgaOutlookBar;
    void SetOpen(bool open);

    QToolButton* caption_;
    QWidget* panel_;
    QVBoxLayout* panelLayout_;
    QList<TgaOutlookButton*> buttons_;
    QColor background_;
};

class TgaOutlookBar : public QWidget {
public:
    explicit TgaOutlookBar(QWidget* parent = nullptr);

    // A new header at the end, made by CreateHeader.
    TgaOutlookHeader* AddHeader(const QString& name, const QString& caption, const QIcon& image);
    QList<TgaOutlookHeader*> Headers() const { return headers_; }
    TgaOutlookHeader* Header(const QString& name) const;

    // Shows the header's buttons and closes the others.
    void OpenHeader(TgaOutlookHeader* header);
    TgaOutlookHeader* OpenedHeader() const;

    int StylePreset() const { return stylePreset_; }
    void SetStylePreset(int preset) { stylePreset_ = preset; }
    int LeftButtonSpace() const { return leftButtonSpace_; }
    void SetLeftButtonSpace(int space);

protected:
    // The header class of the bar; descendants make their own.
    virtual TgaOutlookHeader* CreateHeader();

private:
    QVBoxLayout* layout_;
    QList<TgaOutlookHeader*> headers_;
    int stylePreset_ = 0;
    int leftButtonSpace_ = 0;
};

}  // namespace yb
