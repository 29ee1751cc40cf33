/*
 * Wraps one SQLite table as a cursor over an in-memory view. The columns are read from the table
 * itself. The matching rows are loaded on first read into rows_, in the index-field order. cur_,
 * bof_ and eof_ track the cursor. Edits go through a one-row buffer in Edit or Insert state: post
 * writes it in a transaction with cached prepared statements, then places the row in the view
 * without a reload, and rowWritten does the same for a write made elsewhere by rereading that row.
 * Cursor, filter and sort changes first post or cancel a pending edit, and every view change is
 * reported to the attached LogModel and drops the locate lookup hashes.
 */
#include "platform/dataset.h"
#include "platform/logmodel.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <sqlite3.h>

#include <algorithm>

namespace platform {

namespace {

[[noreturn]] void raise(const QString &text) {
    throw DataError(text.toStdString());
}

// Table and column names are spliced into SQL text inside double quotes, so only ASCII identifier
// names are accepted.
bool plainName(const QString &name) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

// A whole number: optional sign and 1 to 18 digits, nothing else.
bool wholeNumber(const QString &s, qint64 &out) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool neg = false;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) {
        neg = s[i] == u'-';
        ++i;
    }
    if (i == n || n - i > 18)
        return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    out = neg ? -v : v;
    return true;
}

// Serials, distances and points sort as numbers: empty texts first, whole
// numbers by value, other text last (as text). Comparing only pairs of
// numbers as numbers would not be a consistent order ("2" < "10" < "1a" < "2").
int compareNumeric(const QString &a, const QString &b) {
    qint64 x = 0, y = 0;
    // Class 0 is empty, 1 a whole number, 2 any other text. "9" against "10" compares 9 < 10,
    // while "1a" sorts after every number because its class is 2.
    const int ca = a.isEmpty() ? 0 : (wholeNumber(a, x) ? 1 : 2);
    const int cb = b.isEmpty() ? 0 : (wholeNumber(b, y) ? 1 : 2);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1)
        return x < y ? -1 : (x > y ? 1 : 0);
    return QString::compare(a, b, Qt::CaseSensitive);
}

bool isNumericField(const QString &name) {
    return name == u"NR_S" || name == u"QRB" || name == u"PTS";
}

// Resets a statement when the scope ends, so no read or write stays open.
struct ResetGuard {
    Statement &s;
    // The reset also runs when step or bind throws, so a failed write leaves no statement mid-run.
    ~ResetGuard() { s.reset(); }
};

} // namespace

