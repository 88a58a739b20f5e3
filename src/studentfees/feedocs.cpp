/*
 * Database work of the fee document screens. Each document is a header row in s_sfhzb whose lines
 * in s_sfmxb share its djh. A search opens the headers into qyskhz with their totals, and the
 * lines of the current header into qyskcx. prepareLists routes header edits to postHeader. Each
 * write that can meet another desk's change runs in one transaction. It first locks the header row
 * through lockDocument, lockListed or postHeader's select, then compares the stored values with
 * those the screen showed, and refuses with a message when they differ. beforeCommit runs a
 * settable hook just before such a commit.
 */
#include "feedocs.h"

#include "data/dbhouse.h"
#include "screens/fieldvalue.h"
#include "platform/db/dataset.h"
#include "platform/db/dialect.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

#include <algorithm>
#include <vector>

namespace feedocs {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A null QVariant typed as a date, so a bound parameter is a date-typed null.
QVariant nullDate()
{
    return QVariant(QMetaType(QMetaType::QDate));
}

// The numbers of the query's next row from column first on, into targets; they stay as they
// are when there is no row.
bool readNumbers(QSqlQuery &query, int first, std::initializer_list<double *> targets)
{
    if (!query.next())
        return false;
    for (double *target : targets)
        *target = sql::toDouble(query.value(first++));
    return true;
}

// The longest payee the header and line tables hold.
constexpr int payeeLength = 20;

// A value typed into an editable header column, as the column stores it; label names the
// column to the operator.
QVariant headerValue(const QString &field, const QVariant &value, const QString &label = QString())
{
    if (field == QLatin1String("sfxz"))
        return value.toBool();
    if (field == QLatin1String("skr")) {
        const QString text = value.toString();
        // The length counts QString units: 20 characters pass, 21 are refused.
        if (text.size() > payeeLength)
            throw fieldvalue::InputError(s("收款人“%1”太长，最多%2个字").arg(text).arg(payeeLength));
        return sql::text(text);
    }
    if (field == QLatin1String("sfrq")) {
        // A date value from the grid editor is taken as it is. Only text is parsed, and blank text
        // clears the date.
        if (value.metaType().id() == QMetaType::QDate || value.metaType().id() == QMetaType::QDateTime)
            return value.toDate();
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return nullDate();
        return fieldvalue::date(text);
    }
    // Every other column is an amount, and a null is kept as a null double.
    if (value.isNull())
        return QVariant(QMetaType(QMetaType::Double));
    const bool number = value.metaType().id() == QMetaType::Double;
    // A typed double is turned back into text only to quote it in a refusal. Text goes through
    // fieldvalue::amount, where an empty text reads as 0.
    const QString text = number ? money::text(value.toDouble()) : value.toString();
    double amount = 0;
    try {
        amount = number ? value.toDouble() : fieldvalue::amount(text);
        fieldvalue::checkMoney(amount, text);
    } catch (const fieldvalue::InputError &e) {
        // The refusal is the label, then the reason, then the end mark, as fieldvalue::Label
        // builds it.
        throw fieldvalue::InputError(label + e.message() + s("！"));
    }
    // The sign is tested after size and decimals, so -1.234 is refused for its decimals first.
    if (amount < 0)
        throw fieldvalue::InputError(label + s("不能小于0！"));
    return amount;
}

// The search's conditions in order; totals differ from the list only in blanks.
struct Conditions {
    QStringList lookups; // date and lookup conditions, shared with the selection reset
    QStringList rest;    // student, payment state and kind
    // Parameters for both the list and the totals: :rq0 always, and the named parameter of each
    // condition that was added.
    QVariantMap params;
};

Conditions conditions(const Search &search)
{
    Conditions c;
    // The from-date is required: an empty or invalid text throws InputError before any query runs.
    c.params.insert(s(":rq0"), fieldvalue::date(search.from));
    if (!search.to.trimmed().isEmpty()) {
        c.lookups << s(" and drq<= :rq1 ");
        c.params.insert(s(":rq1"), fieldvalue::date(search.to));
    }
    const struct {
        const QString &value;
        const char *line;
        const char *param;
    } lookups[] = {{search.school, " and xxmc= :xxmc ", ":xxmc"},
                   {search.grade, " and njmc= :njmc ", ":njmc"},
                   {search.className, " and bjmc= :bjmc ", ":bjmc"},
                   {search.term, " and xqmc= :xqmc ", ":xqmc"}};
    for (const auto &l : lookups) {
        // A lookup still set to anyEntry adds no condition, so its column is not filtered.
        if (l.value != anyEntry()) {
            c.lookups << s(l.line);
            c.params.insert(s(l.param), sql::text(l.value));
        }
    }
    return c;
}

// Writes the sums of a document's stored lines into its header (and, from the context
// menu, the class and payment date that the edited line carries). The caller holds the
// document's lock, so no other desk's line change falls between the sums and the write.
void recomputeHeader(const QSqlDatabase &db, const QString &djh, const LineChange *classChange, const QVariant &sfrq)
{
    // The sums are read inside the caller's transaction after the line write, so they include it.
    const LineSums sums = lineSums(db, djh);
    QVariantMap params = {{s(":zdj"), sums.dj},       {s(":zyhje"), sums.yhje},   {s(":zyhhje"), sums.yhhje},
                          {s(":zysfje"), sums.ysfje}, {s(":zwsfje"), sums.wsfje}, {s(":djh"), djh}};
    // Only a line saved together with its class also copies bjmc and the line's payment date into
    // the header.
    if (classChange) {
        params.insert(s(":bjmc"), sql::text(classChange->bjmc));
        params.insert(s(":sfrq"), sfrq);
        sql::exec(db,
                  s("update s_sfhzb set zdj= :zdj,zyhje= :zyhje,zyhhje= :zyhhje,zysfje= :zysfje,zwsfje= :zwsfje,"
                    "bjmc= :bjmc,sfrq= :sfrq  where djh= :djh "),
                  params);
    } else {
        sql::exec(db,
                  s("update s_sfhzb set zdj= :zdj,zyhje= :zyhje,zyhhje= :zyhhje,zysfje= :zysfje,zwsfje= :zwsfje  "
                    "where djh= :djh "),
                  params);
    }
}

// An amount of the line dialog; every one is required. field is its LineChange member.
double lineAmount(const QString &text, const char *label, const char *field)
{
    double value = 0;
    // Unlike fieldvalue::amount, an empty text is refused here instead of read as 0. The refusal
    // names the LineChange member, so showError can send the focus there.
    if (text.trimmed().isEmpty() || !money::parse(text, &value))
        throw fieldvalue::InputError(s("%1“%2”不是有效的数字").arg(s(label), text), s(field));
    return value;
}

// The payment date of the line dialog; empty: none.
QVariant lineDate(const QString &text)
{
    if (text.trimmed().isEmpty())
        return nullDate();
    // A date that does not parse is refused at field sfrq, with no label around the message.
    return fieldvalue::date(text, {{}, s("sfrq"), {}});
}

// A document as the header list showed it: its own key, its number, its tick and the
// amounts a payment or deletion goes by.
struct ListedDocument {
    QVariant iid;
    QString djh;
    bool ticked = false;
    QVariant amounts[3]; // zyhhje, zysfje, zwsfje
};

std::vector<ListedDocument> listedDocuments(const Dataset &list)
{
    std::vector<ListedDocument> docs;
    // Every row of the list is read, not only the ticked ones. The tick as listed is kept for
    // documents that are gone from the database.
    for (int row = 0; row < list.count(); ++row)
        docs.push_back({list.value(row, s("iid")),
                        sql::toText(list.value(row, s("djh"))),
                        list.value(row, s("sfxz")).toBool(),
                        {list.value(row, s("zyhhje")), list.value(row, s("zysfje")), list.value(row, s("zwsfje"))}});
    return docs;
}

// A listed document as stored now, its header row locked.
struct StoredDocument {
    bool listed = false; // the row is still the document listed
    bool ticked = false;
    bool asShown = false; // and holds the amounts the list showed
};

StoredDocument lockListed(Tdbhouse &data, const ListedDocument &doc)
{
    const Dialect &dialect = data.dialect();
    QSqlQuery q = sql::exec(data.main(),
                            s("select djh,sfxz,zyhhje,zysfje,zwsfje from ") + dialect.lockedTable(s("s_sfhzb"))
                                + s(" where iid= :iid ") + dialect.forUpdate(),
                            {{s(":iid"), doc.iid}});
    StoredDocument stored;
    // A missing row, or a row whose djh no longer matches, leaves listed false, because the iid
    // now holds another document or none.
    if (!q.next() || sql::toText(q.value(0)) != doc.djh)
        return stored;
    stored.listed = true;
    stored.ticked = q.value(1).toBool();
    stored.asShown = true;
    for (int i = 0; i < 3; ++i)
        stored.asShown = stored.asShown && sql::toDouble(q.value(2 + i)) == sql::toDouble(doc.amounts[i]);
    return stored;
}

// Locks every listed document in the order of their numbers, the same whatever order the
// list shows and the same as a print (two desks then never wait for each other in a
// circle), and says how each is stored.
std::vector<StoredDocument> lockAllListed(Tdbhouse &data, const std::vector<ListedDocument> &docs)
{
    std::vector<size_t> order(docs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Ties on djh fall back to iid, so equal numbers still lock in one fixed order.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return docs[a].djh != docs[b].djh ? docs[a].djh < docs[b].djh
                                          : docs[a].iid.toLongLong() < docs[b].iid.toLongLong();
    });
    std::vector<StoredDocument> stored(docs.size());
    // stored keeps the list's order: stored[i] belongs to docs[i] whatever order the locks were
    // taken in.
    for (size_t i : order)
        stored[i] = lockListed(data, docs[i]);
    return stored;
}

