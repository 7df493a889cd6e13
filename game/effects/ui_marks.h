// Small interface marks that follow the state of other widgets, checked every frame so they are
// right whatever changed that state (a click, a reward, a reset, a scene set-up):
//  - SoftFillEdge: a strip riding on the end of a horizontally filled image, with a soft ramp
//    sprite tinted in the fill's colour, so a wipe reads as a soft sweep instead of a hard cut.
//    Hidden while the fill is empty or full.
//  - SelectionMark: shows `mark` exactly while `isSelected` holds (the chosen tab, the paint in
//    force).
//
// Rules of use: put them on an element of the same canvas as what they follow; an empty `fill`
// or `mark`, or no test, hides or skips the mark with one error line. Main thread only.
#pragma once
#include <functional>

#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game {

class SoftFillEdge : public Component {
    SW_COMPONENT(SoftFillEdge)
public:
    Ref<Image> fill;
    float width = 260;  // reference pixels of the ramp

    void lateUpdate() override;
    void fields(FieldVisitor& f) override;

private:
    bool reported_ = false;
};

class SelectionMark : public Component {
    SW_COMPONENT(SelectionMark)
public:
    Ref<GameObject> mark;
    std::function<bool()> isSelected;

    void onEnable() override { lateUpdate(); }
    void lateUpdate() override;
    void fields(FieldVisitor& f) override;

private:
    bool reported_ = false;
};

}  // namespace sw::game
