#pragma once
// Which of the program's own windows was active before the one being
// activated now.
//
// A window's activation handler must run only when the active window of the
// program changes from one of its forms to another: not when a message box
// or a file dialog over it closes (those are not forms), and not when the
// user comes back from another program (the last active form is the same).
// Qt reports all of these as the same activation event, so the forms are
// told apart from everything else here: a form is a top-level window whose
// class is one of ours, named Tform...
#include <QPointer>
#include <QWidget>

namespace FormActivation {

// Starts watching the application's activation events; idempotent.
void Install();

// During the activation event of a form: the form that was active before it
// (itself when it was active last, null when there was none).
QWidget* Previous();

}  // namespace FormActivation