// The values the pending row showed before the operator typed into it.
QVariantMap shownBeforeTyping(const Dataset &list, const QStringList &changed)
{
    QVariantMap shown;
    for (const QString &field : changed)
        shown.insert(field, list.shownValue(field));
    return shown;
}

// Compares by the column's kind: the payee as text, the date as a date and everything else as a
// number, so a stored 10 equals a shown 10.0.
bool sameValue(const QString &field, const QVariant &stored, const QVariant &shown)
{
    if (field == QLatin1String("skr"))
        return sql::toText(stored) == sql::toText(shown);
    if (field == QLatin1String("sfrq"))
        return sql::toDate(stored) == sql::toDate(shown);
    return sql::toDouble(stored) == sql::toDouble(shown);
}

} // namespace

void postHeader(Tdbhouse &data, Dataset &list, int row)
{
    // Only these columns are ever written; a changed field outside this list is ignored.
    static const QStringList columns = {s("sfxz"),   s("zyhje"), s("zyhhje"), s("zysfje"),
                                        s("zwsfje"), s("skr"),   s("sfrq")};
    // What a refusal calls each field: the fee lists' titles.
    static const QHash<QString, QString> labels = {{s("zyhje"), s("优惠金额(减免)")}, {s("zyhhje"), s("优惠后金额")},
                                                   {s("zysfje"), s("已收费金额")},    {s("zwsfje"), s("未收费金额")},
                                                   {s("skr"), s("收款人")},           {s("sfrq"), s("收费日期")}};
    const QStringList changed = list.changedFields();
    QStringList written;
    QStringList sets;
    QVariantMap params;
    for (const QString &field : columns) {
        if (!changed.contains(field, Qt::CaseInsensitive))
            continue;
        try {
            params.insert(QLatin1Char(':') + field,
                          headerValue(field, list.value(row, field), labels.value(field, field)));
        } catch (const fieldvalue::InputError &e) {
            // Refused carries the column name together with the message.
            throw Refused(e.message(), field);
        }
        written << field;
        sets << field + s("= :") + field;
    }
    // When nothing writable changed, no transaction is opened.
    if (sets.isEmpty())
        return;
    // The tick is a selection every desk sets; what is typed must still be as shown.
    QStringList typed = written;
    typed.removeAll(s("sfxz"));
    // The shown values are fetched only when something other than the tick was typed.
    const QVariantMap shown = typed.isEmpty() ? QVariantMap() : shownBeforeTyping(list, changed);
    const QVariant iid = list.value(row, s("iid"));
    const QString djh = sql::toText(list.value(row, s("djh")));
    params.insert(s(":iid"), iid);

    const QSqlDatabase db = data.main();
    const Dialect &dialect = data.dialect();
    sql::Transaction transaction(db);
    // A change of the tick alone is written without a lock or a comparison.
    if (!typed.isEmpty()) {
        // The lock every change of the document's amounts takes first.
        QSqlQuery q = sql::exec(db,
                                s("select djh,zyhje,zyhhje,zysfje,zwsfje,skr,sfrq from ")
                                    + dialect.lockedTable(s("s_sfhzb")) + s(" where iid= :iid ") + dialect.forUpdate(),
                                {{s(":iid"), iid}});
        // An iid that is found but now holds another djh counts as a deleted document.
        if (!q.next() || sql::toText(q.value(0)) != djh)
            throw Refused(documentGoneMessage());
        // Each typed column is compared with what the row showed before typing. One difference
        // refuses the whole change, names that column and leaves the transaction uncommitted.
        for (const QString &field : typed) {
            if (!sameValue(field, q.value(field), shown.value(field)))
                throw Refused(documentChangedMessage(), field);
        }
    }
    // sets holds only columns that passed the checks, so the tick and the typed values are written
    // together in one update.
    sql::exec(db, s("update s_sfhzb set ") + sets.join(QLatin1Char(',')) + s(" where iid= :iid "), params);
    beforeCommit();
    transaction.commit();
}

