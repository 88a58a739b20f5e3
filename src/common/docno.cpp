/*
 * Builds the next document number of a kind from the largest one stored for today and the current
 * operator id. nextNumber asks the database for the largest number with that prefix and exact
 * width, then adds one to its sequence. FreeDocNo keeps the number a form showed unless it is
 * already taken.
 */
#include "docno.h"

#include "data/dbhouse.h"
#include "platform/db/sql.h"
#include "platform/desktop/desktop.h"

namespace {

// The LIKE pattern of the numbers prefix + `width` characters; '!' escapes the prefix's
// wildcards. Fixing the width keeps the numbers of a longer operator id out.
QString numberPattern(QString prefix, int width)
{
    // '!' is doubled first, so the escapes added for '%', '_' and '[' are not escaped again: "a_b"
    // with width 4 gives "a!_b____".
    prefix.replace(QLatin1Char('!'), QLatin1String("!!"));
    prefix.replace(QLatin1Char('%'), QLatin1String("!%"));
    prefix.replace(QLatin1Char('_'), QLatin1String("!_"));
    prefix.replace(QLatin1Char('['), QLatin1String("!["));
    return prefix + QString(width, QLatin1Char('_'));
}

QString nextNumber(const Tdbhouse &data, const QString &letters, const QString &statement, const QString &param,
                   int width)
{
    const QString prefix = letters + desktop::today().toString(QStringLiteral("yyMMdd")) + data.CurrentUserId;
    const QString largest = sql::toText(sql::scalar(data.main(), statement, {{param, numberPattern(prefix, width)}}));
    // No number yet today: width 4 gives the sequence "0001".
    if (largest.isEmpty())
        return prefix + QString(width - 1, QLatin1Char('0')) + QLatin1Char('1');

    const QString sequence = largest.mid(prefix.size(), width);
    // Every character must be a digit, so a sign or blank in a stored sequence throws instead of
    // being read by toInt.
    bool ok = sequence.size() == width;
    for (QChar c : sequence)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!ok)
        throw sql::Error(QStringLiteral("'%1' is not a valid integer value").arg(sequence));
    const int next = sequence.toInt() + 1;
    const QString text = QString::number(next).rightJustified(width, QLatin1Char('0'));
    // A full day: "9999" plus one gives "10000", five characters for width 4, and throws.
    if (text.size() > width)
        throw sql::Error(QStringLiteral("今天的单据号已用完（%1）").arg(largest));
    return prefix + text;
}

} // namespace

QString NextChargeDocNo(const Tdbhouse &data)
{
    return nextNumber(data, QStringLiteral("TJ"),
                      QStringLiteral("select max(djh) as expr1000 from t_xhhzb where djh like :djh escape '!'"),
                      QStringLiteral(":djh"), 4);
}

QString NextRepaymentDocNo(const Tdbhouse &data)
{
    return nextNumber(data, QStringLiteral("HK"),
                      QStringLiteral("select max(zddh) as expr1000 from (select zddh from x_hkb union all "
                                     "select zddh from x_hkdh) numbers where zddh like :zddh escape '!'"),
                      QStringLiteral(":zddh"), 5);
}

QString FreeDocNo(const QString &shown, const std::function<bool(const QString &)> &taken,
                  const std::function<QString()> &next)
{
    // An empty shown number is never checked; next() runs instead.
    if (!shown.isEmpty() && !taken(shown))
        return shown;
    return next();
}
