/*
 * Empties the business tables through a single list of delete statements. initialisedTables reads
 * the table names out of the same list, so the names it reports and the tables that are emptied
 * cannot drift apart. The screen asks once, then runs the deletes in one transaction and closes on
 * success.
 */
#include "xtcsh.h"

#include "platform/desktop/errors.h"

#include "data/dbhouse.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

namespace {

// Each entry must keep the form "delete from <table> ", because initialisedTables takes the third
// space-separated word as the table name.
const char *const emptyingStatements[] = {
    "delete from t_czb ",   "delete from t_fkb ",   "delete from t_gsb ",    "delete from t_jcxmb ",
    "delete from t_jgsb ",  "delete from t_kwhb ",  "delete from t_tchzb ",  "delete from t_tcmxb ",
    "delete from t_xhhzb ", "delete from t_xhmxb ", "delete from jf_xhgmb ", "delete from s_bjsfxmb ",
    "delete from s_sfhzb ", "delete from s_sfmxb ", "delete from s_xsb ",    "delete from x_tkb ",
};

} // namespace

QStringList initialisedTables()
{
    QStringList tables;
    for (const char *statement : emptyingStatements)
        tables << QString::fromLatin1(statement).section(QLatin1Char(' '), 2, 2);
    return tables;
}

void EmptyBusinessTables(const QSqlDatabase &db)
{
    sql::Transaction transaction(db);
    for (const char *statement : emptyingStatements)
        sql::exec(db, QString::fromLatin1(statement));
    // Reached only when every delete succeeded; an exception from exec skips the commit.
    transaction.commit();
}

TFormxtcsh::TFormxtcsh(Tdbhouse &data, QWidget *parent)
    : Screen(data, parent)
{
    setupUi(this);
    // No border icons: the screen is left through "返回".
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    connect(spSkinButton1, &QPushButton::clicked, this, &TFormxtcsh::spSkinButton1Click);
    connect(spSkinButton2, &QPushButton::clicked, this, &TFormxtcsh::spSkinButton2Click);
}

void TFormxtcsh::spSkinButton1Click()
{
    if (!desktop::ask(QStringLiteral("您确定要初始化吗？")))
        return;
    const bool emptied = reportErrors(
        [this] {
            desktop::WaitCursor wait;
            EmptyBusinessTables(m_data->main());
        },
        this);
    if (!emptied)
        return;
    desktop::message(QStringLiteral("数据清除成功！"));
    close();
}

void TFormxtcsh::spSkinButton2Click()
{
    close();
}
