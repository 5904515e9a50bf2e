#pragma once
// What the viewer's own widgets tell assistive technology: text labels as static text, headings,
// buttons, links or list items, readable line by line, a page's list of labels as a list, picture
// windows as windows and fitted pictures as graphics.
#include <QList>
#include <QStringList>

class QAccessibleInterface;
class QObject;
class QString;

namespace qorlith {

class TextLabel;

// The most a page's description holds: what a screen reader reads out when the page comes.
constexpr qsizetype kPageReadingLength = 2000;

// A label's text as a screen reader reads it: as shown, without mnemonic marks, its lines
// separated by "\n".
QString spokenText(const TextLabel& label);
// The same for a label's text `text`.
QString spokenText(const QString& text);
// The texts of `labels` in their order, one a line, cut after at most kPageReadingLength
// characters where a character ends (never inside a character made of several code units).
QString pageReading(const QList<TextLabel*>& labels);
// The same for spoken texts.
QString pageReading(const QStringList& spoken);

// The interface of a viewer widget Qt does not know, or null for any other object.
QAccessibleInterface* viewerAccessibleInterface(const QString& className, QObject* object);
// Installs viewerAccessibleInterface as an accessibility factory; only the first call does so.
void installViewerAccessibility();

} // namespace qorlith