QString documentGoneMessage()
{
    return s("该单据已被其他站点删除，请重新查询！");
}

QString documentChangedMessage()
{
    return s("这张单据已被其他站点改过，本次修改没有保存。请重新查询后再改。");
}

bool lockDocument(Tdbhouse &data, const QString &djh)
{
    const Dialect &dialect = data.dialect();
    QSqlQuery q = sql::exec(data.main(),
                            s("select iid from ") + dialect.lockedTable(s("s_sfhzb")) + s(" where djh= :djh ")
                                + dialect.forUpdate(),
                            {{s(":djh"), djh}});
    // True when a header with this djh exists. saveLine and deleteLine lock through it and let
    // checkStillShown decide whether the line is gone.
    return q.next();
}

LineSums lineSums(const QSqlDatabase &db, const QString &djh)
{
    QSqlQuery q = sql::exec(db,
                            s("select count(*),sum(dj),sum(yhje),sum(yhhje),sum(ysfje),sum(wsfje) from s_sfmxb "
                              "where djh= :djh "),
                            {{s(":djh"), djh}});
    LineSums sums;
    // An aggregate without grouping returns one row. count is set only when that row is read, and
    // the five sums start at column 1.
    if (readNumbers(q, 1, {&sums.dj, &sums.yhje, &sums.yhhje, &sums.ysfje, &sums.wsfje}))
        sums.count = q.value(0).toInt();
    return sums;
}

