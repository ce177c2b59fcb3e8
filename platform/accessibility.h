// The names and roles a screen reader speaks for the program's controls
// (the toolkit's accessibility, over AT-SPI). A name comes from what the
// control shows, so it changes with the language of the window:
// - pictures, images and labels that answer a click (a Click handler is
//   connected) are buttons, named by their accessible name, else their
//   caption, else their tool tip (or hover text); pressing one raises Click;
// - controls registered by the libraries that own them (the slider, the
//   SoftBtn site) name and act the same way, with a value for sliders;
// - text boxes, combo boxes and lists are named by their caption: the label
//   (or check box) left of them on the same row, else right above them,
//   linked each time their window shows; a combo box speaks its entry as
//   its name and its caption as its label, so one that the window names
//   itself is labelled by that name (the text field of an editable one is
//   named by the caption too);
// - a control without a caption of its own carries an accessible name,
//   which its window sets like a caption;
// - every window of the program is a window, named by its title.
#pragma once

#include <QAccessible>
#include <QString>
#include <functional>

class QWidget;

namespace platform {

// What the toolkit needs to know of a kind of control.
struct AccessibleKind {
    QAccessible::Role role = QAccessible::PushButton;
    // The control's own name for itself (its caption); "" when it has none.
    std::function<QString(const QWidget*)> caption;
    // False while the control answers nothing (it then reads as a picture
    // or a text). Null: always.
    std::function<bool(const QWidget*)> operable;
    // Sliders: value, range and setting the value. Null for other kinds.
    std::function<double(const QWidget*)> value;
    std::function<double(const QWidget*)> minimum;
    std::function<double(const QWidget*)> maximum;
    std::function<void(QWidget*, double)> setValue;
    // Buttons that stay down until pressed again: whether this one does, and
    // whether it is down. Null: never.
    std::function<bool(const QWidget*)> checkable;
    std::function<bool(const QWidget*)> checked;
    // What a press does, as a click of the mouse would. Null: raise Click.
    std::function<void(QWidget*)> press;
};

// Installs the program's accessibility (once per process; every window does
// it when it is made).
void InstallAccessibility();

// Makes the controls of a class (its class name, as moc spells it,
// "platform::VbImage") known with their kind.
void RegisterAccessibleKind(const char* className, AccessibleKind kind);

// Links the text boxes, combo boxes and lists of a window to their caption
// labels (see above). Controls with an accessible name keep it.
void LinkCaptionLabels(QWidget* window);

// The name a screen reader speaks for a widget (for tests and logs).
QString AccessibleNameOf(QWidget* w);

} // namespace platform
