#include "client/service/uSkinData.h"

#include <memory>

namespace yb {

namespace {

// Index 0: a light grey look; index 1 (the one loaded): the blue look of the product.
const char* const skinLight = R"(
QWidget { background-color: #f2f2f2; color: #202020; }
QPushButton { border: 1px solid #a0a0a0; border-radius: 3px; padding: 3px 10px;
              background-color: #e6e6e6; }
QPushButton:hover { background-color: #dadada; }
)";

// Spin boxes and date-time edits keep the system frame: a border of their own would leave
// their step buttons to the style sheet, which draws them without arrows.
const char* const skinBlue = R"(
QWidget { background-color: #eaf2fb; color: #1b2a3a; }
QMenuBar, QMenu { background-color: #dce9f7; }
QMenu::item:selected { background-color: #b9d4f1; }
QPushButton, QToolButton { border: 1px solid #7fa7d6; border-radius: 3px; padding: 3px 10px;
                           background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                               stop:0 #f7fbff, stop:1 #cfe0f4); }
QPushButton:hover, QToolButton:hover { background-color: #d8e8fa; }
QPushButton:pressed, QToolButton:pressed { background-color: #b9d4f1; }
QLineEdit, QTextEdit, QPlainTextEdit, QComboBox {
    background-color: #ffffff; border: 1px solid #9dbbe0; }
QAbstractSpinBox { background-color: #ffffff; }
QHeaderView::section { background-color: #d3e3f6; border: 1px solid #a9c4e6; padding: 2px; }
QTabBar::tab:selected { background-color: #ffffff; }
QTabBar::tab { background-color: #dce9f7; border: 1px solid #a9c4e6; padding: 3px 8px; }
)";

std::unique_ptr<TdmSkinData>& instance() {
    static std::unique_ptr<TdmSkinData> data;
    return data;
}

}  // namespace

TdmSkinData::TdmSkinData()
    : SkinStore({QString::fromUtf8(skinLight), QString::fromUtf8(skinBlue)}) {}

TdmSkinData* GetSkinData() {
    return instance().get();
}

void CreateSkinData() {
    auto& data = instance();
    if (data) return;
    data = std::make_unique<TdmSkinData>();
    data->SkinData.LoadFromStore(data->SkinStore, 1);
    if (!data->SkinData.Active()) data->SkinData.SetActive(true);
}

void InitSkin() {
    CreateSkinData();
}

void ApplySkin(QWidget& form) {
    if (const TdmSkinData* data = GetSkinData()) data->SkinData.ApplyTo(form);
}

}  // namespace yb