QString batchKind()
{
    return s("批量收费");
}

QString anyEntry()
{
    return s("所有");
}

QStringList lookupList(Tdbhouse &data, const QString &listName)
{
    // Entries of the shared lookup table whose bz names the list, sorted by the dialect's pinyin
    // order of nr.
    QSqlQuery q = sql::exec(
        data.main(), s("select * from s_fzb where bz= :bz order by %1 ").arg(data.dialect().orderByPinyin(s("nr"))),
        {{s(":bz"), listName}});
    QStringList entries;
    while (q.next())
        entries << sql::toText(q.value(s("nr")));
    return entries;
}

void prepareLists(Tdbhouse &data, Ticks ticks)
{
    Dataset *headers = data.qyskhz;
    // Documents can be ticked only in the DocumentsAndLines mode; the ticks of lines are always
    // checkable.
    headers->setCheckableFields(ticks == Ticks::DocumentsAndLines ? QStringList{s("sfxz")} : QStringList{});
    headers->setEditableFields({s("zyhje"), s("zyhhje"), s("zysfje"), s("zwsfje"), s("skr"), s("sfrq")});
    // The poster captures data by reference, so the Tdbhouse must outlive the header dataset's use
    // of it.
    headers->setPoster([&data](Dataset &list, int row) { postHeader(data, list, row); });

    Dataset *lines = data.qyskcx;
    lines->setCheckableFields({s("sfxz")});
    lines->setEditableFields({});
    // Lines write back only their tick, through rowUpdater on s_sfmxb keyed by iid.
    lines->setPoster(rowUpdater(s("s_sfmxb"), s("iid"), {s("sfxz")}));
}

Totals openDocuments(Tdbhouse &data, const Search &search, Kinds kinds)
{
    const Conditions c = conditions(search);
    QStringList rest;
    QVariantMap params = c.params;
    if (!search.student.isEmpty()) {
        // The same pattern with % appended is bound for both columns, so the text matches the
        // start of either the student number or the name.
        rest << s(" and (xsbh %1 :xsbh escape '\\' or xsxm %1 :xsxm escape '\\' ) ").arg(data.dialect().like());
        const QString student = data.dialect().typedPattern(search.student);
        params.insert(s(":xsbh"), student + s("%"));
        params.insert(s(":xsxm"), student + s("%"));
    }
    // Paid means nothing outstanding (zwsfje <= 0) and unpaid means anything above 0. All adds
    // neither a condition nor a parameter.
    if (search.state == PayState::Paid)
        rest << s(" and zwsfje<= :zwsfje ");
    else if (search.state == PayState::Unpaid)
        rest << s(" and zwsfje> :zwsfje ");
    if (search.state != PayState::All)
        params.insert(s(":zwsfje"), 0.0);
    if (kinds == Kinds::Batch) {
        rest << s(" and djlx= :djlx ");
        params.insert(s(":djlx"), batchKind());
    }
    // The from-date condition always comes first; the list and the totals share this where text
    // and its parameters.
    const QString where = (QStringList{s(" drq>= :rq0 ")} + c.lookups + rest).join(QLatin1Char('\n'));

    const QSqlDatabase db = data.main();
    data.qyskhz->open(db, s("select * from s_sfhzb where ") + where + s("\n order by djh "), params);
    QSqlQuery q = sql::exec(db,
                            s("select sum(zdj) as expr1001,sum(zyhje) as expr1002,sum(zyhhje) as expr1003,"
                              "sum(zysfje) as expr1004,sum(zwsfje) as expr1005 from s_sfhzb where ")
                                + where,
                            params);
    Totals totals;
    // When no totals row is read, the Totals defaults stay in place.
    readNumbers(q, 0, {&totals.zdj, &totals.zyhje, &totals.zyhhje, &totals.zysfje, &totals.zwsfje});
    return totals;
}

