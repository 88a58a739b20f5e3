#include "feedocs.h"

#include "app/dbhouse.h"
#include "business/fieldvalue.h"
#include "platform/db/dataset.h"
#include "platform/db/sql.h"
#include "platform/text/money.h"

#include <vector>

namespace feedocs {

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QVariant nullDate()
{
    return QVariant(QMetaType(QMetaType::QDate));
}

// A value typed into an editable header column, as the column stores it.
QVariant headerValue(const QString &field, const QVariant &value)
{
    if (field == QLatin1String("skr"))
        return sql::text(value.toString());
    if (field == QLatin1String("sfrq")) {
        if (value.metaType().id() == QMetaType::QDate || value.metaType().id() == QMetaType::QDateTime)
            return value.toDate();
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return nullDate();
        return fieldvalue::date(text);
    }
    if (value.isNull())
        return QVariant(QMetaType(QMetaType::Double));
    if (value.metaType().id() == QMetaType::Double)
        return value;
    return fieldvalue::amount(value.toString());
}

void postHeader(Dataset &list, int row)
{
    static const QStringList amounts = {s("zyhje"), s("zyhhje"), s("zysfje"), s("zwsfje"), s("skr"), s("sfrq")};
    QVariantMap params;
    params.insert(s(":sfxz"), list.value(row, s("sfxz")).toBool());
    for (const QString &field : amounts) {
        try {
            params.insert(QLatin1Char(':') + field, headerValue(field, list.value(row, field)));
        } catch (const fieldvalue::InputError &e) {
            throw sql::Error(e.message());
        }
    }
    params.insert(s(":iid"), list.value(row, s("iid")));
    sql::exec(list.database(),
              s("update s_sfhzb set sfxz= :sfxz,zyhje= :zyhje,zyhhje= :zyhhje,zysfje= :zysfje,zwsfje= :zwsfje,"
                "skr= :skr,sfrq= :sfrq where iid= :iid "),
              params);
}

// The search's conditions in order; totals differ from the list only in blanks.
struct Conditions {
    QStringList lookups; // date and lookup conditions, shared with the selection reset
    QStringList rest;    // student, payment state and kind
    QVariantMap params;
};

Conditions conditions(const Search &search)
{
    Conditions c;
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
        if (l.value != anyEntry()) {
            c.lookups << s(l.line);
            c.params.insert(s(l.param), sql::text(l.value));
        }
    }
    return c;
}

struct Sums {
    double values[5] = {0, 0, 0, 0, 0};
};

Sums readSums(QSqlQuery &query)
{
    Sums sums;
    if (query.next()) {
        for (int i = 0; i < 5; ++i)
            sums.values[i] = sql::toDouble(query.value(i));
    }
    return sums;
}

// Writes the sums of a document's lines into its header (and, from the context menu, the
// class and payment date that the edited line carries).
void recomputeHeader(const QSqlDatabase &db, const QString &djh, const LineChange *classChange,
                     const QVariant &sfrq)
{
    QSqlQuery sum = sql::exec(db,
                              s("select sum(dj) as expr1001,sum(yhje) as expr1002,sum(yhhje) as expr1003,"
                                "sum(ysfje) as expr1004,sum(wsfje) as expr1005 from s_sfmxb  where djh= :djh "),
                              {{s(":djh"), djh}});
    const Sums sums = readSums(sum);
    QVariantMap params = {{s(":zdj"), sums.values[0]},
                          {s(":zyhje"), sums.values[1]},
                          {s(":zyhhje"), sums.values[2]},
                          {s(":zysfje"), sums.values[3]},
                          {s(":zwsfje"), sums.values[4]},
                          {s(":djh"), djh}};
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

// An amount of the line dialog; every one is required.
double lineAmount(const QString &text, const char *label)
{
    double value = 0;
    if (text.trimmed().isEmpty() || !money::parse(text, &value))
        throw fieldvalue::InputError(s("%1“%2”不是有效的数字").arg(s(label), text));
    return value;
}

struct ListedDocument {
    QVariant iid;
    QString djh;
};

std::vector<ListedDocument> listedDocuments(const Dataset &list)
{
    std::vector<ListedDocument> docs;
    for (int row = 0; row < list.count(); ++row)
        docs.push_back({list.value(row, s("iid")), sql::toText(list.value(row, s("djh")))});
    return docs;
}

} // namespace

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
    QSqlQuery q = sql::exec(data.main(), s("select * from s_fzb where bz= :bz order by nr "), {{s(":bz"), listName}});
    QStringList entries;
    while (q.next())
        entries << sql::toText(q.value(s("nr")));
    return entries;
}

