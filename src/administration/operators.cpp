#include "operators.h"

#include "data/password.h"
#include "platform/db/dialect.h"
#include "platform/db/sql.h"
#include "platform/text/gbk.h"
#include "platform/text/trim.h"

namespace operators {

bool isSuperUser(const QString &storedCode)
{
    return storedCode == QLatin1String("admin");
}

bool looksLikeSuperUser(const QString &code)
{
    return text::trim(code).toUpper() == QLatin1String("ADMIN");
}

Refused codeTaken()
{
    return Refused(QStringLiteral("用户重复，请重新输入!"), QStringLiteral("code"), Refused::Box::Information);
}

void check(const QSqlDatabase &db, const Operator &row, const QString &originalCode)
{
    const auto refuse = [](const char *message, const char *field, Refused::Box box = Refused::Box::Information) {
        throw Refused(QString::fromUtf8(message), QString::fromLatin1(field), box);
    };
    if (row.code.isEmpty())
        refuse("请输入用户代号!", "code");
    if (row.name.isEmpty())
        refuse("请输入用户姓名!", "name");
    if (row.id.isEmpty())
        refuse("请输入用户ID号!", "id");
    if (gbk::encode(row.id).size() != 2)
        refuse("输入用户ID号长度应为2位!", "id");
    const bool adding = originalCode.isNull();
    if (!adding && looksLikeSuperUser(originalCode) && row.code != originalCode)
        refuse("超级用户不能修改！", "code");
    // Document numbers carry the id, so no two operators may share one.
    const QVariant other = adding ? sql::scalar(db, QStringLiteral("select dm from userk where userid=:userid"),
                                                {{QStringLiteral(":userid"), row.id}})
                                  : sql::scalar(
                                      db, QStringLiteral("select dm from userk where userid=:userid and dm<>:dm"),
                                      {{QStringLiteral(":userid"), row.id}, {QStringLiteral(":dm"), originalCode}});
    if (!other.isNull())
        refuse("用户ID不能重复！", "id", Refused::Box::Message);
}

namespace {

// Runs a write of userk; a code another operator has becomes codeTaken().
template <typename Write>
auto refusingTakenCode(const Dialect &dialect, Write write)
{
    try {
        return write();
    } catch (const sql::Error &e) {
        if (dialect.isUniqueKeyViolation(e.nativeCode()))
            throw codeTaken();
        throw;
    }
}

bool updateRow(const QSqlDatabase &db, const QString &originalCode, const Operator &row, const QString &password,
               bool passwordMustMatch)
{
    const QString hashed = password::hash(password);
    sql::Transaction transaction(db);
    // The stored value the password was checked against: the update below changes the row
    // only while it still holds that value.
    QVariant stored;
    if (passwordMustMatch) {
        QSqlQuery q = sql::exec(db, QStringLiteral("select pd from userk where dm=:old"),
                                {{QStringLiteral(":old"), originalCode}});
        if (q.next()) {
            stored = q.value(0);
            if (!password::verify(sql::toText(stored), password))
                return false;
        }
    }
    const int changed =
        passwordMustMatch
            ? sql::affected(db,
                            QStringLiteral("update userk set dm=:dm, loginuser=:loginuser, pd=:pd, userid=:userid\n"
                                           "where dm=:old and pd=:stored"),
                            {{QStringLiteral(":dm"), row.code},
                             {QStringLiteral(":loginuser"), sql::text(row.name)},
                             {QStringLiteral(":pd"), hashed},
                             {QStringLiteral(":userid"), sql::text(row.id)},
                             {QStringLiteral(":old"), originalCode},
                             {QStringLiteral(":stored"), stored}})
            : sql::affected(db,
                            QStringLiteral("update userk set dm=:dm, loginuser=:loginuser, pd=:pd, userid=:userid\n"
                                           "where dm=:old"),
                            {{QStringLiteral(":dm"), row.code},
                             {QStringLiteral(":loginuser"), sql::text(row.name)},
                             {QStringLiteral(":pd"), hashed},
                             {QStringLiteral(":userid"), sql::text(row.id)},
                             {QStringLiteral(":old"), originalCode}});
    if (changed != 1)
        throw sql::Error(QStringLiteral("没有找到用户 %1").arg(originalCode));
    if (row.code != originalCode)
        sql::exec(db, QStringLiteral("update yhqxb set loginuser=:dm where loginuser=:old"),
                  {{QStringLiteral(":dm"), row.code}, {QStringLiteral(":old"), originalCode}});
    transaction.commit();
    return true;
}

} // namespace

void add(const QSqlDatabase &db, const Dialect &dialect, const Operator &row, const QString &password)
{
    const QString hashed = password::hash(password);
    refusingTakenCode(dialect, [&] {
        sql::exec(db,
                  QStringLiteral("insert into userk (dm, loginuser, pd, userid)\n"
                                 "values (:dm, :loginuser, :pd, :userid)"),
                  {{QStringLiteral(":dm"), row.code},
                   {QStringLiteral(":loginuser"), sql::text(row.name)},
                   {QStringLiteral(":pd"), hashed},
                   {QStringLiteral(":userid"), sql::text(row.id)}});
    });
}

bool maySetPasswordWithoutOld(const QString &actor, const QString &code)
{
    return isSuperUser(actor) || actor == code;
}

bool update(const QSqlDatabase &db, const Dialect &dialect, const QString &originalCode, const Operator &row,
            const QString &password, bool passwordMustMatch)
{
    return refusingTakenCode(dialect, [&] { return updateRow(db, originalCode, row, password, passwordMustMatch); });
}

int count(const QSqlDatabase &db)
{
    return int(sql::number(db, QStringLiteral("select count(*) from userk")));
}

void remove(const QSqlDatabase &db, const QString &code)
{
    sql::Transaction transaction(db);
    sql::exec(db, QStringLiteral("delete from userk where dm=:dm"), {{QStringLiteral(":dm"), code}});
    sql::exec(db, QStringLiteral("delete from yhqxb where loginuser=:dm"), {{QStringLiteral(":dm"), code}});
    transaction.commit();
}

bool changePassword(const QSqlDatabase &db, const QString &code, const QString &oldPassword, const QString &newPassword)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("select pd from userk where dm=:sm"), {{QStringLiteral(":sm"), code}});
    if (!q.next() || !password::verify(sql::toText(q.value(0)), oldPassword))
        return false;
    q.finish();
    sql::exec(db, QStringLiteral("update userk set pd=:aaspd where dm=:qdsm"),
              {{QStringLiteral(":aaspd"), password::hash(newPassword)}, {QStringLiteral(":qdsm"), code}});
    return true;
}

void rename(const QSqlDatabase &db, const QString &code, const QString &name)
{
    sql::exec(db, QStringLiteral("update userk set loginuser= :t0 where dm= :dm "),
              {{QStringLiteral(":t0"), sql::text(name)}, {QStringLiteral(":dm"), code}});
}

} // namespace operators
