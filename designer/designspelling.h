#pragma once
// The document check's place in the main window (frmDesignSpelling.cpp).
class TfrmDesign;

// Moves the check's entry, with its separator, to the end of both lists' context menus, before
// the separator above Undo: after the groups other units insert there once the menus are made.
void placeSpellingEntries(TfrmDesign& window);