void prepareLists(Tdbhouse &data)
{
    Dataset *headers = data.qyskhz;
    const QList<QPair<const char *, const char *>> headerColumns = {
        {"sfxz", "选择"},     {"djh", "单据号"},         {"drq", "生成日期(登记)"}, {"xqmc", "学期"},
        {"xxmc", "学校名称"}, {"njmc", "年级"},           {"bjmc", "班级"},          {"xsbh", "学生编号"},
        {"xsxm", "姓名"},     {"lxdh", "联系电话"},       {"zdj", "总金额"},         {"zyhje", "优惠金额(减免)"},
        {"zyhhje", "优惠后金额"}, {"zysfje", "已收费金额"}, {"zwsfje", "未收费金额"}, {"skr", "收款人"},
        {"kpr", "开票人"},    {"bzsm", "备注"},           {"sfrq", "收费日期"}};
    QStringList fields;
    for (const auto &c : headerColumns) {
        fields << s(c.first);
        headers->setCaption(s(c.first), s(c.second));
    }
    headers->setVisibleFields(fields);
    headers->setCheckableFields({s("sfxz")});
    headers->setEditableFields({s("zyhje"), s("zyhhje"), s("zysfje"), s("zwsfje"), s("skr"), s("sfrq")});
    headers->setPoster(postHeader);

    Dataset *lines = data.qyskcx;
    const QList<QPair<const char *, const char *>> lineColumns = {
        {"sfxz", "选择"},     {"djh", "单据号"},     {"drq", "生成日期(登记)"}, {"xqmc", "学期"},
        {"xxmc", "学校名称"}, {"njmc", "年级"},       {"bjmc", "班级"},          {"xsbh", "学生编号"},
        {"xsxm", "姓名"},     {"lxdh", "联系电话"},   {"xmmc", "收费项目名称"},  {"dj", "标准价"},
        {"yhje", "优惠金额(减免)"}, {"yhhje", "优惠后金额"}, {"ysfje", "已收费金额"}, {"wsfje", "未收费金额"},
        {"skr", "收款人"},    {"sfrq", "收费日期"},   {"kpr", "开票人"},         {"bzsm", "备注"}};
    fields.clear();
    for (const auto &c : lineColumns) {
        fields << s(c.first);
        lines->setCaption(s(c.first), s(c.second));
    }
    lines->setVisibleFields(fields);
    lines->setCheckableFields({s("sfxz")});
    lines->setEditableFields({});
    lines->setPoster(rowUpdater(s("s_sfmxb"), s("iid"), {s("sfxz")}));
}

Totals search(Tdbhouse &data, const Search &search)
{
    const Conditions c = conditions(search);
    QStringList rest;
    QStringList restTotals;
    QVariantMap params = c.params;
    if (!search.student.isEmpty()) {
        rest << s(" and (xsbh %1 :xsbh escape '\\' or xsxm %1 :xsxm escape '\\' ) ").arg(data.dialect().like());
        restTotals << rest.last();
        const QString student = data.dialect().typedPattern(search.student);
        params.insert(s(":xsbh"), student + s("%"));
        params.insert(s(":xsxm"), student + s("%"));
    }
    if (search.state == PayState::Paid) {
        rest << s(" and zwsfje<= :zwsfje ");
        restTotals << s("  and zwsfje<= :zwsfje  ");
        params.insert(s(":zwsfje"), 0.0);
    } else if (search.state == PayState::Unpaid) {
        rest << s(" and zwsfje> :zwsfje ");
        restTotals << s("  and zwsfje> :zwsfje  ");
        params.insert(s(":zwsfje"), 0.0);
    }
    rest << s(" and djlx= :djlx ");
    restTotals << rest.last();
    params.insert(s(":djlx"), batchKind());

    const QSqlDatabase db = data.main();
    QVariantMap resetParams = c.params;
    resetParams.insert(s(":sfxz"), false);
    sql::exec(db, (QStringList{s("update   s_sfhzb set sfxz= :sfxz  where  drq>= :rq0 ")} + c.lookups).join(QLatin1Char('\n')),
              resetParams);

    QStringList totalLookups = c.lookups;
    if (!search.to.trimmed().isEmpty())
        totalLookups.first() = s("  and drq<= :rq1  ");
    const QString totals = (QStringList{s("select sum(zdj) as expr1001,sum(zyhje) as expr1002,sum(zyhhje) as expr1003,"
                                          "sum(zysfje) as expr1004,sum(zwsfje) as expr1005 from s_sfhzb where drq>= :rq0 ")}
                            + totalLookups + restTotals)
                               .join(QLatin1Char('\n'));
    const QString list =
        (QStringList{s("select * from s_sfhzb where  drq>= :rq0 ")} + c.lookups + rest + QStringList{s(" order by djh ")})
            .join(QLatin1Char('\n'));

    data.qyskhz->open(db, list, params);
    QSqlQuery sum = sql::exec(db, totals, params);
    const Sums sums = readSums(sum);
    openLines(data, data.qyskhz->text(s("djh")));
    return {sums.values[0], sums.values[1], sums.values[2], sums.values[3], sums.values[4]};
}