Totals search(Tdbhouse &data, const Search &search)
{
    const Conditions c = conditions(search);
    QVariantMap resetParams = c.params;
    resetParams.insert(s(":sfxz"), false);
    // Before listing, clears the tick of every header in the date range and lookups, ignoring the
    // student, state and kind conditions.
    sql::exec(
        data.main(),
        (QStringList{s("update   s_sfhzb set sfxz= :sfxz  where  drq>= :rq0 ")} + c.lookups).join(QLatin1Char('\n')),
        resetParams);
    // The search lists only documents of batchKind.
    const Totals totals = openDocuments(data, search, Kinds::Batch);
    openLines(data, data.qyskhz->text(s("djh")));
    return totals;
}

void openLines(Tdbhouse &data, const QString &djh)
{
    data.qyskcx->open(data.main(), s("select * from s_sfmxb where djh= :djh order by iid "), {{s(":djh"), djh}});
}

void documentClicked(Tdbhouse &data)
{
    const QString djh = data.qyskhz->text(s("djh"));
    // Clicking a document ticks all of its lines in the database before they are listed.
    sql::exec(data.main(), s("update s_sfmxb set sfxz= :sfxz where djh= :djh "),
              {{s(":sfxz"), true}, {s(":djh"), djh}});
    openLines(data, djh);
}

void selectAll(Tdbhouse &data, bool selected)
{
    Dataset *list = data.qyskhz;
    const std::vector<ListedDocument> docs = listedDocuments(*list);
    const QSqlDatabase db = data.main();
    {
        // Headers and lines are ticked or cleared in one transaction, one document at a time, and
        // the list is then read again to show the result.
        sql::Transaction transaction(db);
        for (const ListedDocument &doc : docs) {
            sql::exec(db, s("update s_sfhzb set sfxz= :sfxz where iid= :iid "),
                      {{s(":sfxz"), selected}, {s(":iid"), doc.iid}});
            sql::exec(db, s("update s_sfmxb set sfxz= :t0 where djh= :djh "),
                      {{s(":t0"), selected}, {s(":djh"), doc.djh}});
        }
        transaction.commit();
    }
    list->requery();
}

QStringList payees(Tdbhouse &data)
{
    // Grouped rather than distinct: PostgreSQL orders distinct rows only by the listed column itself.
    QSqlQuery q = sql::exec(data.main(), s("select loginuser from userk group by loginuser order by %1 ")
                                             .arg(data.dialect().orderByPinyin(s("loginuser"))));
    QStringList names;
    while (q.next())
        names << sql::toText(q.value(0));
    return names;
}

namespace {

// The statements of one payment run, prepared once and bound per document and line.
struct PayStatements {
    // Paying sets ysfje to the line's amount after discount, with a null counted as 0, and sets
    // the outstanding amount to the bound value.
    explicit PayStatements(const QSqlDatabase &db)
        : line(sql::prepare(
            db, s("update s_sfmxb set ysfje=coalesce(yhhje,0),wsfje= :wsfje,skr= :skr,sfrq= :sfrq where iid= :iid ")))
        , allLines(sql::prepare(
              db, s("update s_sfmxb set ysfje=coalesce(yhhje,0),wsfje= :wsfje,skr= :skr,sfrq= :sfrq where djh= :djh ")))
        , header(sql::prepare(
              db, s("update s_sfhzb set zysfje= :zysfje,zwsfje= :zwsfje,skr= :skr,sfrq= :sfrq where iid= :iid ")))
    {}
    QSqlQuery line, allLines, header;
};

using PayDocument = std::function<void(Tdbhouse &data, PayStatements &statements, const ListedDocument &doc,
                                       const QDate &date, const QVariant &payee)>;

// Pays the listed documents one after the other in one transaction, after checking the
// date and the payee. Each document is locked before it is read, and paid only while it
// is still the document listed with the amounts listed: otherwise nothing is paid.
// tickedOnly: only documents ticked (as stored) are paid, and checked.
void payListed(Tdbhouse &data, const Payment &payment, const Progress &progress, bool tickedOnly,
               const PayDocument &pay)
{
    // The date and the payee are checked before the transaction opens, so a bad entry pays
    // nothing.
    const QDate date = fieldvalue::date(payment.date);
    const QVariant payee = headerValue(s("skr"), payment.payee);
    const std::vector<ListedDocument> docs = listedDocuments(*data.qyskhz);
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    PayStatements statements(db);
    // All locks are taken before the first write, in djh order.
    const std::vector<StoredDocument> locked = lockAllListed(data, docs);
    for (size_t i = 0; i < docs.size(); ++i) {
        const ListedDocument &doc = docs[i];
        const StoredDocument &stored = locked[i];
        // progress is told i + 1 of the total for each listed document, skipped ones included.
        if (progress)
            progress(int(i) + 1, int(docs.size()));
        // A document still stored goes by its stored tick, and a deleted one by its listed tick.
        // An unticked deleted document is skipped, and a ticked one is refused below.
        if (tickedOnly && (stored.listed ? !stored.ticked : !doc.ticked))
            continue;
        // Throwing here leaves the transaction uncommitted, so no document of this run is paid.
        if (!stored.asShown)
            throw Refused(paymentChangedMessage(doc.djh));
        pay(data, statements, doc, date, payee);
    }
    beforeCommit();
    transaction.commit();
}

// The header's received and outstanding amounts: the sums of its stored lines. A document
// without lines has no other record of payment than its header: paying all pays it in full,
// paying the ticked lines pays nothing of it and keeps the amounts it holds.
void writeHeaderPaid(Tdbhouse &data, PayStatements &statements, const ListedDocument &doc, const QDate &date,
                     const QVariant &payee, bool paidInFull)
{
    const QSqlDatabase db = data.main();
    const LineSums sums = lineSums(db, doc.djh);
    QVariant zysfje = sums.ysfje;
    QVariant zwsfje = sums.wsfje;
    // With lines present, the header takes their sums; a document without lines falls back to its
    // own stored amounts.
    if (sums.count == 0) {
        QSqlQuery stored = sql::exec(db, s("select zyhhje, zysfje, zwsfje from s_sfhzb where iid= :iid "),
                                     {{s(":iid"), doc.iid}});
        // A header that is gone by now is not written.
        if (!stored.next())
            return;
        if (paidInFull) {
            // Paid in full: the amount received becomes the amount after discount, and the
            // outstanding amount becomes 0.
            zysfje = sql::toDouble(stored.value(0));
            zwsfje = 0.0;
        } else {
            // A null stored amount is bound again as a typed null double.
            const auto kept = [](const QVariant &v) { return v.isNull() ? QVariant(QMetaType(QMetaType::Double)) : v; };
            zysfje = kept(stored.value(1));
            zwsfje = kept(stored.value(2));
        }
    }
    QSqlQuery &q = statements.header;
    q.bindValue(s(":zysfje"), zysfje);
    q.bindValue(s(":zwsfje"), zwsfje);
    q.bindValue(s(":skr"), payee);
    q.bindValue(s(":sfrq"), date);
    q.bindValue(s(":iid"), doc.iid);
    sql::run(q);
}

} // namespace

