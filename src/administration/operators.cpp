/*
 * Checks operator rows of userk and writes them along with their rights rows in yhqxb. Update,
 * rename and remove first lock the stored row with lockShown and compare it to what the list
 * showed, so a change made by another desk since then becomes Changed inside an uncommitted
 * transaction. Code collisions reported by the unique key become codeTaken(). The password change
 * uses a conditional update instead of a lock.
 */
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

// Unlike isSuperUser this trims and upper-cases, so " Admin " matches here but not there.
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
    // The length is counted in encoded bytes, not characters: "ab" passes, one character encoded
    // in two bytes passes, and "abc" fails.
    if (gbk::encode(row.id).size() != 2)
        refuse("输入用户ID号长度应为2位!", "id");
    // Only a null originalCode means adding; an empty but non-null string counts as changing a
    // row.
    const bool adding = originalCode.isNull();
    // The comparison is exact, so even changing "admin" to "Admin" is refused.
    if (!adding && looksLikeSuperUser(originalCode) && row.code != originalCode)
        refuse("超级用户不能修改！", "code");
    // Document numbers carry the id, so no two operators may share one.
    const QVariant other = adding ? sql::scalar(db, QStringLiteral("select dm from userk where userid=:userid"),
                                                {{QStringLiteral(":userid"), row.id}})
                                  : sql::scalar(
                                      db, QStringLiteral("select dm from userk where userid=:userid and dm<>:dm"),
                                      {{QStringLiteral(":userid"), row.id}, {QStringLiteral(":dm"), originalCode}});
    // When a row is changed, dm<>:dm leaves that row out, so it may keep its own id; any other row
    // with that id is refused in a message box.
    if (!other.isNull())
        refuse("用户ID不能重复！", "id", Refused::Box::Message);
}

namespace {

// Runs a write of userk; a code another operator has becomes codeTaken().
template <typename Write>
auto refusingTakenCode(const Dialect &dialect, Write write)
{
    // The write's result is passed through, so update keeps its bool. Only an error that the
    // dialect recognises as a unique-key violation is translated; every other sql::Error is
    // rethrown.
    try {
        return write();
    } catch (const sql::Error &e) {
        if (dialect.isUniqueKeyViolation(e.nativeCode()))
            throw codeTaken();
        throw;
    }
}

// NameAndId skips pd, for writes that leave the password untouched.
enum class Compared { NameAndId, AlsoPassword };

// Locks the operator stored under shown.code until the transaction ends and throws Changed
// (message) unless it still holds what the list showed; returns the stored password value.
QVariant lockShown(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown, Compared compared,
                   const QString &message)
{
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("select loginuser, userid, pd from %1 where dm=:dm %2")
                                .arg(dialect.lockedTable(QStringLiteral("userk")), dialect.forUpdate()),
                            {{QStringLiteral(":dm"), shown.code}});
    // A missing row and a differing field both throw; shown.code fills the message's %1.
    if (!q.next() || sql::toText(q.value(0)) != shown.name || sql::toText(q.value(1)) != shown.id
        || (compared == Compared::AlsoPassword && sql::toText(q.value(2)) != shown.pd))
        throw Changed(message.arg(shown.code));
    return q.value(2);
}

QString changedMessage()
{
    return QStringLiteral("用户“%1”已被其他收费台修改或删除，本次修改没有保存！请看重新列出的用户后再改。");
}

bool updateRow(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown, const Operator &row,
               const QString &password, bool passwordMustMatch)
{
    // Hashing happens before the transaction opens, so it is not done while the row is locked.
    const QString hashed = password::hash(password);
    sql::Transaction transaction(db);
    // The save writes the password too: a password another desk set since the list was read
    // is a change it would overwrite.
    const QVariant stored = lockShown(db, dialect, shown, Compared::AlsoPassword, changedMessage());
    // A wrong password returns false before any write, without committing.
    if (passwordMustMatch && !password::verify(sql::toText(stored), password))
        return false;
    const int changed = sql::affected(
        db,
        QStringLiteral("update userk set dm=:dm, loginuser=:loginuser, pd=:pd, userid=:userid\n"
                       "where dm=:old"),
        {{QStringLiteral(":dm"), row.code},
         {QStringLiteral(":loginuser"), sql::text(row.name)},
         {QStringLiteral(":pd"), hashed},
         {QStringLiteral(":userid"), sql::text(row.id)},
         {QStringLiteral(":old"), shown.code}});
    // Any count other than one throws sql::Error before the commit, so nothing is committed.
    if (changed != 1)
        throw sql::Error(QStringLiteral("没有找到用户 %1").arg(shown.code));
    // Rights rows point at the code, so renaming "zs" to "zs1" repoints every yhqxb row whose
    // loginuser is "zs".
    if (row.code != shown.code)
        sql::exec(db, QStringLiteral("update yhqxb set loginuser=:dm where loginuser=:old"),
                  {{QStringLiteral(":dm"), row.code}, {QStringLiteral(":old"), shown.code}});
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
    // The check is exact, so an actor stored as "ADMIN" is not treated as the super user.
    return isSuperUser(actor) || actor == code;
}

