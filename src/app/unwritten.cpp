/*
 * Builds the status-line text for log files a payment could not update. causesOf turns the failure
 * messages into causes: when the first quoted text of a failure is an absolute path, the failure
 * is split into the words before and after it, and failures with equal surrounding words merge
 * into one cause that collects each distinct file, shortened to its path below startDir.
 * unwrittenNotice joins the first causes after a fixed prefix. unwrittenNoticeForms calls it with
 * ever smaller limits and keeps only forms strictly shorter than the last one kept.
 */
#include "app/unwritten.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace app {

namespace {

// One cause: the words around the file, and every file it was met for.
struct Cause {
    // For an unnamed failure, before holds the whole message and after stays empty.
    QString before, after;
    bool named = false; // the failure names a file
    QStringList files;
};

QString belowContestFolder(const QString &path, const QString &startDir) {
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QString folder = QDir::cleanPath(QDir::fromNativeSeparators(startDir));
    // The slash added to the folder keeps a sibling such as "C:/Log2" from matching start folder
    // "C:/Log". A file outside the folder, or an empty startDir, gives the path back exactly as
    // passed in, not cleaned.
    if (!folder.isEmpty() && file.startsWith(folder + QLatin1Char('/')))
        return QDir::toNativeSeparators(file.mid(folder.size() + 1));
    return path;
}

QList<Cause> causesOf(const QStringList &failures, const QString &startDir) {
    // The first quoted text that is a path names the failure's file.
    static const QRegularExpression quoted(QStringLiteral("^(.*?)\"([^\"]+)\"(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QList<Cause> causes;
    for (const QString &f : failures) {
        Cause c;
        QString file;
        // Only the first quoted text is tried. If it is not an absolute path, the failure is
        // unnamed even when a later quote holds one.
        const auto m = quoted.match(f);
        if (m.hasMatch() && QDir::isAbsolutePath(QDir::fromNativeSeparators(m.captured(2)))) {
            c.before = m.captured(1);
            c.after = m.captured(3);
            c.named = true;
            file = belowContestFolder(m.captured(2), startDir);
        } else {
            c.before = f;
        }
        // Causes match on the named flag and both surrounding texts and stay in the order first
        // met. A repeated unnamed failure collapses into one cause, and a repeated file is listed
        // once.
        const auto same = std::find_if(causes.begin(), causes.end(), [&c](const Cause &k) {
            return k.named == c.named && k.before == c.before && k.after == c.after;
        });
        if (same == causes.end()) {
            if (c.named)
                c.files << file;
            causes << c;
        } else if (c.named && !same->files.contains(file)) {
            same->files << file;
        }
    }
    return causes;
}

// "повідомлення" after 1-4 (but 11-14), "повідомлень" after the others.
QString messagesWord(int n) {
    // Example: 3 gives "повідомлення", 12 gives "повідомлень" through tens, and 22 gives
    // "повідомлення" again.
    const int tens = n % 100, ones = n % 10;
    return ones >= 1 && ones <= 4 && !(tens >= 11 && tens <= 14) ? QStringLiteral("повідомлення")
                                                                 : QStringLiteral("повідомлень");
}

QString causeText(const Cause &c, int files) {
    if (!c.named)
        return c.before;
    const qsizetype named = files < 0 ? c.files.size() : std::min<qsizetype>(files, c.files.size());
    QStringList quotedFiles;
    // At least one file is quoted even when files is 0. A named cause always has one, since
    // causesOf adds it on creation.
    for (qsizetype i = 0; i < std::max<qsizetype>(named, 1); ++i)
        quotedFiles << QLatin1Char('"') + c.files[i] + QLatin1Char('"');
    QString names = quotedFiles.join(QStringLiteral(", "));
    // Example: with three files and files = 1 the text reads "\"a\" та ще 2".
    if (c.files.size() > quotedFiles.size())
        names += QStringLiteral(" та ще %1").arg(c.files.size() - quotedFiles.size());
    return c.before + names + c.after;
}

} // namespace

QString unwrittenNotice(const QStringList &failures, const QString &startDir,
                        UnwrittenShown shown) {
    const QList<Cause> causes = causesOf(failures, startDir);
    if (causes.isEmpty())
        return {};
    // A negative count tells every cause. Otherwise the count is clamped to 1..causes, so 0 still
    // tells one.
    const qsizetype told =
        shown.causes < 0 ? causes.size() : std::clamp<qsizetype>(shown.causes, 1, causes.size());
    QStringList parts;
    for (qsizetype i = 0; i < told; ++i)
        parts << causeText(causes[i], shown.files);
    QString text =
        QStringLiteral("Не вдалося оновити файли журналу: ") + parts.join(QStringLiteral("; "));
    // Example: 5 causes with 2 told append "; та ще 3 повідомлення".
    if (const int more = int(causes.size() - told); more > 0)
        text += QStringLiteral("; та ще %1 %2").arg(more).arg(messagesWord(more));
    return text;
}

QStringList unwrittenNoticeForms(const QStringList &failures, const QString &startDir) {
    const QList<Cause> causes = causesOf(failures, startDir);
    if (causes.isEmpty())
        return {};
    // The count starts at 1, so a list of unnamed causes leaves the files loop empty.
    qsizetype mostFiles = 1;
    for (const Cause &c : causes)
        mostFiles = std::max(mostFiles, c.files.size());
    QStringList forms{unwrittenNotice(failures, startDir)};
    const auto add = [&](UnwrittenShown shown) {
        const QString form = unwrittenNotice(failures, startDir, shown);
        // Because a form must be strictly shorter than the last one kept, the list falls in length
        // and never repeats.
        if (form.size() < forms.last().size())
            forms << form;
    };
    // Files per cause are cut first with all causes told. Then, with one file each, causes are cut
    // down to one, so the last candidate is {1, 1}.
    for (int files = int(mostFiles) - 1; files >= 1; --files)
        add({files, -1});
    for (int told = int(causes.size()) - 1; told >= 1; --told)
        add({1, told});
    return forms;
}

} // namespace app
