// What every benchmark program needs before it touches a widget or an event
// loop: one application object, offscreen, made on first use.
#pragma once

#include <QApplication>
#include <QtGlobal>

namespace vt::bench {

// Makes the program's App (QApplication unless told otherwise) the first
// time; true only on that call, so a program can set up its own state once.
template <class App = QApplication>
bool EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new App(argc, argv);
    return true;
}

} // namespace vt::bench
