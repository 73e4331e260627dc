#pragma once

#include "ExternToolModule.h"

#include <QString>
#include <QVector>

class IMarkToolBase;

// Every tool is created from the module and class names its record carries.
// The module "Cordane" is this library; every other module is a plug-in of
// the program directory's "MarkTools" folder, named after its file (libAbc.so
// gives Abc).

// A new built-in tool, or null for a class name this library does not offer.
IMarkToolBase* CreateToolCordane(const QString& className);
IMarkToolBase* CreateToolInstance(CreateToolFunc create, const QString& className);
// Null when no loaded module of that name offers the class.
IMarkToolBase* CreateToolInstanceClass(const QString& module, const QString& className);

// Loads every plug-in of the folder; called once at start-up, in the GUI thread.
void LoadExternToolModules();
QVector<ExternToolModule*> GetExternModules();
// Unloads them all; only after every tool a plug-in made is gone.
void FreeExternModules();

// The loaded modules in load order.
extern QVector<ExternToolModule*> g_externModules;