QString paymentChangedMessage(const QString &djh)
{
    return s("单据%1已被其他站点改过或删除，本次收费没有保存。请重新查询后再收费。").arg(djh);
}

void payAll(Tdbhouse &data, const Payment &payment, const Progress &progress)
{
    payListed(data, payment, progress, false,
              [](Tdbhouse &data, PayStatements &statements, const ListedDocument &doc, const QDate &date,
                 const QVariant &payee) {
                  QSqlQuery &q = statements.allLines;
                  // Every line of the document, ticked or not, is paid in full before the header
                  // is recomputed from the lines.
                  q.bindValue(s(":wsfje"), 0.0);
                  q.bindValue(s(":skr"), payee);
                  q.bindValue(s(":sfrq"), date);
                  q.bindValue(s(":djh"), doc.djh);
                  sql::run(q);
                  writeHeaderPaid(data, statements, doc, date, payee, true);
              });
}

void payTicked(Tdbhouse &data, const Payment &payment, const Progress &progress)
{
    payListed(data, payment, progress, true,
              [](Tdbhouse &data, PayStatements &statements, const ListedDocument &doc, const QDate &date,
                 const QVariant &payee) {
                  // The keys of ticked lines are gathered first, so the select is read to its end
                  // before the prepared update runs.
                  std::vector<QVariant> ticked;
                  QSqlQuery lines = sql::exec(data.main(),
                                              s("select iid,sfxz from s_sfmxb where djh= :djh order by iid "),
                                              {{s(":djh"), doc.djh}});
                  while (lines.next()) {
                      if (lines.value(1).toBool())
                          ticked.push_back(lines.value(0));
                  }
                  QSqlQuery &q = statements.line;
                  for (const QVariant &iid : ticked) {
                      q.bindValue(s(":wsfje"), 0.0);
                      q.bindValue(s(":skr"), payee);
                      q.bindValue(s(":sfrq"), date);
                      q.bindValue(s(":iid"), iid);
                      sql::run(q);
                  }
                  // The header then sums all lines, paid and unpaid, so its outstanding amount
                  // keeps what the unticked lines still owe.
                  writeHeaderPaid(data, statements, doc, date, payee, false);
              });
}

QStringList classItems(Tdbhouse &data, const QString &xxmc, const QString &njmc, const QString &bjmc)
{
    QSqlQuery q = sql::exec(
        data.main(),
        s("select * from s_bjsfxmb where xxmc= :xxmc and njmc= :njmc and bjmc= :bjmc order by %1 ")
            .arg(data.dialect().orderByPinyin(s("xmmc"))),
        {{s(":xxmc"), sql::text(xxmc)}, {s(":njmc"), sql::text(njmc)}, {s(":bjmc"), sql::text(bjmc)}});
    QStringList items;
    while (q.next())
        items << sql::toText(q.value(s("xmmc")));
    return items;
}