// The table must exist, matched without case. table_ takes the spelling stored in the database,
// and the later SQL uses it. The columns come in their stored order (cid). Each column's display
// size comes from the known schema of that table; a column the schema lacks gets 0. The object
// registers itself in the database's list so that closing the database can reach it.
DataSet::DataSet(Database &database, const QString &tableName, QObject *parent)
    : QObject(parent), db_(&database) {
    if (!plainName(tableName))
        raise(QStringLiteral("Недопустима назва таблиці \"%1\"").arg(tableName));
    {
        Statement s(db(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 "
                          "COLLATE NOCASE");
        s.bind(1, tableName);
        if (!s.step())
            raise(QStringLiteral("У базі журналу немає таблиці \"%1\"").arg(tableName));
        table_ = s.text(0);
    }
    {
        Statement s(db(), "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        s.bind(1, table_);
        while (s.step()) {
            const QString f = s.text(0);
            if (!plainName(f))
                raise(QStringLiteral("Таблиця \"%1\" має поле з недопустимою назвою \"%2\"")
                          .arg(table_, f));
            fields_.append(f);
        }
    }
    const TableSchema *known = nullptr;
    for (const TableSchema *t : {&contestSchema(), &wkdlocSchema()})
        if (table_.compare(QLatin1String(t->name), Qt::CaseInsensitive) == 0)
            known = t;
    for (const QString &f : fields_) {
        quoted_.append(u'"' + f + u'"');
        // The column lookup in the known schema is case-sensitive, so a column differing only in
        // case gets size 0.
        const qsizetype k = known ? known->fields.indexOf(f) : -1;
        sizes_.append(k >= 0 ? known->sizes[k] : 0);
    }
    // One lookup hash per field, none built until locate needs it.
    lookup_.resize(fields_.size());
    lookupBuilt_.assign(fields_.size(), false);
    db_->datasets_.push_back(this);
}

DataSet::~DataSet() {
    // db_ is null once databaseClosing has run: the pending record was already posted then, and
    // the list no longer holds this object.
    if (db_) {
        if ((state_ == DataSetState::Edit || state_ == DataSetState::Insert) && modified_) {
            const QSignalBlocker block(this);
            try {
                post();
            } catch (const std::exception &e) {
                qWarning("DataSet %s: a pending record was lost: %s", qPrintable(table_), e.what());
            }
        }
        auto &list = db_->datasets_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    // The model reads this object: it goes while everything is still here.
    delete model_;
    model_ = nullptr;
}

// The pending record is posted before cancel, which would discard the buffer. The cached
// statements are then destroyed while the connection still exists. After this, db() throws for
// every use.
void DataSet::databaseClosing() {
    held_ = false;
    if ((state_ == DataSetState::Edit || state_ == DataSetState::Insert) && modified_) {
        const QSignalBlocker block(this);
        try {
            post();
        } catch (const std::exception &e) {
            qWarning("DataSet %s: a pending record was lost: %s", qPrintable(table_), e.what());
        }
    }
    cancel();
    insertSt_.reset();
    updateSt_.reset();
    deleteSt_.reset();
    selectSt_.reset();
    // The view is emptied through replaceRows so an attached model sees it go empty.
    if (active()) {
        state_ = DataSetState::Inactive;
        replaceRows({}, -1, 0);
        bof_ = eof_ = true;
    }
    db_ = nullptr;
}

Database &DataSet::db() const {
    if (!db_)
        raise(QStringLiteral("Базу журналу закрито (таблиця %1)").arg(table_));
    return *db_;
}

// --- fields -------------------------------------------------------------------

int DataSet::fieldIndex(const QString &field) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i] == field)
            return i;
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataSet::fieldSize(const QString &field) const {
    const int i = fieldIndex(field);
    return i < 0 ? 0 : sizes_[i];
}

int DataSet::requireField(const QString &field) const {
    const int i = fieldIndex(field);
    if (i < 0)
        raise(QStringLiteral("У таблиці %2 немає поля '%1'").arg(field, table_));
    return i;
}

void DataSet::requireActive(const char *what) const {
    if (state_ == DataSetState::Inactive)
        raise(QStringLiteral("Таблицю %1 закрито (%2)").arg(table_, QLatin1String(what)));
}

// In Edit or Insert state the buffer is read, so values not yet posted are visible. With no
// current row, the result is a null QString.
QString DataSet::fieldText(int f) const {
    ensureLoaded();
    if (f < 0 || f >= fields_.size())
        raise(QStringLiteral("У таблиці %2 немає поля з номером %1").arg(f).arg(table_));
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return buffer_.v[f];
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return QString();
    return rows_[cur_].v[f];
}

QString DataSet::fieldText(const QString &field) const {
    return fieldText(requireField(field));
}

int DataSet::fieldInt(const QString &field) const {
    const QString t = fieldText(field);
    bool ok = false;
    // Leading spaces are accepted but trailing whitespace is not: " 12" gives 12, while "12 " and
    // "" throw.
    const int v = t.trimmed().toInt(&ok);
    if (!ok || t.isEmpty() || t.back().isSpace())
        raise(QStringLiteral("'%1' не є цілим числом").arg(t));
    return v;
}

void DataSet::setFieldText(int f, const QString &value) {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        raise(QStringLiteral("Таблиця %1 не редагується").arg(table_));
    if (f < 0 || f >= fields_.size())
        raise(QStringLiteral("У таблиці %2 немає поля з номером %1").arg(f).arg(table_));
    // The record counts as modified even when the value is unchanged, so the next checkBrowseMode
    // posts rather than cancels.
    buffer_.v[f] = value;
    modified_ = true;
}

void DataSet::setFieldText(const QString &field, const QString &value) {
    setFieldText(requireField(field), value);
}

// Reads the view by row number, ignoring the cursor and any edit buffer; out of range gives a null
// QString.
QString DataSet::viewText(int row, int f) const {
    ensureLoaded();
    if (row < 0 || row >= int(rows_.size()) || f < 0 || f >= fields_.size())
        return QString();
    return rows_[row].v[f];
}

qint64 DataSet::viewRowId(int row) const {
    ensureLoaded();
    if (row < 0 || row >= int(rows_.size()))
        return -1;
    return rows_[row].id;
}

// --- view -----------------------------------------------------------------------

bool DataSet::less(const Row &a, const Row &b) const {
    // Numeric index fields compare through compareNumeric, the others as case-sensitive text. A
    // full tie falls back to rowid, so no two rows compare equal and the view order is fully
    // determined. With no index fields, only rowid decides.
    for (size_t k = 0; k < indexFields_.size(); ++k) {
        const int f = indexFields_[k];
        const int c = numericIndex_[k] ? compareNumeric(a.v[f], b.v[f])
                                       : QString::compare(a.v[f], b.v[f], Qt::CaseSensitive);
        if (c != 0)
            return c < 0;
    }
    return a.id < b.id;
}

int DataSet::sortPosition(const Row &r) const {
    // Binary search: correct only while rows_ is in less order, which loadRows, placeNew and
    // placeChanged keep.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), r,
                               [this](const Row &a, const Row &b) { return less(a, b); });
    return int(it - rows_.begin());
}

