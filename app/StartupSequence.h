#pragma once

#include "MainWindow.h"

class QGlobalApplication;
class QWidget;

// The program's start-up and shutdown, step by step; main() builds the
// application object and runs RunOrbisk(). Each step is a function of its
// own, so the start-up tests can run them one by one.

// Makes the program directory the working directory (the card library
// resolves its files and libPortalis against it) and sets UTF-8 as the
// locale's codec; both before the language manager exists.
void PrepareProcess();
// Registers "Font/TTF/wqy-zenhei.ttc" of the program directory and, when
// that succeeds, makes the application font "Sans Serif" at 10 points.
void RegisterInterfaceFont();
// Shows the main window, frameless and maximised when the interface
// configuration asks for it.
void ShowMainWindow(QWidget* window, bool frameless);
class SingleInstanceGuard;

// The end of the program after its event loop: the main window's shutdown
// (host server, cards, threads, window, plug-ins), the links that serve to
// the process's end (UDP status, discovery, camera), then the guard, so a
// new start never opens the card while this instance still closes it; then
// the end action.
void EndProgram(SingleInstanceGuard& guard, MainWindow::EndRequest request);
// After the program ended: flushes the file systems and restarts or powers
// off the machine as the main window was asked; a failure goes to the error log.
void RunEndAction(MainWindow::EndRequest request);
// Everything after the application object: returns 0 in every case, also
// when another instance runs.
int RunOrbisk(QGlobalApplication& app);