bool update(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown, const Operator &row,
            const QString &password, bool passwordMustMatch)
{
    return refusingTakenCode(dialect, [&] { return updateRow(db, dialect, shown, row, password, passwordMustMatch); });
}

Listed stored(const QSqlDatabase &db, const QString &code)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("select loginuser, userid, pd from userk where dm=:dm"),
                            {{QStringLiteral(":dm"), code}});
    // For an unknown code, name, id and pd are null strings; lockShown will then report the row as
    // gone.
    if (!q.next())
        return {code, QString(), QString(), QString()};
    return {code, sql::toText(q.value(0)), sql::toText(q.value(1)), sql::toText(q.value(2))};
}

int count(const QSqlDatabase &db)
{
    return int(sql::number(db, QStringLiteral("select count(*) from userk")));
}

void remove(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown)
{
    sql::Transaction transaction(db);
    // Every operator row is locked first, so that two desks deleting the last two operators
    // take turns and the second sees that one is left.
    sql::exec(
        db,
        QStringLiteral("select dm from %1 %2").arg(dialect.lockedTable(QStringLiteral("userk")), dialect.forUpdate()));
    lockShown(db, dialect, shown, Compared::NameAndId,
              QStringLiteral("用户“%1”已被其他收费台修改或删除，没有删除！请看重新列出的用户后再删。"));
    sql::exec(db, QStringLiteral("delete from userk where dm=:dm"), {{QStringLiteral(":dm"), shown.code}});
    // The count runs inside the transaction and sees the delete, and the throw comes before the
    // commit, so the last operator is kept.
    if (count(db) == 0)
        throw Refused(QStringLiteral("系统至少要有一条用户登录记录!"), QString(), Refused::Box::Information);
    sql::exec(db, QStringLiteral("delete from yhqxb where loginuser=:dm"), {{QStringLiteral(":dm"), shown.code}});
    transaction.commit();
}

namespace {
std::function<void()> beforePasswordWrite;
} // namespace

void setBeforePasswordWriteHook(std::function<void()> hook)
{
    beforePasswordWrite = std::move(hook);
}

// The stored value is read without a lock, the old password is verified against it, and the write
// is made only where pd still holds that value; a change made in between leaves no row affected
// and returns false.
bool changePassword(const QSqlDatabase &db, const QString &code, const QString &oldPassword, const QString &newPassword)
{
    QSqlQuery q = sql::exec(db, QStringLiteral("select pd from userk where dm=:sm"), {{QStringLiteral(":sm"), code}});
    if (!q.next() || !password::verify(sql::toText(q.value(0)), oldPassword))
        return false;
    const QVariant checked = q.value(0);
    // Releases the select's result before the hook and the update run.
    q.finish();
    if (beforePasswordWrite)
        beforePasswordWrite();
    // Only over the password the old one was checked against.
    return sql::affected(db, QStringLiteral("update userk set pd=:aaspd where dm=:qdsm and pd=:checked"),
                         {{QStringLiteral(":aaspd"), password::hash(newPassword)},
                          {QStringLiteral(":qdsm"), code},
                          {QStringLiteral(":checked"), checked}})
           == 1;
}

// The lock check compares name and id but not pd, so a password set meanwhile by another desk does
// not block a rename.
void rename(const QSqlDatabase &db, const Dialect &dialect, const Listed &shown, const QString &name)
{
    sql::Transaction transaction(db);
    lockShown(db, dialect, shown, Compared::NameAndId, changedMessage());
    sql::exec(db, QStringLiteral("update userk set loginuser= :t0 where dm= :dm "),
              {{QStringLiteral(":t0"), sql::text(name)}, {QStringLiteral(":dm"), shown.code}});
    transaction.commit();
}

} // namespace operators
