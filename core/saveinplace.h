#pragma once
// The in-place path of a save, for a file a rename would make another: the old content copied to a
// synced backup first, which puts it back when the write over it fails.
#include <QByteArrayView>
#include <QString>

#include <vector>

namespace qorlith::saving {

// Writes over the existing file and cuts it to the new length, after copying it to a backup that is
// complete, synced and its name synced before the first byte of the file is written, and locked
// until the save ends; it goes once the new content is synced. A
// write that fails part way puts the backup's bytes back; where even that fails, the backup stays
// and `keptBackup` (when given) says where. Without a backup nothing is written. `why` gets the
// reason of a failure.
bool saveInPlace(const QString& target, const std::vector<QByteArrayView>& chunks, QString* why,
                 QString* keptBackup);

} // namespace qorlith::saving
