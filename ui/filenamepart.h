#pragma once
// The file name a path ends in, written for both systems' separators.
#include <QString>

namespace qorlith {

// The part of a path after its last separator (on Windows also after a drive colon); the whole
// path when it has none.
QString fileNamePart(const QString& path);

} // namespace qorlith
