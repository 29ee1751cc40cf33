#pragma once
// DataSet: one table of the log database seen through a cursor, with the
// behaviour the log window was built on (a table component with a static
// cursor): a filtered, ordered view; first/next/eof walks; Locate; an
// edit buffer with insert/edit/post/cancel; after-post and after-delete
// events; and a disable counter for the data-aware controls.
//
// The view lives in memory (row id + texts per row). It is loaded on open,
// on a filter or index change and on refresh(), and updated in place by
// post and delete, so walks and scans cost microseconds.
//
// How the view behaves:
// - Order: by the index fields, compared as text, except NR_S, QRB and PTS,
//   which compare as whole numbers (so serial 1000 follows 999). For those
//   three the order is: empty texts, then whole numbers by value, then any
//   other text as text. Ties go by row id, the order the records were logged.
//   No index fields: row id order.
// - Filter: one "FIELD = 'value'" condition, exact and case-sensitive.
// - A posted insert or edit lands at its sort position and the cursor stays
//   on it. A posted insert that does not pass the filter is stored but not
//   shown. A record that no longer passes the filter after an edit (a QSO
//   moved to another band) leaves the view at once, as a deleted one does:
//   the cursor goes to the record that followed, or to the new last one.
// - A pending insert is not a row of the view (the model does not show it)
//   until it is posted.
// - Leaving Edit/Insert by navigation (first, last, next, prior, locate,
//   gotoRowId, insert, append, refresh, filter or index change, close)
//   posts the record when a field was written and cancels it otherwise.
// - Each post and delete is one transaction. When it fails, DataError is
//   thrown, the database and the view are unchanged and the state stays
//   Edit/Insert, so the caller can cancel. Inside an outer
//   Database::transaction() the write commits with the outer one; when
//   the outer one rolls back, call refresh().
// - Table and field names are checked against the table's columns; values
//   are always bound. SQL never holds typed text.
//
// Threading: main thread only, like the Database it reads.

#include "platform/database.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QAbstractItemModel;

namespace platform {

class LogModel;

enum class DataSetState { Inactive, Browse, Edit, Insert };

class DataSet : public QObject {
    Q_OBJECT
public:
    // Throws DataError when the table does not exist.
    DataSet(Database &db, const QString &tableName, QObject *parent = nullptr);
    ~DataSet() override; // posts a pending modified record; errors are only logged

    QString tableName() const { return table_; }
    QStringList fieldNames() const { return fields_; }
    int fieldCount() const { return int(fields_.size()); }
    int fieldIndex(const QString &field) const; // case-insensitive; -1 when unknown
    int fieldSize(const QString &field) const;  // the record's field length, 0 when unknown

    void open();
    void close();
    bool active() const { return state_ != DataSetState::Inactive; }

    // View: the rows of the table that pass the filter, in the index order.
    void setIndexFieldNames(const QString &names); // "", "NR_S", "DATE,TIME", any comma list
    QString indexFieldNames() const { return indexNames_; }
    void setFilter(const QString &field, const QString &value); // one "FIELD = 'value'"
    void clearFilter();
    // Accepts "FIELD = 'value'" ('' inside the value for a quote) or ""; the
    // value is parsed out and bound. Throws DataError for anything else.
    void setFilterText(const QString &text);
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    QString filterText() const; // "BAND = '144'": display only, never used as SQL

    // Cursor over the view.
    void first();
    void last();
    void next();
    void prior();
    bool eof() const {
        ensureLoaded();
        return eof_;
    }
    bool bof() const {
        ensureLoaded();
        return bof_;
    }
    bool isEmpty() const {
        ensureLoaded();
        return rows_.empty() && state_ != DataSetState::Insert;
    }
    int recordCount() const {
        ensureLoaded();
        return int(rows_.size());
    }
    int recNo() const {
        ensureLoaded();
        return cur_;
    } // 0-based view row, -1 when none

    // Current record (the edit buffer in Edit/Insert); "" for NULL or no record.
    QString fieldText(const QString &field) const;
    QString fieldText(int fieldIndex) const;
    // The field as a whole number; DataError for an empty or non-numeric text
    // (the conversion error the totals rely on).
    int fieldInt(const QString &field) const;
    void setFieldText(const QString &field, const QString &value); // Edit/Insert only
    void setFieldText(int fieldIndex, const QString &value);
    bool modified() const { return modified_; }

    // Exact (case-sensitive, whole text) or prefix search over the view in
    // its current order; moves the cursor to the first match and returns
    // true, else leaves the cursor and returns false.
    bool locate(const QString &field, const QString &value, bool partialKey = false);
    // Several fields at once (BAND and QRA for the new-square test): every
    // field must match; partialKey makes each a prefix test.
    bool locate(const QStringList &fields, const QStringList &values, bool partialKey = false);

    // Bookmarks: the row id of the current record (-1 when none), and a move
    // to the view row holding a row id (false, cursor unchanged, when none).
    qint64 currentRowId() const;
    bool gotoRowId(qint64 rowId);
    int viewRowOf(qint64 rowId) const; // -1 when not in the view

    // Editing, as the window's data-aware controls expect it. insert() and append() start a new
    // record (it lands at its sort position when posted); edit() edits the current one (on an empty
    // view it starts an insert; in Edit/Insert it does nothing); post() writes it in one committed
    // transaction and fires afterPost (nothing in Browse); cancel() drops it.
    void insert();
    void append();
    void edit();
    void post();
    void cancel();
    // The current record, one committed transaction, then afterDelete. In
    // Insert state it cancels instead. The cursor goes to the record that
    // followed, or to the new last one.
    void deleteRecord();
    // Every record of the table (not just the view): one DELETE, afterDelete once.
    void deleteAll();
    DataSetState state() const { return state_; }

