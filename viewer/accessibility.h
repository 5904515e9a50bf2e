#pragma once
// What the viewer's own widgets tell assistive technology: text labels as static text, headings,
// buttons or links, readable line by line, picture windows as windows and fitted pictures as
// graphics.
class QAccessibleInterface;
class QObject;
class QString;

namespace qorlith {

// The interface of a viewer widget Qt does not know, or null for any other object.
QAccessibleInterface* viewerAccessibleInterface(const QString& className, QObject* object);
// Installs viewerAccessibleInterface as an accessibility factory; only the first call does so.
void installViewerAccessibility();

} // namespace qorlith