bool DataSet::passesFilter(const Row &r) const {
    // Stored NULLs read as "", so an empty filter value matches them here just as the IFNULL
    // clause does in SQL.
    return !filtered_ || filterField_ < 0 || r.v[filterField_] == filterValue_;
}

std::vector<DataSet::Row> DataSet::loadRows() const {
    QString sql = QStringLiteral("SELECT rowid, ") + quoted_.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM \"") + table_ + u'"';
    // The filter applies only while filtering is on and a field is set. The value is bound, never
    // spliced into the SQL.
    const bool useFilter = filtered_ && filterField_ >= 0;
    if (useFilter) {
        // An empty value also matches NULL, as the in-memory test does.
        if (filterValue_.isEmpty())
            sql += QStringLiteral(" WHERE IFNULL(%1, '') = ''").arg(quoted_[filterField_]);
        else
            sql += QStringLiteral(" WHERE %1 = ?1").arg(quoted_[filterField_]);
    }
    sql += QStringLiteral(" ORDER BY rowid");
    Statement s(db(), sql.toUtf8().constData());
    if (useFilter && !filterValue_.isEmpty())
        s.bind(1, filterValue_);
    std::vector<Row> rows;
    const int nf = int(fields_.size());
    while (s.step()) {
        Row r;
        r.id = s.int64(0);
        r.v.resize(nf);
        for (int i = 0; i < nf; ++i)
            r.v[i] = s.text(i + 1);
        rows.push_back(std::move(r));
    }
    // Without index fields, the view stays in the rowid order the SQL returns.
    if (!indexFields_.empty())
        std::sort(rows.begin(), rows.end(),
                  [this](const Row &a, const Row &b) { return less(a, b); });
    return rows;
}

// The current row is the one with rowid keepId if it is still present. Otherwise it is keepPos
// clamped to the view: keepPos 7 with 5 rows gives row 4. An empty view gives -1, and keepId -1
// skips the search.
void DataSet::replaceRows(std::vector<Row> rows, qint64 keepId, int keepPos) {
    if (model_)
        model_->beginReset();
    rows_ = std::move(rows);
    const int n = int(rows_.size());
    cur_ = -1;
    if (keepId >= 0)
        for (int i = 0; i < n; ++i)
            if (rows_[i].id == keepId) {
                cur_ = i;
                break;
            }
    if (cur_ < 0 && n > 0)
        cur_ = std::clamp(keepPos, 0, n - 1);
    invalidateLookups();
    if (model_)
        model_->endReset();
}

void DataSet::invalidateLookups() {
    std::fill(lookupBuilt_.begin(), lookupBuilt_.end(), false);
    for (auto &h : lookup_)
        h.clear();
}

// Opening does not read the table; the first accessor that calls ensureLoaded loads it.
void DataSet::open() {
    if (active())
        return;
    db(); // a closed database cannot be opened on
    state_ = DataSetState::Browse;
    loaded_ = false;
    bof_ = true;
    eof_ = true;
}

