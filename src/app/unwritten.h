#pragma once
// The status line's words for the files a payment left unwritten (they stay
// owed, and are written before the next save). A failure names its file in
// quotes; failures that differ only in that file (one cause, such as a full
// disk, for several files) are told as one, naming each of its files. A
// file is named by its path below the contest folder: the contest folder
// is the operator's own, and the line has no room to repeat it. Every
// failure is told whole in the notice box of the payment that met it.

#include <QString>
#include <QStringList>

namespace app {

// How much of the failures the line names: at most `files` files of each
// cause and the first `causes` causes, each with the number of the others
// ("та ще N"); a negative value names every one.
struct UnwrittenShown {
    int files = -1;
    int causes = -1;
};

// "Не вдалося оновити файли журналу: " and the causes, in the order first
// met, each once. Empty for no failure.
QString unwrittenNotice(const QStringList &failures, const QString &startDir,
                        UnwrittenShown shown = {});

// The forms of the notice from the whole one to the shortest (one file of
// one cause), each shorter than the one before: the status line shows the
// first that fits its room.
QStringList unwrittenNoticeForms(const QStringList &failures, const QString &startDir);

} // namespace app