void openLines(Tdbhouse &data, const QString &djh)
{
    data.qyskcx->open(data.main(), s("select * from s_sfmxb where djh= :djh order by iid "), {{s(":djh"), djh}});
}

void documentClicked(Tdbhouse &data)
{
    const QString djh = data.qyskhz->text(s("djh"));
    data.CurrentFeeDocNo = djh;
    sql::exec(data.main(), s("update s_sfmxb set sfxz= :sfxz where djh= :djh "), {{s(":sfxz"), true}, {s(":djh"), djh}});
    openLines(data, djh);
}

void selectAll(Tdbhouse &data, bool selected)
{
    Dataset *list = data.qyskhz;
    const std::vector<ListedDocument> docs = listedDocuments(*list);
    const QSqlDatabase db = data.main();
    {
        sql::Transaction transaction(db);
        for (const ListedDocument &doc : docs) {
            sql::exec(db, s("update s_sfhzb set sfxz= :sfxz where iid= :iid "), {{s(":sfxz"), selected}, {s(":iid"), doc.iid}});
            sql::exec(db, s("update s_sfmxb set sfxz= :t0 where djh= :djh "), {{s(":t0"), selected}, {s(":djh"), doc.djh}});
        }
        transaction.commit();
    }
    list->requery();
}

QStringList payees(Tdbhouse &data)
{
    QSqlQuery q = sql::exec(data.main(), s("select distinct loginuser from userk order by loginuser "));
    QStringList names;
    while (q.next())
        names << sql::toText(q.value(0));
    return names;
}

namespace {

using PayDocument = std::function<void(const QSqlDatabase &db, const ListedDocument &doc, const QDate &date,
                                       const QVariant &payee)>;

// Pays the listed documents one after the other in one transaction, after checking the date.
void payListed(Tdbhouse &data, const Payment &payment, const Progress &progress, const PayDocument &pay)
{
    const QDate date = fieldvalue::date(payment.date);
    const QVariant payee = sql::text(payment.payee);
    const std::vector<ListedDocument> docs = listedDocuments(*data.qyskhz);
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    int step = 0;
    for (const ListedDocument &doc : docs) {
        if (progress)
            progress(++step, int(docs.size()));
        pay(db, doc, date, payee);
    }
    transaction.commit();
}

} // namespace

void payAll(Tdbhouse &data, const Payment &payment, const Progress &progress)
{
    payListed(data, payment, progress, [](const QSqlDatabase &db, const ListedDocument &doc, const QDate &date,
                                          const QVariant &payee) {
        sql::exec(db,
                  s("update s_sfhzb set zysfje=coalesce(zyhhje,0),zwsfje= :zwsfje,skr= :skr,sfrq= :sfrq where iid= :iid "),
                  {{s(":zwsfje"), 0.0}, {s(":skr"), payee}, {s(":sfrq"), date}, {s(":iid"), doc.iid}});
        sql::exec(db, s("update s_sfmxb set ysfje=coalesce(yhhje,0),wsfje= :wsfje,skr= :skr,sfrq= :sfrq where djh= :djh "),
                  {{s(":wsfje"), 0.0}, {s(":skr"), payee}, {s(":sfrq"), date}, {s(":djh"), doc.djh}});
    });
}

void payTicked(Tdbhouse &data, const Payment &payment, const Progress &progress)
{
    payListed(data, payment, progress, [](const QSqlDatabase &db, const ListedDocument &doc, const QDate &date,
                                          const QVariant &payee) {
        QSqlQuery header = sql::exec(db, s("select sfxz,zyhhje from s_sfhzb where iid= :iid "), {{s(":iid"), doc.iid}});
        if (!header.next() || !header.value(0).toBool())
            return;
        const double zyhhje = sql::toDouble(header.value(1));

        struct Line {
            QVariant iid;
            double yhhje;
        };
        std::vector<Line> ticked;
        QSqlQuery lines = sql::exec(db, s("select iid,yhhje,sfxz from s_sfmxb where djh= :djh order by iid "),
                                    {{s(":djh"), doc.djh}});
        while (lines.next()) {
            if (lines.value(2).toBool())
                ticked.push_back({lines.value(0), sql::toDouble(lines.value(1))});
        }
        double paid = 0;
        for (const Line &line : ticked) {
            paid += line.yhhje;
            sql::exec(db, s("update s_sfmxb set ysfje= :ysfje,wsfje= :wsfje,skr= :skr,sfrq= :sfrq where iid= :iid "),
                      {{s(":ysfje"), line.yhhje}, {s(":wsfje"), 0.0}, {s(":skr"), payee}, {s(":sfrq"), date},
                       {s(":iid"), line.iid}});
        }
        sql::exec(db, s("update s_sfhzb set zysfje= :zysfje,zwsfje= :zwsfje,skr= :skr,sfrq= :sfrq where iid= :iid "),
                  {{s(":zysfje"), paid}, {s(":zwsfje"), zyhhje - paid}, {s(":skr"), payee}, {s(":sfrq"), date},
                   {s(":iid"), doc.iid}});
    });
}

