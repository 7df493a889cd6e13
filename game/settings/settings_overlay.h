// What the settings add over every screen: the gamepad's focus ring and the frame-rate counter.
// Both live on one object, `SettingsOverlay`, that survives scene loads, on a canvas above all
// the game's own, and neither takes a press.
//
// The focus ring: while a pad is connected and no machine is being driven (menus, dialogs, the
// pause and results panels, the objective's OK), the d-pad moves an outline between the controls
// a finger could tap now (uncovered, interactable), A taps the one outlined, and a slider takes
// d-pad left/right as steps of a twentieth of its range. A control inside a scroll view is
// scrolled into sight when the ring reaches it. B is the back key (game/settings/key_map.h).
//
// Rules of use:
//  - installPlayerSettings() (once per engine, before the first scene) makes the modules, the key
//    map and the overlay object.
//  - Only the controls of the top-most canvas layer among those reachable count, so a panel that
//    opens over the page takes the ring. The ring starts on the control nearest the screen's
//    centre and keeps its control while it stays reachable; when it goes away (a page or dialog
//    closed) the ring starts again there. A tap by A needs the ring on the control for a frame
//    first, so the A that opened a page does not also press what the ring lands on there.
//  - Main thread only.
#pragma once
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace sw::game {

class FocusRing : public Component {
    SW_COMPONENT(FocusRing)
public:
    Ref<RectTransform> bars[4];  // bottom, top, left, right
    Ref<GameObject> ring;        // their parent, shown while a control is outlined

    GameObject* focused() const { return focused_.get(); }
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    std::vector<Selectable*> candidates(Ui& ui) const;
    bool driving(Ui& ui) const;
    void move(Ui& ui, const std::vector<Selectable*>& all, Vec2 dir);
    void scrollIntoView(Ui& ui, GameObject* o);
    void draw(Ui& ui);
    static int layerOf(GameObject* o);  // the sort order of the canvas it draws on
    Ref<GameObject> focused_;
};

class FrameRateCounter : public Component {
    SW_COMPONENT(FrameRateCounter)
public:
    Ref<Text> label;
    void update() override;
    void fields(FieldVisitor& f) override;

private:
    double since_ = 0;
    int frames_ = 0;
    float shown_ = 0;
};

// Makes the settings' modules (PlayerSettings, Gamepad, ControlBindings with the key map) and
// the overlay object.
void installPlayerSettings(Engine& e);

}  // namespace sw::game