void DataSet::ensureLoaded() const {
    if (!active() || loaded_)
        return;
    // Loading does not change what the view is, only when it is read, so it
    // may happen inside a const accessor.
    auto *self = const_cast<DataSet *>(this);
    // loaded_ is set before the reload, so any accessor reached during replaceRows returns at once
    // instead of loading again.
    self->loaded_ = true;
    self->replaceRows(loadRows(), -1, 0);
    self->bof_ = true;
    self->eof_ = rows_.empty();
}

void DataSet::close() {
    held_ = false;
    if (!active())
        return;
    // A pending edit is posted (or cancelled if unmodified) before the view is dropped.
    checkBrowseMode();
    state_ = DataSetState::Inactive;
    replaceRows({}, -1, 0);
    loaded_ = false;
    bof_ = eof_ = true;
}

void DataSet::refresh() {
    requireActive("refresh");
    held_ = false;
    checkBrowseMode();
    // The current rowid is asked for only when the view was loaded, since currentRowId would
    // otherwise trigger a load. With keep -1, the cursor stays at its old position, clamped. bof_
    // and eof_ are both false when rows exist.
    auto rows = loadRows();
    const qint64 keep = loaded_ ? currentRowId() : -1;
    loaded_ = true;
    replaceRows(std::move(rows), keep, cur_);
    bof_ = eof_ = rows_.empty();
}

int DataSet::placeNew(Row r) {
    const int pos = sortPosition(r);
    if (model_)
        model_->beginInsert(pos);
    rows_.insert(rows_.begin() + pos, std::move(r));
    if (model_)
        model_->endInsert();
    return pos;
}

int DataSet::placeChanged(int from, Row r) {
    // p is found with the old row still in rows_. When the new row sorts after the old one, p
    // counts the old row's slot, which the erase removes. Example: view A,B,C,D with A changed to
    // sort between C and D: p is 3, to is 2, and after the erase and insert the view is B,C,A,D.
    const int p = sortPosition(r);
    const int to = less(rows_[from], r) ? p - 1 : p;
    if (to != from) {
        if (model_)
            model_->beginMove(from, to);
        rows_.erase(rows_.begin() + from);
        rows_.insert(rows_.begin() + to, std::move(r));
        if (model_)
            model_->endMove();
    } else {
        rows_[from] = std::move(r);
    }
    // The model is told of the change at the row's final position, whether or not it moved.
    if (model_)
        model_->rowChanged(to);
    return to;
}

// Returns the new row count. Both bof_ and eof_ become true when the view empties and false
// otherwise; the cursor is left for the caller to adjust.
int DataSet::eraseViewRow(int at) {
    if (model_)
        model_->beginRemove(at);
    rows_.erase(rows_.begin() + at);
    if (model_)
        model_->endRemove();
    const int n = int(rows_.size());
    bof_ = eof_ = n == 0;
    invalidateLookups();
    return n;
}

void DataSet::rowWritten(qint64 rowId) {
    held_ = false;
    if (!active() || !loaded_)
        return; // the next read loads the table as it is
    // Rereads the one written row. An empty list means it no longer exists in the table.
    const QStringList stored = storedValues(rowId);
    int from = viewRowOf(rowId);
    invalidateLookups();
    Row r{rowId, std::vector<QString>(stored.begin(), stored.end())};
    if (stored.isEmpty() || !passesFilter(r)) {
        // Deleted, or moved out of the filter (to another band).
        if (from < 0)
            return;
        const int n = eraseViewRow(from);
        // The cursor keeps its record. With cur 5, from 2 and 9 rows left, it becomes 4. If the
        // current row itself was removed, the cursor falls on the next row, or on the new last row
        // when it was last.
        if (cur_ > from || cur_ >= n)
            cur_ = n == 0 ? -1 : std::max(0, cur_ - 1);
        emit afterScroll();
        return;
    }
    if (from < 0) {
        // A record new to the view becomes the current one.
        cur_ = placeNew(std::move(r));
    } else {
        // Changed in place: the cursor stays on the record it was on.
        const qint64 current = cur_ >= 0 && cur_ < int(rows_.size()) ? rows_[cur_].id : -1;
        placeChanged(from, std::move(r));
        invalidateLookups();
        if (current >= 0)
            cur_ = viewRowOf(current);
        return;
    }
    bof_ = eof_ = false;
    invalidateLookups();
    emit afterScroll();
}

void DataSet::reloadToFirst() {
    if (!loaded_)
        return; // the next read loads the new view, cursor first
    auto rows = loadRows();
    replaceRows(std::move(rows), -1, 0);
    bof_ = true;
    eof_ = rows_.empty();
    emit afterScroll();
}

