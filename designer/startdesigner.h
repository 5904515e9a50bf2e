#pragma once
// The designer's start, for its entry point and the tests that start it as it starts.
#include <QStringList>

// The designer's start-up after the application exists: creates the main window and the text
// dialog, loads the document named by the first argument (when present and not empty) and shows
// the window. `arguments` excludes the program name.
void StartDesigner(const QStringList& arguments);
