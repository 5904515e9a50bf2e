#pragma once
// The designer's icons, drawn in code so they stay sharp at any size. Under a dark palette (the
// application's window colour) each is drawn with a light outline round its artwork.
#include <QIcon>
#include <QList>

namespace qorlith::designer {

// File toolbar: page with lines, open folder, floppy disk, disk drive with a green tick, green
// triangle pointing right, a small slide (a frame holding a picture and two lines of text).
QList<QIcon> fileToolbarIcons();
// Section and item toolbars and item kinds: yellow card, blue ball, green ball, grey ball, arrow
// up, arrow down, black cross.
QList<QIcon> listIcons();
// The program's icon: a red bar upper left, a green bar lower right, joined by black lines.
QIcon applicationIcon();

} // namespace qorlith::designer
