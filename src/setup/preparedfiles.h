#pragma once
// Several files replaced as one: each new content is first written whole to a
// temporary file beside its target (flushed and synced), and only when every
// file is ready are they all put in place. A failure at any point leaves every
// old file as it was and names the file that failed.
//
// Use: add() every file (any failure: stop, the destructor or abort() removes
// the temporaries), then commit(). Main thread only; not copyable.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace setup {

class PreparedFiles {
public:
    PreparedFiles() = default;
    ~PreparedFiles();
    PreparedFiles(const PreparedFiles &) = delete;
    PreparedFiles &operator=(const PreparedFiles &) = delete;

    // Writes `lines` (Windows-1251, CR LF) to a temporary file in the folder
    // of `path`, or, when `path` is a symbolic link, in that of the file it
    // names, which is the one put in place (platform::rewriteTarget). False,
    // with a message naming `path`, when the folder is missing, a folder
    // stands at `path` or the write fails.
    bool add(const QString &path, const QStringList &lines, QString *error);

    // Puts every prepared file in place. Each old file is first kept under a
    // second name (a hard link), so when a file cannot be put in place every
    // file already replaced gets its old content back; the message names the
    // file that failed. The set is empty afterwards either way.
    bool commit(QString *error);

    // Removes the temporary files; no file in place changes.
    void abort();

    // The prepared files, each with the file it replaces, in the order added.
    struct Staged {
        QString temp, path;
    };
    std::vector<Staged> staged() const;
    // Forgets the prepared files without removing them: a caller that has
    // recorded them to be put in place (see filesteps.h) moves them itself.
    void release() { entries_.clear(); }

    QStringList paths() const; // the files replaced, in the order added

    // Tests: called as each file is prepared ("prepared") and each put in
    // place ("placed"), so a test can kill the process at every step.
    static void setStepHook(std::function<void(const char *)> hook);
    bool isEmpty() const { return entries_.empty(); }

private:
    struct Entry {
        QString path;
        QString temp;
        QString backup; // set during commit when an old file was kept
    };
    std::vector<Entry> entries_;
};

} // namespace setup