QStringList classItems(Tdbhouse &data, const QString &xxmc, const QString &njmc, const QString &bjmc)
{
    QSqlQuery q = sql::exec(data.main(),
                            s("select * from s_bjsfxmb where xxmc= :xxmc and njmc= :njmc and bjmc= :bjmc order by xmmc "),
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
    return {lineAmount(change.dj, "收费标准价"),
            lineAmount(change.yhje, "优惠金额"),
            lineAmount(change.yhhje, "优惠后金额"),
            lineAmount(change.ysfje, "已收款金额"),
            lineAmount(change.wsfje, "未收款金额"),
            change.sfrq.trimmed().isEmpty() ? nullDate() : QVariant(fieldvalue::date(change.sfrq))};
}

} // namespace

void checkLine(const LineChange &change)
{
    checked(change);
}

void saveLine(Tdbhouse &data, qint64 iid, const QString &djh, const LineChange &change)
{
    const CheckedLine c = checked(change);
    QVariantMap params = {{s(":xmmc"), sql::text(change.xmmc)}, {s(":dj"), c.dj},       {s(":yhje"), c.yhje},
                          {s(":yhhje"), c.yhhje},                {s(":ysfje"), c.ysfje}, {s(":wsfje"), c.wsfje},
                          {s(":sfrq"), c.sfrq},                  {s(":bzsm"), sql::text(change.bzsm)},
                          {s(":iid"), iid}};
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    if (change.withClass) {
        params.insert(s(":bjmc"), sql::text(change.bjmc));
        sql::exec(db,
                  s("update s_sfmxb set xmmc= :xmmc,dj= :dj,yhje= :yhje,yhhje= :yhhje,ysfje= :ysfje,wsfje= :wsfje,"
                    "sfrq= :sfrq ,bzsm= :bzsm,bjmc= :bjmc where iid= :iid "),
                  params);
    } else {
        sql::exec(db,
                  s("update s_sfmxb set xmmc= :xmmc,dj= :dj,yhje= :yhje,yhhje= :yhhje,ysfje= :ysfje,wsfje= :wsfje,"
                    "sfrq= :sfrq ,bzsm= :bzsm where iid= :iid "),
                  params);
    }
    recomputeHeader(db, djh, change.withClass ? &change : nullptr, c.sfrq);
    transaction.commit();
}

void deleteLine(Tdbhouse &data, qint64 iid, const QString &djh)
{
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    sql::exec(db, s("delete from s_sfmxb where iid= :iid "), {{s(":iid"), iid}});
    recomputeHeader(db, djh, nullptr, QVariant());
    transaction.commit();
}

int deleteTicked(Tdbhouse &data)
{
    const std::vector<ListedDocument> docs = listedDocuments(*data.qyskhz);
    const QSqlDatabase db = data.main();
    sql::Transaction transaction(db);
    int deleted = 0;
    for (const ListedDocument &doc : docs) {
        const QVariant ticked = sql::scalar(db, s("select sfxz from s_sfhzb where iid= :iid "), {{s(":iid"), doc.iid}});
        if (!ticked.toBool())
            continue;
        sql::exec(db, s("delete from s_sfmxb where djh= :djh "), {{s(":djh"), doc.djh}});
        sql::exec(db, s("delete from s_sfhzb where djh= :djh "), {{s(":djh"), doc.djh}});
        ++deleted;
    }
    transaction.commit();
    return deleted;
}

void showDocumentAgain(Tdbhouse &data)
{
    Dataset *list = data.qyskhz;
    list->requery();
    const QString wanted = data.CurrentFeeDocNo;
    if (!list->locate(s("djh"), wanted)) {
        for (int row = 0; row < list->count(); ++row) {
            if (sql::toText(list->value(row, s("djh"))).startsWith(wanted, Qt::CaseInsensitive)) {
                list->setCurrentRow(row);
                break;
            }
        }
    }
    openLines(data, wanted);
}

} // namespace feedocs