// Names are split on "," or ";", and an unknown name throws before anything changes. The early
// return compares the raw text, so "A;B" after "A,B" still re-sorts. The rows are re-sorted in
// memory, not reread; an empty list returns to rowid order.
void DataSet::setIndexFieldNames(const QString &names) {
    held_ = false;
    if (names == indexNames_)
        return;
    std::vector<int> fields;
    std::vector<bool> numeric;
    for (const QString &part : names.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString name = part.trimmed();
        if (name.isEmpty())
            continue;
        const int f = requireField(name);
        fields.push_back(f);
        numeric.push_back(isNumericField(fields_[f]));
    }
    if (active())
        checkBrowseMode();
    indexNames_ = names;
    indexFields_ = std::move(fields);
    numericIndex_ = std::move(numeric);
    if (!active() || !loaded_)
        return;
    // Re-sorting keeps the current record current, as the table's re-sort did.
    const qint64 id = currentRowId();
    std::vector<Row> rows = std::move(rows_);
    if (indexFields_.empty())
        std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.id < b.id; });
    else
        std::sort(rows.begin(), rows.end(),
                  [this](const Row &a, const Row &b) { return less(a, b); });
    rows_.clear();
    replaceRows(std::move(rows), id, cur_);
}

void DataSet::setFilter(const QString &field, const QString &value) {
    const int f = requireField(field);
    held_ = false;
    // The field is checked first, so a bad name changes nothing. A filter is kept even while
    // filtering is off; it only reloads the view when filtering is on.
    if (f == filterField_ && value == filterValue_ && value.isNull() == filterValue_.isNull())
        return;
    if (active())
        checkBrowseMode();
    filterField_ = f;
    // A null value is stored as "", which matches both empty text and NULL.
    filterValue_ = value.isNull() ? QStringLiteral("") : value;
    // A new filter puts the cursor on the first record of the new view.
    if (active() && filtered_)
        reloadToFirst();
}

void DataSet::clearFilter() {
    held_ = false;
    if (filterField_ < 0)
        return;
    if (active())
        checkBrowseMode();
    filterField_ = -1;
    filterValue_.clear();
    if (active() && filtered_)
        reloadToFirst();
}

void DataSet::setFilterText(const QString &text) {
    if (text.trimmed().isEmpty()) {
        clearFilter();
        return;
    }
    // Only FIELD = 'value' is accepted, with '' standing for a quote. "CALL = 'O''BRIEN'" sets
    // field CALL to O'BRIEN; filterText builds the same form back.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s*'((?:[^']|'')*)'\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        raise(QStringLiteral("Фільтр \"%1\" не підтримується: лише ПОЛЕ = 'значення'")
                  .arg(text));
    QString value = m.captured(2);
    value.replace(QStringLiteral("''"), QStringLiteral("'"));
    setFilter(m.captured(1), value);
}

void DataSet::setFiltered(bool on) {
    held_ = false;
    if (on == filtered_)
        return;
    if (active())
        checkBrowseMode();
    filtered_ = on;
    // Turning filtering on or off rereads the table if the view was loaded, with the cursor on the
    // first record.
    if (active())
        reloadToFirst();
}

QString DataSet::filterText() const {
    if (filterField_ < 0)
        return QString();
    QString v = filterValue_;
    v.replace(QStringLiteral("'"), QStringLiteral("''"));
    return QStringLiteral("%1 = '%2'").arg(fields_[filterField_], v);
}

// --- cursor ---------------------------------------------------------------------

void DataSet::first() {
    ensureLoaded();
    requireActive("move");
    checkBrowseMode();
    cur_ = rows_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.empty();
    emit afterScroll();
}

void DataSet::last() {
    ensureLoaded();
    requireActive("move");
    checkBrowseMode();
    // On an empty view cur_ becomes -1 and both bof_ and eof_ are true.
    cur_ = int(rows_.size()) - 1;
    eof_ = true;
    bof_ = rows_.empty();
    emit afterScroll();
}

void DataSet::next() {
    ensureLoaded();
    requireActive("move");
    checkBrowseMode();
    // At the last row the cursor stays put and only eof_ is set, with no afterScroll.
    if (cur_ >= 0 && cur_ + 1 < int(rows_.size())) {
        ++cur_;
        bof_ = eof_ = false;
        emit afterScroll();
    } else {
        eof_ = true;
        if (rows_.empty())
            bof_ = true;
    }
}