namespace {

struct CheckedLine {
    double dj, yhje, yhhje, ysfje, wsfje;
    QVariant sfrq;
};

CheckedLine checked(const LineChange &change)
{
    // Each amount is parsed first. A blank or non-numeric text throws, naming its LineChange
    // member, before any rule below is tested.
    const CheckedLine c{
        lineAmount(change.dj, "收费标准价", "dj"),       lineAmount(change.yhje, "优惠金额", "yhje"),
        lineAmount(change.yhhje, "优惠后金额", "yhhje"), lineAmount(change.ysfje, "已收款金额", "ysfje"),
        lineAmount(change.wsfje, "未收款金额", "wsfje"), lineDate(change.sfrq)};
    // The price, the discount and the amount received are typed; the others follow from them.
    // None is below 0: an amount after discount below 0 comes from the discount, an
    // outstanding amount below 0 from the amount received.
    const struct {
        double value;
        const QString &text;
        const QVariant &shown;
        const char *label;
        bool typed;
        bool notNegative;
        const char *field;
    } rules[] = {{c.dj, change.dj, change.shown.dj, "收费标准价", true, true, "dj"},
                 {c.yhje, change.yhje, change.shown.yhje, "优惠金额", true, true, "yhje"},
                 {c.yhhje, change.yhhje, change.shown.yhhje, "优惠后金额", false, true, "yhje"},
                 {c.ysfje, change.ysfje, change.shown.ysfje, "已收款金额", true, true, "ysfje"},
                 {c.wsfje, change.wsfje, change.shown.wsfje, "未收款金额", false, true, "ysfje"}};
    // A value equal to what the screen showed passes unchecked, so a stored amount outside the
    // rules can be kept while other fields change.
    for (const auto &r : rules) {
        if (r.value == sql::toDouble(r.shown))
            continue; // as stored
        const fieldvalue::Label label{s(r.label), s(r.field), s("！")};
        // Typed amounts must be money with at most two decimals. Derived amounts only need a
        // finite size below MoneyLimit, so an amount after discount of 0.333 passes.
        if (r.typed)
            fieldvalue::checkMoney<Refused>(r.value, r.text.trimmed(), label);
        else
            fieldvalue::checkSize<Refused>(r.value, r.text.trimmed(), label);
        // The sign is tested after size, and the refusal names the same field as a size refusal.
        if (r.notNegative && r.value < 0)
            throw Refused(s(r.label) + s("不能小于0！"), s(r.field));
    }
    return c;
}

// Under the document's lock: the line must still be the document's and hold what the
// screen showed of it.
void checkStillShown(const QSqlDatabase &db, qint64 iid, const QString &djh, const ShownLine &shown, bool withClass,
                     bool deleting)
{
    QSqlQuery q = sql::exec(db,
                            s("select djh,xmmc,dj,yhje,yhhje,ysfje,wsfje,sfrq,bzsm,bjmc from s_sfmxb where iid= :iid "),
                            {{s(":iid"), iid}});
    // A line that is gone, or has moved to another document, is refused as deleted.
    if (!q.next() || sql::toText(q.value(0)) != djh)
        throw Refused(lineGoneMessage());
    const auto text = [&](int i, const QVariant &v) { return sql::toText(q.value(i)) == sql::toText(v); };
    const auto number = [&](int i, const QVariant &v) { return sql::toDouble(q.value(i)) == sql::toDouble(v); };
    // The class is compared only when withClass is set. Amounts are compared as numbers, sfrq as
    // dates and the rest as text.
    const bool same = text(1, shown.xmmc) && number(2, shown.dj) && number(3, shown.yhje) && number(4, shown.yhhje)
                      && number(5, shown.ysfje) && number(6, shown.wsfje)
                      && sql::toDate(q.value(7)) == sql::toDate(shown.sfrq) && text(8, shown.bzsm)
                      && (!withClass || text(9, shown.bjmc));
    if (!same)
        throw Refused(lineChangedMessage(deleting));
}

// Empty by default; setBeforeCommitHook sets it, and beforeCommit calls it just before each commit
// in this namespace.
std::function<void()> beforeCommitHook;

} // namespace

void setBeforeCommitHook(std::function<void()> hook)
{
    beforeCommitHook = std::move(hook);
}

void beforeCommit()
{
    if (beforeCommitHook)
        beforeCommitHook();
}

// Reads the row's values for the columns that checkStillShown later compares.
ShownLine shownLine(const Dataset &lines, int row)
{
    const auto v = [&](const char *field) { return lines.value(row, s(field)); };
    return {v("xmmc"), v("dj"), v("yhje"), v("yhhje"), v("ysfje"), v("wsfje"), v("sfrq"), v("bzsm"), v("bjmc")};
}

void checkLine(const LineChange &change)
{
    // The checked values are dropped; only the refusals matter here.
    checked(change);
}

