#pragma once
// One program per contest folder: the running program holds an exclusive
// lock on the folder itself (flock on the folder's descriptor), so a second
// copy started on the same folder is refused before it writes anything. The
// system drops the lock when the process ends, however it ends: a copy
// killed or crashed never blocks the next start. No lock file is made.
//
// Main thread only.

#include <QString>

namespace app {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock() { release(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    // Takes the lock on `folder`. False, with the message for the operator
    // naming the folder, when another program holds it or the folder cannot
    // be opened.
    bool acquire(const QString &folder, QString *error);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace app