void DataSet::prior() {
    ensureLoaded();
    requireActive("move");
    checkBrowseMode();
    // At the first row the cursor stays put and only bof_ is set, with no afterScroll.
    if (cur_ > 0) {
        --cur_;
        bof_ = eof_ = false;
        emit afterScroll();
    } else {
        bof_ = true;
        if (rows_.empty())
            eof_ = true;
    }
}

qint64 DataSet::currentRowId() const {
    ensureLoaded();
    if (cur_ < 0 || cur_ >= int(rows_.size()))
        return -1;
    return rows_[cur_].id;
}

// Linear search over the view; -1 when the rowid is not shown, e.g. filtered out.
int DataSet::viewRowOf(qint64 rowId) const {
    ensureLoaded();
    for (int i = 0; i < int(rows_.size()); ++i)
        if (rows_[i].id == rowId)
            return i;
    return -1;
}

bool DataSet::gotoRowId(qint64 rowId) {
    requireActive("move");
    checkBrowseMode();
    const int row = viewRowOf(rowId);
    // A rowid not in the view leaves the cursor where it was, though a pending edit has already
    // been posted.
    if (row < 0)
        return false;
    moveTo(row);
    return true;
}

// No range check: callers pass a row already found in the view.
void DataSet::moveTo(int row) {
    cur_ = row;
    bof_ = eof_ = false;
    emit afterScroll();
}

// Picks one of three searches. If the view is sorted by this field as text, a binary search finds
// it. An exact search on any other order uses a per-field hash, built on first use and dropped
// whenever the view changes. A prefix search on any other order scans the rows in order. Each
// search finds the first matching row in view order. n is taken after checkBrowseMode because
// posting may change the view.
bool DataSet::locate(const QString &field, const QString &value, bool partialKey) {
    ensureLoaded();
    requireActive("locate");
    const int f = requireField(field);
    checkBrowseMode();
    const int n = int(rows_.size());
    int found = -1;
    const bool sortedByField = !indexFields_.empty() && indexFields_[0] == f && !numericIndex_[0];
    if (sortedByField) {
        // The view is in text order of this field: the first match, exact or
        // prefix, is where the value would be inserted.
        auto it = std::lower_bound(rows_.begin(), rows_.end(), value,
                                   [f](const Row &r, const QString &v) { return r.v[f] < v; });
        if (it != rows_.end() && (partialKey ? it->v[f].startsWith(value) : it->v[f] == value))
            found = int(it - rows_.begin());
    } else if (!partialKey) {
        if (!lookupBuilt_[f]) {
            auto &h = lookup_[f];
            h.clear();
            h.reserve(n);
            for (int i = n - 1; i >= 0; --i) // from the end, so the first row wins
                h.insert(rows_[i].v[f], i);
            lookupBuilt_[f] = true;
        }
        found = lookup_[f].value(value, -1);
    } else {
        for (int i = 0; i < n; ++i)
            if (rows_[i].v[f].startsWith(value)) {
                found = i;
                break;
            }
    }
    if (found < 0)
        return false;
    moveTo(found);
    return true;
}