    // Edit hook: what else an edit of a record of this table owes, recorded
    // in the edit's own transaction. `rowId` is the record edited, `before`
    // holds its stored values before the edit, `after` the values written,
    // in fieldNames() order. Inserts and deletes do not call it.
    // Contract: called on the main thread, INSIDE the edit's transaction,
    // after the edit's statement ran and before it commits (inside an
    // outer Database::transaction() it commits with the outer one). The hook
    // may write to the same Database (those writes commit or roll back with
    // the record); it must not touch this DataSet (no navigation, post or
    // delete). An exception from the hook rolls the edit back and leaves
    // the DataSet as a failed post does. An empty function removes it.
    using EditHook =
        std::function<void(qint64 rowId, const QStringList &before, const QStringList &after)>;
    void setEditHook(EditHook hook) { editHook_ = std::move(hook); }

    // Reload the view from the database; the cursor stays on the same
    // record when it still shows, else on the same position.
    void refresh();
    // A record written and committed through other statements of the
    // database (the log core's own): it joins the view at its sort position
    // (the cursor on it), changes in place (the cursor stays on its record)
    // or leaves it, as the table now holds it. Call after the commit: the model's signals and afterScroll
    // run here. A pending edit or insert is left as it is.
    void rowWritten(qint64 rowId);

    // Data-aware controls: a counter, for a run of changes shown at its end.
    // While > 0 the model emits no changes; enableControls() reaching 0
    // resets the model once.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }
    int disableCount() const { return disabled_; }
    // A hold on the controls while the table is only read (the log grid
    // while a call is typed): they keep showing where they stand and do not
    // follow the cursor. The model still shows every change, and the hold
    // ends by itself at the first write of the view: a post, a delete, a
    // record written through other statements, a refresh, and every setting
    // of the filter or the order, also one that leaves it as it was. So the
    // controls never list a view the table no longer has, whichever path
    // changed it. endHold() ends it at once; holding twice is one hold.
    void holdControls() { held_ = true; }
    void endHold() { held_ = false; }
    bool controlsHeld() const { return held_; }

    // LogModel over the view (columns = fields), owned by the DataSet.
    QAbstractItemModel *model();
    LogModel *logModel();

    // Fast access to the view without moving the cursor.
    int viewRowCount() const {
        ensureLoaded();
        return int(rows_.size());
    }
    QString viewText(int row, int fieldIndex) const;
    qint64 viewRowId(int row) const;

signals:
    void afterPost();   // after every successful post (insert or edit)
    void afterDelete(); // after a deleteRecord() and once after deleteAll()
    void afterScroll(); // the cursor moved (first/last/next/prior/locate/goto/delete)

private:
    friend class LogModel;
    friend class Database;
    void databaseClosing();
    Database &db() const;
    struct Row {
        qint64 id = 0;
        std::vector<QString> v;
    };

    // The view is read from the database when it is first needed, not at
    // open(): a filter or index set right after opening costs no second load,
    // and a large table costs nothing until it is used.
    void ensureLoaded() const;
    void requireActive(const char *what) const;
    int requireField(const QString &field) const;
    void checkBrowseMode();            // post when modified, else cancel
    std::vector<Row> loadRows() const; // the view from the database, sorted
    // Installs a new view with a model reset; the cursor goes to keepId when
    // it shows, else to keepPos clamped.
    void replaceRows(std::vector<Row> rows, qint64 keepId, int keepPos);
    void reloadToFirst();
    bool less(const Row &a, const Row &b) const;
    int sortPosition(const Row &r) const; // rows strictly before r
    // A row into the view at its sort position, and a changed row moved to
    // its new one, with the model told; each returns the row's position.
    int placeNew(Row r);
    int placeChanged(int from, Row r);
    // Takes row `at` out of the view (and the grid); the rows left.
    int eraseViewRow(int at);
    bool passesFilter(const Row &r) const;
    void invalidateLookups();
    void moveTo(int row);
    void startInsert();
    void postInsert();
    bool postEdit(); // true when the record left the view
    Statement &stmt(std::unique_ptr<Statement> &slot, const QString &sql);
    QStringList storedValues(qint64 rowId); // the record as the table holds it

    Database *db_; // null once the database has closed
    QString table_;
    QStringList fields_;
    QList<int> sizes_;
    QStringList quoted_; // "\"FIELD\"" per field, checked names only

    DataSetState state_ = DataSetState::Inactive;
    bool loaded_ = false;
    std::vector<Row> rows_;
    int cur_ = -1;
    bool bof_ = true;
    bool eof_ = true;

    QString indexNames_;
    std::vector<int> indexFields_;
    std::vector<bool> numericIndex_;
    int filterField_ = -1;
    QString filterValue_;
    bool filtered_ = false;

    Row buffer_; // edit buffer
    bool modified_ = false;

    // Exact-locate lookup: per field, text -> first view row. Built lazily,
    // dropped on every change of the view.
    std::vector<QHash<QString, int>> lookup_;
    std::vector<bool> lookupBuilt_;

    int disabled_ = 0;
    bool held_ = false;
    LogModel *model_ = nullptr;

    std::unique_ptr<Statement> insertSt_, updateSt_, deleteSt_, selectSt_;
    EditHook editHook_;
};

} // namespace platform
