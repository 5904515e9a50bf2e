#pragma once
// The viewer's start-up.
#include <QStringList>
#include <memory>

class TfrmMain;

// Creates the main window and, when the first argument is present and not empty, loads that
// document (reporting a failed load), captions the window after it and builds the contents.
// Shows the main window. Errors raised by the loader pass through.
std::unique_ptr<TfrmMain> StartViewer(const QStringList& args);