bool DataSet::locate(const QStringList &fields, const QStringList &values, bool partialKey) {
    ensureLoaded();
    // Field and value lists must be equally long and not empty. A single pair goes through the
    // faster one-field search.
    if (fields.size() != values.size() || fields.isEmpty())
        raise(QStringLiteral("Пошук у таблиці %1: полів %2, а значень %3")
                  .arg(table_)
                  .arg(fields.size())
                  .arg(values.size()));
    if (fields.size() == 1)
        return locate(fields[0], values[0], partialKey);
    requireActive("locate");
    std::vector<int> fs;
    for (const QString &name : fields)
        fs.push_back(requireField(name));
    checkBrowseMode();
    // Every field must match, as a prefix when partialKey is set; the first such row in view order
    // wins.
    for (int i = 0; i < int(rows_.size()); ++i) {
        bool all = true;
        for (size_t k = 0; k < fs.size() && all; ++k) {
            const QString &t = rows_[i].v[fs[k]];
            all = partialKey ? t.startsWith(values[int(k)]) : t == values[int(k)];
        }
        if (all) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

// --- editing --------------------------------------------------------------------

void DataSet::checkBrowseMode() {
    // If the buffer was changed, it is posted, and a failed post throws with the record still
    // being edited. If it was not changed, it is discarded.
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    if (modified_)
        post();
    else
        cancel();
}

// The blank buffer has no view row yet. insert and append act the same, because post places the
// row by sort order.
void DataSet::startInsert() {
    requireActive("insert");
    checkBrowseMode();
    buffer_.id = -1;
    // Null QStrings bind as NULL, so fields never set are inserted as NULL.
    buffer_.v.assign(fields_.size(), QString());
    modified_ = false;
    state_ = DataSetState::Insert;
    bof_ = eof_ = false;
}

void DataSet::insert() {
    startInsert();
}

void DataSet::append() {
    startInsert();
}

void DataSet::edit() {
    ensureLoaded();
    requireActive("edit");
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert)
        return;
    // Editing an empty view starts an insert instead, and a missing cursor falls on the first row.
    if (rows_.empty()) {
        startInsert();
        return;
    }
    if (cur_ < 0)
        cur_ = 0;
    // The buffer copies the current row's values and its rowid, which the UPDATE targets.
    buffer_ = rows_[cur_];
    modified_ = false;
    state_ = DataSetState::Edit;
}

void DataSet::cancel() {
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
        return;
    state_ = DataSetState::Browse;
    modified_ = false;
    buffer_ = Row{};
}

Statement &DataSet::stmt(std::unique_ptr<Statement> &slot, const QString &sql) {
    // The SQL is used only on the first call for a slot. This holds because the table and columns
    // are fixed at construction, so each slot's text never changes.
    if (!slot)
        slot = std::make_unique<Statement>(db(), sql.toUtf8().constData());
    return *slot;
}

QStringList DataSet::storedValues(qint64 rowId) {
    Statement &s = stmt(selectSt_, QStringLiteral("SELECT %1 FROM \"%2\" WHERE rowid = ?1")
                                       .arg(quoted_.join(QStringLiteral(", ")), table_));
    ResetGuard g{s};
    s.bind(1, rowId);
    QStringList values;
    // A row that does not exist gives an empty list; stored NULLs read as "".
    if (s.step()) {
        values.reserve(fields_.size());
        for (int i = 0; i < int(fields_.size()); ++i)
            values << s.text(i);
    }
    return values;
}

void DataSet::post() {
    ensureLoaded();
    requireActive("post");
    bool left = false;
    if (state_ == DataSetState::Insert)
        postInsert();
    else if (state_ == DataSetState::Edit)
        left = postEdit();
    else
        return;
    emit afterPost();
    // afterScroll follows only when the edited record left the view and the cursor moved.
    if (left)
        emit afterScroll();
}

void DataSet::postInsert() {
    const int nf = int(fields_.size());
    qint64 id = -1;
    db().transaction([&] {
        QString marks;
        // Placeholders are numbered from 1: three fields give "?1, ?2, ?3".
        for (int i = 1; i <= nf; ++i)
            marks += (i > 1 ? QStringLiteral(", ?") : QStringLiteral("?")) + QString::number(i);
        Statement &s = stmt(insertSt_, QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                           .arg(table_, quoted_.join(QStringLiteral(", ")), marks));
        ResetGuard g{s};
        for (int i = 0; i < nf; ++i)
            s.bind(i + 1, buffer_.v[i]);
        s.step();
        id = sqlite3_last_insert_rowid(db().handle());
    });
    held_ = false;
    Row r = std::move(buffer_);
    r.id = id;
    buffer_ = Row{};
    state_ = DataSetState::Browse;
    modified_ = false;
    // A row the filter hides is written but not shown, and the cursor stays where it was.
    if (passesFilter(r))
        cur_ = placeNew(std::move(r));
    if (cur_ < 0 && !rows_.empty())
        cur_ = 0;
    bof_ = eof_ = rows_.empty();
    invalidateLookups();
}

bool DataSet::postEdit() {
    const int nf = int(fields_.size());
    db().transaction([&] {
        QString sets;
        // Builds "F1" = ?1, "F2" = ?2, ...; the rowid is bound last as ?n+1.
        for (int i = 0; i < nf; ++i)
            sets += (i ? QStringLiteral(", ") : QString()) + quoted_[i] + QStringLiteral(" = ?") +
                    QString::number(i + 1);
        Statement &s = stmt(
            updateSt_,
            QStringLiteral("UPDATE \"%1\" SET %2 WHERE rowid = ?%3").arg(table_, sets).arg(nf + 1));
        // What the record held, read before it changes, for the hook.
        const QStringList before = editHook_ ? storedValues(buffer_.id) : QStringList();
        ResetGuard g{s};
        for (int i = 0; i < nf; ++i)
            s.bind(i + 1, buffer_.v[i]);
        s.bind(nf + 1, buffer_.id);
        s.step();
        // A record deleted meanwhile updates no row. Throwing here rolls the transaction back, and
        // the record is left in Edit state.
        if (sqlite3_changes(db().handle()) != 1)
            raise(QStringLiteral("Запису, що редагується, вже немає в таблиці %1; оновіть "
                                 "перегляд")
                      .arg(table_));
        // The hook runs inside the transaction, so an exception from it undoes the update as well.
        if (editHook_)
            editHook_(buffer_.id, before, QStringList(buffer_.v.begin(), buffer_.v.end()));
    });
    held_ = false;
    Row r = std::move(buffer_);
    buffer_ = Row{};
    state_ = DataSetState::Browse;
    modified_ = false;
    // The current row is tried first; the linear search runs only when the cursor is elsewhere.
    const int from =
        (cur_ >= 0 && cur_ < int(rows_.size()) && rows_[cur_].id == r.id) ? cur_ : viewRowOf(r.id);
    invalidateLookups();
    if (from < 0)
        return false;
    if (!passesFilter(r)) {
        const int n = eraseViewRow(from);
        // The cursor falls on the row that followed, or on the new last row.
        cur_ = n == 0 ? -1 : std::min(from, n - 1);
        return true;
    }
    cur_ = placeChanged(from, std::move(r));
    return false;
}

void DataSet::deleteRecord() {
    ensureLoaded();
    requireActive("delete");
    // A record being inserted has nothing stored, so deleting it only discards the buffer.
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (rows_.empty() || cur_ < 0)
        raise(QStringLiteral("Неможливо вилучити: таблиця %1 не показує жодного запису").arg(table_));
    // The current row is deleted by rowid, and the view drops it without a reload. The cursor then
    // falls on the following row or the new last one.
    const qint64 id = rows_[cur_].id;
    db().transaction([&] {
        Statement &s =
            stmt(deleteSt_, QStringLiteral("DELETE FROM \"%1\" WHERE rowid = ?1").arg(table_));
        ResetGuard g{s};
        s.bind(1, id);
        s.step();
    });
    held_ = false;
    // A record being edited is deleted with its changes.
    state_ = DataSetState::Browse;
    modified_ = false;
    buffer_ = Row{};
    const int row = cur_;
    const int n = eraseViewRow(row);
    cur_ = n == 0 ? -1 : std::min(row, n - 1);
    emit afterDelete();
    emit afterScroll();
}

void DataSet::deleteAll() {
    requireActive("delete");
    // Deletes every row of the table, including rows the filter hides.
    db().transaction([&] {
        Statement s(db(), QStringLiteral("DELETE FROM \"%1\"").arg(table_).toUtf8().constData());
        s.step();
    });
    held_ = false;
    // A pending edit is discarded, not posted.
    cancel();
    // The view is marked loaded while empty, so the next read does not reread the table.
    loaded_ = true;
    replaceRows({}, -1, 0);
    bof_ = eof_ = true;
    emit afterDelete();
    emit afterScroll();
}

// --- controls and model ---------------------------------------------------------

void DataSet::disableControls() {
    // Calls nest: the model is told only when the count returns to zero, and extra enables are
    // ignored.
    ++disabled_;
}

void DataSet::enableControls() {
    if (disabled_ == 0)
        return;
    if (--disabled_ == 0 && model_)
        model_->controlsEnabled();
}

LogModel *DataSet::logModel() {
    // The view is loaded first. The model is created once, with this object as its parent, and the
    // destructor deletes it.
    ensureLoaded();
    if (!model_)
        model_ = new LogModel(*this, this);
    return model_;
}

QAbstractItemModel *DataSet::model() {
    return logModel();
}

} // namespace platform
