#pragma once
// The widget side of the mdlSys procedures.
class QWidget;

namespace vt {

// Sets the enabled state of the controls inside the form's group boxes
// (frames). With no frame every frame's contents change, nested frames and
// theirs included; with a frame only its direct contents change. A frame's
// own state is never changed by its own pass.
void EnabledFrameControls(QWidget* form, bool enabled, QWidget* frame = nullptr);

} // namespace vt