QString lineGoneMessage()
{
    return s("该明细已被其他站点删除，请重新查询！");
}

QString lineChangedMessage(bool deleting)
{
    return deleting ? s("这条明细已被其他站点改过，没有删除。请看重新列出的明细后再删。")
                    : s("这条明细已被其他站点改过，本次修改没有保存。请看重新列出的明细后再改。");
}

void saveLine(Tdbhouse &data, qint64 iid, const QString &djh, const LineChange &change)
{
    // The values are checked before the transaction opens.
    const CheckedLine c = checked(change);
    QVariantMap params = {{s(":xmmc"), sql::text(change.xmmc)},
                          {s(":dj"), c.dj},
                          {s(":yhje"), c.yhje},
                          {s(":yhhje"), c.yhhje},
                          {s(":ysfje"), c.ysfje},
                          {s(":wsfje"), c.wsfje},
                          {s(":sfrq"), c.sfrq},
                          {s(":bzsm"), sql::text(change.bzsm)},
                          {s(":iid"), iid},
                          {s(":djh"), djh}};
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    // Every change of a document's lines takes this lock first, so what is read after it
    // stays as read until the commit.
    lockDocument(data, djh);
    // The comparison runs under that lock, against the values shown when editing began.
    checkStillShown(db, iid, djh, change.shown, change.withClass, false);
    QString statement = s("update s_sfmxb set xmmc= :xmmc,dj= :dj,yhje= :yhje,yhhje= :yhhje,ysfje= :ysfje,"
                          "wsfje= :wsfje,sfrq= :sfrq ,bzsm= :bzsm");
    if (change.withClass) {
        params.insert(s(":bjmc"), sql::text(change.bjmc));
        statement += s(",bjmc= :bjmc");
    }
    statement += s(" where iid= :iid and djh= :djh ");
    // The update is keyed by both iid and djh; any count other than one row means the line is
    // gone.
    if (sql::exec(db, statement, params).numRowsAffected() != 1)
        throw Refused(lineGoneMessage());
    // The header sums are rewritten in the same transaction, so header and lines agree at the
    // commit.
    recomputeHeader(db, djh, change.withClass ? &change : nullptr, c.sfrq);
    beforeCommit();
    transaction.commit();
}

void deleteLine(Tdbhouse &data, qint64 iid, const QString &djh, const ShownLine &shown)
{
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    lockDocument(data, djh);
    // Deletion compares without the class and refuses with the deletion wording.
    checkStillShown(db, iid, djh, shown, false, true);
    if (sql::affected(db, s("delete from s_sfmxb where iid= :iid and djh= :djh "), {{s(":iid"), iid}, {s(":djh"), djh}})
        != 1)
        throw Refused(lineGoneMessage());
    // Recomputes the header sums from the remaining lines; with a null classChange, only the sums
    // are written.
    recomputeHeader(db, djh, nullptr, QVariant());
    beforeCommit();
    transaction.commit();
}

QString deletionChangedMessage(const QString &djh)
{
    return s("单据%1已被其他站点改过，本次什么也没有删除。请重新查询后再删。").arg(djh);
}

int deleteTicked(Tdbhouse &data)
{
    const std::vector<ListedDocument> docs = listedDocuments(*data.qyskhz);
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    const std::vector<StoredDocument> locked = lockAllListed(data, docs);
    int deleted = 0;
    for (size_t i = 0; i < docs.size(); ++i) {
        const ListedDocument &doc = docs[i];
        // A document already gone is as the operator wants it.
        if (!locked[i].listed || !locked[i].ticked)
            continue;
        // One changed ticked document refuses the whole run, so nothing is deleted.
        if (!locked[i].asShown)
            throw Refused(deletionChangedMessage(doc.djh));
        // The lines are deleted before their header, both matched by djh.
        sql::exec(db, s("delete from s_sfmxb where djh= :djh "), {{s(":djh"), doc.djh}});
        sql::exec(db, s("delete from s_sfhzb where djh= :djh "), {{s(":djh"), doc.djh}});
        ++deleted;
    }
    beforeCommit();
    transaction.commit();
    // The count is of documents deleted, not of rows.
    return deleted;
}

void showDocumentAgain(Tdbhouse &data, const QString &wanted)
{
    Dataset *list = data.qyskhz;
    list->requery();
    // When no exact djh is found, the first row whose number starts with wanted, ignoring case,
    // becomes current. When none matches, the current row stays where requery left it.
    if (!list->locate(s("djh"), wanted)) {
        for (int row = 0; row < list->count(); ++row) {
            if (sql::toText(list->value(row, s("djh"))).startsWith(wanted, Qt::CaseInsensitive)) {
                list->setCurrentRow(row);
                break;
            }
        }
    }
    // The lines for wanted are opened even when no listed document matches it.
    openLines(data, wanted);
}

} // namespace feedocs
