#pragma once

// The look of the messenger and tool-window modes: one skin engine per process, loaded by
// the start of those modes and applied by the windows when they are created. The docked
// mode loads none and its windows keep the system look.

#include "platform/ui/Skin.h"

class QWidget;

namespace yb {

class TdmSkinData {
public:
    TdmSkinData();

    TSkinStore SkinStore;  // the skins this module ships
    TSkinData SkinData;    // the engine
};

// The process's skin module: null until CreateSkinData; never freed.
TdmSkinData* GetSkinData();
// Creates the module once, loads the skin at index 1 of the store and activates the engine.
void CreateSkinData();
void InitSkin();
// Skins the form and its controls when the module exists; otherwise nothing.
void ApplySkin(QWidget& form);

}  // namespace yb
